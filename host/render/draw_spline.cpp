// Splines: NURBS curves evaluated by de Boor's algorithm; fit points when there is no
// control polygon.
#include <algorithm>
#include <cmath>

#include "render/walker.h"

namespace arxhost::render {

// Returns no points when the degree is below 1, there are fewer than degree+1 control points, the
// knot count is not n+degree+1, samples is below 2, the knots decrease, or the domain is empty.
// Weights are used only when there is one per control point.
std::vector<V3> evaluateNurbs(int degree, std::span<const double> knots,
                              std::span<const V3> control, std::span<const double> weights,
                              int samples) {
    std::vector<V3> out;
    const std::size_t n = control.size();
    if (degree < 1 || n < static_cast<std::size_t>(degree) + 1 ||
        knots.size() != n + static_cast<std::size_t>(degree) + 1 || samples < 2)
        return out;
    for (std::size_t i = 1; i < knots.size(); ++i)
        if (!(knots[i] >= knots[i - 1])) return out;  // decreasing or not a number
    const bool rational = weights.size() == n;
    const auto p = static_cast<std::size_t>(degree);
    // The domain is knots[p]..knots[n]. For degree 3 with 4 control points and knots
    // 0,0,0,0,1,1,1,1, it is knots[3] = 0 to knots[4] = 1.
    double t0 = knots[p], t1 = knots[n];
    if (!(t1 > t0)) return out;
    // Homogeneous control points: (x w, y w, z w, w).
    struct H {
        double x, y, z, w;
    };
    std::vector<H> d(p + 1);
    out.reserve(static_cast<std::size_t>(samples));
    for (int s = 0; s < samples; ++s) {
        // The last sample is set to t1 exactly rather than computed.
        double t = s + 1 == samples ? t1 : t0 + (t1 - t0) * s / (samples - 1);
        // The knot span: knots[k] <= t < knots[k + 1], k in [p, n - 1].
        std::size_t k = static_cast<std::size_t>(
            std::upper_bound(knots.begin() + static_cast<std::ptrdiff_t>(p),
                             knots.begin() + static_cast<std::ptrdiff_t>(n), t) -
            knots.begin());
        // upper_bound searches knots[p..n) only. At t = t1 it finds nothing and gives n, so k =
        // n-1 and the end point uses the last span.
        k = std::clamp<std::size_t>(k == 0 ? 0 : k - 1, p, n - 1);
        for (std::size_t j = 0; j <= p; ++j) {
            const V3& c = control[k - p + j];
            // Non-positive weights are treated as 1.
            double w = rational && weights[k - p + j] > 0 ? weights[k - p + j] : 1.0;
            d[j] = {c.x * w, c.y * w, c.z * w, w};
        }
        // j runs downward so d[j-1] still holds the previous level's value. A zero-length knot
        // span gives a = 0.
        for (std::size_t r = 1; r <= p; ++r)
            for (std::size_t j = p; j >= r; --j) {
                std::size_t i = k - p + j;
                double den = knots[i + p - r + 1] - knots[i];
                double a = den > 0 ? (t - knots[i]) / den : 0;
                d[j] = {(1 - a) * d[j - 1].x + a * d[j].x, (1 - a) * d[j - 1].y + a * d[j].y,
                        (1 - a) * d[j - 1].z + a * d[j].z, (1 - a) * d[j - 1].w + a * d[j].w};
            }
        const H& h = d[p];
        // Dividing by w leaves homogeneous space; a sample with w = 0 is dropped.
        if (h.w != 0) out.push_back({h.x / h.w, h.y / h.w, h.z / h.w});
    }
    return out;
}

void drawSpline(const Ent& e) {
    std::vector<double> knots, weights;
    std::vector<V3> control, fit;
    for (const Group& x : e.g.items()) {
        // Knots (40), weights (41), control points (10) and fit points (11) are collected until
        // the helix marker.
        if (x.code == 100 && x.text == "AcDbHelix") break;  // the helix's own groups follow
        switch (x.code) {
            case 40:
                knots.push_back(x.real);
                break;
            case 41:
                weights.push_back(x.real);
                break;
            case 10:
                control.push_back(x.point);
                break;
            case 11:
                fit.push_back(x.point);
                break;
            default:
                break;
        }
    }
    long degree = e.g.integer(71, 3);
    bool closed = (e.g.integer(70) & 1) != 0;
    if (!control.empty()) {
        int samples = static_cast<int>(std::clamp<std::size_t>(control.size() * 12, 24, 4000));
        std::vector<V3> pts =
            evaluateNurbs(static_cast<int>(degree), knots, control, weights, samples);
        if (!pts.empty()) {
            // The evaluated curve is drawn open; the closed flag applies only to the fallback
            // polylines.
            e.polyline(pts, false, e.m);
            return;
        }
        e.polyline(control, closed, e.m);  // damaged knots: the control polygon at least
        return;
    }
    // Without control points, the fit points are joined by straight segments.
    e.polyline(fit, closed, e.m);
}

}  // namespace arxhost::render
