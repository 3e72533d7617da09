// Whole compare jobs on real revision pairs: the bundled example and a pair from the
// shared samples. Their difference drawings read back in the host and in ezdxf, and
// together hold exactly the entities the categories and the summary report say.
#include <cstdlib>

#include "arxhost/db.h"
#include "job_test_support.h"

namespace {

using namespace calc_test;

class JobPairs : public JobTest {
  protected:
    // Runs the job on the pair and checks its directory; answers the directory.
    fs::path runAndCheck(const std::string& oldPath, const std::string& newPath) {
        const std::string result = calcNew(oldPath, newPath);
        EXPECT_EQ(result.rfind("(T ", 0), 0u) << result;
        const std::string jobDir = text("LastDir");
        EXPECT_FALSE(jobDir.empty());
        for (const char* code : {"ODL", "OCH", "OUN", "NAD", "NCH", "NUN"}) {
            const fs::path drawing = fs::path(jobDir) / ("KSTV_" + std::string(code) + ".DWG");
            if (!fs::exists(drawing)) continue;
            AcDbDatabase db(false, true);
            EXPECT_EQ(db.readDwgFile(drawing.c_str(), _SH_DENYNO), Acad::eOk)
                << drawing << ": " << db.lastErrorMessage();
        }
        const std::string check = "/usr/bin/python3 " KSTV_CHECK_SCRIPT " '" + oldPath + "' '" +
                                  newPath + "' '" + jobDir + "'";
        EXPECT_EQ(std::system(check.c_str()), 0) << check;
        return jobDir;
    }
};

bool HaveEzdxf() { return std::system("/usr/bin/python3 -c 'import ezdxf' 2>/dev/null") == 0; }

TEST_F(JobPairs, ExampleRevisions) {
    if (!HaveEzdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const fs::path job = runAndCheck(KSTV_EXAMPLES_DIR "/floorplan-rev-A.dxf",
                                     KSTV_EXAMPLES_DIR "/floorplan-rev-B.dxf");
    for (const char* code : {"ODL", "OCH", "OUN", "NAD", "NCH", "NUN"})
        EXPECT_TRUE(fs::exists(job / ("KSTV_" + std::string(code) + ".DWG"))) << code;
}

TEST_F(JobPairs, SampleRevisionPairWithoutCommonHandles) {
    if (!HaveEzdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string pair =
        KSTV_SAMPLES_DIR "/ezdxf/history/issues/20200307__128_2d_intersection_bug/";
    if (!fs::exists(pair + "input_clean.dxf"))
        GTEST_SKIP() << "no shared sample " << pair << "input_clean.dxf";
    // Re-saved by another program, the revision shares no handle with its original: all
    // of the old drawing is erased and all of the new one added.
    const fs::path job = runAndCheck(pair + "input_clean.dxf", pair + "input_modified.dxf");
    for (const char* code : {"OCH", "OUN", "NCH", "NUN"})
        EXPECT_FALSE(fs::exists(job / ("KSTV_" + std::string(code) + ".DWG"))) << code;
}

// A drawing written by hand as old tools wrote them (no handles, no tables, a 3DLINE, a
// reference to a block it never defines) compared with itself: the reader defines the
// block empty, and the job runs to its end with nothing changed.
TEST_F(JobPairs, AHandWrittenOldDrawingEqualsItself) {
    const std::string drawing = KSTV_FIXTURES_DIR "/job/r10-handwritten.dxf";
    const std::string result = calcNew(drawing, drawing);
    EXPECT_EQ(result.rfind("(T ", 0), 0u) << result;
    const fs::path job = text("LastDir");
    for (const char* code : {"ODL", "OCH", "NAD", "NCH"})
        EXPECT_FALSE(fs::exists(job / ("KSTV_" + std::string(code) + ".DWG"))) << code;
}

}  // namespace
