// The PNG writer paints small lines straight into the pixels: each must look as cairo
// paints it (1 px, round caps and joins), lines it cannot paint that way must be left to
// cairo untouched, and painting in two bands on two threads must give the same picture.
#include "render/pixel_strokes.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render/geom.h"
#include "render/output.h"
#include "render/pixel_text.h"
#include "render/text_metrics.h"
#include "support.h"

namespace {

using namespace arxhost::render;

constexpr int kSize = 40;
constexpr Rgb kBackdrop = 0x212830, kInk = 0xF0C040;

// A small picture painted once by cairo and once by PixelStrokes.
class Canvas {
  public:
    Canvas() : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize)) {
        cairo_t* c = cairo_create(surface_);
        cairo_set_source_rgb(c, 0x21 / 255.0, 0x28 / 255.0, 0x30 / 255.0);
        cairo_paint(c);
        cairo_destroy(c);
        cairo_surface_flush(surface_);
    }
    ~Canvas() { cairo_surface_destroy(surface_); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* context() {
        cairo_t* c = cairo_create(surface_);
        preparePainting(c);
        cairo_set_source_rgb(c, ((kInk >> 16) & 0xFF) / 255.0, ((kInk >> 8) & 0xFF) / 255.0,
                             (kInk & 0xFF) / 255.0);
        return c;
    }
    void cairoLine(const std::vector<Pt>& px, bool closed, const std::vector<double>& dashes = {}) {
        cairo_t* c = context();
        cairo_set_dash(c, dashes.data(), static_cast<int>(dashes.size()), 0);
        cairo_move_to(c, px[0].x, px[0].y);
        if (px.size() == 1) cairo_line_to(c, px[0].x, px[0].y);
        for (Pt p : px) cairo_line_to(c, p.x, p.y);
        if (closed) cairo_close_path(c);
        cairo_stroke(c);
        cairo_destroy(c);
        cairo_surface_flush(surface_);
    }
    PixelStrokes painter(int top = 0, int bottom = kSize) {
        return PixelStrokes(cairo_image_surface_get_data(surface_), kSize, kSize,
                            cairo_image_surface_get_stride(surface_), top, bottom);
    }
    std::uint32_t at(int x, int y) const {
        std::uint32_t v;
        std::memcpy(&v,
                    cairo_image_surface_get_data(surface_) +
                        y * cairo_image_surface_get_stride(surface_) + 4 * x,
                    4);
        return v & 0xFFFFFF;
    }
    // The largest difference of one channel of one pixel.
    int distance(const Canvas& o) const {
        int worst = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                for (int shift : {0, 8, 16})
                    worst =
                        std::max(worst, std::abs(static_cast<int>((at(x, y) >> shift) & 0xFF) -
                                                 static_cast<int>((o.at(x, y) >> shift) & 0xFF)));
        return worst;
    }
    bool untouched() const {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (at(x, y) != kBackdrop) return false;
        return true;
    }
    cairo_surface_t* surface() { return surface_; }

  private:
    cairo_surface_t* surface_;
};

struct LineCase {
    const char* name;
    std::vector<Pt> px;
    bool closed;
};

// Cairo samples 15 rows a pixel where the painter takes exact areas (the same outline): a
// pixel beside a nearly level edge may differ by up to a fifteenth of full cover, 17
// levels. A misplaced edge, a missing cap or a joint counted twice shows as more.
constexpr int kTolerance = 20;

TEST(PixelStrokes, LinesLookAsCairoPaintsThem) {
    std::vector<Pt> curve;  // a quarter circle in many short pieces
    for (int i = 0; i <= 40; ++i)
        curve.push_back({8 + 20 * std::cos(i * kPi / 80), 8 + 20 * std::sin(i * kPi / 80)});
    const LineCase cases[] = {
        {"along a row", {{5, 10.5}, {30, 10.5}}, false},
        {"between rows", {{5, 10}, {30, 10.3}}, false},
        {"steep", {{10.2, 3.7}, {14.9, 33.1}}, false},
        {"diagonal", {{4.3, 5.1}, {31.7, 29.9}}, false},
        {"shorter than a pixel", {{20.2, 20.4}, {20.6, 20.9}}, false},
        {"one point", {{17.3, 22.8}}, false},
        {"right-angle turns", {{5.5, 5.5}, {30.2, 5.5}, {30.2, 20.7}, {12.1, 20.7}}, false},
        {"gentle and sharp turns", {{3, 30}, {12, 25}, {20, 27}, {26, 12}, {31, 30}}, false},
        {"rectangle", {{6.3, 8.2}, {28.6, 8.2}, {28.6, 30.4}, {6.3, 30.4}}, true},
        {"rectangle thinner than the line", {{8, 10.2}, {30, 10.2}, {30, 10.6}, {8, 10.6}}, true},
        {"hexagon", {{20, 5}, {32, 12}, {32, 26}, {20, 33}, {8, 26}, {8, 12}}, true},
        {"curve of many short pieces", curve, false},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas byCairo, direct;
        byCairo.cairoLine(c.px, c.closed);
        PixelStrokes painter = direct.painter();
        ASSERT_TRUE(painter.stroke(c.px, c.closed, false, kInk));
        EXPECT_FALSE(direct.untouched());
        EXPECT_LE(byCairo.distance(direct), kTolerance);
    }
}

TEST(PixelStrokes, CoversAreBlendedAsCairoBlendsThem) {
    // Every cover over pixels of every shade, through an odd-length row (pixels in pairs
    // and one alone), against cairo's own blend of the colour through the same covers.
    constexpr int kWidth = 257, kRows = 6;
    const std::uint32_t dsts[kRows] = {0x000000, 0xFFFFFF, 0x212830, 0x7F8081, 0x01FE80, 0xC0403F};
    constexpr Rgb kColor = 0xF0C041;
    using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
    Surface held(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth + 1, kRows),
                 cairo_surface_destroy);
    Surface heldMask(cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth + 1, kRows),
                     cairo_surface_destroy);
    cairo_surface_t* picture = held.get();
    cairo_surface_t* mask = heldMask.get();
    const int stride = cairo_image_surface_get_stride(picture);
    const int maskStride = cairo_image_surface_get_stride(mask);
    auto pixel = [&](int x, int y) {
        return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(picture) +
                                                y * stride) +
               x;
    };
    auto fill = [&] {
        cairo_surface_flush(picture);
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x <= kWidth; ++x)
                *pixel(x, y) = 0xFF000000u | (dsts[y] ^ static_cast<std::uint32_t>(x * 0x010307));
        cairo_surface_mark_dirty(picture);
    };
    cairo_surface_flush(mask);
    std::vector<std::uint8_t> covers(static_cast<std::size_t>(kRows) * kWidth);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x <= kWidth; ++x) {
            // Covers in a different order on each row, so each pair mixes its own.
            const std::uint8_t a =
                x < kWidth ? static_cast<std::uint8_t>((x * (2 * y + 1)) % 256) : 0;
            cairo_image_surface_get_data(mask)[y * maskStride + x] = a;
            if (x < kWidth) covers[static_cast<std::size_t>(y) * kWidth + x] = a;
        }
    cairo_surface_mark_dirty(mask);

    fill();
    cairo_t* c = cairo_create(picture);
    cairo_set_source_rgb(c, 0xF0 / 255.0, 0xC0 / 255.0, 0x41 / 255.0);
    cairo_mask_surface(c, mask, 0, 0);
    cairo_destroy(c);
    cairo_surface_flush(picture);
    std::vector<std::uint32_t> byCairo;
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x <= kWidth; ++x) byCairo.push_back(*pixel(x, y) & 0xFFFFFF);

    fill();
    for (int y = 0; y < kRows; ++y)
        blendRow(0xFF000000u | kColor, &covers[static_cast<std::size_t>(y) * kWidth], pixel(0, y),
                 kWidth);
    int differing = 0;
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x <= kWidth; ++x)
            differing += (*pixel(x, y) & 0xFFFFFF) !=
                         byCairo[static_cast<std::size_t>(y) * (kWidth + 1) + x];
    EXPECT_EQ(differing, 0);  // the column past the row included: cairo leaves it too
}

TEST(PixelStrokes, DotLooksAsCairoFillsIt) {
    for (Pt at : {Pt{20, 20}, Pt{12.5, 7.5}, Pt{30.3, 9.8}}) {
        Canvas byCairo, direct;
        cairo_t* c = byCairo.context();
        cairo_arc(c, at.x, at.y, kDotRadius, 0, 2 * kPi);
        cairo_fill(c);
        cairo_destroy(c);
        cairo_surface_flush(byCairo.surface());
        PixelStrokes painter = direct.painter();
        ASSERT_TRUE(painter.dot(at, kInk));
        EXPECT_LE(byCairo.distance(direct), kTolerance) << at.x << " " << at.y;
    }
}

TEST(PixelStrokes, RingsAreFilledAsCairoFillsThem) {
    const std::vector<Pt> rings[] = {
        {{5.2, 6.7}, {33.1, 9.4}, {14.8, 31.6}},
        {{6.5, 6.5}, {30.5, 6.5}, {30.5, 20.2}, {6.5, 20.2}},
        {{20, 4}, {34, 20}, {20, 36}, {12, 22}, {6, 20}},
    };
    for (const auto& ring : rings) {
        Canvas byCairo, direct;
        cairo_t* c = byCairo.context();
        for (std::size_t i = 0; i < ring.size(); ++i)
            (i ? cairo_line_to : cairo_move_to)(c, ring[i].x, ring[i].y);
        cairo_close_path(c);
        cairo_fill(c);
        cairo_destroy(c);
        cairo_surface_flush(byCairo.surface());
        PixelStrokes painter = direct.painter();
        ASSERT_TRUE(painter.fill(ring, kInk));
        EXPECT_LE(byCairo.distance(direct), kTolerance);
    }
    // Parts of a ring that crosses itself would cancel: cairo fills it.
    Canvas direct;
    PixelStrokes painter = direct.painter();
    EXPECT_FALSE(painter.fill(std::vector<Pt>{{5, 5}, {30, 30}, {30, 5}, {5, 30}}, kInk));
    EXPECT_TRUE(direct.untouched());
}

// Lines whose parts come within a line width of each other.
std::vector<LineCase> LinesNearThemselves() {
    return {
        {"crosses itself", {{5, 5}, {30, 30}, {30, 5}, {5, 30}}, false},
        {"turns right back", {{5, 10}, {30, 10}, {8, 10}}, false},
        {"passes close by itself", {{5, 10}, {30, 10}, {30, 10.8}, {5, 10.8}}, false},
        {"bow tie", {{5, 5}, {30, 30}, {30, 5}, {5, 30}}, true},
        // An open line that ends where it began, all within the simplifying tolerance:
        // simplified to its two ends, which meet (seen in a shared sample).
        {"a tiny loop",
         {{15.052, 15.366},
          {15.076, 15.384},
          {15.067, 15.389},
          {15.054, 15.386},
          {15.046, 15.376},
          {15.074, 15.377},
          {15.052, 15.366}},
         false},
    };
}

TEST(PixelStrokes, LinesItCannotPaintExactlyAreLeftUntouched) {
    std::vector<LineCase> cases = LinesNearThemselves();
    cases.push_back({"reaches the edge", {{0.2, 10}, {20, 10}}, false});
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas direct;
        PixelStrokes painter = direct.painter();
        EXPECT_FALSE(painter.stroke(c.px, c.closed, false, kInk));
        EXPECT_TRUE(direct.untouched());
    }
}

TEST(PixelStrokes, LinesWhosePartsOverlapLookAsCairoPaintsThem) {
    std::vector<Pt> scribble;  // a walk of short steps about one spot, as generated drawings
                               // have
    for (int i = 0; i < 30; ++i)
        scribble.push_back({20 + 6 * std::sin(i * 1.7) + 0.1 * i, 20 + 5 * std::cos(i * 2.3)});
    std::vector<LineCase> cases = LinesNearThemselves();
    cases.push_back({"scribble", scribble, false});
    cases.push_back({"one point", {{17.3, 22.8}}, false});
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas byCairo, direct;
        byCairo.cairoLine(c.px, c.closed);
        PixelStrokes painter = direct.painter();
        ASSERT_TRUE(painter.strokeOverlapping(c.px, c.closed, kInk));
        EXPECT_LE(byCairo.distance(direct), kTolerance);
    }
    Canvas edge;
    PixelStrokes painter = edge.painter();
    EXPECT_FALSE(painter.strokeOverlapping(std::vector<Pt>{{0.2, 10}, {20, 10}}, false, kInk));
    EXPECT_TRUE(edge.untouched());
}

struct DashCase {
    const char* name;
    std::vector<Pt> px;
    bool closed;
    std::vector<double> dashes;
};

TEST(PixelStrokes, DashedLinesLookAsCairoDashesThem) {
    std::vector<Pt> arc;  // half a circle in many short pieces
    for (int i = 0; i <= 60; ++i)
        arc.push_back({20 + 14 * std::cos(i * kPi / 60), 22 - 14 * std::sin(i * kPi / 60)});
    std::vector<Pt> smallCircle;  // 1.5 px across: its dashes touch across it
    for (int i = 0; i < 12; ++i)
        smallCircle.push_back(
            {20.3 + 0.75 * std::cos(i * kPi / 6), 19.6 + 0.75 * std::sin(i * kPi / 6)});
    const DashCase cases[] = {
        {"along a row", {{3, 10.5}, {36, 10.5}}, false, {4, 2}},
        {"steep, ending in a gap", {{10.2, 3.7}, {14.9, 35.1}}, false, {5.5, 3.25}},
        {"two dash lengths", {{4.3, 5.1}, {34.7, 33.9}}, false, {6, 1.5, 1, 1.5}},
        {"turns inside dashes and gaps",
         {{5.5, 5.5}, {30.2, 5.5}, {30.2, 20.7}, {12.1, 20.7}, {12.1, 34}},
         false,
         {7, 2.5}},
        {"rectangle, the first dash running on from the last",
         {{6.3, 8.2}, {28.6, 8.2}, {28.6, 30.4}, {6.3, 30.4}},
         true,
         {6, 2}},
        {"rectangle ending in a gap",
         {{6.3, 8.2}, {28.6, 8.2}, {28.6, 30.4}, {6.3, 30.4}},
         true,
         {3, 3}},
        {"curve of many short pieces", arc, false, {4, 2}},
        // The line ends where a dash begins: cairo puts a dot there.
        {"ending where a dash begins", {{3, 10.5}, {3 + 4 + 2 + 4 + 2, 10.5}}, false, {4, 2}},
        // Dashes that come near each other or themselves are one shape: their union.
        {"dashes meeting across a sharp turn", {{5, 30}, {20, 5}, {35, 30}}, false, {28.5, 1.2}},
        {"dashes passing close by each other",
         {{5, 10}, {30, 10}, {30, 10.8}, {5, 10.8}},
         false,
         {4, 2}},
        // Its first dashes keep apart and are painted before the last, which turns right
        // back, is found.
        {"the last dash turning right back", {{5, 10}, {30, 10}, {27, 10}}, false, {6, 4}},
        {"a small dashed circle", smallCircle, true, {2, 1.5}},
    };
    for (const DashCase& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas byCairo, direct;
        byCairo.cairoLine(c.px, c.closed, c.dashes);
        PixelStrokes painter = direct.painter();
        ASSERT_TRUE(painter.dashed(c.px, c.closed, c.dashes, kInk));
        EXPECT_LE(byCairo.distance(direct), kTolerance);
    }
    const DashCase refused[] = {
        {"gaps narrower than the line", {{3, 10.5}, {36, 10.5}}, false, {4, 0.8}},
        {"dots", {{3, 10.5}, {36, 10.5}}, false, {0, 2}},
        {"reaches the edge", {{0.2, 10}, {20, 10}}, false, {4, 2}},
    };
    for (const DashCase& c : refused) {
        SCOPED_TRACE(c.name);
        Canvas direct;
        PixelStrokes painter = direct.painter();
        EXPECT_FALSE(painter.dashed(c.px, c.closed, c.dashes, kInk));
        EXPECT_TRUE(direct.untouched());
    }
}

TEST(PixelStrokes, BandsPaintOnlyTheirRowsAndTogetherTheWhole) {
    const std::vector<Pt> line{{4.3, 5.1}, {31.7, 29.9}, {8, 33}};
    Canvas whole, bands;
    PixelStrokes one = whole.painter();
    ASSERT_TRUE(one.stroke(line, true, false, kInk));
    PixelStrokes upper = bands.painter(0, 17), lower = bands.painter(17, kSize);
    ASSERT_TRUE(upper.stroke(line, true, false, kInk));
    for (int x = 0; x < kSize; ++x)
        for (int y = 17; y < kSize; ++y) ASSERT_EQ(bands.at(x, y), kBackdrop) << x << " " << y;
    ASSERT_TRUE(lower.stroke(line, true, false, kInk));
    EXPECT_EQ(whole.distance(bands), 0);
    // A line wholly in the other band is done at once, untouched.
    Canvas other;
    PixelStrokes top = other.painter(0, 10);
    EXPECT_TRUE(top.stroke(std::vector<Pt>{{5, 20}, {30, 25}}, false, false, kInk));
    EXPECT_TRUE(other.untouched());
}

TEST(PixelText, TextsLookAsCairoShowsThem) {
    struct TextCase {
        const char* text;
        double cap, angle;  // pixels, degrees
        Pt at;
        bool mirrored;
    };
    const TextCase cases[] = {
        {"MH 1.25", 0.6, 0, {6.3, 20.5}, false},       {"Door D12", 1.5, 0, {2.2, 12.7}, false},
        {"ROOM 204", 4, 30, {4.5, 34.25}, false},      {"Ag|", 12, 0, {3.1, 30.6}, false},
        {"ÄÖÜ ßé", 5, 90, {20.4, 38.9}, true},         {"edge", 6, -15, {-3.3, 8.2}, false},
        {"two  lines", 2.2, 180, {36.7, 30.1}, false},
    };
    TextMetrics metrics;
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        double a = c.angle * kPi / 180, s = c.cap, flip = c.mirrored ? -1 : 1;
        cairo_matrix_t m;
        cairo_matrix_init(&m, s * std::cos(a) * flip, -s * std::sin(a) * flip, s * std::sin(a),
                          s * std::cos(a), c.at.x, c.at.y);
        Canvas byCairo, direct;
        cairo_t* cr = byCairo.context();
        cairo_transform(cr, &m);
        cairo_set_font_size(cr, metrics.emPerCapHeight());
        cairo_move_to(cr, 0, 0);
        cairo_show_text(cr, c.text);
        cairo_destroy(cr);
        cairo_surface_flush(byCairo.surface());
        // Painted in two bands, as the PNG writer paints on two threads.
        for (auto [top, bottom] : {std::pair{0, 21}, std::pair{21, kSize}}) {
            cairo_t* dc = direct.context();
            PixelText texts(cairo_image_surface_get_data(direct.surface()), kSize, kSize,
                            cairo_image_surface_get_stride(direct.surface()), top, bottom);
            const double matrix[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
            ASSERT_TRUE(texts.show(dc, matrix, metrics.emPerCapHeight(), c.text, kInk));
            cairo_destroy(dc);
        }
        EXPECT_FALSE(direct.untouched());
        // The same glyph images at the same places: at most a level of rounding apart.
        EXPECT_LE(byCairo.distance(direct), 2);
    }
}

TEST(PixelText, TextsOfOneMatrixAreLaidOutWhereCairoLaysThem) {
    // The painter asks cairo where the first text of a matrix goes and works out the
    // others itself: origins on and beside the halves of a pixel, where rounding decides.
    TextMetrics metrics;
    for (double angle : {0.0, 35.0}) {
        SCOPED_TRACE(angle);
        const double a = angle * kPi / 180, s = 1.3;
        Canvas byCairo, direct;
        cairo_t* cr = byCairo.context();
        cairo_t* dc = direct.context();
        PixelText texts(cairo_image_surface_get_data(direct.surface()), kSize, kSize,
                        cairo_image_surface_get_stride(direct.surface()), 0, kSize);
        const double xx = s * std::cos(a), yx = -s * std::sin(a), xy = s * std::sin(a),
                     yy = s * std::cos(a);
        // The matrix's first text and 1500 others laid out off the picture: every text
        // below is placed by the painter alone, its run found among many.
        const double away[6] = {xx, yx, xy, yy, -500, -500};
        ASSERT_TRUE(texts.show(dc, away, metrics.emPerCapHeight(), "E1", kInk));
        for (int i = 0; i < 1500; ++i)
            texts.show(dc, away, metrics.emPerCapHeight(), std::to_string(i), kInk);
        for (int i = 0; i < 24; ++i) {
            const double x = 3.5 + (i % 4) * 9 + (i % 3 - 1) / 512.0;
            const double y = 5.5 + (i / 4) * 6 + (i % 5 - 2) / 256.0;
            const double m[6] = {xx, yx, xy, yy, x, y};
            cairo_save(cr);
            cairo_matrix_t cm;
            cairo_matrix_init(&cm, m[0], m[1], m[2], m[3], m[4], m[5]);
            cairo_transform(cr, &cm);
            cairo_set_font_size(cr, metrics.emPerCapHeight());
            cairo_move_to(cr, 0, 0);
            cairo_show_text(cr, "E1");
            cairo_restore(cr);
            ASSERT_TRUE(texts.show(dc, m, metrics.emPerCapHeight(), "E1", kInk)) << i;
        }
        cairo_destroy(cr);
        cairo_destroy(dc);
        cairo_surface_flush(byCairo.surface());
        EXPECT_LE(byCairo.distance(direct), 2);
    }
}

TEST(PngWriter, SmallArcsLookAsCairoPaintsThem) {
    // Arcs the writer paints straight into the pixels: all pen (well within a pixel) or
    // more than half a turn in chords shorter than the line is wide.
    struct ArcCase {
        const char* name;
        Pt center, u, v;
        double t0, t1;
    };
    const ArcCase cases[] = {
        {"circle within a pixel", {8.3, 20.6}, {0.15, 0}, {0, 0.15}, 0, 2 * kPi},
        {"arc within a pixel", {20.6, 20.2}, {0.1, 0.02}, {-0.01, 0.05}, 0.3, 1.7 * kPi},
        {"circle of no size", {30.2, 19.7}, {0, 0}, {0, 0}, 0, 2 * kPi},
        {"most of a small circle", {10.4, 12.3}, {1, 0}, {0, 1}, 0.2, 1.9 * kPi},
        {"most of a small ellipse", {26.7, 10.1}, {2.2, 0.4}, {-0.3, 1.2}, -1, 0.8 * kPi},
    };
    View view;
    view.width = view.height = kSize;
    TextMetrics metrics;
    for (const ArcCase& a : cases) {
        SCOPED_TRACE(a.name);
        DisplayList list;
        list.addEllipse(kInk, a.center, a.u, a.v, a.t0, a.t1);
        Canvas byCairo;
        cairo_t* c = byCairo.context();
        paintPrimitive(c, list, list.primitives()[0], view, Background::Dark, metrics);
        cairo_destroy(c);
        cairo_surface_flush(byCairo.surface());
        rendertest::ScratchDir dir;
        std::string error;
        const std::string file = (dir / "arc.png").string();
        ASSERT_TRUE(writePng(list, view, Background::Dark, metrics, file, error)) << error;
        // Read back onto a canvas of the same backdrop.
        cairo_surface_t* direct = cairo_image_surface_create_from_png(file.c_str());
        ASSERT_EQ(cairo_surface_status(direct), CAIRO_STATUS_SUCCESS);
        Canvas written;
        cairo_t* w = cairo_create(written.surface());
        cairo_set_source_surface(w, direct, 0, 0);
        cairo_paint(w);
        cairo_destroy(w);
        cairo_surface_destroy(direct);
        cairo_surface_flush(written.surface());
        EXPECT_FALSE(written.untouched());
        EXPECT_LE(byCairo.distance(written), kTolerance);
    }
}

TEST(PngWriter, TwoThreadsPaintThePictureOneThreadPaints) {
    // Every fixture's primitives in one list: texts, arcs, fills, dots and small lines
    // (painted straight into the pixels) straddle the row where the bands meet.
    DisplayList list;
    TextMetrics metrics;
    for (const char* name : {"curves", "polylines", "text", "blocks", "hatch", "misc"}) {
        auto db = rendertest::readDrawing(rendertest::fixture(std::string(name) + ".dxf"));
        ASSERT_TRUE(db);
        list.append(rendertest::walk(db.get()));
    }
    View view = fitView(list.extents(), 300, 220);
    rendertest::ScratchDir dir;
    std::string error;
    ASSERT_TRUE(writePng(list, view, Background::Dark, metrics, (dir / "one.png").string(), error,
                         SIZE_MAX))
        << error;
    ASSERT_TRUE(
        writePng(list, view, Background::Dark, metrics, (dir / "two.png").string(), error, 1))
        << error;
    std::string one = rendertest::readFile(dir / "one.png");
    std::string two = rendertest::readFile(dir / "two.png");
    EXPECT_GT(one.size(), 1000u);
    EXPECT_TRUE(one == two);
}

}  // namespace
