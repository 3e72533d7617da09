// Reading the two drawings and checking what they need: unreadable and locked drawings,
// shape and big-font files that cannot be found.
#include <gmock/gmock.h>
#include <sys/file.h>

#include <fstream>
#include <iterator>

#include "job_test_support.h"

namespace calc_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

class JobDrawings : public JobTest {
  protected:
    void SetUp() override {
        JobTest::SetUp();
        setInt("OutputLocationType", 0);
    }
};

constexpr const char* kOldUnreadable =
    "Reading old drawing failed.\nIf the file is open in AutoCAD please close it first.";
constexpr const char* kNewUnreadable =
    "Reading new drawing failed.\nIf the file is open in AutoCAD please close it first.";

TEST_F(JobDrawings, ADrawingThatCannotBeReadEndsTheJob) {
    const std::string good = fixture("old.dxf", "drawings/good.dxf");
    const std::string missing = (dir / "drawings/missing.dxf").string();
    const std::string notADrawing = (dir / "drawings/notes.dxf").string();
    std::ofstream(notADrawing) << "shopping list\n  0\nmilk\n";
    const HostRun run = eval({
        "(KSTV_CALC_NEW " + Lisp(missing) + " " + Lisp(good) + ")",
        "(KSTV_CALC_NEW " + Lisp(good) + " " + Lisp(notADrawing) + ")",
    });
    EXPECT_THAT(run.values(), ElementsAre(Failure(kOldUnreadable), Failure(kNewUnreadable)))
        << run.error;
    // Neither job leaves its directory behind.
    EXPECT_THAT(FolderNames(dir / "drawings"), ElementsAre("good.dxf", "notes.dxf"));
}

// Another program holding the drawing for writing (as the host holds a drawing open as a
// document) keeps the job from reading it.
TEST_F(JobDrawings, ADrawingHeldOpenByAnotherProgramIsNotRead) {
    const std::string oldPath = fixture("old.dxf", "drawings/old.dxf");
    const std::string newPath = fixture("new.dxf", "drawings/new.dxf");
    const int held = open(newPath.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    EXPECT_EQ(calcNew(oldPath, newPath), Failure(kNewUnreadable));
    close(held);
    EXPECT_THAT(FolderNames(dir / "drawings"), ElementsAre("new.dxf", "old.dxf"));
}

TEST_F(JobDrawings, AShapeOrBigFontFileOutOfReachEndsTheJobNamingIt) {
    const std::string plain = fixture("old.dxf", "drawings/plain.dxf");
    const std::string shapes = fixture("shape-style.dxf", "drawings/shapes.dxf");
    const std::string bigFont = fixture("big-font-style.dxf", "drawings/big-font.dxf");
    const std::string missing = "Shape file must be in AutoCAD's path:\n";
    const HostRun run = eval({
        // A shape-file style: its font, ".shx" added.
        "(KSTV_CALC_NEW " + Lisp(plain) + " " + Lisp(shapes) + ")",
        // A text style with a big font: the big font, without the folder it had elsewhere.
        "(KSTV_CALC_NEW " + Lisp(bigFont) + " " + Lisp(plain) + ")",
        // The new drawing is checked first.
        "(KSTV_CALC_NEW " + Lisp(shapes) + " " + Lisp(bigFont) + ")",
    });
    EXPECT_THAT(run.values(),
                ElementsAre(Failure(missing + "kstv_symbols.shx"), Failure(missing + "kstvbig.shx"),
                            Failure(missing + "kstvbig.shx")))
        << run.error;
}

TEST_F(JobDrawings, ShapeFilesOnTheSupportPathAreFound) {
    std::ofstream(support / "kstv_symbols.shx") << "shapes\n";
    std::ofstream(support / "kstvbig.shx") << "big font\n";
    const std::string shapes = fixture("shape-style.dxf", "drawings/shapes.dxf");
    const std::string bigFont = fixture("big-font-style.dxf", "drawings/big-font.dxf");
    const std::string result = calcNew(shapes, bigFont);
    EXPECT_THAT(result, StartsWith("(T "));
    EXPECT_THAT(result, Not(HasSubstr("Shape file")));
}

// Drawings come from a file system that does not tell letters' case apart: "KSTV_Symbols.Shx"
// names kstv_symbols.shx, and a font spelt "TXT.Shx" is a shape font whose big font counts.
TEST_F(JobDrawings, ShapeFileNamesAreMatchedWithoutRegardToCase) {
    auto respelt = [&](const std::string& name, const std::string& as,
                       std::initializer_list<std::pair<std::string, std::string>> swaps) {
        const std::string path = fixture(name, as);
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        for (const auto& [from, to] : swaps) text.replace(text.find(from), from.size(), to);
        std::ofstream(path, std::ios::trunc) << text;
        return path;
    };
    const std::string shapes = respelt("shape-style.dxf", "drawings/shapes.dxf",
                                       {{"\nkstv_symbols\n", "\nKSTV_Symbols.Shx\n"}});
    const std::string bigFont =
        respelt("big-font-style.dxf", "drawings/big-font.dxf",
                {{"\ntxt.shx\n", "\nTXT.Shx\n"}, {"kstvbig.shx", "KstvBig.SHX"}});
    // Missing: named as the drawing spells them, no second ending added.
    const std::string missing = "Shape file must be in AutoCAD's path:\n";
    EXPECT_EQ(calcNew(bigFont, shapes), Failure(missing + "KSTV_Symbols.Shx"));
    std::ofstream(support / "kstv_symbols.shx") << "shapes\n";
    EXPECT_EQ(calcNew(shapes, bigFont), Failure(missing + "KstvBig.SHX"));
    // Present in another case: found.
    std::ofstream(support / "KSTVBIG.shx") << "big font\n";
    EXPECT_THAT(calcNew(shapes, bigFont), StartsWith("(T "));
}

}  // namespace
}  // namespace calc_test
