// The PNG file the picture is written to: read back by cairo (a decoder of its own) it holds
// exactly the pixels painted, whether its halves were compressed on one thread or two.
#include "render/png_file.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support.h"

namespace {

using arxhost::render::writePngFile;

struct Size {
    int width, height;
};

// xRGB pixels with runs of background (what compresses) and noise (what does not), and a
// stride wider than the row, as cairo may give.
std::vector<std::uint32_t> picture(Size s, int stridePixels) {
    std::mt19937 random(static_cast<unsigned>(s.width * 7919 + s.height));
    std::vector<std::uint32_t> px(static_cast<std::size_t>(stridePixels) * s.height, 0xDEADBEEF);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            px[static_cast<std::size_t>(y) * stridePixels + x] =
                (x / 7 + y / 5) % 3 == 0 ? 0x00202020u : random() & 0x00FFFFFFu;
    return px;
}

TEST(PngFile, HoldsThePixelsOnOneThreadOrTwo) {
    rendertest::ScratchDir dir;
    // One row (the first half is empty), one column, odd halves, and a picture whose
    // compressed data spans several chunks.
    for (Size s : {Size{1, 1}, Size{5, 1}, Size{1, 6}, Size{17, 3}, Size{1000, 700}}) {
        const int stridePixels = s.width + 3;
        const std::vector<std::uint32_t> px = picture(s, stridePixels);
        const auto* bytes = reinterpret_cast<const unsigned char*>(px.data());
        const std::string one = (dir / "one.png").string(), two = (dir / "two.png").string();
        std::string error;
        ASSERT_TRUE(writePngFile(bytes, s.width, s.height, 4 * stridePixels, one, false, error))
            << error;
        ASSERT_TRUE(writePngFile(bytes, s.width, s.height, 4 * stridePixels, two, true, error))
            << error;
        EXPECT_TRUE(rendertest::readFile(dir / "one.png") == rendertest::readFile(dir / "two.png"))
            << s.width << "x" << s.height;

        cairo_surface_t* back = cairo_image_surface_create_from_png(two.c_str());
        ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS) << s.width << "x" << s.height;
        ASSERT_EQ(cairo_image_surface_get_width(back), s.width);
        ASSERT_EQ(cairo_image_surface_get_height(back), s.height);
        const unsigned char* data = cairo_image_surface_get_data(back);
        const int stride = cairo_image_surface_get_stride(back);
        int wrong = 0;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                std::uint32_t got;
                std::memcpy(&got, data + static_cast<std::size_t>(y) * stride + 4 * x, 4);
                const std::uint32_t want = px[static_cast<std::size_t>(y) * stridePixels + x];
                wrong += (got & 0x00FFFFFFu) != want;
            }
        cairo_surface_destroy(back);
        EXPECT_EQ(wrong, 0) << s.width << "x" << s.height;
    }
}

TEST(PngFile, SaysWhyItCannotWrite) {
    const std::uint32_t px[4] = {};
    const auto* bytes = reinterpret_cast<const unsigned char*>(px);
    std::string error;
    rendertest::ScratchDir dir;
    const std::string missing = (dir / "missing" / "x.png").string();
    EXPECT_FALSE(writePngFile(bytes, 2, 2, 8, missing, true, error));
    EXPECT_EQ(error, "cannot write " + missing + ": No such file or directory");
    EXPECT_FALSE(writePngFile(bytes, 2, 2, 8, "/dev/full", false, error));
    EXPECT_EQ(error, "cannot write /dev/full: No space left on device");
}

}  // namespace
