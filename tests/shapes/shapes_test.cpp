// Shape files: the text source, the compiled form byte by byte, the strokes shape codes
// draw, the compiler program, and the standard shape file the build makes for the host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shapes/shape_file.h"

namespace {

namespace fs = std::filesystem;
using namespace arxhost::shapes;

// Reads a whole file into a string; a file that cannot be opened reads as empty.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

// A parse failure is recorded as a non-fatal failure carrying the error text, and whatever f holds
// is still returned. "test.shp" is the name the fault messages carry.
ShapeFile parsed(std::string_view source) {
    ShapeFile f;
    std::string error;
    EXPECT_TRUE(parseShapeSource(source, "test.shp", f, error)) << error;
    return f;
}

// The compiled form of a small file, spelt out as the published description lays it out.
TEST(CompiledShapeFile, IsLaidOutAsTheDescriptionGivesIt) {
    // Shape 0x200 comes before 7 in the source, so the compiled index must be sorted by number.
    const ShapeFile f = parsed(
        "; two shapes, given out of order\n"
        "*0200,4,UP\n014,(-2,3),0\n"  // hexadecimal number 0x200
        "*7,2,DOT\n1,0\n");
    // The explicit lengths keep the embedded nulls. Each index entry is the number, then the
    // length of name, null and bytes: "UP\0" is 3 and the bytes are 4, giving 7. (-2,3) compiles
    // to 0xFE 0x03.
    const std::string expected = std::string("AutoCAD-86 shapes 1.0\r\n\x1a", 24) +
                                 std::string("\x07\x00\x00\x02\x02\x00", 6) +  // first, last, count
                                 std::string("\x07\x00\x06\x00", 4) +          // 7: "DOT\0" + 2
                                 std::string("\x00\x02\x07\x00", 4) +          // 0x200: "UP\0" + 4
                                 std::string("DOT\0\x01\x00", 6) +
                                 std::string("UP\0\x14\xfe\x03\0", 7) + "EOF";
    EXPECT_EQ(compileShapeFile(f), bytesOf(expected));

    ShapeFile back;
    std::string error;
    ASSERT_TRUE(readCompiledShapeFile(bytesOf(expected), "x.shx", back, error)) << error;
    EXPECT_EQ(back.shapes, f.shapes);
    ASSERT_NE(back.byNumber(0x200), nullptr);
    EXPECT_EQ(back.byNumber(0x200)->bytes, (std::vector<std::uint8_t>{0x14, 0xFE, 0x03, 0}));
    // byName ignores case: "dot" finds DOT.
    EXPECT_EQ(back.byName("dot"), back.byNumber(7));
    EXPECT_EQ(back.byNumber(8), nullptr);
}

TEST(ShapeSource, FaultsNameTheFileAndLine) {
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"*1,3,A\n1,2,0\n*1,2,B\n1,0\n", "test.shp:3: shape 1 is defined twice"},
        {"*1,4,A\n1,2,0\n", "test.shp:1: shape 1 declares 4 bytes but has 3"},
        {"*1,2,A\n1,2\n", "test.shp:1: shape 1 does not end with 0"},
        {"*1,2,A\n1,300\n", "test.shp:2: \"300\" is not a byte (-128 to 255)"},
        {"*1,2,A\n1,x\n", "test.shp:2: \"x\" is not a byte"},
        {"*1,2,A\n1,,0\n", "test.shp:2: an empty byte between commas"},
        {"1,0\n", "test.shp:1: bytes before the first shape"},
        {"*1,A\n0\n", "test.shp:1: a shape starts with *number,bytes,NAME"},
        {"*70000,1,A\n0\n", "test.shp:1: shape number 70000 is not between 0 and 65535"},
        {"*1,0,A\n", "test.shp:1: a shape has 1 to 2000 bytes"},
    };
    for (const auto& c : cases) {
        ShapeFile f;
        std::string error;
        EXPECT_FALSE(parseShapeSource(c.source, "test.shp", f, error)) << c.source;
        // rfind(message, 0) == 0 holds only when error begins with message, so each expected
        // "file:line:" prefix must match exactly, and further text may follow.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.source << "\ngot: " << error;
    }
    // Bytes may go on over several lines after a trailing comma; comments end lines.
    const ShapeFile f = parsed("*9,4,LONG ; a comment\n1,\n2, ; more\n3,0\n");
    ASSERT_EQ(f.shapes.size(), 1u);
    EXPECT_EQ(f.shapes[0].name, "LONG");
    EXPECT_EQ(f.shapes[0].bytes, (std::vector<std::uint8_t>{1, 2, 3, 0}));
}

TEST(CompiledShapeFile, DamagedFilesAreRefusedWithTheirFault) {
    // The 10 bytes are first, last and count, each 1, then the index entry: number 1 and length 4
    // ("AB\0" plus the closing 0). The header and counts take 30 bytes, so 27 ends inside them, 33
    // ends inside the 4-byte index, and 36 ends inside the data that starts at 34.
    const std::string good = std::string("AutoCAD-86 shapes 1.0\r\n\x1a", 24) +
                             std::string("\x01\x00\x01\x00\x01\x00\x01\x00\x04\x00", 10) +
                             std::string("AB\0\0", 4) + "EOF";
    const struct {
        std::string data;
        const char* message;
    } cases[] = {
        {"", "no \"AutoCAD-86 shapes 1.x\" header"},
        {std::string("AutoCAD-86 unifont 1.0\r\n\x1a", 25) + good.substr(24), "no \"AutoCAD-86"},
        {good.substr(0, 27), "the file ends inside its header"},
        {good.substr(0, 33), "the file ends inside its index of 1 shapes"},
        {good.substr(0, 36), "shape 1 runs past the end of the file"},
        {good.substr(0, 34) + "ABCD", "shape 1 has no name ending"},
    };
    for (const auto& c : cases) {
        ShapeFile f;
        std::string error;
        EXPECT_FALSE(readCompiledShapeFile(bytesOf(c.data), "bad.shx", f, error)) << c.message;
        EXPECT_EQ(error.rfind("bad.shx: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // A refused file leaves no partial shapes behind.
        EXPECT_TRUE(f.shapes.empty());
    }
    ShapeFile f;
    std::string error;
    ASSERT_TRUE(readCompiledShapeFile(bytesOf(good), "good.shx", f, error)) << error;
    EXPECT_EQ(f.shapes.at(0).name, "AB");
}

std::string strokesText(const std::vector<Stroke>& strokes) {
    std::string out;
    char buf[64];
    for (const Stroke& s : strokes) {
        out += "[";
        for (const StrokePoint& p : s) {
            // Adding 0.0 turns -0.0 into +0.0, so a negative zero prints as "0".
            std::snprintf(buf, sizeof buf, " %.3g,%.3g", p.x + 0.0, p.y + 0.0);
            out += buf;
        }
        out += " ]";
    }
    return out;
}

TEST(ShapeStrokes, CodesMoveThePenAsDescribed) {
    // The first case traces as follows. 020 is length 2 towards direction 0, giving (2,0). 013
    // adds (0.5,1), reaching (2.5,1). 02C adds (0,-2). In the scale case, 4,4 multiplies by 4 and
    // 3,2 divides by 2, so 010 draws length 2.
    const struct {
        const char* what;
        const char* source;  // the shape to draw is number 1
        // The expected text uses strokesText's format: each "[ ]" is one pen-down stroke.
        const char* strokes;
    } cases[] = {
        {"vectors: length and one of sixteen directions on a square", "*1,4,A\n020,013,02C,0\n",
         "[ 0,0 2,0 2.5,1 2.5,-1 ]"},
        {"pen up moves without drawing", "*1,5,A\n2,020,1,014,0\n", "[ 2,0 2,1 ]"},
        {"scale divides and multiplies", "*1,6,A\n4,4,3,2,010,0\n", "[ 0,0 2,0 ]"},
        {"push and pop", "*1,5,A\n5,010,6,014,0\n", "[ 0,0 1,0 ][ 0,0 0,1 ]"},
        {"displacements", "*1,9,A\n8,(-3,2),9,(1,1),(0,0),0\n", "[ 0,0 -3,2 -2,3 ]"},
        {"sub-shape at the current point", "*1,4,A\n010,7,2,0\n*2,2,B\n014,0\n", "[ 0,0 1,0 1,1 ]"},
        {"a sub-shape that calls itself stops", "*1,3,A\n7,1,0\n", ""},
        {"vertical-only code is skipped", "*1,4,A\n00E,014,010,0\n", "[ 0,0 1,0 ]"},
        {"a code missing its arguments stops the shape", "*1,3,A\n010,8,0\n", "[ 0,0 1,0 ]"},
    };
    // More traces: pop returns to (0,0) and starts a new stroke. Code 9 takes pairs until (0,0).
    // 00E skips the next code, 014. Code 8, left without its two bytes, ends the shape after what
    // was already drawn.
    for (const auto& c : cases) {
        const ShapeFile f = parsed(c.source);
        ASSERT_NE(f.byNumber(1), nullptr) << c.what;
        EXPECT_EQ(strokesText(shapeStrokes(f, *f.byNumber(1))), c.strokes) << c.what;
    }
}

double maxDistanceFrom(const Stroke& s, StrokePoint centre, double radius) {
    double worst = 0;
    for (const StrokePoint& p : s)
        worst = std::max(worst, std::abs(std::hypot(p.x - centre.x, p.y - centre.y) - radius));
    return worst;
}

TEST(ShapeStrokes, ArcsLieOnTheirCircles) {
    // Octant arc: radius 2 from octant 4 (pointing west of the centre), all eight octants,
    // counterclockwise: a full circle around (2, 0) back to the start.
    ShapeFile f = parsed("*1,4,A\n00A,2,040,0\n");
    auto s = shapeStrokes(f, *f.byNumber(1));
    ASSERT_EQ(s.size(), 1u);
    // Every point must lie within 1e-9 of radius 2 around (2,0), and the end must return to x = 0.
    EXPECT_LT(maxDistanceFrom(s[0], {2, 0}, 2), 1e-9);
    EXPECT_NEAR(s[0].back().x, 0, 1e-9);
    // A quarter clockwise from octant 2 (north of the centre): ends east of it. The minus
    // of an octant byte is its high bit, not a negative number.
    f = parsed("*1,4,A\n00A,1,(-022),0\n");
    // 0xA2 is 0x80 for clockwise, plus 0x22: start octant 2, two octants.
    EXPECT_EQ(f.byNumber(1)->bytes[2], 0xA2);
    s = shapeStrokes(f, *f.byNumber(1));
    ASSERT_EQ(s.size(), 1u);
    // The start (0,0) is north of the centre at radius 1, so the centre is (0,-1), and a clockwise
    // quarter ends at (1,-1).
    EXPECT_LT(maxDistanceFrom(s[0], {0, -1}, 1), 1e-9);
    EXPECT_NEAR(s[0].back().x, 1, 1e-9);
    EXPECT_NEAR(s[0].back().y, -1, 1e-9);
    // Bulge -127: a half circle clockwise from (0,0) to (2,0), over the top.
    f = parsed("*1,5,A\n00C,2,0,-127,0\n");
    s = shapeStrokes(f, *f.byNumber(1));
    ASSERT_EQ(s.size(), 1u);
    EXPECT_LT(maxDistanceFrom(s[0], {1, 0}, 1), 1e-9);
    double top = 0;
    for (const StrokePoint& p : s[0]) top = std::max(top, p.y);
    EXPECT_NEAR(top, 1, 1e-9);
    EXPECT_NEAR(s[0].back().x, 2, 1e-12);
}

// The shape file the build compiled for the host holds the shapes the standard complex
// linetypes name, under the numbers drawings store, exactly as its source says.
TEST(ShippedShapeFile, MatchesItsSource) {
    ShapeFile source, compiled;
    std::string error;
    ASSERT_TRUE(parseShapeSource(readText(KSTV_SHAPE_SOURCE), KSTV_SHAPE_SOURCE, source, error))
        << error;
    ASSERT_TRUE(loadShapeFile(KSTV_SHAPE_COMPILED, compiled, error)) << error;
    EXPECT_EQ(compiled.shapes, source.shapes);
    // Each standard name must map to exactly this number in the compiled file.
    const std::pair<const char*, int> standard[] = {
        {"TRACK1", 130}, {"ZIG", 131}, {"BOX", 132}, {"CIRC1", 133}, {"BAT", 134}};
    for (const auto& [name, number] : standard) {
        const Shape* s = compiled.byName(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->number, number) << name;
        EXPECT_FALSE(shapeStrokes(compiled, *s).empty()) << name << " draws nothing";
    }
}

TEST(ShapeCompiler, WritesTheCompiledFormOrNamesTheFault) {
    const fs::path dir = fs::path(::testing::TempDir()) / "shape-compiler";
    // Cleared first so that files left by an earlier run cannot satisfy the checks below.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "good.shp") << "*5,2,DOT\n1,0\n";
    std::ofstream(dir / "bad.shp") << "*5,3,DOT\n1,0\n";
    // Runs the compiler with stderr sent to err.txt. It returns the POSIX exit code, or -1 if the
    // program did not exit normally.
    auto run = [&](const std::string& in, const std::string& out) {
        const std::string cmd = std::string(KSTV_SHAPE_COMPILER) + " " + (dir / in).string() + " " +
                                (dir / out).string() + " 2>" + (dir / "err.txt").string();
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("good.shp", "good.shx"), 0);
    ShapeFile f;
    std::string error;
    ASSERT_TRUE(loadShapeFile((dir / "good.shx").string(), f, error)) << error;
    EXPECT_EQ(f.shapes, parsed("*5,2,DOT\n1,0\n").shapes);

    // bad.shp declares 3 bytes but gives 2, so the compiler must exit with 1.
    EXPECT_EQ(run("bad.shp", "bad.shx"), 1);
    EXPECT_NE(readText((dir / "err.txt").string()).find("bad.shp:1: shape 5 declares 3 bytes"),
              std::string::npos);
    // On failure neither the output nor its ".part" file may be left behind.
    EXPECT_FALSE(fs::exists(dir / "bad.shx"));
    EXPECT_FALSE(fs::exists(dir / "bad.shx.part"));
    // A missing input also fails with 1, and the message names that file.
    EXPECT_EQ(run("missing.shp", "x.shx"), 1);
    EXPECT_NE(readText((dir / "err.txt").string()).find("missing.shp: cannot be read"),
              std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
