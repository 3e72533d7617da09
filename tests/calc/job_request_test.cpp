// What KSTV_CALC_NEW accepts as its request: no argument, one or two drawing paths,
// each shorter than 260 characters.
#include <gmock/gmock.h>

#include "job_test_support.h"

namespace calc_test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;

class JobRequest : public JobTest {};

// Expected when both paths pass the length check but the old one names no file, as in the last
// call of the length test.
constexpr const char* kOldUnreadable =
    "Reading old drawing failed.\nIf the file is open in AutoCAD please close it first.";

TEST_F(JobRequest, ArgumentsOfAnotherShapeAreRefusedBeforeAnythingIsMade) {
    // Each expression breaks the shape in one way: three paths, a number or a real where a path
    // belongs, nil, or a quoted list of paths.
    const HostRun run = eval({
        "(KSTV_CALC_NEW \"a.dxf\" \"b.dxf\" \"c.dxf\")",
        "(KSTV_CALC_NEW 1 \"b.dxf\")",
        "(KSTV_CALC_NEW \"a.dxf\" 2.5)",
        "(KSTV_CALC_NEW nil)",
        "(KSTV_CALC_NEW '(\"a.dxf\" \"b.dxf\"))",
    });
    const auto values = run.values();
    // The count is checked first so that a host that printed too few lines shows its output.
    EXPECT_EQ(values.size(), 5u) << run.out << run.error;
    EXPECT_THAT(values, Each(Failure("Wrong arguments")));
    // The job folder would land in temp, the host's TMPDIR, so an empty temp shows no job started.
    EXPECT_THAT(FolderNames(temp), ElementsAre());
}

// Characters are counted, not bytes: 259 two-byte letters still fit.
TEST_F(JobRequest, PathsOf260CharactersOrMoreAreTooLong) {
    // Worked example for 259: "/k/" is 3 characters, the loop adds 252 letters, and "/p.x" adds 4.
    // The loop counts letters, not bytes, so two-byte letters give the same character count in
    // twice the bytes.
    const auto pathOf = [](std::size_t characters, const std::string& letter) {
        std::string path = "/k/";
        for (std::size_t n = path.size(); n < characters - 4; ++n) path += letter;
        return path + "/p.x";
    };
    const std::string fits = pathOf(259, "a"), tooLong = pathOf(260, "a");
    const std::string widelyFits = pathOf(259, "\xc3\xa9"), widelyTooLong = pathOf(260, "\xc3\xa9");
    const HostRun run = eval({
        "(KSTV_CALC_NEW " + Lisp(tooLong) + " " + Lisp(fits) + ")",
        "(KSTV_CALC_NEW " + Lisp(fits) + " " + Lisp(tooLong) + ")",
        "(KSTV_CALC_NEW " + Lisp(widelyTooLong) + ")",
        "(KSTV_CALC_NEW " + Lisp(fits) + " " + Lisp(widelyFits) + ")",
    });
    // The fourth call passes the length check, so it fails only when the old drawing is read.
    EXPECT_THAT(
        run.values(),
        ElementsAre(Failure("First parameter too long"), Failure("Second parameter too long"),
                    Failure("First parameter too long"), Failure(kOldUnreadable)))
        << run.error;
}

TEST_F(JobRequest, WithoutArgumentsTheLastChosenDrawingsAreCompared) {
    // With 0, the job folder is made beside the old drawing rather than under temp.
    setInt("OutputLocationType", 0);
    setText("LastOldFile", fixture("old.dxf", "chosen/old.dxf"));
    setText("LastNewFile", fixture("new.dxf", "chosen/new.dxf"));
    // The job directory is named after the old drawing.
    EXPECT_EQ(calcNew(""), Success((dir / "chosen/old.CMP").string() + "/", ""));
}

TEST_F(JobRequest, OneDrawingIsComparedWithItself) {
    const std::string path = fixture("old.dxf", "plan.dxf");
    // One path serves as both drawings, so the job finds no differences and writes only the
    // reports.
    EXPECT_EQ(calcNew(Lisp(path)),
              Success(temp.string() + "/plan.CMP/",
                      "No differences were detected.\nOnly the reports were generated.\n\n"));
    EXPECT_THAT(FolderNames(temp / "plan.CMP"),
                ElementsAre("KSTV_CHG.CSV", "KSTV_CHG.JSON", "KSTV_EXT.DAT", "KSTV_SUM.TXT",
                            "KSTV_TBL.TXT", "README.TXT"));
}

}  // namespace
}  // namespace calc_test
