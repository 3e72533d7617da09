// Lines, points, circles, arcs, ellipses, rays and construction lines.
#include <cmath>

#include "render/walker.h"

namespace arxhost::render {

void drawLine(const Ent& e) {
    V3 pts[2] = {e.g.point(10), e.g.point(11)};
    e.polyline(pts, false, e.m);
}

void drawPoint(const Ent& e) { e.env.out.addDot(e.color, e.m.plan(e.g.point(10))); }

void drawCircle(const Ent& e) {
    double r = std::abs(e.g.real(40));
    e.ellipse(e.ocs(), e.g.point(10), {r, 0, 0}, {0, r, 0}, 0, 2 * kPi);
}

void drawArc(const Ent& e) {
    double r = std::abs(e.g.real(40));
    e.ellipse(e.ocs(), e.g.point(10), {r, 0, 0}, {0, r, 0}, degrees(e.g.real(50)),
              degrees(e.g.real(51, 360)));
}

void drawEllipse(const Ent& e) {
    // Center and major axis are in drawing coordinates; the minor axis lies across the
    // major one in the plane of the extrusion.
    V3 major = e.g.point(11, {1, 0, 0});
    double ratio = e.g.real(40, 1);
    V3 minor = e.g.normal().normalized().cross(major) * ratio;
    e.ellipse(e.m, e.g.point(10), major, minor, e.g.real(41), e.g.real(42, 2 * kPi));
}

void drawRay(const Ent& e) {
    V3 base = e.g.point(10), dir = e.g.point(11, {1, 0, 0});
    Pt d = e.m.planVector(dir);
    if (std::hypot(d.x, d.y) < 1e-300) {
        e.env.out.addDot(e.color, e.m.plan(base));
        return;
    }
    e.env.out.addInfiniteLine(e.color, e.m.plan(base), d, e.g.type() == "XLINE");
}

}  // namespace arxhost::render
