// KSTV_UI_NEW through the loaded module: the compare dialog starts from the settings,
// browses, copies the old name, refuses drawings it cannot read, and stores the choice
// only when the user compares.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "SH_registry.h"
#include "arxhost/paths.h"
#include "ui_a_support.h"

namespace uitest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Each test starts a host session, loads the module and copies both drawing fixtures into the test
// folder, so the paths stored in the settings name files that exist.
class NewJobTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        start();
        // Without the module KSTV_UI_NEW is undefined and every later eval would fail, so the test
        // stops here.
        ASSERT_TRUE(session->loadModule(ModulePath()));
        oldPath = copyDrawing("pair-old.dxf");
        newPath = copyDrawing("pair-new.dxf");
    }
    // Copies a fixture from the b subfolder of the fixtures under the same name and returns its
    // full path, which the tests store in the settings and expect back in recorded lines.
    std::string copyDrawing(const std::string& name) {
        fs::copy_file(FixturesDir() / "b" / name, dir / name);
        return (dir / name).string();
    }
    // KSTV_UI_NEW's answer with the compare dialog answered by `actions`.
    std::string compare(const std::string& actions, const std::string& before = "") {
        // The `before` lines come ahead of the dialog 101 block, so answers for file dialogs
        // opened from the compare dialog are already queued when it runs; the result is the
        // command's return value as text.
        script(before + "\ndialog 101\n" + actions + "\nend\n");
        return eval("(KSTV_UI_NEW)");
    }
    // Sets the three settings the dialog starts from; the two string writes must report 1, and the
    // integer write is not checked.
    void storeChoice(const std::string& oldFile, const std::string& newFile, int type) {
        ASSERT_EQ(WriteSettingString("LastOldFile", oldFile), 1);
        ASSERT_EQ(WriteSettingString("LastNewFile", newFile), 1);
        writeInt("CompType", type);
    }
    // A failed read marks the test failed but still returns whatever was read, so the following
    // comparison reports the value too.
    std::string text(const std::string& name) {
        std::string value;
        EXPECT_EQ(ReadSettingString(name, value), 1);
        return value;
    }
    std::string oldPath, newPath;
};

// The labels appear in recorded radio lines exactly as written, access-key ampersand included.
const char* const kDetailed = "&Detailed comparison (complete entity definitions)";
const char* const kBasic = "&Basic comparison (graphics only)";

// With CompType 1 the basic radio (1162) starts checked and OK answers 1; the second run picks
// radio 1161, so OK answers and stores 0.
TEST_F(NewJobTest, StartsFromTheLastChoiceAndAnswersIt) {
    storeChoice(oldPath, newPath, 1);
    EXPECT_EQ(compare("  ok"), "1");
    const std::vector<std::string> shown = record();
    EXPECT_THAT(shown, Contains("  edit 1000 " + Quoted(oldPath)));
    EXPECT_THAT(shown, Contains("  edit 1001 " + Quoted(newPath)));
    EXPECT_THAT(shown, Contains(std::string("  radio 1162 \"") + kBasic + "\" checked"));
    EXPECT_EQ(readInt("CompType"), 1);

    EXPECT_EQ(compare("  radio 1161\n  ok"), "0");
    EXPECT_EQ(readInt("CompType"), 0);
}

// CompType 7 matches neither radio, so both are recorded without "checked"; OK with no kind chosen
// answers and stores -1.
TEST_F(NewJobTest, NeitherKindChosenIsStoredAndAnsweredAsMinusOne) {
    storeChoice(oldPath, newPath, 7);
    EXPECT_EQ(compare("  ok"), "-1");
    const std::vector<std::string> shown = record();
    EXPECT_THAT(shown, Contains(std::string("  radio 1161 \"") + kDetailed + "\""));
    EXPECT_THAT(shown, Contains(std::string("  radio 1162 \"") + kBasic + "\""));
    EXPECT_EQ(readInt("CompType"), -1);
}

// Trace: click 1003 takes the first file answer (oldPath), click 1005 copies it into the new
// field, set 1001 replaces it with the missing path, the first OK fails on it, click 1004 takes
// newPath, and the second OK compares with kind 0.
TEST_F(NewJobTest, BrowseCopyOldNameAndTheReadabilityMessages) {
    const std::string missing = (dir / "missing.dxf").string();
    storeChoice("", "", 0);
    EXPECT_EQ(compare(R"(  click 1003
  click 1005
  set 1001 )" + Quoted(missing) +
                          R"(
  ok
  click 1004
  ok)",
                      "file " + Quoted(oldPath) + "\nfile " + Quoted(newPath) + "\n"),
              "0");
    // Each file dialog starts from its field's current text: empty for the old drawing, the typed
    // missing path for the new one.
    EXPECT_THAT(recorded("file dialog"),
                ElementsAre("file dialog \"Kestrovale - Select old drawing\" default \"\" -> " +
                                Quoted(oldPath),
                            "file dialog \"Kestrovale - Select new drawing\" default " +
                                Quoted(missing) + " -> " + Quoted(newPath)));
    // Only one message, because the old drawing is readable and only the new name failed on the
    // first OK.
    EXPECT_THAT(recorded("message"), ElementsAre(ErrorBoxLine("Cannot find " + missing + ".")));
    EXPECT_EQ(text("LastOldFile"), oldPath);
    EXPECT_EQ(text("LastNewFile"), newPath);
}

// The copy button fills the empty new field from the old one, and comparing a drawing with itself
// is accepted and stored.
TEST_F(NewJobTest, CopiedNameComparesTheDrawingWithItself) {
    storeChoice(oldPath, "", 0);
    EXPECT_EQ(compare("  click 1005\n  ok"), "0");
    EXPECT_EQ(text("LastNewFile"), oldPath);
}

TEST_F(NewJobTest, NewDrawingIsCheckedOnlyOnceTheOldOnePasses) {
    const std::string missingOld = (dir / "old-missing.dxf").string();
    const std::string missingNew = (dir / "new-missing.dxf").string();
    // Both names are missing, yet only the old one is reported: the check stops at the first
    // drawing that fails, and cancel then answers -1.
    storeChoice(missingOld, missingNew, 0);
    EXPECT_EQ(compare("  ok\n  cancel"), "-1");
    EXPECT_THAT(recorded("message"), ElementsAre(ErrorBoxLine("Cannot find " + missingOld + ".")));
}

// Only a regular file is opened: opening a named pipe would wait for a writer forever.
TEST_F(NewJobTest, AFolderAPipeOrADeviceIsRefusedWithoutBeingOpened) {
    const std::string pipe = (dir / "pipe.dwg").string();
    // A FIFO in the test folder; the host would block opening it for reading until a writer
    // appears.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directory(dir / "folder.dwg");
    // A folder, a FIFO and a character device, each with the reason text the error box must give.
    const struct {
        std::string path, problem;
    } cases[] = {{(dir / "folder.dwg").string(), "is a folder"},
                 {pipe, "is not a regular file"},
                 {"/dev/zero", "is not a regular file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The old drawing is valid each time, so the message names only the path under test.
        storeChoice(oldPath, c.path, 0);
        alarm(60);  // a host that waits on the pipe ends the test instead of hanging it
        EXPECT_EQ(compare("  ok\n  cancel"), "-1");
        // Clears the pending alarm so it cannot fire during a later case or test.
        alarm(0);
        EXPECT_THAT(recorded("message"),
                    ElementsAre(ErrorBoxLine("Cannot open " + c.path + ": it " + c.problem + ".")));
    }
}

// A relative name means the folder the host was started in and is kept full; an empty
// one is asked for.
TEST_F(NewJobTest, RelativeNamesAreKeptFullAndEmptyOnesRefused) {
    // The name is made relative to the host's start folder, so the module resolving it from there
    // gets back oldPath.
    const std::string relative = fs::relative(oldPath, arxhostStartFolder()).string();
    storeChoice(relative, "", 0);
    // The first OK is refused because the new name is empty; click 1005 copies the old name, and
    // both stored names come out full.
    EXPECT_EQ(compare("  ok\n  click 1005\n  ok"), "0");
    EXPECT_THAT(recorded("message"), ElementsAre(ErrorBoxLine("Name both drawings to compare.")));
    EXPECT_EQ(text("LastOldFile"), oldPath);
    EXPECT_EQ(text("LastNewFile"), oldPath);
}

TEST_F(NewJobTest, DrawingOpenInTheHostCannotBeOpened) {
    storeChoice(oldPath, newPath, 0);
    // With the new drawing open in the host, reading it fails and the error box adds the hint
    // about closing it.
    ASSERT_TRUE(session->openDocument(newPath));
    EXPECT_EQ(compare("  ok\n  cancel"), "-1");
    EXPECT_THAT(recorded("message"),
                ElementsAre(ErrorBoxLine("Cannot open " + newPath +
                                         ".\nIf the file is open in AutoCAD, close it before "
                                         "comparing.")));
}

TEST_F(NewJobTest, CancelKeepsTheSettingsWhateverWasTyped) {
    storeChoice(oldPath, newPath, 1);
    // Every edit before cancel (old name, copied name, kind) is discarded; all three settings keep
    // their stored values.
    EXPECT_EQ(compare("  set 1000 \"/elsewhere.dxf\"\n  click 1005\n  radio 1161\n  cancel"), "-1");
    EXPECT_EQ(text("LastOldFile"), oldPath);
    EXPECT_EQ(text("LastNewFile"), newPath);
    EXPECT_EQ(readInt("CompType"), 1);
}

TEST_F(NewJobTest, CancelledFileDialogKeepsTheField) {
    storeChoice(oldPath, newPath, 0);
    // "file cancel" makes the browse return nothing; the field keeps oldPath, so OK still compares
    // and answers 0.
    EXPECT_EQ(compare("  click 1003\n  ok", "file cancel\n"), "0");
    EXPECT_EQ(text("LastOldFile"), oldPath);
}

TEST_F(NewJobTest, PathLongerThanAFieldKeepsTheDialogOpen) {
    storeChoice(oldPath, newPath, 0);
    // A slash plus 260 letters is 261 characters, one over the limit; the warning is owned by
    // dialog 101, which stays open until cancel answers -1.
    EXPECT_EQ(compare("  set 1000 " + Quoted("/" + std::string(260, 'a')) + "\n  ok\n  cancel"),
              "-1");
    EXPECT_THAT(recorded("message"),
                ElementsAre("message \"Kestrovale - Compare\" warning owner dialog 101: "
                            "\"Enter no more than 260 characters.\""));
}

TEST_F(NewJobTest, HelpOpensTheComparePage) {
    storeChoice(oldPath, newPath, 0);
    // The help key and button 1043 each open the same page, giving two help lines, neither
    // recorded as failed.
    EXPECT_EQ(compare("  help\n  click 1043\n  cancel"), "-1");
    EXPECT_THAT(recorded("help"), ElementsAre(::testing::EndsWith("new-compare-job.html\""),
                                              ::testing::EndsWith("new-compare-job.html\"")));
    EXPECT_THAT(recorded("help"), Not(Contains(::testing::HasSubstr("failed"))));
}

TEST_F(NewJobTest, SingleDocumentModeShowsNoDialog) {
    storeChoice(oldPath, newPath, 0);
    // With SDI set to 1 the command refuses before any dialog, so the scripted dialog 101 is never
    // used.
    eval("(setvar \"SDI\" 1)");
    EXPECT_EQ(compare("  ok"), "-1");
    EXPECT_THAT(recorded("dialog"), IsEmpty());
    EXPECT_THAT(recorded("message"),
                ElementsAre(ErrorBoxLine("This command is not available in SDI mode.")));
}

TEST_F(NewJobTest, ManyOpenDrawingsAreWarnedAboutFirst) {
    storeChoice(oldPath, newPath, 0);
    // The session's own drawing plus four new ones makes five open drawings.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(session->newDocument());
    // The warning dialog 146 is scripted first; cancelling it stops the command, so dialog 101 is
    // never shown and the answer is -1.
    script("dialog 146\n  cancel\nend\ndialog 101\n  ok\nend\n");
    EXPECT_EQ(eval("(KSTV_UI_NEW)"), "-1");
    EXPECT_THAT(recorded("dialog"),
                ElementsAre("dialog 146 \"Kestrovale - Check open drawings\" shown",
                            "dialog 146 ended Cancel"));
    EXPECT_THAT(record(), Not(Contains(::testing::StartsWith("dialog 101"))));
}

}  // namespace
}  // namespace uitest
