// Points, vectors and affine transforms of the drawing walk (3D in, plan view out).
#pragma once

#include <cmath>

#include "arxhost/render.h"

namespace arxhost::render {

struct V3 {
    double x = 0, y = 0, z = 0;
    V3 operator+(V3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator-(V3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(V3 o) const { return x * o.x + y * o.y + z * o.z; }
    V3 cross(V3 o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double length() const { return std::sqrt(dot(*this)); }
    V3 normalized() const {
        double l = length();
        // A zero-length vector normalizes to +Z, so a zero extrusion acts as the plan normal.
        return l > 0 ? *this * (1 / l) : V3{0, 0, 1};
    }
};

// p' = cols[0] * x + cols[1] * y + cols[2] * z + cols[3].
struct Affine {
    // The four columns of the map. The default is the identity: unit axes and no translation.
    V3 c[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};

    V3 apply(V3 p) const { return c[0] * p.x + c[1] * p.y + c[2] * p.z + c[3]; }
    // Unlike apply, this leaves out the translation column, so it suits directions and extents.
    V3 applyVector(V3 v) const { return c[0] * v.x + c[1] * v.y + c[2] * v.z; }
    Pt plan(V3 p) const {
        V3 q = apply(p);
        return {q.x, q.y};
    }
    Pt planVector(V3 v) const {
        V3 q = applyVector(v);
        return {q.x, q.y};
    }
    // this * o (o applied first).
    Affine then(const Affine& o) const {
        Affine r;
        // r's axes are o's axes mapped through this, and its origin is o's origin mapped through
        // this. So r.apply(p) equals apply(o.apply(p)).
        for (int i = 0; i < 3; ++i) r.c[i] = applyVector(o.c[i]);
        r.c[3] = apply(o.c[3]);
        return r;
    }
    static Affine translation(V3 t) {
        Affine a;
        a.c[3] = t;
        return a;
    }
    static Affine scaling(double sx, double sy, double sz) {
        Affine a;
        a.c[0] = {sx, 0, 0};
        a.c[1] = {0, sy, 0};
        a.c[2] = {0, 0, sz};
        return a;
    }
    static Affine rotationZ(double rad) {
        Affine a;
        double c = std::cos(rad), s = std::sin(rad);
        // This is a counterclockwise turn: 90 degrees maps (1,0,0) to (0,1,0).
        a.c[0] = {c, s, 0};
        a.c[1] = {-s, c, 0};
        return a;
    }
    // Object coordinates of an entity with the given extrusion to world coordinates
    // (the arbitrary-axis rule).
    static Affine ocs(V3 normal) {
        V3 n = normal.normalized();
        Affine a;
        // An exact +Z normal returns the identity unchanged.
        if (std::abs(n.x - 0) < 1e-12 && std::abs(n.y) < 1e-12 && n.z > 0) return a;
        // Near the Z axis (x and y both under 1/64) the x axis is Y cross n, otherwise Z cross n.
        // For example, n = (1,0,0) gives x axis (0,1,0) and y axis n cross x = (0,0,1).
        V3 ax = (std::abs(n.x) < 1.0 / 64 && std::abs(n.y) < 1.0 / 64) ? V3{0, 1, 0}.cross(n)
                                                                       : V3{0, 0, 1}.cross(n);
        ax = ax.normalized();
        a.c[0] = ax;
        a.c[1] = n.cross(ax);
        a.c[2] = n;
        return a;
    }
};

inline constexpr double kPi = 3.14159265358979323846;
// Despite its name, this converts degrees to radians; 180 gives kPi.
inline double degrees(double d) { return d * kPi / 180.0; }

}  // namespace arxhost::render
