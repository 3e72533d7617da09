// Hatches: boundary paths of polylines or of line, arc, ellipse and spline edges; solid
// fill as an even-odd area, patterns as their lines clipped to the boundary.
#include <algorithm>
#include <cmath>

#include "render/walker.h"

namespace arxhost::render {

namespace {

using Ring = std::vector<V3>;

// Walks the groups in order, taking the expected ones.
class Cursor {
  public:
    explicit Cursor(const std::vector<Group>& items) : items_(items) {}
    const Group* take(int code) {
        if (i_ < items_.size() && items_[i_].code == code) return &items_[i_++];
        return nullptr;
    }
    double real(int code, double dflt = 0) {
        const Group* g = take(code);
        return g ? g->real : dflt;
    }
    long integer(int code, long dflt = 0) {
        const Group* g = take(code);
        return g ? g->integer : dflt;
    }
    V3 point(int code) {
        const Group* g = take(code);
        return g ? g->point : V3{};
    }
    // Moves to the next group with the code; false at the end.
    bool seek(int code) {
        while (i_ < items_.size() && items_[i_].code != code) ++i_;
        return i_ < items_.size();
    }
    bool atEnd() const { return i_ >= items_.size(); }
    int peek() const { return atEnd() ? -1 : items_[i_].code; }
    void skip() { ++i_; }

  private:
    const std::vector<Group>& items_;
    std::size_t i_ = 0;
};

// Skips a point that repeats the last one in x and y within 1e-9 (z is not compared), so edges
// sharing an end point add no zero-length step.
void appendPoint(Ring& r, V3 p) {
    if (!r.empty() && std::abs(r.back().x - p.x) < 1e-9 && std::abs(r.back().y - p.y) < 1e-9)
        return;
    r.push_back(p);
}

// An elliptical arc of an edge path; clockwise edges store their angles mirrored.
void appendArc(Ring& r, V3 c, V3 u, V3 v, double startDeg, double endDeg, bool ccw) {
    // Clockwise edges are negated and their end pushed below the start, so the sweep runs
    // downward. For example, start 30 and end 90 clockwise give a0 = -30 and a1 = -90 (in
    // degrees() units), a sweep of -60. Counter-clockwise 350 to 10 lifts the end to 370, a sweep
    // of 20.
    double a0 = degrees(startDeg), a1 = degrees(endDeg);
    if (!ccw) {
        a0 = -a0;
        a1 = -a1;
        while (a1 >= a0) a1 -= 2 * kPi;
    } else {
        while (a1 <= a0) a1 += 2 * kPi;
    }
    // Clamps the sweep to at most one full turn in either direction.
    if (std::abs(a1 - a0) > 2 * kPi + 1e-9) a1 = a0 + (a1 > a0 ? 2 * kPi : -2 * kPi);
    // At least 4 steps, otherwise one per degrees(4) of sweep: a sweep of degrees(90) gives
    // ceil(22.5) = 23 steps, or 24 points.
    int steps = std::max(4, static_cast<int>(std::ceil(std::abs(a1 - a0) / degrees(4))));
    for (int i = 0; i <= steps; ++i) {
        double t = a0 + (a1 - a0) * i / steps;
        // u and v are the two semi-axes; for a circular edge they are the radius along x and along
        // y.
        appendPoint(r, c + u * std::cos(t) + v * std::sin(t));
    }
}

// Consumes the spline edge's groups in order: degree (default 3), then 73 and 74, which are read
// past and not used. Then the knot and control counts, knots (40), control points (10) each with
// an optional weight (42), and optional fit data (97, then 11s, then 12 and 13).
void readSplineEdge(Cursor& c, Ring& r) {
    long degree = c.integer(94, 3);
    c.take(73);
    c.take(74);
    long nk = c.integer(95), nc = c.integer(96);
    std::vector<double> knots, weights;
    std::vector<V3> ctrl, fit;
    for (long i = 0; i < nk; ++i) {
        const Group* g = c.take(40);
        if (!g) break;
        knots.push_back(g->real);
    }
    for (long i = 0; i < nc; ++i) {
        const Group* g = c.take(10);
        if (!g) break;
        ctrl.push_back(g->point);
        if (const Group* w = c.take(42)) weights.push_back(w->real);
    }
    if (const Group* nf = c.take(97)) {
        for (long i = 0; i < nf->integer; ++i) {
            const Group* g = c.take(11);
            if (!g) break;
            fit.push_back(g->point);
        }
        c.take(12);
        c.take(13);
    }
    // Sampling uses 12 points per control point, clamped to 24..4000. If evaluation rejects the
    // data, the control points are used, or the fit points when there are no control points.
    std::vector<V3> pts =
        evaluateNurbs(static_cast<int>(degree), knots, ctrl, weights,
                      std::clamp<int>(static_cast<int>(ctrl.size()) * 12, 24, 4000));
    if (pts.empty()) pts = ctrl.empty() ? fit : ctrl;
    for (V3 p : pts) appendPoint(r, p);
}

// Reads a count (93), then for each edge its type (72): 1 line, 2 circular arc, 3 elliptical arc,
// 4 spline. An unknown type or a missing 72 stops reading and returns the ring built so far. Edges
// are appended in order into one ring.
Ring readEdgePath(Cursor& c) {
    Ring r;
    long edges = c.integer(93);
    for (long i = 0; i < edges; ++i) {
        const Group* type = c.take(72);
        if (!type) break;
        switch (type->integer) {
            case 1: {
                appendPoint(r, c.point(10));
                appendPoint(r, c.point(11));
                break;
            }
            case 2: {
                V3 center = c.point(10);
                double rad = c.real(40), s = c.real(50), e = c.real(51);
                bool ccw = c.integer(73, 1) != 0;
                // A circular arc is an ellipse whose axes are both the radius, along x and y.
                appendArc(r, center, {rad, 0, 0}, {0, rad, 0}, s, e, ccw);
                break;
            }
            case 3: {
                V3 center = c.point(10), major = c.point(11);
                double ratio = c.real(40, 1), s = c.real(50), e = c.real(51);
                bool ccw = c.integer(73, 1) != 0;
                // The minor axis is the major axis turned a quarter turn counter-clockwise and
                // scaled: major (2,0) with ratio 0.5 gives minor (0,1).
                V3 minor{-major.y * ratio, major.x * ratio, 0};
                appendArc(r, center, major, minor, s, e, ccw);
                break;
            }
            case 4:
                readSplineEdge(c, r);
                break;
            default:
                return r;
        }
    }
    return r;
}

// Groups 72 and 73 are consumed without being used. A vertex without a 42 group gets bulge 0.
Ring readPolylinePath(Cursor& c) {
    c.take(72);
    c.take(73);
    long n = c.integer(93);
    std::vector<PolyVertex> v;
    for (long i = 0; i < n; ++i) {
        const Group* p = c.take(10);
        if (!p) break;
        double bulge = c.real(42);
        v.push_back({p->point, bulge, 0, 0});
    }
    Ring r;
    // The last vertex wraps to the first, so the ring always closes. appendBulge emits each
    // segment's start and arc points but never its end, so every point appears once.
    for (std::size_t i = 0; i < v.size(); ++i)
        appendBulge(r, v[i].p, v[(i + 1) % v.size()].p, v[i].bulge);
    return r;
}

// angle is in the units degrees() takes; base and offset locate successive parallel lines. In
// dashes, non-negative lengths are drawn and negative ones are gaps.
struct PatternLine {
    double angle = 0, baseX = 0, baseY = 0, offX = 0, offY = 0;
    std::vector<double> dashes;
};

// Pattern lines, already scaled and turned by the hatch's scale and angle.
std::vector<PatternLine> readPattern(Cursor& c) {
    std::vector<PatternLine> lines;
    // The pattern groups are searched for only after the boundary paths; with no 78 the hatch has
    // no pattern lines.
    if (!c.seek(78)) return lines;
    long n = c.integer(78);
    for (long i = 0; i < n; ++i) {
        // Stops when the next group is not an angle (53), even if fewer lines than declared were
        // read.
        if (c.peek() != 53) break;
        PatternLine pl;
        pl.angle = c.real(53);
        pl.baseX = c.real(43);
        pl.baseY = c.real(44);
        pl.offX = c.real(45);
        pl.offY = c.real(46);
        long nd = c.integer(79);
        for (long k = 0; k < nd; ++k) {
            const Group* g = c.take(49);
            if (!g) break;
            pl.dashes.push_back(g->real);
        }
        lines.push_back(std::move(pl));
    }
    return lines;
}

// Range of line numbers k whose line base + k * offset crosses the rings.
std::pair<double, double> lineRange(const std::vector<Ring>& rings, const PatternLine& pl) {
    // n is the unit normal of the line direction. spacing is the offset's component along n, the
    // distance between neighbouring lines. The result {1, 0} (hi < lo) marks an empty range when
    // the spacing is zero or NaN.
    double th = degrees(pl.angle);
    V3 n{-std::sin(th), std::cos(th), 0};
    V3 base{pl.baseX, pl.baseY, 0}, off{pl.offX, pl.offY, 0};
    double spacing = off.dot(n);
    if (!(std::abs(spacing) > 1e-12)) return {1, 0};
    double lo = 1e300, hi = -1e300;
    for (const Ring& r : rings)
        for (V3 p : r) {
            double t = (p - base).dot(n) / spacing;
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
    return {std::floor(lo), std::ceil(hi)};
}

// The total number of lines over all pattern lines decides below whether the pattern is shown as a
// fill.
double lineCount(const std::vector<Ring>& rings, const std::vector<PatternLine>& lines) {
    double total = 0;
    for (const PatternLine& pl : lines) {
        auto [lo, hi] = lineRange(rings, pl);
        if (hi >= lo) total += hi - lo + 1;
    }
    return total;
}

// Cuts the family of lines of one pattern line by the rings (even-odd) and draws the
// dashes; stops after `budget` pieces.
void drawPatternLine(const Ent& e, const Affine& a, const std::vector<Ring>& rings,
                     const PatternLine& pl, std::size_t& budget) {
    double th = degrees(pl.angle);
    V3 d{std::cos(th), std::sin(th), 0}, n{-std::sin(th), std::cos(th), 0};
    V3 base{pl.baseX, pl.baseY, 0}, off{pl.offX, pl.offY, 0};
    auto [lo, hi] = lineRange(rings, pl);
    if (!(hi >= lo)) return;
    double period = 0;
    for (double x : pl.dashes) period += std::abs(x);
    // All ring points were given the same elevation by drawHatch, so the first point's z serves
    // for every piece.
    double z = rings.front().front().z;
    std::vector<double> cuts;
    for (long k = static_cast<long>(lo); k <= static_cast<long>(hi); ++k) {
        if (budget == 0) return;
        V3 o = base + off * static_cast<double>(k);
        cuts.clear();
        for (const Ring& r : rings)
            for (std::size_t i = 0; i < r.size(); ++i) {
                V3 p = r[i], q = r[(i + 1) % r.size()];
                // Signed distances of the edge's ends from the line k. The edge crosses when the
                // signs differ, and a point exactly on the line counts as not positive. The cut is
                // kept as a coordinate along d measured from o.
                double sp = (p - o).dot(n), sq = (q - o).dot(n);
                if ((sp > 0) == (sq > 0)) continue;  // the edge does not cross the line
                double t = sp / (sp - sq);
                cuts.push_back((p + (q - p) * t - o).dot(d));
            }
        // Sorted crossings are paired in order, (0,1), (2,3), and so on, giving the inside spans.
        // An unpaired last crossing is dropped.
        std::sort(cuts.begin(), cuts.end());
        for (std::size_t i = 0; i + 1 < cuts.size(); i += 2) {
            double u0 = cuts[i], u1 = cuts[i + 1];
            // Each piece costs one unit of budget. A zero-length piece (a zero dash) becomes a dot
            // placed through a.plan.
            auto piece = [&](double s, double t) {
                if (budget == 0) return;
                --budget;
                V3 ps = o + d * s, pt = o + d * t;
                ps.z = pt.z = z;
                if (t - s < 1e-12) {
                    e.env.out.addDot(e.color, a.plan(ps));
                    return;
                }
                V3 seg[2] = {ps, pt};
                e.polyline(seg, false, a);
            };
            // A span is drawn whole when there is no dash pattern or when it would hold more than
            // 1e5 periods.
            if (period <= 0 || pl.dashes.empty() || (u1 - u0) / period > 1e5) {
                piece(u0, u1);
                continue;
            }
            // Dashes repeat from the line's origin.
            double start = std::floor(u0 / period) * period;
            // Repeats the dash list until passing u1 or running out of budget. Each dash is
            // clipped to [u0, u1].
            for (double at = start; at < u1 && budget > 0;) {
                for (double len : pl.dashes) {
                    double s = at, t = at + std::abs(len);
                    if (len >= 0 && t >= u0 && s <= u1) piece(std::max(s, u0), std::min(t, u1));
                    at = t;
                    if (at >= u1) break;
                }
            }
        }
    }
}

}  // namespace

// Collects the boundary rings first, then the pattern, then draws either one area fill or the
// clipped pattern lines.
void drawHatch(const Ent& e) {
    const auto& items = e.g.items();
    Cursor c(items);
    // Skip to the hatch's own groups: the elevation point comes first.
    if (!c.seek(91)) return;
    // Elevation comes from the entity's point 10, read through e.g rather than the cursor. It is
    // applied to every ring point below.
    double elevation = e.g.point(10).z;
    bool solid = (e.g.integer(70) & 1) != 0;
    long paths = c.integer(91);
    std::vector<Ring> rings;
    for (long p = 0; p < paths; ++p) {
        if (!c.seek(92)) break;
        long flags = c.integer(92);
        // Bit 2 of a path's flags selects the polyline form; otherwise the path is a list of
        // edges.
        Ring r = (flags & 2) ? readPolylinePath(c) : readEdgePath(c);
        // Consumes the count (97) and then up to that many 330 groups, so the cursor moves past
        // them before the next seek.
        if (const Group* ns = c.take(97))
            for (long i = 0; i < ns->integer && c.take(330); ++i) {
            }
        // Drops the closing point that repeats the first, and drops rings with fewer than 3
        // points.
        if (r.size() >= 2 && std::abs(r.front().x - r.back().x) < 1e-9 &&
            std::abs(r.front().y - r.back().y) < 1e-9)
            r.pop_back();
        for (V3& q : r) q.z = elevation;
        if (r.size() >= 3) rings.push_back(std::move(r));
    }
    if (rings.empty()) return;
    Affine a = e.ocs();
    std::vector<PatternLine> lines = readPattern(c);
    if (!solid && lineCount(rings, lines) > 50000) solid = true;  // too dense to tell from a fill
    Ent fill = e;
    // Gradient colour: the low 24 bits of the first 421 group.
    if (e.g.integer(450) == 1) {
        // A gradient fill is shown in its first colour.
        solid = true;
        if (const Group* first = e.g.find(421))
            fill.color = static_cast<Rgb>(first->integer) & 0xFFFFFF;
    }
    // Each ring's point count in sizes lets the polygon split the concatenated points back into
    // rings.
    if (solid) {
        std::vector<V3> pts;
        std::vector<std::uint32_t> sizes;
        for (const Ring& r : rings) {
            pts.insert(pts.end(), r.begin(), r.end());
            sizes.push_back(static_cast<std::uint32_t>(r.size()));
        }
        fill.polygon(pts, sizes, a);
        return;
    }
    // The budget is shared by all pattern lines. Once it reaches 0, the remaining lines draw
    // nothing.
    std::size_t budget = 100000;  // a denser pattern than this is not worth drawing
    Ent plain = e;                // pattern lines ignore the hatch's linetype
    plain.dash = 0;
    plain.shapes = nullptr;
    for (const PatternLine& pl : lines) drawPatternLine(plain, a, rings, pl, budget);
}

}  // namespace arxhost::render
