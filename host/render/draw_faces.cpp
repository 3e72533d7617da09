// Filled solids and traces, 3D faces as their visible edges, meshes as their edges.
#include <cmath>

#include "render/walker.h"

namespace arxhost::render {

void drawSolid(const Ent& e) {
    // The third and fourth corners are stored crosswise; a triangle repeats the third.
    V3 a = e.g.point(10), b = e.g.point(11), c = e.g.point(12), d = e.g.point(13, c);
    V3 ring[4] = {a, b, d, c};
    e.polygon(ring, e.ocs());
}

void draw3dFace(const Ent& e) {
    V3 p[4] = {e.g.point(10), e.g.point(11), e.g.point(12), e.g.point(13, e.g.point(12))};
    long hidden = e.g.integer(70);
    for (int i = 0; i < 4; ++i) {
        if (hidden & (1L << i)) continue;
        V3 edge[2] = {p[i], p[(i + 1) % 4]};
        e.polyline(edge, false, e.m);
    }
}

void drawMesh(const Ent& e) {
    // Vertices (92 count, 10 each), then faces as 93 size and 90 groups: n, index * n.
    const auto& items = e.g.items();
    std::vector<V3> verts;
    std::size_t i = 0;
    for (; i < items.size(); ++i) {
        if (items[i].code == 10) verts.push_back(items[i].point);
        if (items[i].code == 93) break;
    }
    std::vector<long> faces;
    for (++i; i < items.size() && items[i].code == 90; ++i) faces.push_back(items[i].integer);
    std::size_t k = 0;
    while (k < faces.size()) {
        long n = faces[k++];
        if (n <= 0 || k + static_cast<std::size_t>(n) > faces.size()) break;
        std::vector<V3> ring;
        for (long j = 0; j < n; ++j) {
            long idx = faces[k + static_cast<std::size_t>(j)];
            if (idx >= 0 && static_cast<std::size_t>(idx) < verts.size())
                ring.push_back(verts[static_cast<std::size_t>(idx)]);
        }
        k += static_cast<std::size_t>(n);
        if (ring.size() >= 2) e.polyline(ring, true, e.m);
    }
}

}  // namespace arxhost::render
