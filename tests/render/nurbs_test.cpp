// Spline evaluation: known curves, and damaged data that must not crash.
#include <gtest/gtest.h>

#include <cmath>

#include "render/walker.h"

namespace {

using arxhost::render::evaluateNurbs;
using arxhost::render::V3;

// The knots {0,0,1,2,2} give two linear spans; the expectations place the five samples at
// parameters 0, 0.5, 1, 1.5 and 2.
TEST(Nurbs, DegreeOneFollowsTheControlPolygon) {
    std::vector<V3> ctrl = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}};
    std::vector<double> knots = {0, 0, 1, 2, 2};
    auto pts = evaluateNurbs(1, knots, ctrl, {}, 5);
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_DOUBLE_EQ(pts[1].x, 1);  // halfway along the first leg
    EXPECT_DOUBLE_EQ(pts[2].x, 2);  // the corner
    EXPECT_DOUBLE_EQ(pts[3].y, 1);
    EXPECT_DOUBLE_EQ(pts[4].y, 2);
}

TEST(Nurbs, QuadraticBezierMidpoint) {
    std::vector<V3> ctrl = {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}};
    auto pts = evaluateNurbs(2, std::vector<double>{0, 0, 0, 1, 1, 1}, ctrl, {}, 3);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_DOUBLE_EQ(pts[1].x, 1);
    // At t = 0.5 the quadratic Bernstein weights are 0.25, 0.5 and 0.25.
    EXPECT_DOUBLE_EQ(pts[1].y, 1);  // 0.25 * 0 + 0.5 * 2 + 0.25 * 0
}

TEST(Nurbs, RationalQuarterCircleStaysOnTheCircle) {
    std::vector<V3> ctrl = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // A middle weight of the square root of one half makes this rational quadratic an exact
    // quarter of the unit circle, so every sample must lie at radius 1.
    std::vector<double> w = {1, std::sqrt(0.5), 1};
    auto pts = evaluateNurbs(2, std::vector<double>{0, 0, 0, 1, 1, 1}, ctrl, w, 17);
    ASSERT_EQ(pts.size(), 17u);
    for (const V3& p : pts) EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-12);
}

TEST(Nurbs, DamagedDataGivesNoPoints) {
    std::vector<V3> ctrl = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    struct Case {
        int degree;
        std::vector<double> knots;
    } cases[] = {
        {2, {0, 0, 0, 1, 1}},              // one knot short
        {2, {0, 0, 1, 0.5, 1, 1}},         // decreasing
        {2, {0, 0, 0, 0, 0, 0}},           // no span
        {5, {0, 0, 0, 0, 0, 0, 1, 1, 1}},  // degree above the control points
        {0, {0, 1, 2}},
        {2, {0, 0, 0, NAN, 1, 1}},
    };
    // Each damaged case, degree 0 and a NaN knot included, must return an empty vector rather than
    // crash or return partial points.
    for (const Case& c : cases) EXPECT_TRUE(evaluateNurbs(c.degree, c.knots, ctrl, {}, 8).empty());
}

}  // namespace
