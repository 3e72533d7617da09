// A compare job that fails: what it made goes again so that a retry takes the plain name,
// and a file it cannot write (too large for the size limit, a folder it may not write
// in, a path too long to be remembered) ends it with a message naming the file and the
// system's reason, with nothing of the user's changed.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include "CL_job.h"
#include "CL_new.h"
#include "job_test_support.h"

namespace calc_test {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

class JobFailure : public JobTest {
  protected:
    void SetUp() override {
        JobTest::SetUp();
        setInt("OutputLocationType", 0);
    }
    // The job's folder with an earlier job of the user's beside the drawings.
    void earlierJob() {
        fs::create_directories(dir / "plans/kept.CMP");
        std::ofstream(dir / "plans/kept.CMP/KSTV_SUM.TXT") << "an earlier job\n";
    }
    void expectUntouched() {
        EXPECT_EQ(ReadFile(dir / "plans/kept.CMP/KSTV_SUM.TXT"), "an earlier job\n");
        EXPECT_EQ(text("LastDir"), "/earlier/job.CMP/");
    }
};

constexpr const char* kOldUnreadable =
    "Reading old drawing failed.\nIf the file is open in AutoCAD please close it first.";

TEST_F(JobFailure, WhatAFailedJobMadeGoesAndTheRetryTakesThePlainName) {
    const std::string oldPath = fixture("old.dxf", "plans/old.dxf");
    const std::string newPath = fixture("new.dxf", "plans/new.dxf");
    const std::string shapes = fixture("shape-style.dxf", "plans/shapes.dxf");
    earlierJob();
    setText("LastDir", "/earlier/job.CMP/");
    struct Case {
        const char* what;
        std::vector<std::string> before;  // host options ahead of the call
        std::string arguments;
        std::string result;
    };
    const Case cases[] = {
        {"unreadable drawing",
         {},
         Lisp((dir / "plans/old.dwg").string()) + " " + Lisp(newPath),
         Failure(kOldUnreadable)},
        {"missing shape file",
         {},
         Lisp(oldPath) + " " + Lisp(shapes),
         Failure("Shape file must be in AutoCAD's path:\nkstv_symbols.shx")},
        // A cancel is in the outcome tests.
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HostRun run = eval({"(KSTV_CALC_NEW " + c.arguments + ")"}, c.before);
        EXPECT_THAT(run.values(), ElementsAre(c.result)) << run.error;
        EXPECT_THAT(FolderNames(dir / "plans"),
                    ElementsAre("kept.CMP", "new.dxf", "old.dxf", "shapes.dxf"));
        expectUntouched();
    }
    EXPECT_EQ(calcNew(oldPath, newPath), Success(dir.string() + "/plans/old.CMP/", ""));
}

// Every write of the job checks its result: held to a size limit (as `ulimit -f` holds a
// shell's programs) the job fails naming the file it could not write and takes away what
// it made. The settings store needs some 32 KiB of room; the example revisions' difference
// drawings are larger.
TEST_F(JobFailure, AFileOverTheSizeLimitFailsTheJobNamingIt) {
    const auto example = [this](const char* name) {
        const fs::path to = dir / "plans" / name;
        fs::create_directories(to.parent_path());
        fs::copy_file(fs::path(KSTV_EXAMPLES_DIR) / name, to);
        return to.string();
    };
    const std::string oldPath = example("floorplan-rev-A.dxf");
    const std::string newPath = example("floorplan-rev-B.dxf");
    earlierJob();
    // A first job writes every setting the job reads; the store then needs no more room.
    ASSERT_THAT(calcNew(oldPath, newPath), StartsWith("(T "));
    fs::remove_all(dir / "plans/floorplan-rev-A.CMP");
    setText("LastDir", "/earlier/job.CMP/");

    const std::string job = dir.string() + "/plans/floorplan-rev-A.CMP/";
    const HostRun run = eval({"(KSTV_CALC_NEW " + Lisp(oldPath) + " " + Lisp(newPath) + ")"}, {},
                             {.maxFileBytes = 40000});
    EXPECT_THAT(run.values(),
                ElementsAre(Failure("Saving UNN difference drawing failed.\nPossibly the file is "
                                    "open in AutoCAD or in another application,\nor the disk may "
                                    "be full.\n" +
                                    job + "KSTV_NUN.DWG: writing failed: File too large")))
        << run.error;
    EXPECT_THAT(FolderNames(dir / "plans"),
                ElementsAre("floorplan-rev-A.dxf", "floorplan-rev-B.dxf", "kept.CMP"));
    expectUntouched();
}

TEST_F(JobFailure, AFolderTheJobMayNotWriteInIsNamedWithTheReason) {
    const std::string oldPath = fixture("old.dxf", "plans/old.dxf");
    const fs::path locked = dir / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    setInt("OutputLocationType", 3);
    setText("OutputLocationDir", locked.string() + "/");
    setText("LastDir", "/earlier/job.CMP/");
    const std::string job = locked.string() + "/old.CMP/";
    const HostRun run =
        eval({"(KSTV_CALC_NEW " + Lisp(oldPath) + ")"}, {}, {.honourPermissions = true});
    EXPECT_THAT(run.values(),
                ElementsAre(Failure("Could not create output directory " + job +
                                    ".\nCheck the preferences.\n" + job + ": Permission denied")))
        << run.error;
    EXPECT_TRUE(fs::is_empty(locked));
    EXPECT_EQ(text("LastDir"), "/earlier/job.CMP/");
    fs::permissions(locked, fs::perms::owner_all);
}

// LastDir holds 511 characters: a job directory that could not be remembered is refused
// before anything is made; one that fits exactly is made and remembered.
TEST_F(JobFailure, AJobDirectoryLongerThanASettingHoldsIsRefusedBeforeAnythingIsMade) {
    const std::string oldPath = fixture("old.dxf", "plans/old.dxf");
    setInt("OutputLocationType", 3);
    for (std::size_t length : {511u, 512u}) {
        SCOPED_TRACE(length);
        // Folders of at most 200 characters each, so that only the whole path is long.
        std::string folder = (dir / ("len" + std::to_string(length))).string();
        const std::size_t wanted = length - std::string("/old.CMP/").size();
        while (folder.size() < wanted) {
            const std::size_t part = std::min<std::size_t>(200, wanted - folder.size() - 1);
            folder += "/" + std::string(part, 'd');
        }
        ASSERT_EQ(folder.size(), wanted);
        fs::create_directories(folder);
        setText("OutputLocationDir", folder + "/");
        setText("LastDir", "/earlier/job.CMP/");
        const std::string job = folder + "/old.CMP/";
        ASSERT_EQ(job.size(), length);
        const std::string result = calcNew(Lisp(oldPath));
        if (length == 511) {
            EXPECT_THAT(result, StartsWith("(T " + Printed(job)));
            EXPECT_EQ(text("LastDir"), job);
        } else {
            EXPECT_EQ(result, Failure("Could not create output directory " + job +
                                      ".\nCheck the preferences.\n" + job +
                                      ": the path is longer than the 511 characters a setting "
                                      "can hold"));
            EXPECT_TRUE(fs::is_empty(folder));
            EXPECT_EQ(text("LastDir"), "/earlier/job.CMP/");
        }
    }
}

// The reports are written through buffers: a write that fails (here on a full disk) shows
// when the file is closed, and the close names the report.
TEST(ReportFiles, AReportThatDoesNotReachTheDiskFailsTheCallNamingIt) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
    struct Case {
        const char* what;
        ReportFile JobResources::*file;
        int (*close)();
        std::string message;
    };
    const std::string job = "/somewhere/plan.CMP/";
    const Case cases[] = {
        {"summary", &JobResources::summary, CloseReports,
         "Error while writing report file.\n" + job + "KSTV_SUM.TXT: No space left on device"},
        {"table detail", &JobResources::tableDetail, CloseReports,
         "Error while writing report file.\n" + job + "KSTV_TBL.TXT: No space left on device"},
        {"readme", &JobResources::readme, WriteReadme,
         "Error while writing readme file.\n" + job + "README.TXT: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CalcModuleState& state = CalcState();
        state.callMessage.clear();
        state.resultReturned = false;
        state.jobDir = job;
        (state.job.*c.file).reset(std::fopen("/dev/full", "w"));
        ASSERT_TRUE(state.job.*c.file);
        std::fputs("[GENERAL]\n", (state.job.*c.file).get());
        EXPECT_EQ(c.close(), 0);
        EXPECT_EQ(state.callMessage, c.message);
        EXPECT_TRUE(state.resultReturned);
        EXPECT_FALSE(state.job.*c.file);
    }
    CalcState().resultReturned = false;
}

}  // namespace
}  // namespace calc_test
