// arxhostRenderDrawing: formats, views, errors with their messages, and every shared
// sample drawing rendered without error.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>

#include "support.h"

namespace {

namespace fs = std::filesystem;

// Builds a drawing from DXF group-code text holding one closed LWPOLYLINE (flag 70 = 1) on layer 0
// with corners (0,0), (10,0), (10,10) and (0,10). Several tests below reuse this 10-unit square.
std::unique_ptr<AcDbDatabase> square() {
    return rendertest::drawingFromEntities(
        "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n10\n10\n20\n0\n10\n10\n20\n10\n"
        "10\n0\n20\n10\n");
}

TEST(RenderDrawing, WritesSvgAndPngByExtension) {
    auto db = square();
    ASSERT_TRUE(db);
    rendertest::ScratchDir dir;
    RenderOptions opt;
    opt.width = 320;
    opt.height = 200;
    // The extension is written in capitals here, so the format choice by extension must ignore
    // case for this call to produce SVG.
    ASSERT_EQ(arxhostRenderDrawing(db.get(), (dir / "a.SVG").c_str(), opt), Acad::eOk);
    std::string svg = rendertest::readFile(dir / "a.SVG");
    EXPECT_NE(svg.find("width=\"320\" height=\"200\""), std::string::npos);
    EXPECT_NE(svg.find("fill=\"#212830\""), std::string::npos);  // dark by default
    // The last 7 characters must be the closing tag and newline, which shows the document was
    // written to its end and not cut short.
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");

    opt.background = arxhost::render::Background::Light;
    ASSERT_EQ(arxhostRenderDrawing(db.get(), (dir / "a.png").c_str(), opt), Acad::eOk);
    std::string png = rendertest::readFile(dir / "a.png");
    // Bytes 16 to 23 are read below, so more than 24 bytes must be present before be32 touches
    // them.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // Width and height of the IHDR chunk, big-endian.
    auto be32 = [&](std::size_t at) {
        // Each byte is cast to unsigned char before shifting, so bytes above 0x7F are not
        // sign-extended into the higher bits. The four bytes are joined most significant first.
        return (static_cast<unsigned char>(png[at]) << 24) |
               (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) |
               static_cast<unsigned char>(png[at + 3]);
    };
    // Offset 16 is the 8-byte signature plus the chunk's 4-byte length and 4-byte type. Width sits
    // at 16 and height at 20.
    EXPECT_EQ(be32(16), 320u);
    EXPECT_EQ(be32(20), 200u);
}

TEST(RenderDrawing, ExtentsFillThePictureAndAWindowIsShownEdgeToEdge) {
    auto db = square();
    ASSERT_TRUE(db);
    rendertest::ScratchDir dir;
    RenderOptions opt;
    opt.width = 100;
    opt.height = 100;
    RenderReport report;
    ASSERT_EQ(arxhostRenderDrawing(db.get(), (dir / "e.svg").c_str(), opt, &report), Acad::eOk);
    EXPECT_NEAR(report.view.scale, 9.6, 1e-9);  // 10 units in 96 pixels, a margin around
    // With the square's extents filling the picture, its centre (5, 5) lands on the picture's
    // centre pixel column.
    EXPECT_NEAR(report.view.toPixel({5, 5}).x, 50, 1e-9);

    // A 0..5 window on a 100-pixel picture gives 20 pixels per unit with no margin. Drawing y
    // grows upward while pixel y grows downward, so (0, 0) maps to pixel (0, 100).
    opt.useWindow = true;
    opt.windowMinX = 0;
    opt.windowMinY = 0;
    opt.windowMaxX = 5;
    opt.windowMaxY = 5;
    ASSERT_EQ(arxhostRenderDrawing(db.get(), (dir / "w.svg").c_str(), opt, &report), Acad::eOk);
    EXPECT_NEAR(report.view.toPixel({0, 0}).x, 0, 1e-9);
    EXPECT_NEAR(report.view.toPixel({0, 0}).y, 100, 1e-9);
    EXPECT_NEAR(report.view.toPixel({5, 5}).x, 100, 1e-9);
}

// The 0xRRGGBB of one pixel of a PNG file.
std::uint32_t pixelAt(const fs::path& png, int x, int y) {
    // If decoding fails or (x, y) lies outside the picture, the starting value is returned. Its
    // top byte is nonzero, so it can never equal a masked real pixel.
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    std::uint32_t rgb = 0xDEADBEEF;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && x < cairo_image_surface_get_width(s) &&
        y < cairo_image_surface_get_height(s)) {
        // The surface is flushed before its raw data is read through cairo_image_surface_get_data.
        cairo_surface_flush(s);
        const unsigned char* row =
            cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        std::uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        // The mask keeps only the red, green and blue bytes and drops the top byte.
        rgb = v & 0xFFFFFF;
    }
    cairo_surface_destroy(s);
    return rgb;
}

TEST(RenderDrawing, HugeGeometryStillShowsWhenZoomedIn) {
    // A line and a circle millions of pixels long at this zoom, both passing the centre.
    auto db = rendertest::drawingFromEntities(
        "0\nLINE\n8\n0\n62\n1\n10\n-1000000\n20\n0\n11\n1000000\n21\n0\n"
        "0\nCIRCLE\n8\n0\n62\n3\n10\n0\n20\n-500000\n40\n500000.5\n");
    ASSERT_TRUE(db);
    rendertest::ScratchDir dir;
    RenderOptions opt;
    // A 101-pixel picture over the window -1..1 gives 50 pixels per unit, and the origin lands on
    // pixel (50, 50).
    opt.width = opt.height = 101;
    opt.useWindow = true;
    opt.windowMinX = -1;
    opt.windowMinY = -1;
    opt.windowMaxX = 1;
    opt.windowMaxY = 1;
    ASSERT_EQ(arxhostRenderDrawing(db.get(), (dir / "z.png").c_str(), opt), Acad::eOk);
    EXPECT_EQ(pixelAt(dir / "z.png", 10, 50), 0xFF0000u);  // the line, y = 0
    // The circle's top lies at y = 0.5: pixel row 50 - 0.5 * 50 = 25.
    bool green = false;
    // Rows 23 to 27 are searched rather than row 25 alone, to allow for antialiasing around the
    // circle's top edge.
    for (int y = 23; y <= 27; ++y) {
        std::uint32_t px = pixelAt(dir / "z.png", 50, y);
        // A pixel counts as green when its green byte is above 0xA0 and its red byte is below
        // 0x40.
        green = green || (((px >> 8) & 0xFF) > 0xA0 && (px >> 16) < 0x40);
    }
    EXPECT_TRUE(green);
}

TEST(RenderDrawing, CurrentViewIsTheActiveViewportsWhenItHasOne) {
    // Centre (1, 1) from target (10, 20), 4 high, twice as wide: x 7..15, y 19..23.
    std::string vport =
        "0\nTABLE\n2\nVPORT\n70\n1\n0\nVPORT\n100\nAcDbSymbolTableRecord\n"
        "100\nAcDbViewportTableRecord\n2\n*ACTIVE\n70\n0\n12\n1\n22\n1\n17\n10\n27\n20\n"
        "37\n0\n40\n4\n41\n2\n0\nENDTAB\n";
    std::string line = "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n100\n";
    rendertest::ScratchDir dir;
    RenderOptions opt;
    opt.width = 200;
    opt.height = 100;
    opt.useCurrentView = true;
    RenderReport report;
    auto withView = rendertest::drawingFromEntities(line, "", "", vport);
    ASSERT_TRUE(withView);
    ASSERT_EQ(arxhostRenderDrawing(withView.get(), (dir / "v.svg").c_str(), opt, &report),
              Acad::eOk);
    // The report's x0 and y0 are the view's lower-left corner. The scale is 100 pixels over 4
    // units of height, which is 25. At that scale the 200-pixel width covers 8 units, matching x
    // 7..15.
    EXPECT_NEAR(report.view.x0, 7, 1e-9);
    EXPECT_NEAR(report.view.y0, 19, 1e-9);
    EXPECT_NEAR(report.view.scale, 25, 1e-9);

    // A view of no height cannot be shown: the extents are.
    std::string flat = vport;
    // Rewrites the view height (group 40) from 4 to 0, leaving the rest of the viewport record
    // unchanged.
    flat.replace(flat.find("40\n4\n"), 5, "40\n0\n");
    auto without = rendertest::drawingFromEntities(line, "", "", flat);
    ASSERT_TRUE(without);
    ASSERT_EQ(arxhostRenderDrawing(without.get(), (dir / "e.svg").c_str(), opt, &report),
              Acad::eOk);
    EXPECT_NEAR(report.view.toPixel({50, 50}).x, 100, 1e-9);  // the extents, centred
    // The line's extents are 100 by 100 units. The 100-pixel height limits the fit, giving 96
    // pixels over 100 units, which is 0.96. The extents' centre (50, 50) then maps to pixel column
    // 100 of the 200-pixel width.
    EXPECT_NEAR(report.view.scale, 0.96, 1e-9);
}

TEST(RenderDrawing, BadRequestsFailWithTheirReason) {
    auto db = square();
    ASSERT_TRUE(db);
    rendertest::ScratchDir dir;
    std::string svg = (dir / "x.svg").string();
    RenderOptions bigSize;
    // Only the width is set, so the message reports the default height of 768 alongside it.
    bigSize.width = 20000;
    RenderOptions noArea;
    noArea.useWindow = true;
    noArea.windowMaxX = 1;  // no height
    struct Case {
        AcDbDatabase* db;
        std::string path;
        RenderOptions opt;
        Acad::ErrorStatus status;
        std::string message;
    } cases[] = {
        {nullptr, svg, {}, Acad::eNullObjectPointer, "no drawing to render"},
        {db.get(), "", {}, Acad::eInvalidInput, "no output file named"},
        {db.get(),
         (dir / "x.pdf").string(),
         {},
         Acad::eInvalidInput,
         "cannot tell the picture format of " + (dir / "x.pdf").string() +
             ": name it .svg or .png"},
        {db.get(),
         (dir / "svg").string(),
         {},
         Acad::eInvalidInput,
         "cannot tell the picture format of " + (dir / "svg").string() + ": name it .svg or .png"},
        {db.get(), svg, bigSize, Acad::eInvalidInput,
         "picture size 20000x768 is outside 1x1 to 16384x16384"},
        {db.get(), svg, noArea, Acad::eInvalidInput, "the view window has no area"},
        {db.get(),
         (dir / "missing" / "x.svg").string(),
         {},
         Acad::eFileAccessErr,
         "cannot write " + (dir / "missing" / "x.svg").string() + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        RenderReport report;
        // Each case must return its own status and also leave its exact message in the report.
        EXPECT_EQ(arxhostRenderDrawing(c.db, c.path.c_str(), c.opt, &report), c.status) << c.path;
        EXPECT_EQ(report.message, c.message);
    }
    RenderReport report;
    std::string png = (dir / "missing" / "x.png").string();
    // The PNG path must fail with the same status as the SVG case above.
    EXPECT_EQ(arxhostRenderDrawing(db.get(), png.c_str(), {}, &report), Acad::eFileAccessErr);
    // Calling rfind at position 0 only tests that the message starts with this prefix. The reason
    // text after the prefix is not compared.
    EXPECT_EQ(report.message.rfind("cannot write " + png + ": ", 0), 0u) << report.message;
}

TEST(RenderDrawing, SeveralFilesFromOneWalkAreTheFilesOfSingleCalls) {
    auto db = square();
    ASSERT_TRUE(db);
    rendertest::ScratchDir dir;
    RenderOptions opt;
    opt.width = 200;
    opt.height = 150;
    for (const char* single : {"single.png", "single.svg"})
        ASSERT_EQ(arxhostRenderDrawing(db.get(), (dir / single).c_str(), opt), Acad::eOk);
    RenderTarget targets[3];
    targets[0].path = (dir / "both.png").string();
    targets[1].path = (dir / "both.pdf").string();  // fails alone
    targets[2].path = (dir / "both.svg").string();
    // One call fills in each target's status and report. The invalid middle target must not stop
    // the targets after it.
    arxhostRenderDrawingFiles(db.get(), targets, opt);
    EXPECT_EQ(targets[0].status, Acad::eOk) << targets[0].report.message;
    EXPECT_EQ(targets[1].status, Acad::eInvalidInput);
    EXPECT_EQ(targets[1].report.message,
              "cannot tell the picture format of " + targets[1].path + ": name it .svg or .png");
    // A target that fails its checks leaves no file behind.
    EXPECT_FALSE(fs::exists(targets[1].path));
    EXPECT_EQ(targets[2].status, Acad::eOk) << targets[2].report.message;
    // Files written together must match, byte for byte, the files written by separate single
    // calls.
    EXPECT_EQ(rendertest::readFile(dir / "both.png"), rendertest::readFile(dir / "single.png"));
    EXPECT_EQ(rendertest::readFile(dir / "both.svg"), rendertest::readFile(dir / "single.svg"));
    // Both targets must report the same view, judged by its scale.
    EXPECT_EQ(targets[0].report.view.scale, targets[2].report.view.scale);
}

TEST(RenderDrawing, EverySharedSampleRenders) {
    fs::path samples = KSTV_SAMPLES_DIR;
    // The test is skipped, not failed, when the samples directory is absent.
    if (!fs::is_directory(samples)) GTEST_SKIP() << "no shared samples at " << samples;
    rendertest::ScratchDir dir;
    int drawings = 0;
    for (const auto& entry : fs::recursive_directory_iterator(samples)) {
        std::string ext = entry.path().extension().string();
        if (ext != ".dxf" && ext != ".DXF") continue;
        AcDbDatabase db(false, true);
        if (db.readDwgFile(entry.path().c_str()) != Acad::eOk) continue;  // the reader's matter
        ++drawings;
        for (const char* out : {"s.svg", "s.png"}) {
            RenderReport report;
            EXPECT_EQ(arxhostRenderDrawing(&db, (dir / out).c_str(), {}, &report), Acad::eOk)
                << entry.path() << ": " << report.message;
            // Every sample must render without its statistics reporting truncation.
            EXPECT_FALSE(report.stats.truncated) << entry.path();
        }
        std::string svg = rendertest::readFile(dir / "s.svg");
        EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n") << entry.path();
        // Searching for "nan" and "inf" anywhere in the text catches non-finite numbers printed
        // into the SVG.
        EXPECT_EQ(svg.find("nan"), std::string::npos) << entry.path();
        EXPECT_EQ(svg.find("inf"), std::string::npos) << entry.path();
    }
    // Requires at least one sample to have been read, so the loop cannot pass without checking
    // anything.
    EXPECT_GT(drawings, 0);
}

}  // namespace
