// The preferences dialog: every value read before it opens and written back after OK,
// nothing on Cancel, the precision's limits, the tests of the output directory and the
// variable file, the colour swatches and the browsers.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <fstream>

#include "SH_registry.h"
#include "UI_commands.h"
#include "UI_util.h"
#include "arxhost/paths.h"
#include "ui_a_support.h"

namespace uitest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test starts with a one-line variable file stored as VarFile, so tests that refuse a new
// file can check that VarFile still names this one.
class PreferencesTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        start();
        useDirectState();
        variables = (dir / "variables.txt").string();
        std::ofstream(variables) << "$LTSCALE\n";
        // The setting calls return 1 on success, as every check in these tests expects.
        ASSERT_EQ(WriteSettingString("VarFile", variables), 1);
    }
    // Runs the command with the dialog answered by `actions`.
    void run(const std::string& actions, const std::string& answers = "") {
        // The answers come first, then dialog 105's actions and "end". The answers are taken in
        // order by the pickers the dialog opens; in the first test, six clicks take the colours 11
        // to 16.
        script(answers + "\ndialog 105\n" + actions + "\nend\n");
        CommandPreferences();
    }
    // Returns an empty string, with a recorded failure, when the setting cannot be read.
    std::string text(const std::string& name) {
        std::string value;
        EXPECT_EQ(ReadSettingString(name, value), 1) << name;
        return value;
    }
    // Starts at -1, a value the range test shows can never be stored, so a failed read cannot pass
    // for a real precision.
    double precision() {
        double value = -1;
        EXPECT_EQ(ReadSettingDouble("LastPrecision", value), 1);
        return value;
    }
    std::string variables;
};

// Changes every control, then confirms with OK. The six swatch clicks take the answers 11 to 16 in
// order, and these land in ViewDelColor through ViewUnnColor.
TEST_F(PreferencesTest, EveryValueIsWrittenBackAfterOk) {
    const std::string other = (dir / "other.txt").string();
    std::ofstream(other) << "$ORTHOMODE\n";
    // The variable file's path is only known at run time, so it is spliced between two raw
    // strings.
    run(R"(  set 1002 "0.25"
  set 1054 ")" +
            other + R"("
  check 1121
  uncheck 1089
  set 1051 "/some/folder"
  radio 1047
  radio 1132
  uncheck 1155
  click 1122
  click 1123
  click 1124
  click 1125
  click 1126
  click 1127
  ok)",
        "color 11\ncolor 12\ncolor 13\ncolor 14\ncolor 15\ncolor 16\n");

    // No message means every typed value passed its check on OK.
    EXPECT_THAT(recorded("message"), IsEmpty());
    EXPECT_DOUBLE_EQ(precision(), 0.25);
    EXPECT_EQ(text("VarFile"), other);
    // Not tested for "near the new drawing", but saved, with its slash.
    EXPECT_EQ(text("OutputLocationDir"), "/some/folder/");
    // Each pair is a setting name and the integer that OK must leave in it.
    const std::pair<const char*, int> expected[] = {
        {"OutputLocationType", 1}, {"AutoDelFile", 2},   {"WarnManyDwgs", 0},  {"CompareXdata", 0},
        {"ReportUnchanged", 1},    {"ViewDelColor", 11}, {"ViewChoColor", 12}, {"ViewUnoColor", 13},
        {"ViewAddColor", 14},      {"ViewChnColor", 15}, {"ViewUnnColor", 16}};
    for (const auto& [name, value] : expected) EXPECT_EQ(readInt(name), value) << name;
}

// Stored values fill the controls when the dialog opens. A precision stored as "0,001" is shown as
// "0.001", yet after Cancel it is still the text "0,001", so Cancel does not even rewrite it in
// normalised form.
TEST_F(PreferencesTest, OpensWithTheStoredValuesAndCancelWritesNothing) {
    writeInt("OutputLocationType", 3);
    writeInt("AutoDelFile", 0);
    writeInt("ViewAddColor", 5);
    ASSERT_EQ(WriteSettingString("OutputLocationDir", "/jobs/"), 1);
    ASSERT_EQ(WriteSettingString("LastPrecision", "0,001"), 1);
    // A value is typed and a radio button picked before Cancel, so a Cancel that wrote the edits
    // would show up.
    run("  set 1002 \"7\"\n  radio 1046\n  cancel");

    const std::vector<std::string> shown = record();
    for (const char* line :
         {"  edit 1002 \"0.001\"", "  edit 1051 \"/jobs/\"", "  radio 1049 \"&Elsewhere\" checked",
          "  radio 1092 \"Never &delete automatically\" checked",
          "  paint 1125 fill 0 0 27 12 #0000ff"})
        EXPECT_THAT(shown, Contains(line));
    // OutputLocationType is still 3 even though a radio button was picked before Cancel.
    EXPECT_EQ(readInt("OutputLocationType"), 3);
    EXPECT_EQ(text("LastPrecision"), "0,001");
}

// 0 and 1e10 are the accepted bounds. -1 and 1e11 get the range message, and "fine" gets its own
// message. Each refused case leaves the 1e-5 written before it.
TEST_F(PreferencesTest, PrecisionMustBeANumberFromZeroToTenBillion) {
    const struct {
        const char* typed;
        const char* message;  // empty: accepted
        double stored;
    } cases[] = {
        {"0", "", 0},
        {"1e10", "", 1e10},
        {"-1", "Enter a number between 0 and 10000000000.", 1e-5},
        {"1e11", "Enter a number between 0 and 10000000000.", 1e-5},
        {"fine", "Enter a number.", 1e-5},
    };
    for (const auto& c : cases) {
        // Reset on every pass, so a value accepted in one case cannot carry over into the next.
        ASSERT_EQ(WriteSettingDouble("LastPrecision", 1e-5), 1);
        // A refused value keeps the dialog open: the person cancels then.
        run(std::string("  set 1002 \"") + c.typed + "\"\n  ok" + (*c.message ? "\n  cancel" : ""));
        const std::vector<std::string> messages = recorded("message");
        if (*c.message) {
            // The whole warning line: title, kind, owner dialog 105 and the quoted text.
            EXPECT_THAT(messages, ElementsAre("message \"Kestrovale - Preferences\" warning owner "
                                              "dialog 105: " +
                                              Quoted(c.message)))
                << c.typed;
        } else {
            EXPECT_THAT(messages, IsEmpty()) << c.typed;
        }
        // Equals the typed value when accepted and stays 1e-5 when refused.
        EXPECT_DOUBLE_EQ(precision(), c.stored) << c.typed;
    }
}

// The check belongs to OK: painting the colour swatches or picking a colour while the
// precision is not a number says nothing, and the typed text stays to be corrected.
TEST_F(PreferencesTest, AnInvalidPrecisionIsReportedOnceOnOk) {
    // The first OK is refused once, the precision is corrected, and the second OK is accepted. The
    // swatch paints and the click in between add no message.
    run("  set 1002 \"fine\"\n  paint 1122\n  paint 1123\n  paint 1124\n  paint 1125\n"
        "  paint 1126\n  paint 1127\n  click 1123\n  ok\n  set 1002 \"0.5\"\n  ok",
        "color 9\n");
    EXPECT_THAT(recorded("message"),
                ElementsAre("message \"Kestrovale - Preferences\" warning owner dialog 105: " +
                            Quoted("Enter a number.")));
    // The colour picked while the precision was invalid survives the refused OK.
    EXPECT_EQ(readInt("ViewChoColor"), 9);
    EXPECT_DOUBLE_EQ(precision(), 0.5);
}

// Stored full: a relative name would mean whatever folder is current when a job reads
// it. Typed relative, a name means the folder the host was started in.
TEST_F(PreferencesTest, RelativeFoldersAndFilesAreStoredFull) {
    fs::create_directories(dir / "jobs");
    const std::string start = arxhostStartFolder();
    // fs::relative from the start folder gives the relative forms a person would type there; the
    // stored values must be the full paths.
    run("  radio 1049\n  set 1051 " + Quoted(fs::relative(dir / "jobs", start).string()) +
        "\n  set 1054 " + Quoted(fs::relative(variables, start).string()) + "\n  ok");
    EXPECT_THAT(recorded("message"), IsEmpty());
    EXPECT_EQ(text("OutputLocationDir"), (dir / "jobs").string() + "/");
    EXPECT_EQ(text("VarFile"), variables);
}

// An empty name, a missing folder, a plain file and a folder already holding KSTVTEST are each
// refused. Only the empty usable folder is accepted, which sets the type to 3 and stores the
// folder with a slash.
TEST_F(PreferencesTest, ElsewhereNeedsAFolderJobDirectoriesCanBeMadeIn) {
    const fs::path usable = dir / "jobs";
    fs::create_directories(usable);
    fs::create_directories(dir / "taken" / "KSTVTEST");
    std::ofstream(dir / "plain-file") << "x";
    const struct {
        std::string typed;
        bool accepted;
    } cases[] = {
        {"", false},
        {(dir / "missing").string(), false},
        {(dir / "plain-file").string(), false},
        {(dir / "taken").string(), false},
        {usable.string(), true},
    };
    for (const auto& c : cases) {
        // Set to 2 before each case, so a refused case proves that nothing was written.
        writeInt("OutputLocationType", 2);
        run("  radio 1049\n  set 1051 " + Quoted(c.typed) + "\n  ok" +
            (c.accepted ? "" : "\n  cancel"));
        if (c.accepted) {
            EXPECT_THAT(recorded("message"), IsEmpty()) << c.typed;
            EXPECT_EQ(readInt("OutputLocationType"), 3);
            EXPECT_EQ(text("OutputLocationDir"), c.typed + "/");
        } else {
            EXPECT_THAT(recorded("message"),
                        ElementsAre(ErrorBoxLine("This output directory cannot be used.")))
                << c.typed;
            EXPECT_EQ(readInt("OutputLocationType"), 2) << c.typed;
        }
    }
    // The test leaves nothing behind, and a folder of the user's own stays.
    EXPECT_TRUE(fs::is_empty(usable));
    EXPECT_TRUE(fs::exists(dir / "taken" / "KSTVTEST"));
}

// A typed folder wins over the radio button picked before it. Browsing works the same way, and a
// cancelled chooser keeps the old type.
TEST_F(PreferencesTest, TypingAFolderOrBrowsingForOneChoosesElsewhere) {
    const std::string folder = (dir / "jobs").string();
    fs::create_directories(folder);
    run("  radio 1046\n  set 1051 " + Quoted(folder + "/") + "\n  ok");
    EXPECT_EQ(readInt("OutputLocationType"), 3);

    // Reset to 0, so the 3 afterwards can only come from browsing.
    writeInt("OutputLocationType", 0);
    run("  click 1050\n  ok", "folder " + Quoted(folder) + "\n");
    EXPECT_THAT(
        recorded("folder chooser"),
        ElementsAre("folder chooser \"Select directory for output files\" -> " + Quoted(folder)));
    EXPECT_EQ(readInt("OutputLocationType"), 3);
    EXPECT_EQ(text("OutputLocationDir"), folder + "/");

    // A cancelled chooser changes nothing.
    writeInt("OutputLocationType", 1);
    run("  click 1050\n  ok", "folder cancel\n");
    EXPECT_EQ(readInt("OutputLocationType"), 1);
}

TEST_F(PreferencesTest, VariableFileMustBeReadableOrEmpty) {
    // A refused OK keeps the dialog open, so Cancel closes it.
    run("  set 1054 " + Quoted((dir / "none.txt").string()) + "\n  ok\n  cancel");
    EXPECT_THAT(recorded("message"), ElementsAre(ErrorBoxLine("Not a valid variable file")));
    EXPECT_EQ(text("VarFile"), variables);

    // An empty name needs no file and is stored as empty.
    run("  set 1054 \"\"\n  ok");
    EXPECT_THAT(recorded("message"), IsEmpty());
    EXPECT_EQ(text("VarFile"), "");
}

// A job would wait forever reading a named pipe; a folder is no file either.
TEST_F(PreferencesTest, VariableFileMustBeARegularFile) {
    const std::string pipe = (dir / "variables.pipe").string();
    // mkfifo makes a named pipe. The pipe, the test folder and /dev/null are all refused, and
    // VarFile keeps its name each time.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {pipe, dir.string(), std::string("/dev/null")}) {
        run("  set 1054 " + Quoted(path) + "\n  ok\n  cancel");
        EXPECT_THAT(recorded("message"), ElementsAre(ErrorBoxLine("Not a valid variable file")))
            << path;
        EXPECT_EQ(text("VarFile"), variables) << path;
    }
}

TEST_F(PreferencesTest, VariableFileIsBrowsedForAndEdited) {
    const std::string chosen = (dir / "chosen.txt").string();
    std::ofstream(chosen) << "$FILLMODE\n";
    // The file dialog opens on the current VarFile. The viewer then opens the chosen file before
    // OK, and OK saves the choice.
    run("  click 1055\n  click 1101\n  ok", "file " + Quoted(chosen) + "\n");
    EXPECT_THAT(recorded("file dialog"),
                ElementsAre("file dialog \"Kestrovale - Specify variable file\" default " +
                            Quoted(variables) + " -> " + Quoted(chosen)));
    EXPECT_THAT(recorded("viewer"), ElementsAre("viewer \"/bin/true\" " + Quoted(chosen)));
    EXPECT_EQ(text("VarFile"), chosen);
}

// ViewChoColor's pick changes 6 to 1. The second pick starts from 252 and is cancelled, so 252 is
// what OK stores.
TEST_F(PreferencesTest, ColourPickKeepsWhatWasTypedAndCancelKeepsTheColour) {
    writeInt("ViewChoColor", 6);
    // The precision typed before the pick survives the members being pushed back.
    run("  set 1002 \"0.5\"\n  click 1123\n  click 1124\n  ok", "color 1\ncolor cancel\n");
    EXPECT_EQ(readInt("ViewChoColor"), 1);
    EXPECT_EQ(readInt("ViewUnoColor"), 252);
    EXPECT_DOUBLE_EQ(precision(), 0.5);
    // The swatch is repainted with the newly picked colour.
    EXPECT_THAT(record(), Contains("  paint 1123 fill 0 0 27 12 #ff0000"));
    EXPECT_THAT(recorded("colour dialog"),
                ElementsAre("colour dialog 6 -> 1", "colour dialog 252 -> cancel"));
}

TEST_F(PreferencesTest, HelpOpensThePreferencesPage) {
    // Both the help action and the click open the same preferences page under the resources
    // folder, so the page is recorded twice.
    run("  help\n  click 1090\n  cancel");
    const std::string page = (ResourcesDir() / "Kestrovale.chm" / "kestrovale-documentation" /
                              "command-reference" / "preferences.html")
                                 .string();
    EXPECT_THAT(recorded("help"), ElementsAre("help \"/bin/true\" " + Quoted(page),
                                              "help \"/bin/true\" " + Quoted(page)));
}

}  // namespace
}  // namespace uitest
