// Appending one display list to another (how the two halves of a walk meet) must give the
// list that adding every primitive to one list gives, whether the memory of big arrays
// moves over or is copied.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "arxhost/render.h"

namespace {

using namespace arxhost::render;

// Adds primitives of every kind, about `n` of them, numbered from `from`.
void fill(DisplayList& list, int from, int n) {
    std::uint32_t dash = list.addDashPattern({1.0 + from, -0.5});
    for (int i = from; i < from + n; ++i) {
        double x = i, y = i % 97;
        Pt line[4] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 2}};
        std::uint32_t rings[2] = {2, 2};
        std::string text = "run " + std::to_string(i);
        switch (i % 5) {
            case 0:
                list.addPolyline(0x112233, line, i % 2 == 0, i % 3 == 0 ? dash : 0);
                break;
            case 1:
                list.addPolygon(kForeground, line, rings);
                break;
            case 2:
                list.addEllipse(0x445566, {x, y}, {1, 0}, {0, 2}, 0.5, 2.5, dash);
                break;
            case 3:
                list.addText(0x778899, {text, {x, y}, {0.1, 0}, {0, 0.2}, 3.5});
                break;
            default:
                list.addDot(0xAABBCC, {x, y});
                break;
        }
    }
}

void expectSame(const DisplayList& a, const DisplayList& b) {
    ASSERT_EQ(a.primitives().size(), b.primitives().size());
    for (std::size_t i = 0; i < a.primitives().size(); ++i) {
        const Primitive& p = a.primitives()[i];
        const Primitive& q = b.primitives()[i];
        ASSERT_EQ(p.kind, q.kind) << i;
        ASSERT_EQ(p.color, q.color) << i;
        auto pp = a.points(p), qp = b.points(q);
        ASSERT_EQ(pp.size(), qp.size()) << i;
        for (std::size_t k = 0; k < pp.size(); ++k) {
            ASSERT_EQ(pp[k].x, qp[k].x) << i;
            ASSERT_EQ(pp[k].y, qp[k].y) << i;
        }
        auto pd = a.dashes(p), qd = b.dashes(q);
        ASSERT_TRUE(std::equal(pd.begin(), pd.end(), qd.begin(), qd.end())) << i;
        if (p.kind == PrimitiveKind::Polygon) {
            auto pr = a.ringEnds(p), qr = b.ringEnds(q);
            ASSERT_TRUE(std::equal(pr.begin(), pr.end(), qr.begin(), qr.end())) << i;
        }
        if (p.kind == PrimitiveKind::Ellipse) {
            ASSERT_EQ(a.params(p), b.params(q)) << i;
        }
        if (p.kind == PrimitiveKind::Text) {
            ASSERT_EQ(a.text(p).text, b.text(q).text) << i;
            ASSERT_EQ(a.text(p).text.data()[a.text(p).text.size()], '\0') << i;
            ASSERT_EQ(a.text(p).origin.x, b.text(q).origin.x) << i;
        }
    }
    EXPECT_EQ(a.extents().minX, b.extents().minX);
    EXPECT_EQ(a.extents().maxY, b.extents().maxY);
}

TEST(DisplayList, AppendingGivesTheListOfOneRun) {
    // Big enough for the arrays of the second list to move over whole pages, and small
    // enough to be copied; with room reserved (as the walk does) and without.
    for (int n : {1000, 400000})
        for (bool room : {true, false}) {
            DisplayList whole;
            fill(whole, 0, n);
            fill(whole, n, n);
            DisplayList first, second;
            if (room) first.reserve(4 * n, 16 * n, 2 * n, 32 * n);
            fill(first, 0, n);
            fill(second, n, n);
            first.append(std::move(second));
            SCOPED_TRACE("n=" + std::to_string(n) + (room ? " with room" : " without room"));
            expectSame(whole, first);
            EXPECT_TRUE(second.primitives().empty());
            // The joined list goes on growing like any other.
            fill(whole, 2 * n, 10);
            fill(first, 2 * n, 10);
            expectSame(whole, first);
        }
}

}  // namespace
