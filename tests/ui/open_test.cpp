// Opening results: the open dialog's reading of a job directory, its validation, the
// options remembered by one command and not by the other, the job directory of a
// marked-up drawing, and the warning before many drawings are opened.
#include <gmock/gmock.h>

#include <fstream>
#include <set>

#include "SH_registry.h"
#include "UI_open.h"
#include "UI_util.h"
#include "arxhost/dialog_frontend.h"
#include "arxhost/resource_scope.h"
#include "ui_a_support.h"

namespace uitest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Ids of the five result checkboxes the tests read and set; kDirectory is the edit holding the job
// directory, which the note in 1129 follows.
constexpr int kOld = 1112, kNew = 1113, kCombined = 1114, kSummary = 1118, kTable = 1119;
constexpr int kDirectory = 1116;

// The open dialog as a modeless window of this test, so that its controls can be read
// between the person's actions.
class OpenDialogTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        useDirectState();
    }
    void TearDown() override {
        // The window is destroyed before the object owning it is released and before the base
        // teardown runs.
        if (dialog_) dialog_->destroyWindow();
        dialog_.reset();
        UiTest::TearDown();
    }
    // directory and old are set before create so the dialog reads them while it initialises; the
    // returned reference holds only until the next open or teardown, since dialog_ is replaced.
    clsDialogOpen& open(const std::string& directory, int old = 0) {
        // The scope stays active only for the creation of the dialog below.
        arxhost::ResourceScope resources(UiState().resources);
        dialog_ = std::make_unique<clsDialogOpen>(nullptr);
        dialog_->directory = directory;
        dialog_->old = old;
        EXPECT_TRUE(dialog_->create()) << dialog_->lastError();
        dialog_->showWindow(true);
        return *dialog_;
    }
    // Collects the ids of the enabled boxes; comparing sets makes their order irrelevant.
    std::set<int> enabledBoxes() const {
        std::set<int> enabled;
        for (int box : {kOld, kNew, kCombined, kSummary, kTable})
            if (dialog_->itemEnabled(box)) enabled.insert(box);
        return enabled;
    }
    std::unique_ptr<clsDialogOpen> dialog_;
};

// Each case copies a fresh job with only the listed files; the empty list gives the full job,
// which the note counts as six drawings and two reports, and a README is not counted at all.
TEST_F(OpenDialogTest, NoteAndCheckBoxesFollowTheFilesOfTheJob) {
    const struct {
        std::vector<std::string> files;
        const char* note;
        std::set<int> enabled;
    } cases[] = {
        {{"KSTV_NCH.DWG"}, "Directory has 1 temporary drawing files and 0 report files.", {kNew}},
        {{"KSTV_OUN.DWG"},
         "Directory has 1 temporary drawing files and 0 report files.",
         {kOld, kCombined}},
        {{"KSTV_NAD.DWG", "KSTV_TBL.TXT"},
         "Directory has 1 temporary drawing files and 1 report files.",
         {kNew, kCombined, kTable}},
        {{},
         "Directory has 6 temporary drawing files and 2 report files.",
         {kOld, kNew, kCombined, kSummary, kTable}},
        {{"README.TXT"}, "Directory has 0 temporary drawing files and 0 report files.", {}},
    };
    // Numbers the job folders so that no case reuses another's directory.
    int n = 0;
    for (const auto& c : cases) {
        const std::string job = copyJob("job" + std::to_string(++n), c.files);
        clsDialogOpen& dialog = open(job);
        EXPECT_EQ(dialog.itemText(1129), c.note) << job;
        EXPECT_EQ(enabledBoxes(), c.enabled) << job;
        // Destroyed here so that the next open starts a new window.
        dialog.destroyWindow();
    }
}

TEST_F(OpenDialogTest, AMissingDirectoryDisablesEveryBoxButKeepsItsTick) {
    const std::string job = copyJob("job", {"KSTV_NCH.DWG"});
    // A missing directory opened with old set to 1: every box is disabled, yet the old-drawing box
    // stays ticked.
    clsDialogOpen& dialog = open((dir / "nowhere").string(), 1);
    EXPECT_EQ(dialog.itemText(1129), "Invalid directory");
    EXPECT_THAT(enabledBoxes(), IsEmpty());
    EXPECT_EQ(dialog.check(kOld), 1);

    // The note and the boxes follow each keystroke; the slash comes when the box is left.
    std::string error;
    // copyJob's path ends in a slash, so typing all but the last character leaves the slash out;
    // the note still reads the job, and moving focus to 1113 adds the slash back.
    const std::string typed = job.substr(0, job.size() - 1);
    ASSERT_TRUE(dialog.hwnd()->typeText(kDirectory, typed, error)) << error;
    EXPECT_EQ(dialog.itemText(1129), "Directory has 1 temporary drawing files and 0 report files.");
    EXPECT_EQ(enabledBoxes(), std::set<int>{kNew});
    EXPECT_EQ(dialog.itemText(kDirectory), typed);
    ASSERT_TRUE(dialog.hwnd()->moveFocus(kNew, error)) << error;
    EXPECT_EQ(dialog.itemText(kDirectory), job);
    EXPECT_EQ(dialog.check(kOld), 1) << "a disabled box keeps its tick";
}

TEST_F(OpenDialogTest, LeavingAnEmptyDirectoryGivesItTheSlash) {
    clsDialogOpen& dialog = open("");
    std::string error;
    ASSERT_TRUE(dialog.hwnd()->moveFocus(kDirectory, error)) << error;
    // Focus enters the empty directory box and then leaves it for another control, which is what
    // writes the slash.
    ASSERT_TRUE(dialog.hwnd()->moveFocus(1050, error)) << error;
    EXPECT_EQ(dialog.itemText(kDirectory), "/");
}

// The two commands through the loaded module.
class OpenCommandTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        start();
        ASSERT_TRUE(session->loadModule(ModulePath())) << takeOutput();
    }
    void setLastDir(const std::string& directory) {
        ASSERT_EQ(WriteSettingString("LastDir", directory), 1);
    }
    // Writes the five remembered show options in the order the checkboxes run, old through table
    // report.
    void setShowOptions(int old, int neu, int combined, int summary, int table) {
        writeInt("ShowOld", old);
        writeInt("ShowNew", neu);
        writeInt("ShowCombined", combined);
        writeInt("ShowSumRep", summary);
        writeInt("ShowTblRep", table);
    }
    std::vector<int> showOptions() {
        return {readInt("ShowOld"), readInt("ShowNew"), readInt("ShowCombined"),
                readInt("ShowSumRep"), readInt("ShowTblRep")};
    }
    // Recorded lines look like "  checkbox 1113 ... checked": two spaces, "checkbox" and a space
    // make 11 characters, followed by the four-digit id.
    std::vector<std::string> checkedBoxes() {
        std::vector<std::string> boxes;
        for (const std::string& line : recorded("  checkbox"))
            if (line.find(" checked") != std::string::npos) boxes.push_back(line.substr(11, 4));
        return boxes;
    }
};

TEST_F(OpenCommandTest, OpenNewStartsWithTheRememberedOptionsAndStoresTheChanges) {
    const std::string job = copyJob("job", {"KSTV_SUM.TXT", "KSTV_TBL.TXT", "README.TXT"});
    setLastDir(job);
    // Options 0,1,0,1,0 start with 1113 and 1118 ticked; the script clears 1118 and ticks 1119, so
    // 0,1,0,0,1 is stored.
    setShowOptions(0, 1, 0, 1, 0);
    // The new drawing stays ticked though the job has none: it then builds nothing.
    script("dialog 140\n  uncheck 1118\n  check 1119\n  ok\nend\n");
    ASSERT_TRUE(session->runLine("KSTV_UI_OPENNEW"));

    EXPECT_THAT(recorded("  edit 1116"), ElementsAre("  edit 1116 " + Quoted(job)));
    EXPECT_THAT(checkedBoxes(), ElementsAre("1113", "1118"));
    EXPECT_EQ(showOptions(), (std::vector<int>{0, 1, 0, 0, 1}));
    // Only the table report exists among the ticked results, so the viewer (/bin/true in tests) is
    // started once, on KSTV_TBL.TXT.
    EXPECT_THAT(recorded("viewer"),
                ElementsAre("viewer \"/bin/true\" " + Quoted(job + "KSTV_TBL.TXT")));
    EXPECT_THAT(recorded("message"), IsEmpty());
}

TEST_F(OpenCommandTest, OpenOpenTakesTheDrawingsJobStartsClearAndStoresNothing) {
    const std::string last = copyJob("last", {"KSTV_SUM.TXT"});
    const std::string marked = copyJob("marked", {"KSTV_SUM.TXT"});
    setLastDir(last);
    setShowOptions(1, 1, 1, 0, 1);
    // kstv_dir names the job of a marked-up drawing, which OPENOPEN takes instead of LastDir.
    ASSERT_TRUE(session->evalLisp("(setq kstv_dir \"" + marked + "\")"));
    script("dialog 140\n  check 1118\n  ok\nend\n");
    ASSERT_TRUE(session->runLine("KSTV_UI_OPENOPEN"));

    EXPECT_THAT(recorded("  edit 1116"), ElementsAre("  edit 1116 " + Quoted(marked)));
    EXPECT_THAT(checkedBoxes(), IsEmpty());
    EXPECT_THAT(recorded("viewer"),
                ElementsAre("viewer \"/bin/true\" " + Quoted(marked + "KSTV_SUM.TXT")));
    // OPENOPEN starts with every box clear and leaves the remembered options as they were,
    // although 1118 was ticked.
    EXPECT_EQ(showOptions(), (std::vector<int>{1, 1, 1, 0, 1}));
}

TEST_F(OpenCommandTest, OpenOpenOutsideAMarkedUpDrawingTakesTheLastJob) {
    const std::string last = copyJob("last", {"KSTV_TBL.TXT"});
    // LastDir is stored without its slash; the edit shows it with one and the report path is built
    // from that.
    setLastDir(last.substr(0, last.size() - 1));
    script("dialog 140\n  check 1119\n  ok\nend\n");
    ASSERT_TRUE(session->runLine("KSTV_UI_OPENOPEN"));
    EXPECT_THAT(recorded("  edit 1116"), ElementsAre("  edit 1116 " + Quoted(last)));
    EXPECT_THAT(recorded("viewer"),
                ElementsAre("viewer \"/bin/true\" " + Quoted(last + "KSTV_TBL.TXT")));
}

TEST_F(OpenCommandTest, OpenRefusesAMissingDirectoryAndAnEmptyChoice) {
    const std::string job = copyJob("job", {"KSTV_SUM.TXT"});
    setLastDir(job);
    setShowOptions(0, 0, 0, 0, 0);
    const std::string missing = (dir / "gone").string();
    // Trace: the first OK with the missing folder fails, the second with the job but every box
    // clear fails with the empty-choice message, then help, then cancel.
    script("dialog 140\n  set 1116 " + Quoted(missing) + "\n  ok\n  set 1116 " + Quoted(job) +
           "\n  ok\n  help\n  cancel\nend\n");
    ASSERT_TRUE(session->runLine("KSTV_UI_OPENNEW"));
    // Pressing Open takes the focus off the directory, which gives it its slash.
    EXPECT_THAT(recorded("message"), ElementsAre(ErrorBoxLine("Invalid directory " + missing + "/"),
                                                 ErrorBoxLine("You have selected nothing.")));
    EXPECT_THAT(recorded("help"), ElementsAre(HasSubstr("command-reference/open-results.html\"")));
    EXPECT_THAT(recorded("dialog 140 ended"), ElementsAre("dialog 140 ended Cancel"));
    EXPECT_THAT(recorded("viewer"), IsEmpty());
    // No note lines means the script contained no action the dialog could not perform.
    EXPECT_THAT(recorded("note"), IsEmpty()) << "every action of the script was possible";
}

TEST_F(OpenCommandTest, BrowsingChoosesTheJobDirectory) {
    const std::string job = copyJob("job", {"KSTV_SUM.TXT"});
    setLastDir((dir / "elsewhere").string());
    setShowOptions(0, 0, 0, 1, 0);
    // The folder answer, given without its slash, is taken by the chooser that click 1050 opens;
    // the viewer path shows the slash added.
    script("dialog 140\n  folder " + Quoted(job.substr(0, job.size() - 1)) +
           "\n  click 1050\n  ok\nend\n");
    ASSERT_TRUE(session->runLine("KSTV_UI_OPENNEW"));
    EXPECT_THAT(recorded("folder chooser"),
                ElementsAre(HasSubstr("\"Kestrovale - Select directory with Compare Job.\"")));
    EXPECT_THAT(recorded("viewer"),
                ElementsAre("viewer \"/bin/true\" " + Quoted(job + "KSTV_SUM.TXT")));
}

TEST_F(OpenCommandTest, SingleDocumentModeOpensNothing) {
    setLastDir(copyJob("job", {"KSTV_SUM.TXT"}));
    ASSERT_TRUE(session->evalLisp("(setvar \"SDI\" 1)"));
    script("dialog 140\n  ok\nend\n");
    // The result is not asserted, since the command is refused before its dialog.
    session->runLine("KSTV_UI_OPENNEW");
    EXPECT_THAT(recorded("dialog 140"), IsEmpty());
    EXPECT_THAT(recorded("message"),
                ElementsAre(ErrorBoxLine("This command is not available in SDI mode.")));
}

TEST_F(OpenCommandTest, ManyOpenDrawingsAreWarnedAboutFromFive) {
    setLastDir(copyJob("job", {"KSTV_SUM.TXT"}));
    // With the session's own drawing this makes four, below the warning threshold.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(session->newDocument());
    script("dialog 140\n  cancel\nend\n");
    ASSERT_TRUE(session->runLine("KSTV_UI_OPENOPEN"));
    EXPECT_THAT(recorded("dialog 146"), IsEmpty()) << "four drawings";

    // A fifth drawing brings the warning, and its static 1154 gives the count.
    ASSERT_TRUE(session->newDocument());
    script("dialog 146\n  cancel\nend\ndialog 140\n  cancel\nend\n");
    ASSERT_TRUE(session->runLine("KSTV_UI_OPENOPEN"));
    EXPECT_THAT(recorded("  static 1154"),
                ElementsAre("  static 1154 \"AutoCAD has 5 open drawings.\""));
    EXPECT_THAT(recorded("dialog 140"), IsEmpty()) << "Cancel stops";
    EXPECT_EQ(readInt("WarnManyDwgs"), 1);

    // Ticking 1153 and pressing OK turns the warning off (WarnManyDwgs 0) and lets the open dialog
    // follow, so the next run is not warned.
    script("dialog 146\n  check 1153\n  ok\nend\ndialog 140\n  cancel\nend\n");
    ASSERT_TRUE(session->runLine("KSTV_UI_OPENOPEN"));
    EXPECT_THAT(recorded("dialog 140 ended"), ElementsAre("dialog 140 ended Cancel"));
    EXPECT_EQ(readInt("WarnManyDwgs"), 0);

    script("dialog 140\n  cancel\nend\n");
    ASSERT_TRUE(session->runLine("KSTV_UI_OPENOPEN"));
    EXPECT_THAT(recorded("dialog 146"), IsEmpty()) << "not warned again";
}

TEST_F(OpenCommandTest, AsSoonAsPossibleDeletesTheJobsDrawingsAfterOpening) {
    // The full job is copied; AutoDelFile 2 deletes its drawings right after the command, even
    // though the dialog is cancelled, while reports and other files stay.
    const std::string job = copyJob("job.CMP");
    setLastDir(job);
    writeInt("AutoDelFile", 2);
    script("dialog 140\n  cancel\nend\n");
    ASSERT_TRUE(session->runLine("KSTV_UI_OPENNEW"));
    EXPECT_FALSE(fs::exists(job + "KSTV_NAD.DWG"));
    EXPECT_FALSE(fs::exists(job + "KSTV_OUN.DWG"));
    EXPECT_TRUE(fs::exists(job + "KSTV_SUM.TXT"));
    EXPECT_TRUE(fs::exists(job + "README.TXT"));
}

// The clean-up at unload, for each AutoDelFile value, after the user browsed in the open
// dialog to a folder of their own whose files have the names a job's files have: that
// folder is never touched; the job just calculated goes as the setting says.
TEST_F(OpenCommandTest, ABrowsedFolderIsNeverCleanedUpOnlyTheJobJustCalculated) {
    // The user's folder holds files named like a job's reports and drawings, plus one unrelated
    // file.
    const std::vector<std::string> usersFiles = {
        "README.TXT",   "KSTV_SUM.TXT", "KSTV_TBL.TXT",
        "KSTV_EXT.DAT", "KSTV_NAD.DWG", "Kestrovale - Combined drawing.dwg"};
    for (int autoDelete : {0, 1, 2}) {
        SCOPED_TRACE(autoDelete);
        const std::string n = std::to_string(autoDelete);
        const std::string job = copyJob("calculated" + n + ".CMP");
        const fs::path users = dir / ("papers" + n);
        fs::create_directories(users);
        for (const std::string& file : usersFiles) std::ofstream(users / file) << "mine\n";
        setLastDir(job);
        setShowOptions(0, 0, 0, 1, 0);
        writeInt("AutoDelFile", autoDelete);
        script("dialog 140\n  folder " + Quoted(users.string()) + "\n  click 1050\n  ok\nend\n");
        ASSERT_TRUE(session->runLine("KSTV_UI_OPENNEW"));
        // The viewer opened the browsed folder's summary, so the dialog used that folder rather
        // than LastDir.
        EXPECT_THAT(recorded("viewer"), ElementsAre(HasSubstr("papers" + n + "/KSTV_SUM.TXT")));
        // Unloading runs the clean-up that the setting governs.
        ASSERT_TRUE(session->unloadModule("kstv_ui.arx"));

        for (const std::string& file : usersFiles) EXPECT_TRUE(fs::exists(users / file)) << file;
        // The calculated job survives only with AutoDelFile 0; values 1 and 2 remove it at unload.
        EXPECT_EQ(fs::exists(job), autoDelete == 0);
        // Reloaded so that the next setting starts from a loaded module.
        ASSERT_TRUE(session->loadModule(ModulePath())) << takeOutput();
    }
}

// Fresh settings name no job: nothing is registered, and the unload leaves the current
// folder where it was.
TEST_F(OpenCommandTest, WithoutALastJobNothingIsRegisteredAndTheCurrentFolderStays) {
    setLastDir("");
    writeInt("AutoDelFile", 1);
    const fs::path here = dir / "work" / "today";
    fs::create_directories(here);
    // The test changes the current folder so that the unload can be checked against it.
    fs::current_path(here);
    script("dialog 140\n  cancel\nend\n");
    ASSERT_TRUE(session->runLine("KSTV_UI_OPENNEW"));
    ASSERT_TRUE(session->unloadModule("kstv_ui.arx"));
    // The unload leaves the current folder where the test put it.
    EXPECT_EQ(fs::current_path(), here);
}

}  // namespace
}  // namespace uitest
