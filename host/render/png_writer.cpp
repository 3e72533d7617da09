// PNG back end: the display list painted antialiased with 1 px lines. Small lines (solid,
// dashed or overlapping themselves), dots, polygons and texts go straight into the pixels
// the way cairo paints them (cairo's fixed cost per call dominates a big drawing seen
// whole); the rest is painted by cairo. A big list is painted in two bands of rows on two
// threads, and the picture is compressed in two halves (png_file).
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "render/geom.h"
#include "render/output.h"
#include "render/pixel_strokes.h"
#include "render/pixel_text.h"
#include "render/png_file.h"
#include "render/text_metrics.h"

namespace arxhost::render {

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const noexcept { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const noexcept { cairo_destroy(c); }
};

void setColor(cairo_t* cr, Rgb c) {
    cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                         (c & 0xFF) / 255.0);
}

bool farOut(Pt p, const View& v) {
    return !(p.x > -kPixelReach && p.y > -kPixelReach && p.x < v.width + kPixelReach &&
             p.y < v.height + kPixelReach);
}

// A strip reaching far outside the picture, drawn segment by segment after clipping.
void clippedLinePath(cairo_t* cr, const std::vector<Pt>& px, const View& v, bool closed) {
    double x0 = -kPixelReach, y0 = -kPixelReach;
    double x1 = v.width + kPixelReach, y1 = v.height + kPixelReach;
    std::size_t n = closed ? px.size() : px.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
        Pt a = px[i], b = px[(i + 1) % px.size()];
        if (!clipSegment(a, b, x0, y0, x1, y1)) continue;
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
    }
}

void linePath(cairo_t* cr, std::span<const Pt> pts, const View& v, bool closed) {
    std::vector<Pt> px;
    px.reserve(pts.size());
    bool far = false;
    for (Pt p : pts) {
        px.push_back(v.toPixel(p));
        far = far || farOut(px.back(), v);
    }
    if (far) {
        clippedLinePath(cr, px, v, closed);
        return;
    }
    Pt q = v.toPixel(pts[0]);
    cairo_move_to(cr, q.x, q.y);
    if (pts.size() == 1) cairo_line_to(cr, q.x, q.y);
    for (std::size_t i = 1; i < pts.size(); ++i) {
        q = v.toPixel(pts[i]);
        cairo_line_to(cr, q.x, q.y);
    }
    if (closed) cairo_close_path(cr);
}

// Whether paintPrimitive paints a text at all: not one under half a pixel high, squashed
// flat, or beyond what cairo's fixed point reaches.
bool textShows(const TextMatrix& t, const View& view) {
    if (t.capPixels < 0.5 || !(std::abs(t.a * t.d - t.b * t.c) > 1e-12)) return false;
    return !(t.capPixels > kPixelReach || farOut({t.e, t.f}, view));
}

// An ellipse far larger than the picture: only the stretches of its coarse outline that
// come near the picture are refined (to a quarter pixel) and drawn.
void farEllipse(cairo_t* cr, Pt c, Pt u, Pt v, double t0, double t1, double reach,
                const View& view) {
    const int coarse = 4096;
    double dt = (t1 - t0) / coarse;
    double sag = reach * (1 - std::cos(dt / 2)) + 2;  // how far the chord strays from the arc
    double fine = 2 * std::acos(std::max(-1.0, 1 - 0.25 / reach));
    auto at = [&](double t) {
        return Pt{c.x + u.x * std::cos(t) + v.x * std::sin(t),
                  c.y + u.y * std::cos(t) + v.y * std::sin(t)};
    };
    for (int i = 0; i < coarse; ++i) {
        double a = t0 + dt * i;
        Pt p = at(a), q = at(a + dt);
        if (std::max(p.x, q.x) < -sag || std::min(p.x, q.x) > view.width + sag ||
            std::max(p.y, q.y) < -sag || std::min(p.y, q.y) > view.height + sag)
            continue;
        int n = static_cast<int>(std::min(1e5, std::ceil(dt / fine)));
        std::vector<Pt> piece = flattenEllipse(c, u, v, a, a + dt, std::max(1, n));
        clippedLinePath(cr, piece, view, false);
    }
}

// Whether a line shows solid at this scale (a dash pattern of a few pixels reads as one).
bool solid(const DisplayList& list, const Primitive& p, const View& view) {
    double period = 0;
    for (double x : list.dashes(p)) period += std::abs(x);
    return !(period * view.scale >= 4);
}

// The pixel outline of a solid polyline or elliptic arc (with `dashed`, of one that shows
// dashed) for PixelStrokes: the arc as chords within cairo's tolerance (0.1 px). `convex`
// when its parts keep apart as PixelStrokes::stroke() takes it on trust: a whole ellipse,
// an arc of at most half a turn, or one of more whose chords are a line width long, so
// that its ends stay apart. False for other primitives and for ellipses larger than
// PixelStrokes takes.
bool thinLine(const DisplayList& list, const Primitive& p, const View& view, std::vector<Pt>& px,
              bool& closed, bool& convex, bool dashed = false) {
    if (p.kind != PrimitiveKind::Polyline && p.kind != PrimitiveKind::Ellipse) return false;
    if (solid(list, p, view) == dashed) return false;
    auto pts = list.points(p);
    px.clear();
    if (p.kind == PrimitiveKind::Polyline) {
        for (Pt q : pts) px.push_back(view.toPixel(q));
        closed = p.closed;
        convex = false;
        return true;
    }
    auto [t0, t1] = list.params(p);
    Pt c = view.toPixel(pts[0]);
    Pt u{pts[1].x * view.scale, -pts[1].y * view.scale};
    Pt v{pts[2].x * view.scale, -pts[2].y * view.scale};
    // The ellipse's semi-axes: the singular values of [u v].
    double sum = u.x * u.x + u.y * u.y + v.x * v.x + v.y * v.y;
    double det = std::abs(u.x * v.y - u.y * v.x);
    double root = std::sqrt(std::max(0.0, sum * sum - 4 * det * det));
    double major = std::sqrt((sum + root) / 2), minor = std::sqrt(std::max(0.0, sum - root) / 2);
    constexpr double kTolerance = 0.1;
    if (!(major >= 0) || !(major <= PixelStrokes::kMaxSide)) return false;
    double sweep = t1 - t0;
    if (!(sweep > 0) || !(sweep <= 2 * kPi + 1e-9)) return false;
    // An ellipse within the tolerance of its centre is all pen: eight chords a turn do.
    double step = major > 2 * kTolerance ? 2 * std::acos(1 - kTolerance / major) : kPi / 4;
    int n = std::max(1, static_cast<int>(std::ceil(sweep / step)));
    closed = sweep >= 2 * kPi - 1e-9;
    // A whole ellipse is a convex loop and an arc of at most half a turn cannot come back
    // to itself: PixelStrokes takes them with chords of any length.
    convex = closed || sweep <= kPi || 2 * minor * std::sin(sweep / n / 2) >= 1;
    // Another arc is painted as the union of its chords' strokes, sampled: in chords
    // within half the tolerance it stays as near cairo's own flattening as the rest.
    if (!convex && major > 2 * kTolerance)
        n = static_cast<int>(std::ceil(sweep / (2 * std::acos(1 - kTolerance / 2 / major))));
    flattenEllipse(c, u, v, t0, t1, n, px);
    return true;
}

// The pixel corners of a solid polygon of one ring, for PixelStrokes.
bool oneRing(const DisplayList& list, const Primitive& p, const View& view, std::vector<Pt>& px) {
    if (p.kind != PrimitiveKind::Polygon || p.auxCount != 1 || !solid(list, p, view)) return false;
    if (list.ringEnds(p)[0] != p.count) return false;
    px.clear();
    for (Pt q : list.points(p)) px.push_back(view.toPixel(q));
    return true;
}

// The outline of a filled ring, as paintPrimitive strokes it.
void strokeRing(cairo_t* cr, const std::vector<Pt>& px, Rgb rgb) {
    setColor(cr, rgb);
    cairo_set_dash(cr, nullptr, 0, 0);
    for (std::size_t i = 0; i < px.size(); ++i)
        (i ? cairo_line_to : cairo_move_to)(cr, px[i].x, px[i].y);
    cairo_close_path(cr);
    cairo_stroke(cr);
}

}  // namespace

void paintPrimitive(cairo_t* cr, const DisplayList& list, const Primitive& p, const View& view,
                    Background bg, const TextMetrics& metrics) {
    setColor(cr, resolveColor(p.color, bg));
    std::vector<double> dashes = pixelDashes(list, p, view);
    cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
    switch (p.kind) {
        case PrimitiveKind::Polyline:
            linePath(cr, list.points(p), view, p.closed);
            cairo_stroke(cr);
            break;
        case PrimitiveKind::Polygon: {
            auto pts = list.points(p);
            std::uint32_t start = 0;
            for (std::uint32_t end : list.ringEnds(p)) {
                if (end <= start || end > pts.size()) break;
                std::vector<Pt> ring;
                for (Pt q : pts.subspan(start, end - start)) ring.push_back(view.toPixel(q));
                ring = clipRing(ring, -kPixelReach, -kPixelReach, view.width + kPixelReach,
                                view.height + kPixelReach);
                for (std::size_t i = 0; i < ring.size(); ++i)
                    (i ? cairo_line_to : cairo_move_to)(cr, ring[i].x, ring[i].y);
                if (!ring.empty()) cairo_close_path(cr);
                start = end;
            }
            cairo_fill_preserve(cr);
            cairo_stroke(cr);
            break;
        }
        case PrimitiveKind::Ellipse: {
            auto pts = list.points(p);
            auto [t0, t1] = list.params(p);
            Pt c = view.toPixel(pts[0]);
            Pt u{pts[1].x * view.scale, -pts[1].y * view.scale};
            Pt v{pts[2].x * view.scale, -pts[2].y * view.scale};
            double det = u.x * v.y - u.y * v.x;
            double reach = std::hypot(u.x, u.y) + std::hypot(v.x, v.y);
            if (farOut(c, view) || reach > kPixelReach) {
                farEllipse(cr, c, u, v, t0, t1, reach, view);
            } else if (std::abs(det) < 1e-6) {
                // Seen edge-on: the arc is a line, which cairo cannot reach through a
                // singular transform.
                auto line = flattenEllipse(c, u, v, t0, t1, 16);
                cairo_move_to(cr, line[0].x, line[0].y);
                for (Pt q : line) cairo_line_to(cr, q.x, q.y);
            } else {
                cairo_save(cr);
                cairo_matrix_t m;
                cairo_matrix_init(&m, u.x, u.y, v.x, v.y, c.x, c.y);
                cairo_transform(cr, &m);
                cairo_new_sub_path(cr);
                cairo_arc(cr, 0, 0, 1, t0, t1);
                cairo_restore(cr);  // stroke with an untransformed pen
            }
            cairo_stroke(cr);
            break;
        }
        case PrimitiveKind::Dot: {
            Pt q = view.toPixel(list.points(p)[0]);
            cairo_arc(cr, q.x, q.y, kDotRadius, 0, 2 * 3.14159265358979323846);
            cairo_fill(cr);
            break;
        }
        case PrimitiveKind::InfiniteLine: {
            auto seg = clipInfiniteLine(list, p, view);
            if (!seg) break;
            cairo_move_to(cr, seg->first.x, seg->first.y);
            cairo_line_to(cr, seg->second.x, seg->second.y);
            cairo_stroke(cr);
            break;
        }
        case PrimitiveKind::Text: {
            TextRun r = list.text(p);
            TextMatrix t = textMatrix(r, view);
            if (!textShows(t, view)) break;
            cairo_save(cr);
            cairo_matrix_t m;
            cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.e, t.f);
            cairo_transform(cr, &m);
            cairo_set_font_size(cr, metrics.emPerCapHeight());
            cairo_move_to(cr, 0, 0);
            cairo_show_text(cr, r.text.data());  // texts of a list end in a NUL
            cairo_restore(cr);
            break;
        }
    }
}

void preparePainting(cairo_t* cr) {
    cairo_set_line_width(cr, 1.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
}

namespace {

// From this many pixels on the picture's halves are compressed on two threads.
constexpr long kPngTwoThreadsPixels = 1L << 18;

// Rows [top, bottom) of the picture, painted by one thread.
struct Band {
    int top, bottom;
};

// Whether a primitive can touch the band's rows: its box in pixels with room for the pen,
// and for a text's accents and descenders.
bool reaches(const DisplayList& list, const Primitive& p, const View& view, const Band& band) {
    if (band.top == 0 && band.bottom == view.height) return true;
    double low, high, margin = 2;
    switch (p.kind) {
        case PrimitiveKind::InfiniteLine:
            return true;
        case PrimitiveKind::Ellipse: {
            auto pts = list.points(p);
            double reach = std::hypot(pts[1].x, pts[1].y) + std::hypot(pts[2].x, pts[2].y);
            low = pts[0].y - reach;
            high = pts[0].y + reach;
            break;
        }
        case PrimitiveKind::Polyline:
        case PrimitiveKind::Polygon: {
            // Only the rows matter: the points' heights, in one pass without the bounds'
            // other sides (every primitive is asked once a band).
            low = std::numeric_limits<double>::infinity();
            high = -low;
            for (Pt q : list.points(p)) {
                if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
                low = std::min(low, q.y);
                high = std::max(high, q.y);
            }
            if (low > high) return true;
            break;
        }
        case PrimitiveKind::Text: {
            // The heights of the corners of the text's box (as its bounds take them),
            // worked out here for the same reason.
            const TextRun r = list.text(p);
            low = Extents{}.minY;
            high = Extents{}.maxY;
            for (double a : {0.0, r.advance})
                for (double b : {-0.3, 1.0}) {
                    const Pt q{r.origin.x + r.xAxis.x * a + r.yAxis.x * b,
                               r.origin.y + r.xAxis.y * a + r.yAxis.y * b};
                    if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
                    low = std::min(low, q.y);
                    high = std::max(high, q.y);
                }
            if (low > high) return true;
            margin += view.scale * std::hypot(r.yAxis.x, r.yAxis.y);
            break;
        }
        default: {
            Extents e = list.bounds(p);
            if (e.empty()) return true;
            low = e.minY;
            high = e.maxY;
        }
    }
    double rowHigh = view.toPixel({0, low}).y, rowLow = view.toPixel({0, high}).y;
    return !(rowHigh + margin < band.top || rowLow - margin > band.bottom);
}

// Paints every primitive that touches the band into its rows of the picture `data`: small
// solid lines straight into the pixels, the rest with cairo. Each pixel gets what a
// picture painted whole gives it.
void paintBand(unsigned char* data, int stride, const Band& band, const DisplayList& list,
               const View& view, Background bg, const TextMetrics& metrics) {
    // Cairo paints the whole picture's rows, clipped to the band's (a surface of the band
    // alone would place some glyphs differently).
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(cairo_image_surface_create_for_data(
        data, CAIRO_FORMAT_RGB24, view.width, view.height, stride));
    auto context = [&] {
        cairo_t* c = cairo_create(surface.get());
        if (band.top > 0 || band.bottom < view.height) {
            cairo_rectangle(c, 0, band.top, view.width, band.bottom - band.top);
            cairo_clip(c);
        }
        preparePainting(c);
        return c;
    };
    std::unique_ptr<cairo_t, ContextDeleter> cr(context());
    ShowTest shows(list, view);
    PixelStrokes direct(data, view.width, view.height, stride, band.top, band.bottom);
    PixelText texts(data, view.width, view.height, stride, band.top, band.bottom);
    // Cairo and PixelStrokes take turns on the surface in drawing order (flushed before
    // writing to it, marked dirty after).
    bool cairoLast = true;
    std::vector<Pt> px;
    for (const Primitive& p : list.primitives()) {
        if (!shows(p) || !reaches(list, p, view, band)) continue;
        bool closed = false, convex = false;
        if (p.kind == PrimitiveKind::Text) {
            TextRun r = list.text(p);
            TextMatrix t = textMatrix(r, view);
            // A drawing seen whole has many texts too small to show: cairo is not woken
            // for them.
            if (!textShows(t, view)) continue;
            if (t.capPixels <= PixelText::kMaxCapPixels) {
                if (cairoLast) cairo_surface_flush(surface.get());
                cairoLast = false;
                // With the matrix and size paintPrimitive shows it with.
                const double m[6] = {t.a, t.b, t.c, t.d, t.e, t.f};
                if (texts.show(cr.get(), m, metrics.emPerCapHeight(), r.text,
                               resolveColor(p.color, bg)))
                    continue;
            }
        }
        if (oneRing(list, p, view, px)) {
            if (cairoLast) cairo_surface_flush(surface.get());
            cairoLast = false;
            const Rgb rgb = resolveColor(p.color, bg);
            if (direct.fill(px, rgb)) {
                if (!direct.stroke(px, true, false, rgb) &&
                    !direct.strokeOverlapping(px, true, rgb)) {
                    cairo_surface_mark_dirty(surface.get());
                    cairoLast = true;
                    strokeRing(cr.get(), px, rgb);
                }
                continue;
            }
        }
        const bool dot = p.kind == PrimitiveKind::Dot;
        if (dot || thinLine(list, p, view, px, closed, convex)) {
            if (cairoLast) cairo_surface_flush(surface.get());
            cairoLast = false;
            const Rgb rgb = resolveColor(p.color, bg);
            if (dot ? direct.dot(view.toPixel(list.points(p)[0]), rgb)
                    : direct.stroke(px, closed, convex, rgb) ||
                          direct.strokeOverlapping(px, closed, rgb))
                continue;
        } else if (thinLine(list, p, view, px, closed, convex, true)) {
            if (cairoLast) cairo_surface_flush(surface.get());
            cairoLast = false;
            if (direct.dashed(px, closed, pixelDashes(list, p, view), resolveColor(p.color, bg)))
                continue;
        }
        if (!cairoLast) cairo_surface_mark_dirty(surface.get());
        cairoLast = true;
        paintPrimitive(cr.get(), list, p, view, bg, metrics);
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
            // A bad matrix or path puts the context in an error state: start a fresh one
            // on the same picture so one entity cannot blank the rest.
            cr.reset(context());
        }
    }
    if (!cairoLast) cairo_surface_mark_dirty(surface.get());
    cairo_surface_flush(surface.get());
}

// The row that splits the primitives in two halves of about equal work (by where they
// start, from a sample of them).
int middleRow(const DisplayList& list, const View& view) {
    std::vector<double> rows;
    auto prims = list.primitives();
    for (std::size_t i = 0; i < prims.size(); i += 16) {
        const Primitive& p = prims[i];
        auto pts = list.points(p);
        if (p.kind != PrimitiveKind::Text && pts.empty()) continue;
        Pt at = p.kind == PrimitiveKind::Text ? list.text(p).origin : pts[0];
        double row = view.toPixel(at).y;
        if (std::isfinite(row)) rows.push_back(std::clamp(row, 0.0, double(view.height)));
    }
    if (rows.empty()) return view.height / 2;
    std::nth_element(rows.begin(), rows.begin() + rows.size() / 2, rows.end());
    return std::clamp(static_cast<int>(rows[rows.size() / 2]), 1, view.height - 1);
}

}  // namespace

bool writePng(const DisplayList& list, const View& view, Background bg, const TextMetrics& metrics,
              const std::string& path, std::string& error, std::size_t twoThreadsFrom) {
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, view.width, view.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot make a picture of that size: ") +
                cairo_status_to_string(cairo_surface_status(surface.get()));
        return false;
    }
    {
        std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
        setColor(cr.get(), backgroundRgb(bg));
        cairo_paint(cr.get());
    }
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    if (list.primitives().size() >= twoThreadsFrom && view.height >= 2 &&
        std::thread::hardware_concurrency() >= 2) {
        // Two bands side by side: each paints what touches its rows.
        const int middle = middleRow(list, view);
        std::exception_ptr failed;
        {
            std::jthread worker([&] {
                try {
                    paintBand(data, stride, {middle, view.height}, list, view, bg, metrics);
                } catch (...) {
                    failed = std::current_exception();
                }
            });
            paintBand(data, stride, {0, middle}, list, view, bg, metrics);
        }
        if (failed) std::rethrow_exception(failed);
    } else {
        paintBand(data, stride, {0, view.height}, list, view, bg, metrics);
    }
    // Compressing a big picture takes about as long as painting half of it: its halves
    // are compressed side by side.
    const bool big = static_cast<long>(view.width) * view.height >= kPngTwoThreadsPixels;
    return writePngFile(data, view.width, view.height, stride, path,
                        big && std::thread::hardware_concurrency() >= 2, error);
}

}  // namespace arxhost::render
