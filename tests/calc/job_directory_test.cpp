// Where a compare job makes its directory: the location types, the numbered directories
// tried when the plain one exists, and what happens when none can be made. The drawings
// named here are one small drawing compared with itself: the job's result names its
// directory.
#include <gmock/gmock.h>

#include "CL_job.h"
#include "CL_new.h"
#include "job_test_support.h"

namespace calc_test {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

class JobDirectory : public JobTest {
  protected:
    // The small drawing as the plan in the folder.
    std::string plan(const std::string& folder, const std::string& name = "plan.dxf") {
        return fixture("old.dxf", folder + "/" + name);
    }
    // The result of a job that succeeded in the directory (below the test folder).
    ::testing::Matcher<std::string> madeIn(const std::string& jobDir) const {
        return StartsWith("(T " + Printed(dir.string() + "/" + jobDir + "/") + " ");
    }
};

TEST_F(JobDirectory, EachLocationTypeHasItsPlace) {
    struct Case {
        int type;
        const char* chosen;    // OutputLocationDir below the test folder
        const char* expected;  // below the test folder
    };
    const Case cases[] = {
        {0, "chosen/", "old/plan.CMP"},
        {1, "chosen/", "new/revised.CMP"},
        {2, "chosen/", "temp/plan.CMP"},
        {3, "chosen/", "chosen/plan.CMP"},
        // The folder's own separator missing: the job directory still goes inside it.
        {3, "chosen", "chosen/plan.CMP"},
        {7, "chosen/", "old/plan.CMP"},  // a type nobody defined: beside the old one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.chosen);
        for (const fs::path& folder : {dir / "old", dir / "new", dir / "chosen", temp})
            fs::remove_all(folder);
        fs::create_directories(temp);
        fs::create_directories(dir / "chosen");
        setInt("OutputLocationType", c.type);
        setText("OutputLocationDir", dir.string() + "/" + c.chosen);
        EXPECT_THAT(calcNew(plan("old"), plan("new", "revised.dxf")), madeIn(c.expected));
        EXPECT_EQ(fs::exists(dir / "chosen/plan.CMP"), c.type == 3);
        EXPECT_FALSE(fs::exists(dir / "chosenplan.CMP")) << "beside the chosen folder";
    }
}

TEST_F(JobDirectory, AnExistingDirectoryIsNeverReusedTheNextNumberIsTaken) {
    setInt("OutputLocationType", 0);
    const std::string oldPath = plan("drawings");
    fs::create_directories(dir / "drawings/plan.CMP");
    fs::create_directories(dir / "drawings/plan_1.CMP");
    std::ofstream(dir / "drawings/plan.CMP/KSTV_SUM.TXT") << "an earlier job\n";
    EXPECT_THAT(calcNew(oldPath, oldPath), madeIn("drawings/plan_2.CMP"));
    EXPECT_THAT(FolderNames(dir / "drawings"),
                ElementsAre("plan.CMP", "plan.dxf", "plan_1.CMP", "plan_2.CMP"));
    EXPECT_EQ(ReadFile(dir / "drawings/plan.CMP/KSTV_SUM.TXT"), "an earlier job\n");
}

TEST_F(JobDirectory, WhenEveryNumberUpToMaxdirsIsTakenTheJobFails) {
    setInt("OutputLocationType", 0);
    const std::string oldPath = plan("drawings");
    const std::string folder = dir.string() + "/drawings/";
    fs::create_directories(folder + "plan.CMP");
    for (int n = 1; n <= 9; ++n)
        fs::create_directories(folder + "plan_" + std::to_string(n) + ".CMP");
    const auto tooMany = [](const std::string& last) {
        return Failure("Could not create output directory " + last +
                       "\nToo many output directories already exist.\nPlease delete some, then "
                       "try again.");
    };
    struct Case {
        int maxdirs;
        std::string lastTried;
    };
    const Case cases[] = {{9, folder + "plan_9.CMP/"}, {2, folder + "plan_2.CMP/"}, {0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxdirs);
        setInt("Maxdirs", c.maxdirs);
        EXPECT_EQ(calcNew(oldPath, oldPath), tooMany(c.lastTried));
    }
    // One more number allowed: the job goes on in plan_10.CMP/.
    setInt("Maxdirs", 10);
    EXPECT_THAT(calcNew(oldPath, oldPath), madeIn("drawings/plan_10.CMP"));
}

TEST_F(JobDirectory, ADirectoryThatCannotBeMadeSendsTheUserToThePreferences) {
    setInt("OutputLocationType", 3);
    setText("OutputLocationDir", (dir / "nowhere").string() + "/");
    const std::string job = dir.string() + "/nowhere/plan.CMP/";
    // The system's reason follows, with the directory.
    EXPECT_EQ(calcNew(plan("drawings"), plan("drawings")),
              Failure("Could not create output directory " + job + ".\nCheck the preferences.\n" +
                      job + ": No such file or directory"));
}

// A relative drawing path means the folder the host was started in, at every call,
// whatever folders the job looked at while it chose its directory.
TEST_F(JobDirectory, ARelativePathMeansTheSameFolderAtEveryCall) {
    setInt("OutputLocationType", 0);
    const std::string call = "(KSTV_CALC_NEW \"absent/plan.dwg\")";
    const HostRun run = eval({call, call});
    const auto cannotMake = [](const std::string& jobDir) {
        return Failure("Could not create output directory " + jobDir +
                       ".\nCheck the preferences.\n" + jobDir + ": No such file or directory");
    };
    EXPECT_THAT(run.values(), ElementsAre(cannotMake(dir.string() + "/absent/plan.CMP/"),
                                          cannotMake(dir.string() + "/absent/plan.CMP/")))
        << run.error;
}

// The directory is made fresh just before, so this only guards against a directory that
// someone filled meanwhile; the check is driven directly.
TEST_F(JobDirectory, AnOutputFileThatExistsAlreadyStopsTheJob) {
    const std::string jobDir = dir.string() + "/filled.CMP/";
    fs::create_directories(jobDir);
    std::ofstream(jobDir + "README.TXT") << "someone else's\n";
    std::ofstream(jobDir + "KSTV_TBL.TXT") << "someone else's\n";
    CalcModuleState& state = CalcState();
    state.callMessage.clear();
    state.resultReturned = false;
    EXPECT_EQ(CheckNoOutputFileExists(jobDir), 0);
    EXPECT_EQ(state.callMessage,
              "Output file " + jobDir +
                  "KSTV_TBL.TXT already exists. Possible solutions:\n* Delete the file "
                  "manually.\n* Change the preferences to allow for automatic deletion of output "
                  "files.\n    (if you have already done this, setting XLOADCTL to 0 and "
                  "restarting AutoCAD may help).\n* Change the preferences to specify another "
                  "output directory.");
    EXPECT_TRUE(state.resultReturned);

    state.resultReturned = false;
    fs::remove(jobDir + "README.TXT");
    fs::remove(jobDir + "KSTV_TBL.TXT");
    EXPECT_EQ(CheckNoOutputFileExists(jobDir), 1);
    EXPECT_FALSE(state.resultReturned);
}

}  // namespace
}  // namespace calc_test
