// The progress dialog of a compare job, driven directly with the module's own template
// and a dialog script standing in for the person at the screen.
#include <gmock/gmock.h>

#include "CL_job.h"
#include "CL_main.h"
#include "arxhost/dialogs.h"
#include "job_test_support.h"
#include "progress_dialog.h"

namespace calc_test {
namespace {

using ::testing::Contains;

class Progress : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kstv-progress-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        CalcModuleState& state = CalcState();
        resources = arxhostRegisterResourceModule(
            "/opt/kstv/kstv_calc.arx",
            (fs::path(KSTV_FIXTURES_DIR) / "../../../resources/kstv_calc").c_str());
        state.resources = resources;
        state.mainWindow = adsw_acadMainWnd();
        state.callMessage.clear();
        state.resultReturned = false;
        arxhostSetBatchMode(true);
        useScript("");
    }

    void TearDown() override {
        CalcModuleState& state = CalcState();
        state.job.Release();
        state.resources = nullptr;
        arxhostUnregisterResourceModule(resources);
        useScript("");
        std::error_code error;
        fs::remove_all(dir, error);
    }

    // What the person does, with a record of what the dialogs showed.
    void useScript(const std::string& actions) {
        const fs::path script = dir / "script.txt";
        std::ofstream(script) << "transcript " << Lisp((dir / "record.txt").string()) << "\n"
                              << actions;
        std::string error;
        ASSERT_TRUE(arxhostLoadDialogScript(script.c_str(), error)) << error;
    }
    std::vector<std::string> record() const { return Lines(ReadFile(dir / "record.txt")); }

    static clsNew2& dialog() { return *CalcState().job.progress; }
    static void steps(int count) {
        for (int n = 0; n < count; ++n) ProgressStep();
    }

    fs::path dir;
    HINSTANCE resources = nullptr;
};

TEST_F(Progress, TheBarAdvancesByAHundredthOfTheObjectsOfBothDrawings) {
    ASSERT_TRUE(CreateProgressDialog());
    StartProgress(5000 + 4950);
    EXPECT_EQ(CalcState().progressStepSize, 100);
    steps(99);
    EXPECT_EQ(dialog().progressPos(kProgressBarItem), 0);
    steps(1);
    EXPECT_EQ(dialog().progressPos(kProgressBarItem), 100);
    steps(99);
    EXPECT_EQ(dialog().progressPos(kProgressBarItem), 100);
    steps(1);
    EXPECT_EQ(dialog().progressPos(kProgressBarItem), 200);
    // The count may run past the objects: the bar stops at its end.
    steps(20000);
    EXPECT_EQ(dialog().progressPos(kProgressBarItem), 9950);

    const auto shown = record();
    EXPECT_THAT(shown, Contains("dialog 141 \"Comparing.......\" shown"));
    EXPECT_THAT(shown, Contains("  static 1118 \"Comparing entity definitions\""));
    EXPECT_THAT(shown, Contains("  button 2 \"Cancel\""));
}

TEST_F(Progress, NearlyEmptyDrawingsStillMoveTheBar) {
    ASSERT_TRUE(CreateProgressDialog());
    StartProgress(37);
    EXPECT_EQ(CalcState().progressStepSize, 1);
    steps(3);
    EXPECT_EQ(dialog().progressPos(kProgressBarItem), 3);
    CloseProgressDialog();
    EXPECT_FALSE(ProgressDialogExists());
    EXPECT_THAT(record(), Contains("dialog 141 destroyed"));
}

// Cancel is served when a step lets the host in; the dialog is gone from then on, which
// is what tells the job to stop.
TEST_F(Progress, CancelDestroysTheDialogAndIsTheStopSignal) {
    useScript("modeless 141 after 2\n  click 2\n");
    ASSERT_TRUE(CreateProgressDialog());
    StartProgress(0);
    steps(1);
    EXPECT_TRUE(ProgressDialogExists());
    steps(1);
    EXPECT_FALSE(ProgressDialogExists());
    // Whatever the job does with the dialog afterwards does nothing.
    steps(5);
    SetProgressText("Calculating extents");
    ShowExtentsProgress();
    CloseProgressDialog();
    const auto lines = record();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "dialog 141 destroyed"), 1);
}

TEST_F(Progress, WhileTheExtentsAreCalculatedTheBarIsHidden) {
    ASSERT_TRUE(CreateProgressDialog());
    StartProgress(500);
    ShowExtentsProgress();
    EXPECT_FALSE(dialog().itemVisible(kProgressBarItem));
    EXPECT_EQ(dialog().itemText(kProgressTextItem), "Calculating extents");
    EXPECT_TRUE(dialog().itemVisible(2));
}

// A failed call leaves the dialog to the end of the job, which lets go of it with the
// databases, after every object is closed.
TEST_F(Progress, AFailedJobClosesTheDialogAsItEnds) {
    ASSERT_TRUE(CreateProgressDialog());
    FailCall("User requested abort.");
    EXPECT_TRUE(ProgressDialogExists());
    CalcState().job.Release();
    EXPECT_FALSE(ProgressDialogExists());
    EXPECT_THAT(record(), Contains("dialog 141 destroyed"));
}

TEST_F(Progress, WithoutTheModulesTemplatesThereIsNoDialog) {
    CalcState().resources = nullptr;
    EXPECT_FALSE(CreateProgressDialog());
    EXPECT_FALSE(ProgressDialogExists());
}

}  // namespace
}  // namespace calc_test
