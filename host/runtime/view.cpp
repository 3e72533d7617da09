/*
 * Reads and writes the view held by the active viewport record, and converts points between world
 * coordinates and three other frames: a view's display frame, the current UCS, and the
 * arbitrary-axis frame of an extrusion normal. Each frame is an Axes triple plus an origin; toAxes
 * projects a point onto the axes with dot products and fromAxes rebuilds it from scaled axes. A
 * displacement is converted as a vector, so the origin is left out. Angles are stored in the
 * record in degrees but held in View in radians.
 */
#include "runtime/view.h"

#include <cmath>
#include <string>

#include "arxhost/db.h"
#include "db/db_impl.h"
#include "db/tags.h"

namespace arxhost {
namespace {

// Axes of a frame as world vectors; toAxes and fromAxes undo each other when the three are
// orthonormal.
struct Axes {
    AcGeVector3d x, y, z;
};

AcGeVector3d cross(const AcGeVector3d& a, const AcGeVector3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const AcGeVector3d& a, const AcGeVector3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Any vector shorter than 1e-12, such as the zero vector, gives the fallback instead of dividing
// by a near-zero length.
AcGeVector3d unit(const AcGeVector3d& v, const AcGeVector3d& fallback) {
    double n = v.length();
    return n < 1e-12 ? fallback : AcGeVector3d{v.x / n, v.y / n, v.z / n};
}
AcGeVector3d scaled(const AcGeVector3d& v, double k) { return {v.x * k, v.y * k, v.z * k}; }
AcGeVector3d sum(const AcGeVector3d& a, const AcGeVector3d& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// The arbitrary-axis rule of the drawing format: x follows from the normal alone.
Axes arbitraryAxes(const AcGeVector3d& normal) {
    AcGeVector3d z = unit(normal, {0, 0, 1});
    // For normal (0,0,1) both |x| and |y| are below 1/64, so x = (0,1,0) × (0,0,1) = (1,0,0); for
    // normal (1,0,0), x = (0,0,1) × (1,0,0) = (0,1,0) and y = z × x = (0,0,1).
    AcGeVector3d x = std::fabs(z.x) < 1.0 / 64 && std::fabs(z.y) < 1.0 / 64 ? cross({0, 1, 0}, z)
                                                                            : cross({0, 0, 1}, z);
    // The cross product has length 1 only when z is perpendicular to the chosen world axis, so it
    // is normalised again.
    x = unit(x, {1, 0, 0});
    // y = z × x completes a right-handed frame.
    return {x, cross(z, x), z};
}

Axes viewAxes(const View& view) {
    Axes a = arbitraryAxes(view.direction);
    // The twist turns the display's axes within the view plane.
    double c = std::cos(view.twist), s = std::sin(view.twist);
    // With a twist of 90 degrees, c = 0 and s = 1, so display x is the negative arbitrary y axis
    // and display y is the arbitrary x axis.
    AcGeVector3d x = sum(scaled(a.x, c), scaled(a.y, -s));
    AcGeVector3d y = sum(scaled(a.x, s), scaled(a.y, c));
    return {x, y, a.z};
}

// A displacement is projected as it is; a point is first taken relative to the origin.
AcGePoint3d toAxes(const Axes& a, const AcGePoint3d& origin, const AcGePoint3d& p, bool disp) {
    AcGeVector3d v = disp ? AcGeVector3d{p.x, p.y, p.z} : p - origin;
    return {dot(v, a.x), dot(v, a.y), dot(v, a.z)};
}
AcGePoint3d fromAxes(const Axes& a, const AcGePoint3d& origin, const AcGePoint3d& p, bool disp) {
    AcGeVector3d v = sum(sum(scaled(a.x, p.x), scaled(a.y, p.y)), scaled(a.z, p.z));
    return disp ? AcGePoint3d{v.x, v.y, v.z} : origin + v;
}

// x and y come from the header direction variables, each normalised with a world axis as the
// fallback; z is their cross product.
Axes ucsAxes(const AcDbDatabase& db) {
    AcGePoint3d xd = db.headerPoint("$UCSXDIR"), yd = db.headerPoint("$UCSYDIR");
    AcGeVector3d x = unit({xd.x, xd.y, xd.z}, {1, 0, 0});
    AcGeVector3d y = unit({yd.x, yd.y, yd.z}, {0, 1, 0});
    return {x, y, unit(cross(x, y), {0, 0, 1})};
}

// Opens the active viewport record of model space; null when the drawing has none.
AcDbObject* openActiveViewport(AcDbDatabase& db, AcDb::OpenMode mode) {
    // The active view is the viewport table record named "*ACTIVE".
    db::ObjStub* stub = db.impl().findRecord(db::TableKind::VPort, "*ACTIVE");
    AcDbObject* obj = nullptr;
    // Null both when the record is missing and when it cannot be opened in the mode asked; a
    // returned object must be closed by the caller.
    if (!stub || acdbOpenObject(obj, AcDbObjectId(stub), mode) != Acad::eOk) return nullptr;
    return obj;
}

// A negative index from find means the code is absent, and the default is returned unparsed.
double realAt(const db::TagBuffer& t, int code, double dflt) {
    int i = t.find(code);
    return i < 0 ? dflt : db::parseReal(t.tags[static_cast<std::size_t>(i)].value);
}
void setAt(db::TagBuffer& t, int code, const std::string& value) {
    int i = t.find(code);
    // Only a tag already present is changed, so writing never adds codes the record lacks.
    if (i >= 0) t.tags[static_cast<std::size_t>(i)].value = value;
}

// Degrees per radian, for the twist angle stored in degrees.
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

}  // namespace

View readActiveView(AcDbDatabase& db) {
    View v;
    AcDbObject* vp = openActiveViewport(db, AcDb::kForRead);
    // Without an active viewport, the View defaults are returned.
    if (!vp) return v;
    const db::TagBuffer& t = vp->tags();
    v.center = {realAt(t, 12, v.center.x), realAt(t, 22, v.center.y)};
    v.height = realAt(t, 40, v.height);
    // Code 41 holds width divided by height; the default ratio 12/9 keeps the default width.
    // Height 10 with ratio 1.5 gives width 15.
    v.width = v.height * realAt(t, 41, v.width / v.height);
    // Each missing component falls back separately, so a record with no direction tags looks
    // straight down (0,0,1).
    v.direction = {realAt(t, 16, 0), realAt(t, 26, 0), realAt(t, 36, 1)};
    v.target = {realAt(t, 17, 0), realAt(t, 27, 0), realAt(t, 37, 0)};
    v.lensLength = realAt(t, 42, v.lensLength);
    v.frontZ = realAt(t, 43, 0);
    v.backZ = realAt(t, 44, 0);
    // A stored 90 becomes π/2 radians.
    v.twist = realAt(t, 51, 0) / kDegrees;
    // The mode is parsed as a real number and truncated to its integer bits.
    v.mode = static_cast<int>(realAt(t, 71, 0));
    // The tag buffer belongs to the viewport object, so every value is read before it is closed.
    vp->close();
    return v;
}

void writeActiveView(AcDbDatabase& db, const View& v) {
    AcDbObject* vp = openActiveViewport(db, AcDb::kForWrite);
    if (!vp) return;
    db::TagBuffer& t = vp->mutableTags();
    setAt(t, 12, db::formatReal(v.center.x));
    setAt(t, 22, db::formatReal(v.center.y));
    setAt(t, 40, db::formatReal(v.height));
    // A zero or negative height writes a ratio of 1 instead of dividing by it.
    setAt(t, 41, db::formatReal(v.height > 0 ? v.width / v.height : 1.0));
    setAt(t, 16, db::formatReal(v.direction.x));
    setAt(t, 26, db::formatReal(v.direction.y));
    setAt(t, 36, db::formatReal(v.direction.z));
    setAt(t, 17, db::formatReal(v.target.x));
    setAt(t, 27, db::formatReal(v.target.y));
    setAt(t, 37, db::formatReal(v.target.z));
    setAt(t, 42, db::formatReal(v.lensLength));
    setAt(t, 43, db::formatReal(v.frontZ));
    setAt(t, 44, db::formatReal(v.backZ));
    setAt(t, 51, db::formatReal(v.twist * kDegrees));
    // The mode bits are written as integer text, not with formatReal.
    setAt(t, 71, std::to_string(v.mode));
    vp->close();
}

AcGePoint3d worldToDisplay(const View& view, const AcGePoint3d& p, bool displacement) {
    // The display origin is the view target, and display z runs along the view direction.
    return toAxes(viewAxes(view), view.target, p, displacement);
}
AcGePoint3d displayToWorld(const View& view, const AcGePoint3d& p, bool displacement) {
    return fromAxes(viewAxes(view), view.target, p, displacement);
}
AcGePoint3d worldToUser(const AcDbDatabase& db, const AcGePoint3d& p, bool displacement) {
    // The UCS origin comes from the $UCSORG header point on every call.
    return toAxes(ucsAxes(db), db.headerPoint("$UCSORG"), p, displacement);
}
AcGePoint3d userToWorld(const AcDbDatabase& db, const AcGePoint3d& p, bool displacement) {
    return fromAxes(ucsAxes(db), db.headerPoint("$UCSORG"), p, displacement);
}
AcGePoint3d worldToExtrusion(const AcGeVector3d& normal, const AcGePoint3d& p) {
    // The extrusion frame has its origin at the world origin, so points and displacements convert
    // alike and the flag is fixed to true.
    return toAxes(arbitraryAxes(normal), {}, p, true);
}
AcGePoint3d extrusionToWorld(const AcGeVector3d& normal, const AcGePoint3d& p) {
    return fromAxes(arbitraryAxes(normal), {}, p, true);
}

}  // namespace arxhost
