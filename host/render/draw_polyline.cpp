// Light and old-style polylines: bulges as arcs, widths as filled bands, 3D polylines,
// polygon meshes and polyface meshes as their edges.
#include <cmath>

#include "render/walker.h"

namespace arxhost::render {

// Appends p and the arc's inner points but never q; the caller supplies the end point. bulge =
// tan(theta/4), so bulge 1 gives theta = pi, a half circle. A zero, non-finite or zero-chord bulge
// adds only p.
void appendBulge(std::vector<V3>& out, V3 p, V3 q, double bulge) {
    out.push_back(p);
    if (std::abs(bulge) < 1e-9 || !std::isfinite(bulge)) return;
    double dx = q.x - p.x, dy = q.y - p.y;
    double chord = std::hypot(dx, dy);
    if (chord < 1e-12) return;
    double theta = 4 * std::atan(bulge);  // included angle, positive counter-clockwise
    // r is negative for a clockwise bulge, which puts the centre on the other side of the chord.
    double r = chord / (2 * std::sin(theta / 2));
    // The center lies on the chord's perpendicular bisector.
    double mx = (p.x + q.x) / 2, my = (p.y + q.y) / 2;
    double h = r * std::cos(theta / 2);
    // For p (0,0), q (2,0) and bulge 1: theta = pi, r = 1, h = cos(pi/2) = 0, so the centre is
    // (1,0) and a0 = atan2(0,-1) = pi.
    double cx = mx - dy / chord * h, cy = my + dx / chord * h;
    double a0 = std::atan2(p.y - cy, p.x - cx);
    // At least 2 steps, otherwise one per degrees(4) of the included angle.
    int steps = std::max(2, static_cast<int>(std::ceil(std::abs(theta) / degrees(4))));
    // The radius is measured again from the centre, so it is positive even when r is negative.
    double rad = std::hypot(p.x - cx, p.y - cy);
    for (int i = 1; i < steps; ++i) {
        double a = a0 + theta * i / steps;
        double t = static_cast<double>(i) / steps;
        // z goes linearly from p.z to q.z along the arc.
        out.push_back({cx + rad * std::cos(a), cy + rad * std::sin(a), p.z + (q.z - p.z) * t});
    }
}

// There are size-1 segments when open and size when closed. The empty case returns first, which
// keeps size()-1 from wrapping.
void drawBulgePolyline(const Ent& e, std::span<const PolyVertex> v, bool closed, const Affine& a) {
    if (v.empty()) return;
    std::size_t segs = closed ? v.size() : v.size() - 1;
    bool wide = false;
    for (std::size_t i = 0; i < segs; ++i)
        if (v[i].startWidth > 0 || v[i].endWidth > 0) wide = true;
    if (!wide) {
        std::vector<V3> pts;
        for (std::size_t i = 0; i < segs; ++i)
            appendBulge(pts, v[i].p, v[(i + 1) % v.size()].p, v[i].bulge);
        // appendBulge leaves out segment ends, so an open polyline needs its last vertex added.
        if (!closed) pts.push_back(v.back().p);
        e.polyline(pts, closed, a);
        return;
    }
    // A wide segment is a band around its centre line, its width changing along it.
    // Straight segments meet in mitred corners, as a CAD program joins them.
    struct Band {
        std::vector<V3> left, right;  // edges from start to end
        bool straight;
    };
    std::vector<Band> bands(segs);
    for (std::size_t i = 0; i < segs; ++i) {
        const PolyVertex& s = v[i];
        V3 q = v[(i + 1) % v.size()].p;
        std::vector<V3> center;
        appendBulge(center, s.p, q, s.bulge);
        center.push_back(q);
        std::size_t n = center.size();
        Band& b = bands[i];
        b.straight = n == 2;
        for (std::size_t k = 0; k < n; ++k) {
            // Each point's direction goes to the next point; the last point uses the direction
            // from the one before it.
            V3 d = k + 1 < n ? center[k + 1] - center[k] : center[k] - center[k - 1];
            double len = std::hypot(d.x, d.y);
            V3 left = len > 0 ? V3{-d.y / len, d.x / len, 0} : V3{};
            // Width changes linearly from startWidth to endWidth over the segment's points.
            double w = s.startWidth + (s.endWidth - s.startWidth) * k / (n - 1.0);
            b.left.push_back(center[k] + left * (w / 2));
            b.right.push_back(center[k] - left * (w / 2));
        }
    }
    // Intersects the two infinite lines through a0-a1 and b0-b1. It fails when they are parallel
    // relative to their lengths.
    auto meet = [](V3 a0, V3 a1, V3 b0, V3 b1, V3& at) {
        V3 da = a1 - a0, db = b1 - b0;
        double den = da.x * db.y - da.y * db.x;
        if (std::abs(den) < 1e-12 * (da.length() * db.length() + 1e-300)) return false;
        double t = ((b0.x - a0.x) * db.y - (b0.y - a0.y) * db.x) / den;
        at = a0 + da * t;
        return true;
    };
    std::size_t joints = closed ? segs : segs - 1;
    for (std::size_t i = 0; i < joints; ++i) {
        Band& a = bands[i];
        Band& b = bands[(i + 1) % segs];
        // Only straight-to-straight joints are mitred. &a == &b happens when a closed polyline has
        // one segment.
        if (!a.straight || !b.straight || &a == &b) continue;
        V3 corner = v[(i + 1) % v.size()].p;
        double w = (a.left.back() - a.right.back()).length();
        V3 l, r;
        // A very sharp turn would throw the mitre far out: those keep their square ends.
        if (meet(a.left[0], a.left[1], b.left[0], b.left[1], l) &&
            meet(a.right[0], a.right[1], b.right[0], b.right[1], r) &&
            (l - corner).length() < 2 * w && (r - corner).length() < 2 * w) {
            // Both bands share the mitre points, so their outlines meet with no gap or overlap.
            a.left[1] = b.left[0] = l;
            a.right[1] = b.right[0] = r;
        }
    }
    // Each band is its own polygon: the left edge forward, then the right edge back.
    for (const Band& b : bands) {
        std::vector<V3> ring(b.left);
        ring.insert(ring.end(), b.right.rbegin(), b.right.rend());
        e.polygon(ring, a);
    }
}

// Width (40, 41) and bulge (42) groups apply to the vertex before them, and those before any
// vertex are ignored. Every vertex starts with the constant width (43) and the elevation (38).
void drawLwPolyline(const Ent& e) {
    const Groups& g = e.g;
    double elevation = g.real(38);
    double constant = g.real(43);
    std::vector<PolyVertex> v;
    for (const Group& x : g.items()) {
        switch (x.code) {
            case 10:
                v.push_back({{x.point.x, x.point.y, elevation}, 0, constant, constant});
                break;
            case 40:
                if (!v.empty()) v.back().startWidth = x.real;
                break;
            case 41:
                if (!v.empty()) v.back().endWidth = x.real;
                break;
            case 42:
                if (!v.empty()) v.back().bulge = x.real;
                break;
            default:
                break;
        }
    }
    drawBulgePolyline(e, v, (g.integer(70) & 1) != 0, e.ocs());
}

namespace {

// The vertices of a POLYLINE record, in order.
std::vector<AcDbObjectId> vertexIds(AcDbObjectId id) {
    OwnedObjects owned(id);
    return {owned.begin(), owned.end()};
}

// If 71 times 72 does not match the vertex count but 73 times 74 does, those counts are used. With
// no match, all points are drawn as one open polyline.
void drawPolygonMesh(const Ent& e, const std::vector<V3>& pts) {
    long m = e.g.integer(71), n = e.g.integer(72);
    long sm = e.g.integer(73), sn = e.g.integer(74);
    auto count = static_cast<long>(pts.size());
    if (m * n != count && sm * sn == count) {
        m = sm;
        n = sn;
    }
    if (m <= 0 || n <= 0 || m * n != count) {
        e.polyline(pts, false, e.m);
        return;
    }
    long flags = e.g.integer(70);
    // Rows are n consecutive points, closed by bit 32. Columns take every n-th point, closed by
    // bit 1.
    bool closedM = flags & 1, closedN = flags & 32;
    std::vector<V3> line;
    for (long i = 0; i < m; ++i) {
        line.assign(pts.begin() + i * n, pts.begin() + (i + 1) * n);
        e.polyline(line, closedN, e.m);
    }
    for (long j = 0; j < n; ++j) {
        line.clear();
        for (long i = 0; i < m; ++i) line.push_back(pts[static_cast<std::size_t>(i * n + j)]);
        e.polyline(line, closedM, e.m);
    }
}

// Vertex records (both 128 and 64 set) fill verts in order. A face can only reach vertices read
// before it.
void drawPolyface(const Ent& e, const std::vector<AcDbObjectId>& ids) {
    std::vector<V3> verts;
    Groups v;
    for (AcDbObjectId id : ids) {
        v.read(id);
        long f = v.integer(70);
        if ((f & 128) && (f & 64)) {
            verts.push_back(v.point(10));
        } else if (f & 128) {
            // A face record: 1-based vertex numbers, negative where the edge is hidden.
            long idx[4] = {v.integer(71), v.integer(72), v.integer(73), v.integer(74)};
            // The face has 4 corners if the fourth index is set, 3 if the third is set, otherwise
            // 2.
            int n = idx[3] != 0 ? 4 : idx[2] != 0 ? 3 : 2;
            for (int k = 0; k < n; ++k) {
                long a = idx[k], b = idx[(k + 1) % n];
                // Only the start index's sign hides an edge; the end is taken by absolute value.
                // For {1,2,-3,0}: n = 3, giving edges 1-2 and 2-3, while 3-1 is skipped.
                if (a <= 0 || b == 0) continue;
                auto ia = static_cast<std::size_t>(a - 1),
                     ib = static_cast<std::size_t>(std::labs(b) - 1);
                if (ia >= verts.size() || ib >= verts.size()) continue;
                V3 edge[2] = {verts[ia], verts[ib]};
                e.polyline(edge, false, e.m);
            }
        }
    }
}

}  // namespace

void drawPolyline(const Ent& e) {
    long flags = e.g.integer(70);
    std::vector<AcDbObjectId> ids = vertexIds(e.id);
    // Bit 64 marks a polyface and bit 16 a polygon mesh. Bits 8 or 16 make the vertices 3D, with
    // no bulges or widths.
    if (flags & 64) {
        drawPolyface(e, ids);
        return;
    }
    bool is3d = (flags & (8 | 16)) != 0;
    double w0 = e.g.real(40), w1 = e.g.real(41);
    double elevation = e.g.point(10).z;
    std::vector<PolyVertex> v;
    Groups g;
    for (AcDbObjectId id : ids) {
        g.read(id);
        long vf = g.integer(70);
        if (vf & 16) continue;  // a spline frame's control point, not on the curve
        V3 p = g.point(10);
        // 2D vertices take the polyline's elevation. Their widths default to the polyline's 40 and
        // 41.
        if (!is3d) p.z = elevation;
        v.push_back(
            {p, is3d ? 0 : g.real(42), is3d ? 0 : g.real(40, w0), is3d ? 0 : g.real(41, w1)});
    }
    if (flags & 16) {
        std::vector<V3> pts;
        for (const PolyVertex& x : v) pts.push_back(x.p);
        drawPolygonMesh(e, pts);
        return;
    }
    // 3D points are already in world space (e.m); 2D ones are in the entity's OCS.
    drawBulgePolyline(e, v, (flags & 1) != 0, is3d ? e.m : e.ocs());
}

}  // namespace arxhost::render
