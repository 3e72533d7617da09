// Points and vectors as the database hands them out.
#pragma once

#include <cmath>

struct AcGePoint2d {
    double x = 0, y = 0;
    AcGePoint2d() = default;
    AcGePoint2d(double x_, double y_) : x(x_), y(y_) {}
    // Equality compares members exactly, with no tolerance, so (0.1 + 0.2, 0) and (0.3, 0) are not
    // equal.
    bool operator==(const AcGePoint2d&) const = default;
};

struct AcGeVector3d {
    double x = 0, y = 0, z = 0;
    AcGeVector3d() = default;
    AcGeVector3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    bool operator==(const AcGeVector3d&) const = default;
    // Euclidean length; for example (3, 4, 0) gives sqrt(9 + 16 + 0) = 5.
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    static const AcGeVector3d kZAxis;
};
// An inline variable, so every translation unit including this header shares one kZAxis without a
// separate definition.
inline const AcGeVector3d AcGeVector3d::kZAxis{0, 0, 1};

struct AcGePoint3d {
    double x = 0, y = 0, z = 0;
    AcGePoint3d() = default;
    AcGePoint3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    bool operator==(const AcGePoint3d&) const = default;
    AcGePoint3d operator+(const AcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    // The vector from p to this point: (5, 2, 0) - (1, 1, 0) gives (4, 1, 0).
    AcGeVector3d operator-(const AcGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
    static const AcGePoint3d kOrigin;
};
inline const AcGePoint3d AcGePoint3d::kOrigin{0, 0, 0};

// Scale factors along x, y and z, as a block reference takes them.
struct AcGeScale3d {
    // Each factor defaults to 1, so a default-constructed scale changes nothing.
    double sx = 1, sy = 1, sz = 1;
    AcGeScale3d() = default;
    AcGeScale3d(double x, double y, double z) : sx(x), sy(y), sz(z) {}
    bool operator==(const AcGeScale3d&) const = default;
};
