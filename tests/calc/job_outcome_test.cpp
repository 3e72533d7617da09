// A compare job run to its end: the files of the job directory, the last job directory
// remembered, the warnings that say what was found, and that a Cancel leaves nothing.
#include <gmock/gmock.h>
#include <sqlite3.h>

#include <memory>

#include "job_test_support.h"

namespace calc_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class JobOutcome : public JobTest {
  protected:
    void SetUp() override {
        JobTest::SetUp();
        setInt("OutputLocationType", 0);
    }
};

TEST_F(JobOutcome, ARevisedDrawingGivesEveryOutputFileAndBecomesTheLastJob) {
    const std::string oldPath = fixture("old.dxf", "plans/old.dxf");
    const std::string newPath = fixture("new.dxf", "plans/new.dxf");
    const std::string jobDir = dir.string() + "/plans/old.CMP/";
    EXPECT_EQ(calcNew(oldPath, newPath), Success(jobDir, ""));
    EXPECT_EQ(text("LastDir"), jobDir);
    EXPECT_THAT(FolderNames(jobDir),
                ElementsAre("KSTV_CHG.CSV", "KSTV_CHG.JSON", "KSTV_EXT.DAT", "KSTV_NAD.DWG",
                            "KSTV_NCH.DWG", "KSTV_NUN.DWG", "KSTV_OCH.DWG", "KSTV_ODL.DWG",
                            "KSTV_OUN.DWG", "KSTV_SUM.TXT", "KSTV_TBL.TXT", "README.TXT"));

    // 42 lines: 40 unchanged, one changed, one erased; one circle added.
    const std::string summary = ReadFile(jobDir + "KSTV_SUM.TXT");
    EXPECT_THAT(summary,
                HasSubstr("Entities in Modelspace  Old DWG  Erased     Added  Changed  Unchngd  "
                          "New DWG\n"
                          "----------------------------------------------------------------------"
                          "------\n"
                          "Circle                        .        .        1        .        .  "
                          "      1\n"
                          "Line                         42        1        .        1       40  "
                          "     41\n"));
    EXPECT_THAT(ReadFile(jobDir + "KSTV_TBL.TXT"),
                HasSubstr("[GENERAL]\nOLD=" + oldPath + "\nNEW=" + newPath + "\n"));
    EXPECT_EQ(ReadFile(jobDir + "README.TXT"),
              "This directory contains temporary drawings and reports\n"
              "created by Kestrovale 2015, an extension to AutoCAD.\n\n"
              "Under normal use the following files should be treated\n"
              "as temporary files and can be deleted safely:\n\n"
              "Kestrovale - Old drawing.bak\nKestrovale - New drawing.bak\n"
              "Kestrovale - Combined drawing.bak\nKSTV_EXT.DAT\nKSTV_NAD.DWG\nKSTV_NCH.DWG\n"
              "KSTV_NUN.DWG\nKSTV_OCH.DWG\nKSTV_ODL.DWG\nKSTV_OUN.DWG\n"
              "Kestrovale - Old drawing.dwg\nKestrovale - New drawing.dwg\n"
              "Kestrovale - Combined drawing.dwg\nKSTV_SUM.TXT\nKSTV_TBL.TXT\nREADME.TXT\n");
}

// Another program that keeps the settings store locked for the whole job (longer than any
// write waits) does not turn the finished job into a failure: its results are handed
// with a warning that says where they are, and the last job stays the one before.
TEST_F(JobOutcome, AStoreLockedThroughTheJobStillGivesItsResults) {
    const std::string oldPath = fixture("old.dxf", "plans/old.dxf");
    const std::string newPath = fixture("new.dxf", "plans/new.dxf");
    const std::string firstJob = dir.string() + "/plans/old.CMP/";
    ASSERT_EQ(calcNew(oldPath, newPath), Success(firstJob, ""));  // the job's settings stored
    setInt("Maxdirs", 9);  // read by the next job only, for its numbered directory

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(registry.c_str(), &raw), SQLITE_OK);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> other(raw, sqlite3_close);
    ASSERT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string secondJob = dir.string() + "/plans/old_1.CMP/";
    EXPECT_EQ(calcNew(oldPath, newPath),
              Success(secondJob,
                      "The settings store could not be written: the results of this job are not "
                      "the last results.\nThey are in " +
                          secondJob + "\n\n"));
    EXPECT_TRUE(fs::is_regular_file(secondJob + "KSTV_SUM.TXT"));
    ASSERT_EQ(sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(text("LastDir"), firstJob);
}

// When nothing was added, erased or changed no difference drawing is written, and the
// warning says why.
TEST_F(JobOutcome, WithoutGraphicalDifferencesOnlyTheReportsAreWritten) {
    struct Case {
        const char* oldName;
        const char* newName;
        const char* warnings;
    };
    const Case cases[] = {
        {"old.dxf", "old.dxf",
         "No differences were detected.\nOnly the reports were generated.\n\n"},
        {"old.dxf", "old-layer.dxf",
         "No graphical differences were detected but tables have changed.\nOnly the two "
         "reports were generated (no drawings).\n\n"},
        {"empty.dxf", "empty-layer.dxf",
         "Modelspace is empty.\n\nThe drawings contain no entities but tables have "
         "changed.\nOnly the two reports were generated (no drawings).\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newName);
        fs::remove_all(dir / "a");
        const std::string oldPath = fixture(c.oldName, "a/old.dxf");
        const std::string newPath = fixture(c.newName, "a/new.dxf");
        EXPECT_EQ(calcNew(oldPath, newPath), Success(dir.string() + "/a/old.CMP/", c.warnings));
        EXPECT_THAT(FolderNames(dir / "a/old.CMP"),
                    ElementsAre("KSTV_CHG.CSV", "KSTV_CHG.JSON", "KSTV_EXT.DAT", "KSTV_SUM.TXT",
                                "KSTV_TBL.TXT", "README.TXT"));
    }
}

TEST_F(JobOutcome, UnrelatedDrawingsAreToldToUseTheBasicMode) {
    const std::string oldPath = fixture("big-font-style.dxf", "a/other.dxf");
    const std::string newPath = fixture("new.dxf", "a/new.dxf");
    std::ofstream(support / "kstvbig.shx") << "big font\n";
    EXPECT_EQ(calcNew(oldPath, newPath),
              Success(dir.string() + "/a/other.CMP/",
                      "The drawings are very different, they are probably unrelated.\nYou may "
                      "get better results by comparing in Basic Mode.\n\n"));
}

TEST_F(JobOutcome, ACancelledJobLeavesNothingBehind) {
    const std::string oldPath = fixture("old.dxf", "plans/old.dxf");
    const std::string newPath = fixture("new.dxf", "plans/new.dxf");
    setText("LastDir", "/earlier/job.CMP/");
    const HostRun run = eval({"(KSTV_CALC_NEW " + Lisp(oldPath) + " " + Lisp(newPath) + ")"},
                             dialogs("transcript " + Lisp((dir / "record.txt").string()) +
                                     "\nmodeless 141 after 2\n  click 2\n"));
    EXPECT_THAT(run.values(), ElementsAre(Failure("User requested abort."))) << run.error;

    // The reports it had begun go with the directory, so the next job takes its name.
    EXPECT_THAT(FolderNames(dir / "plans"), ElementsAre("new.dxf", "old.dxf"));
    EXPECT_EQ(text("LastDir"), "/earlier/job.CMP/");
    // The dialog went with the click and was not shown again.
    const auto record = Lines(ReadFile(dir / "record.txt"));
    EXPECT_EQ(std::count(record.begin(), record.end(), "dialog 141 destroyed"), 1) << run.error;
}

}  // namespace
}  // namespace calc_test
