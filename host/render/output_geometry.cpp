// Pixel geometry the back ends share: clipping infinite lines, culling, text placement.
#include <cmath>

#include "render/output.h"

namespace arxhost::render {

// Samples n + 1 points of c + u·cos t + v·sin t at evenly spaced t from t0 to t1, both ends
// included, so n must be at least 1; for example, n = 4 over 0..π gives t = 0, π/4, π/2, 3π/4, π.
void flattenEllipse(Pt c, Pt u, Pt v, double t0, double t1, int n, std::vector<Pt>& out) {
    out.clear();
    out.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        double t = t0 + (t1 - t0) * i / n;
        out.push_back({c.x + u.x * std::cos(t) + v.x * std::sin(t),
                       c.y + u.y * std::cos(t) + v.y * std::sin(t)});
    }
}

std::vector<Pt> flattenEllipse(Pt c, Pt u, Pt v, double t0, double t1, int n) {
    std::vector<Pt> out;
    flattenEllipse(c, u, v, t0, t1, n, out);
    return out;
}

// pts[0] is the base point and pts[1] the direction in drawing units. The direction is scaled to
// pixels with y negated because pixel rows grow downward. A closed primitive runs both ways from
// the base; an open one is a ray with t ≥ 0.
std::optional<std::pair<Pt, Pt>> clipInfiniteLine(const DisplayList& list, const Primitive& p,
                                                  const View& view) {
    auto pts = list.points(p);
    Pt b = view.toPixel(pts[0]);
    Pt d{pts[1].x * view.scale, -pts[1].y * view.scale};
    double lo = p.closed ? -1e300 : 0, hi = 1e300;
    // Liang-Barsky against the picture with a pixel of slack.
    auto clip = [&](double denom, double num) {
        // A direction parallel to this side keeps the line only if the base lies on the inner side
        // of it.
        if (std::abs(denom) < 1e-300) return num >= 0;
        double t = num / denom;
        // Each side bounds t: a positive denominator lowers the upper end, a negative one raises
        // the lower end.
        if (denom > 0)
            hi = std::min(hi, t);
        else
            lo = std::max(lo, t);
        return true;
    };
    double x0 = -1, y0 = -1, x1 = view.width + 1.0, y1 = view.height + 1.0;
    // Example: width 100, open ray b = (50, 10), d = (2, 0). The x sides give lo = max(0, −25.5) =
    // 0 and hi = 25.5, and the y sides are parallel with b inside. The result is (50, 10) to (101,
    // 10).
    if (!clip(-d.x, b.x - x0) || !clip(d.x, x1 - b.x) || !clip(-d.y, b.y - y0) ||
        !clip(d.y, y1 - b.y) || !(lo < hi))
        return std::nullopt;
    return std::make_pair(Pt{b.x + d.x * lo, b.y + d.y * lo}, Pt{b.x + d.x * hi, b.y + d.y * hi});
}

// Keeps t in 0..1 along a→b. On false, a and b are left untouched. A zero-length segment survives
// only if it lies inside the box.
bool clipSegment(Pt& a, Pt& b, double x0, double y0, double x1, double y1) {
    double lo = 0, hi = 1, dx = b.x - a.x, dy = b.y - a.y;
    auto edge = [&](double p, double q) {
        if (p == 0) return q >= 0;
        double t = q / p;
        if (p < 0)
            lo = std::max(lo, t);
        else
            hi = std::min(hi, t);
        return lo <= hi;
    };
    if (!edge(-dx, a.x - x0) || !edge(dx, x1 - a.x) || !edge(-dy, a.y - y0) || !edge(dy, y1 - a.y))
        return false;
    Pt s{a.x + dx * lo, a.y + dy * lo}, e{a.x + dx * hi, a.y + dy * hi};
    a = s;
    b = e;
    return true;
}

// The ring is closed from its last point to its first. The result may be empty.
std::vector<Pt> clipRing(const std::vector<Pt>& ring, double x0, double y0, double x1, double y1) {
    std::vector<Pt> cur = ring, next;
    // One pass per side of the box: keep what is inside, add the crossings.
    for (int side = 0; side < 4 && !cur.empty(); ++side) {
        auto inside = [&](Pt p) {
            switch (side) {
                case 0:
                    return p.x >= x0;
                case 1:
                    return p.x <= x1;
                case 2:
                    return p.y >= y0;
                default:
                    return p.y <= y1;
            }
        };
        auto cross = [&](Pt p, Pt q) {
            // This is reached only when p and q lie on opposite sides, so the denominator is never
            // zero.
            double t = side == 0   ? (x0 - p.x) / (q.x - p.x)
                       : side == 1 ? (x1 - p.x) / (q.x - p.x)
                       : side == 2 ? (y0 - p.y) / (q.y - p.y)
                                   : (y1 - p.y) / (q.y - p.y);
            return Pt{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
        };
        next.clear();
        for (std::size_t i = 0; i < cur.size(); ++i) {
            Pt p = cur[i], q = cur[(i + 1) % cur.size()];
            bool pin = inside(p), qin = inside(q);
            if (pin) next.push_back(p);
            if (pin != qin) next.push_back(cross(p, q));
        }
        cur.swap(next);
    }
    return cur;
}

// The window spans width / scale by height / scale drawing units from (x0, y0). The slack of two
// pixels becomes 0.5 units at scale 4.
bool mayShow(const DisplayList& list, const Primitive& p, const View& view) {
    if (p.kind == PrimitiveKind::InfiniteLine) return true;
    Extents e = list.bounds(p);
    if (e.empty()) return false;
    double slack = 2 / view.scale;
    double wx1 = view.x0 + view.width / view.scale, wy1 = view.y0 + view.height / view.scale;
    return e.maxX >= view.x0 - slack && e.minX <= wx1 + slack && e.maxY >= view.y0 - slack &&
           e.minY <= wy1 + slack;
}

// holdsAll_ is set when the whole list fits in the window. operator() then skips the per-primitive
// bounds test.
ShowTest::ShowTest(const DisplayList& list, const View& view) : list_(list), view_(view) {
    Extents all = list.extents();
    double slack = 2 / view.scale;
    double wx1 = view.x0 + view.width / view.scale, wy1 = view.y0 + view.height / view.scale;
    holdsAll_ = !all.empty() && all.minX >= view.x0 - slack && all.maxX <= wx1 + slack &&
                all.minY >= view.y0 - slack && all.maxY <= wy1 + slack;
}

bool ShowTest::operator()(const Primitive& p) const {
    if (!holdsAll_) return mayShow(list_, p, view_);
    // Every primitive with bounds lies in the view: only those without any are left out.
    auto finite = [](Pt q) { return std::isfinite(q.x) && std::isfinite(q.y); };
    auto pts = list_.points(p);
    switch (p.kind) {
        case PrimitiveKind::InfiniteLine:
            return true;
        case PrimitiveKind::Polyline:
        case PrimitiveKind::Polygon:
            for (Pt q : pts)
                if (finite(q)) return true;
            return false;
        case PrimitiveKind::Dot:
            return finite(pts[0]);
        case PrimitiveKind::Ellipse: {
            // With a finite centre, axes and parameters the ellipse is shown. Otherwise it falls
            // through to its bounds.
            auto [t0, t1] = list_.params(p);
            if (finite(pts[0]) && finite(pts[1]) && finite(pts[2]) && std::isfinite(t0) &&
                std::isfinite(t1))
                return true;
            break;
        }
        case PrimitiveKind::Text: {
            TextRun r = list_.text(p);
            if (finite(r.origin) && finite(r.xAxis) && finite(r.yAxis) && std::isfinite(r.advance))
                return true;
            break;
        }
    }
    return !list_.bounds(p).empty();
}

// Non-negative lengths are dashes and negative ones gaps. When two of one kind follow each other,
// a zero of the other kind is put between them. At scale 2, {3, −1, −1} becomes {6, 2, 0, 2}.
std::vector<double> pixelDashes(const DisplayList& list, const Primitive& p, const View& view) {
    std::vector<double> out;
    auto lengths = list.dashes(p);
    double period = 0;
    for (double x : lengths) period += std::abs(x);
    // Below a few pixels a pattern reads as a solid line anyway.
    if (lengths.empty() || !(period * view.scale >= 4)) return out;
    for (double x : lengths) {
        bool wantDash = out.size() % 2 == 0;
        if (wantDash != (x >= 0)) out.push_back(0);
        out.push_back(std::abs(x) * view.scale);
    }
    // Padding to an even count makes the pattern end with a gap.
    if (out.size() % 2) out.push_back(0);
    return out;
}

// The text axes are scaled to pixels with y negated. At scale 2, with y0 = 0, height 100 and
// origin (5, 10), this gives e = 10 and f = 80.
TextMatrix textMatrix(const TextRun& r, const View& v) {
    double s = v.scale;
    TextMatrix m;
    m.a = s * r.xAxis.x;
    m.b = -s * r.xAxis.y;
    m.c = -s * r.yAxis.x;
    m.d = s * r.yAxis.y;
    m.e = s * (r.origin.x - v.x0);
    m.f = v.height - s * (r.origin.y - v.y0);
    m.capPixels = s * std::hypot(r.yAxis.x, r.yAxis.y);
    return m;
}

}  // namespace arxhost::render
