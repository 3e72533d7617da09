/*
 * Rasterises small display-list primitives straight into an image's pixel memory: polylines and
 * polygons as joined segments, elliptical arcs as a few chords, text as its baseline, dots as
 * single pixels. Every pixel goes through put or line, which drop anything outside the image, and
 * colours are resolved against the background with full alpha.
 */
#include "small_primitives.h"

#include <cmath>
#include <cstdlib>

namespace arxhost::window {
namespace {
// Chords of a small arc: at a few pixels across, eight to a full turn are enough.
constexpr double kChordAngle = 3.14159265358979323846 / 4;
}  // namespace

SmallPrimitives::SmallPrimitives(QImage& image, const render::View& view,
                                 render::Background background)
    : pixels_(reinterpret_cast<QRgb*>(image.bits())),
      stride_(image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb))),
      width_(image.width()),
      height_(image.height()),
      view_(view),
      background_(background) {}

void SmallPrimitives::put(render::Pt a, QRgb colour) {
    const int x = static_cast<int>(a.x), y = static_cast<int>(a.y);
    // Off-image pixels are dropped, so primitives partly outside the frame need no clipping.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[y * stride_ + x] = colour;
}

void SmallPrimitives::line(render::Pt a, render::Pt b, QRgb colour) {
    int x0 = static_cast<int>(std::floor(a.x)), y0 = static_cast<int>(std::floor(a.y));
    const int x1 = static_cast<int>(std::floor(b.x)), y1 = static_cast<int>(std::floor(b.y));
    // Bresenham's method with dy negated, so one error term serves every direction. From (0,0) to
    // (3,1): dx 3, dy -1, error 2, and the steps plot (0,0), (1,0), (2,1), (3,1).
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        if (x0 >= 0 && y0 >= 0 && x0 < width_ && y0 < height_) pixels_[y0 * stride_ + x0] = colour;
        if (x0 == x1 && y0 == y1) return;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

void SmallPrimitives::draw(const render::DisplayList& list, const render::Primitive& p) {
    const QRgb colour = resolve(p.color);
    switch (p.kind) {
        case render::PrimitiveKind::Polyline:
        case render::PrimitiveKind::Polygon: {
            const auto pts = list.points(p);
            if (pts.empty()) return;
            render::Pt last = view_.toPixel(pts[0]);
            // With a single point the segment loop never runs, so the point is drawn as one pixel.
            if (pts.size() == 1) put(last, colour);
            for (std::size_t i = 1; i < pts.size(); ++i) {
                const render::Pt next = view_.toPixel(pts[i]);
                line(last, next, colour);
                last = next;
            }
            if (p.closed || p.kind == render::PrimitiveKind::Polygon)
                line(last, view_.toPixel(pts[0]), colour);
            return;
        }
        case render::PrimitiveKind::Ellipse: {
            const auto pts = list.points(p);
            const auto [t0, t1] = list.params(p);
            // Chords span at most an eighth of a turn: a full turn of 2π gives 8, a quarter turn
            // gives 2, and an empty or reversed span still gets 1.
            const int chords = std::max(1, static_cast<int>(std::ceil((t1 - t0) / kChordAngle)));
            auto at = [&](double t) {
                // The point at parameter t is pts[0] plus pts[1]·cos t plus pts[2]·sin t.
                return view_.toPixel({pts[0].x + pts[1].x * std::cos(t) + pts[2].x * std::sin(t),
                                      pts[0].y + pts[1].y * std::cos(t) + pts[2].y * std::sin(t)});
            };
            render::Pt last = at(t0);
            for (int i = 1; i <= chords; ++i) {
                const render::Pt next = at(t0 + (t1 - t0) * i / chords);
                line(last, next, colour);
                last = next;
            }
            return;
        }
        case render::PrimitiveKind::Text: {
            const render::TextRun run = list.text(p);
            // The text is drawn as the line from its origin along its x axis for the length of the
            // run's advance.
            const render::Pt end{run.origin.x + run.xAxis.x * run.advance,
                                 run.origin.y + run.xAxis.y * run.advance};
            line(view_.toPixel(run.origin), view_.toPixel(end), colour);
            return;
        }
        case render::PrimitiveKind::Dot:
            put(view_.toPixel(list.points(p)[0]), colour);
            return;
        case render::PrimitiveKind::InfiniteLine:
            return;  // never small: drawn by the caller
    }
}

}  // namespace arxhost::window
