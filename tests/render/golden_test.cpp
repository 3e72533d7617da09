// Golden pictures: each fixture drawing rendered to SVG must match its reviewed golden
// file. A mismatch leaves NAME.out.svg (and NAME.out.png to look at) beside the golden;
// KSTV_UPDATE_GOLDEN=1 rewrites the goldens after a reviewed change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support.h"

namespace {

namespace fs = std::filesystem;
using arxhost::render::Background;

struct GoldenCase {
    const char* fixture;
    Background background;
    const char* golden;
};

class GoldenSvg : public testing::TestWithParam<GoldenCase> {};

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
    fs::path golden = rendertest::testDir() / "golden" / (std::string(c.golden) + ".svg");
    std::string actual = rendertest::readFile(out);
    const char* update = std::getenv("KSTV_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::ofstream(golden, std::ios::binary) << actual;
        return;
    }
    ASSERT_TRUE(fs::exists(golden)) << "no golden picture " << golden;
    std::string expected = rendertest::readFile(golden);
    if (actual == expected) return;
    fs::path outSvg = golden;
    outSvg.replace_extension(".out.svg");
    fs::copy_file(out, outSvg, fs::copy_options::overwrite_existing);
    fs::path outPng = golden;
    outPng.replace_extension(".out.png");
    arxhostRenderDrawing(db.get(), outPng.c_str(), opt);
    ADD_FAILURE() << "picture differs from " << golden << "; see " << outSvg << " and "
                  << outPng;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, GoldenSvg,
    testing::Values(GoldenCase{"curves", Background::Dark, "curves"},
                    GoldenCase{"polylines", Background::Dark, "polylines"},
                    GoldenCase{"text", Background::Dark, "text"},
                    GoldenCase{"blocks", Background::Dark, "blocks"},
                    GoldenCase{"hatch", Background::Dark, "hatch"},
                    GoldenCase{"misc", Background::Dark, "misc"},
                    GoldenCase{"colours", Background::Dark, "colours_dark"},
                    GoldenCase{"colours", Background::Light, "colours_light"},
                    GoldenCase{"linetypes", Background::Dark, "linetypes"}),
    [](const testing::TestParamInfo<GoldenCase>& i) { return std::string(i.param.golden); });

}  // namespace
