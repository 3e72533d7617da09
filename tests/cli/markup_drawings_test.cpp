// Whole runs of the front end that look at the marked-up drawings and their pictures as
// a reviewer and another program do: one small revision pair per fault real drawings
// showed, then every shared sample against a copy of it in which one entity moved.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "run_support.h"

namespace fs = std::filesystem;

namespace {

using kstv::test::quoted;
using kstv::test::RunResult;
using kstv::test::runShell;

RunResult compare(const std::string& oldPath, const std::string& newPath, const fs::path& out,
                  const std::vector<std::string>& extra = {}) {
    std::string cmd = "ARXHOST_REGISTRY=" + quoted((out / "settings.sqlite3").string()) +
                      " timeout 300 " + quoted(KESTROVALE_PROGRAM) + " compare " + quoted(oldPath) +
                      " " + quoted(newPath) + " --out " + quoted((out / "jobs").string()) +
                      " --size 400x300";
    for (const std::string& e : extra) cmd += " " + quoted(e);
    return runShell(cmd);
}

const char* const kDrawings[] = {"Old drawing", "New drawing", "Combined drawing"};

// The job directory the run made (the only one below jobs/).
fs::path jobOf(const fs::path& out) {
    for (const auto& e : fs::directory_iterator(out / "jobs"))
        if (e.is_directory()) return e.path();
    return {};
}

struct Frame {
    int width = 0, height = 0;
    int left = 0, right = -1, top = 0, bottom = -1;   // drawn pixels' box
    int widestEmptyColumns = 0, widestEmptyRows = 0;  // inside the box
};

// Reads a picture; drawn pixels are those that differ from the corner's background.
bool readFrame(const fs::path& png, Frame& f) {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> s(
        cairo_image_surface_create_from_png(png.c_str()), &cairo_surface_destroy);
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return false;
    f.width = cairo_image_surface_get_width(s.get());
    f.height = cairo_image_surface_get_height(s.get());
    if (f.width < 1 || f.height < 1) return false;
    const int stride = cairo_image_surface_get_stride(s.get());
    const unsigned char* data = cairo_image_surface_get_data(s.get());
    auto pixel = [&](int x, int y) {
        std::uint32_t p;
        std::memcpy(&p, data + y * stride + x * 4, 4);
        return p & 0xFFFFFF;
    };
    const std::uint32_t background = pixel(0, 0);
    std::vector<bool> columns(f.width), rows(f.height);
    f.left = f.width, f.top = f.height;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (pixel(x, y) != background) {
                columns[x] = rows[y] = true;
                f.left = std::min(f.left, x), f.right = std::max(f.right, x);
                f.top = std::min(f.top, y), f.bottom = std::max(f.bottom, y);
            }
    auto widestGap = [](const std::vector<bool>& drawn, int from, int to) {
        int widest = 0, run = 0;
        for (int i = from; i <= to; ++i) {
            run = drawn[i] ? 0 : run + 1;
            widest = std::max(widest, run);
        }
        return widest;
    };
    f.widestEmptyColumns = widestGap(columns, f.left, f.right);
    f.widestEmptyRows = widestGap(rows, f.top, f.bottom);
    return true;
}

// The picture shows the drawing and its legend filling the frame: their box spans most of
// the picture one way, and no wide empty band splits it (a dot far from a huge legend).
void expectFilledFrame(const fs::path& png) {
    SCOPED_TRACE(png.string());
    Frame f;
    ASSERT_TRUE(readFrame(png, f)) << "the picture cannot be read";
    ASSERT_GE(f.right, f.left) << "nothing is drawn";
    const int spanX = f.right - f.left + 1, spanY = f.bottom - f.top + 1;
    EXPECT_TRUE(spanX >= 0.8 * f.width || spanY >= 0.8 * f.height)
        << "drawn box " << spanX << "x" << spanY << " in " << f.width << "x" << f.height;
    EXPECT_LT(f.widestEmptyColumns, 0.25 * spanX);
    EXPECT_LT(f.widestEmptyRows, 0.25 * spanY);
}

struct Fault {
    const char* pair;  // fixtures/markup/PAIR-old.dxf and PAIR-new.dxf
    const char* what;
    double ltscale;
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.pair << " (" << f.what << ")"; }

const Fault kFaults[] = {
    {"flat", "extents without height", 1},
    {"unstored", "the header keeps an empty drawing's extents", 1},
    {"colour", "colours written after the subclass marker", 1},
    {"mleader", "a multileader's leader line", 1},
    {"gradient", "a gradient hatch added", 1},
    {"lights", "an entity on the system layer *ADSK_SYSTEM_LIGHTS", 1},
    {"dashed", "dashed lines at a line-type scale of 50", 50},
};

class MarkedUpDrawings : public ::testing::TestWithParam<Fault> {
  protected:
    void SetUp() override {
        out_ =
            fs::path(::testing::TempDir()) /
            ("kestrovale-markup-" + std::string(GetParam().pair) + "-" + std::to_string(getpid()));
        fs::remove_all(out_);
        fs::create_directories(out_);
    }
    void TearDown() override { fs::remove_all(out_); }
    fs::path out_;
};

TEST_P(MarkedUpDrawings, AreBuiltInOneColourPerEntityAndFillTheirPictures) {
    const Fault& f = GetParam();
    SCOPED_TRACE(f.what);
    const std::string fixtures = KSTV_MARKUP_FIXTURES_DIR;
    RunResult r =
        compare(fixtures + "/" + f.pair + "-old.dxf", fixtures + "/" + f.pair + "-new.dxf", out_);
    ASSERT_EQ(r.status, 1) << r.out;
    const fs::path job = jobOf(out_);
    std::string drawings;
    for (const char* name : kDrawings) {
        const fs::path drawing = job / (std::string("Kestrovale - ") + name + ".dwg");
        ASSERT_TRUE(fs::exists(drawing)) << drawing << "\n" << r.out;
        drawings += " " + quoted(drawing.string());
        expectFilledFrame(job / (std::string("Kestrovale - ") + name + ".png"));
    }
    RunResult check = runShell("/usr/bin/python3 " + quoted(KSTV_CHECK_MARKUP) + " " +
                               std::to_string(f.ltscale) + drawings);
    if (check.status == 77) GTEST_SKIP() << check.out;
    EXPECT_EQ(check.status, 0) << check.out;
}

INSTANTIATE_TEST_SUITE_P(Faults, MarkedUpDrawings, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.pair); });

// A copy of an ASCII drawing in which the first model-space entity with a position (group
// 10) moved; false when the drawing has none or is binary.
bool moveOneEntity(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.rfind("AutoCAD Binary DXF", 0) == 0) return false;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    auto trimmed = [](std::string s) {
        s.erase(0, s.find_first_not_of(" \t\r"));
        s.erase(s.find_last_not_of(" \t\r") + 1);
        return s;
    };
    bool entities = false;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        const std::string code = trimmed(lines[i]), value = trimmed(lines[i + 1]);
        if (code == "2" && value == "ENTITIES") entities = true;
        if (!entities || code != "0") continue;
        if (value == "ENDSEC") return false;
        // Parts of another entity, and what paper space holds, are no model-space entity.
        if (value == "VERTEX" || value == "SEQEND" || value == "ATTRIB" || value == "VIEWPORT")
            continue;
        std::size_t position = 0;
        bool paper = false;
        for (std::size_t j = i + 2; j + 1 < lines.size() && trimmed(lines[j]) != "0"; j += 2) {
            if (trimmed(lines[j]) == "67" && trimmed(lines[j + 1]) == "1") paper = true;
            if (trimmed(lines[j]) == "10" && position == 0) position = j + 1;
        }
        if (paper || position == 0) continue;
        const double x = std::stod(trimmed(lines[position]));
        lines[position] = std::to_string(x + std::max(1.0, std::abs(x) * 0.05));
        std::ofstream out(to, std::ios::binary);
        for (const std::string& l : lines) out << l << '\n';
        return true;
    }
    return false;
}

// Every shared sample against a copy with one entity moved: all three marked-up drawings
// are built and every picture can be read and shows something.
TEST(MarkedUpRealDrawings, EverySampleAgainstACopyWithOneEntityMoved) {
    if (!fs::is_directory(KSTV_SAMPLES_DIR))
        GTEST_SKIP() << "no shared samples at " KSTV_SAMPLES_DIR;
    const fs::path out =
        fs::path(::testing::TempDir()) / ("kestrovale-markup-samples-" + std::to_string(getpid()));
    fs::remove_all(out);
    fs::create_directories(out / "shapes");
    // Drawings that name shape files need them on the support path; the check only asks
    // that the files exist.
    for (const char* name :
         {"hztxt.shx", "chineset.shx", "ltypeshp.shx", "genltshp.shx", "shape.shx"})
        std::ofstream(out / "shapes" / name) << "";
    std::vector<fs::path> samples;
    for (const auto& e : fs::recursive_directory_iterator(KSTV_SAMPLES_DIR))
        if (e.path().extension() == ".dxf" || e.path().extension() == ".DXF")
            samples.push_back(e.path());
    std::sort(samples.begin(), samples.end());
    int compared = 0;
    std::string skipped;
    for (const fs::path& sample : samples) {
        SCOPED_TRACE(sample.string());
        const fs::path moved = out / "moved.dxf";
        if (!moveOneEntity(sample, moved)) {
            skipped += "\n  " + sample.string();
            continue;
        }
        fs::remove_all(out / "jobs");
        RunResult r =
            compare(sample.string(), moved.string(), out, {"--support", (out / "shapes").string()});
        ASSERT_EQ(r.status, 1) << r.out;
        const fs::path job = jobOf(out);
        for (const char* name : kDrawings) {
            const fs::path base = job / (std::string("Kestrovale - ") + name);
            EXPECT_TRUE(fs::exists(base.string() + ".dwg")) << name << "\n" << r.out;
            Frame f;
            EXPECT_TRUE(readFrame(base.string() + ".png", f)) << name;
            EXPECT_GE(f.right, f.left) << name << ": nothing is drawn";
        }
        ++compared;
    }
    fs::remove_all(out);
    std::printf("%d samples compared; binary or without an entity to move:%s\n", compared,
                skipped.c_str());
    EXPECT_GT(compared, 20);
}

}  // namespace
