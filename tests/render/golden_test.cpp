// Golden pictures: each fixture drawing rendered to SVG must match its reviewed golden
// file exactly, and rendered to PNG must match its golden picture within a pixel
// tolerance (font rasterisers differ a little between machines). A mismatch leaves
// NAME.out.svg, NAME.out.png and NAME.diff.png beside the golden; KSTV_UPDATE_GOLDEN=1
// rewrites the goldens after a reviewed change.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "support.h"

namespace {

namespace fs = std::filesystem;
using arxhost::render::Background;

// Names the DXF fixture and the golden base name separately, because one fixture can be checked
// against several goldens, as the colours fixture is under each background.
struct GoldenCase {
    const char* fixture;
    Background background;
    const char* golden;
};

class GoldenSvg : public testing::TestWithParam<GoldenCase> {};

// The SVG must match byte for byte; there is no tolerance, so any change in number text or element
// order fails here.
TEST_P(GoldenSvg, MatchesReviewedPicture) {
    const GoldenCase& c = GetParam();
    auto db = rendertest::readDrawing(rendertest::fixture(std::string(c.fixture) + ".dxf"));
    ASSERT_TRUE(db);
    RenderOptions opt;
    opt.width = 600;
    opt.height = 450;
    opt.background = c.background;
    rendertest::ScratchDir dir;
    fs::path out = dir / "out.svg";
    RenderReport report;
    ASSERT_EQ(arxhostRenderDrawing(db.get(), out.c_str(), opt, &report), Acad::eOk)
        << report.message;
    // Goldens live under testDir()/golden as GOLDEN.svg, next to the PNG goldens of the same name.
    fs::path golden = rendertest::testDir() / "golden" / (std::string(c.golden) + ".svg");
    std::string actual = rendertest::readFile(out);
    const char* update = std::getenv("KSTV_UPDATE_GOLDEN");
    // Only the exact value "1" rewrites; the test then returns and passes without comparing
    // anything.
    if (update && std::string(update) == "1") {
        std::ofstream(golden, std::ios::binary) << actual;
        return;
    }
    // Asserted before reading so a missing golden reports as missing rather than as a difference
    // from an empty string.
    ASSERT_TRUE(fs::exists(golden)) << "no golden picture " << golden;
    std::string expected = rendertest::readFile(golden);
    if (actual == expected) return;
    // The output is copied beside the golden as GOLDEN.out.svg so it can be compared by eye or
    // copied over the golden once reviewed.
    fs::path outSvg = golden;
    outSvg.replace_extension(".out.svg");
    fs::copy_file(out, outSvg, fs::copy_options::overwrite_existing);
    ADD_FAILURE() << "picture differs from " << golden << "; see " << outSvg;
}

// A PNG read back as 0xRRGGBB pixels.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> px;
};

// On a failed read the surface status is not success, so width stays 0 and px stays empty; the
// caller's ASSERT_GT turns that into a missing-golden message. The error surface is still
// destroyed.
Picture readPng(const fs::path& file) {
    Picture p;
    cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        p.width = cairo_image_surface_get_width(s);
        p.height = cairo_image_surface_get_height(s);
        int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                std::uint32_t v;
                // Each pixel is a native-endian 32-bit word whose low 24 bits are red, green and
                // blue; masking drops the top byte so only colour is compared.
                std::memcpy(&v, data + y * stride + 4 * x, 4);
                p.px.push_back(v & 0xFFFFFF);
            }
    }
    cairo_surface_destroy(s);
    return p;
}

// Largest absolute difference over the three 8-bit channels, e.g. 0x102030 against 0x10203A gives
// 10.
int channelDistance(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift : {0, 8, 16})
        d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                 static_cast<int>((b >> shift) & 0xFF)));
    return d;
}

// Differing pixels in red over a dimmed copy of the golden.
void writeDiff(const Picture& golden, const Picture& actual, const fs::path& file) {
    // Assumes actual is the same size as golden; the caller asserts both dimensions before
    // calling.
    cairo_surface_t* s =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, golden.width, golden.height);
    // Cairo needs a flush before its pixel data is written directly, and mark_dirty afterwards
    // before it is used again.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < golden.height; ++y)
        for (int x = 0; x < golden.width; ++x) {
            std::size_t i = static_cast<std::size_t>(y * golden.width + x);
            // Shifting right by 2 quarters every channel, and the mask clears the bits that slid
            // down from the next channel: 0xFF8040 becomes 0x3F2010.
            std::uint32_t v = channelDistance(golden.px[i], actual.px[i]) > 48
                                  ? 0xFF0000u
                                  : (golden.px[i] >> 2) & 0x3F3F3Fu;
            std::memcpy(data + y * stride + 4 * x, &v, 4);
        }
    cairo_surface_mark_dirty(s);
    cairo_surface_write_to_png(s, file.c_str());
    cairo_surface_destroy(s);
}

class GoldenPng : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenPng, MatchesReviewedPictureWithinTolerance) {
    const GoldenCase& c = GetParam();
    auto db = rendertest::readDrawing(rendertest::fixture(std::string(c.fixture) + ".dxf"));
    ASSERT_TRUE(db);
    RenderOptions opt;
    opt.width = 600;
    opt.height = 450;
    opt.background = c.background;
    rendertest::ScratchDir dir;
    fs::path out = dir / "out.png";
    ASSERT_EQ(arxhostRenderDrawing(db.get(), out.c_str(), opt), Acad::eOk);
    fs::path golden = rendertest::testDir() / "golden" / (std::string(c.golden) + ".png");
    const char* update = std::getenv("KSTV_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        // Updating copies the new PNG over the golden and passes without comparing.
        fs::copy_file(out, golden, fs::copy_options::overwrite_existing);
        return;
    }
    Picture want = readPng(golden), got = readPng(out);
    ASSERT_GT(want.width, 0) << "no golden picture " << golden;
    // Size is checked before the pixel loop, which indexes got.px with want's indices.
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < want.px.size(); ++i)
        if (channelDistance(want.px[i], got.px[i]) > 48) ++differing;
    // Antialiasing and glyph shapes may move a few edge pixels; a changed entity moves more.
    std::size_t allowed = want.px.size() / 500;
    // For the 600 by 450 picture, 270000 pixels divided by 500 allows 540 differing pixels.
    if (differing <= allowed) return;
    fs::path outPng = golden, diffPng = golden;
    outPng.replace_extension(".out.png");
    diffPng.replace_extension(".diff.png");
    fs::copy_file(out, outPng, fs::copy_options::overwrite_existing);
    writeDiff(want, got, diffPng);
    ADD_FAILURE() << differing << " pixels differ from " << golden << " (at most " << allowed
                  << " may); see " << outPng << " and " << diffPng;
}

// The same list drives both suites, so adding a case needs both a GOLDEN.svg and a GOLDEN.png.
const GoldenCase kCases[] = {
    {"curves", Background::Dark, "curves"},
    {"polylines", Background::Dark, "polylines"},
    {"text", Background::Dark, "text"},
    {"blocks", Background::Dark, "blocks"},
    {"hatch", Background::Dark, "hatch"},
    {"misc", Background::Dark, "misc"},
    {"colours", Background::Dark, "colours_dark"},
    {"colours", Background::Light, "colours_light"},
    {"linetypes", Background::Dark, "linetypes"},
};

// The golden name becomes the test's parameter name, so golden names must be unique within the
// list and contain only letters, digits and underscores.
std::string caseName(const testing::TestParamInfo<GoldenCase>& i) { return i.param.golden; }

INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenPng, testing::ValuesIn(kCases), caseName);

INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenSvg, testing::ValuesIn(kCases), caseName);

}  // namespace
