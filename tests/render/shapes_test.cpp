// Shapes in pictures: the shapes of complex linetypes along lines and arcs, SHAPE
// entities, and what is drawn when a shape file is missing. The shape file is the one
// the build ships in the host's support folder.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support.h"

namespace {

using namespace arxhost::render;

std::string style(const std::string& handle, const std::string& font) {
    return "0\nSTYLE\n5\n" + handle +
           "\n100\nAcDbSymbolTableRecord\n100\nAcDbTextStyleTableRecord\n2\n\n70\n1\n40\n0\n"
           "41\n1\n50\n0\n71\n0\n42\n0.2\n3\n" +
           font + "\n4\n\n";
}

// A fence: dash 0.25, gap 0.1 ending in shape `number` of the style (scale 0.1, moved 0.1
// back), gap 0.1, dash 1. The shape stands 0.25 into each pattern of 1.45.
std::string fence(const std::string& name, const std::string& styleHandle, int number) {
    return "0\nLTYPE\n100\nAcDbSymbolTableRecord\n100\nAcDbLinetypeTableRecord\n2\n" + name +
           "\n70\n0\n3\n\n72\n65\n73\n4\n40\n1.45\n49\n0.25\n74\n0\n49\n-0.1\n74\n4\n75\n" +
           std::to_string(number) + "\n340\n" + styleHandle +
           "\n46\n0.1\n50\n0\n44\n-0.1\n45\n0\n49\n-0.1\n74\n0\n49\n1\n74\n0\n";
}

// The shape style names the file in capitals: the support folder holds ltypeshp.shx.
const std::string kTables = "0\nTABLE\n2\nSTYLE\n70\n2\n" + style("A30", "LTYPESHP.SHX") +
                            style("A31", "nosuch.shx") + "0\nENDTAB\n0\nTABLE\n2\nLTYPE\n70\n3\n" +
                            fence("FENCE", "A30", 132) + fence("LOST", "A31", 132) +
                            fence("NOSHAPE", "A30", 999) + "0\nENDTAB\n";

std::string line(const std::string& linetype) {
    return "0\nLINE\n8\n0\n6\n" + linetype + "\n10\n0\n20\n0\n30\n0\n11\n10\n21\n0\n31\n0\n";
}

TEST(Shapes, ComplexLinetypesPlaceTheirShapesAlongLines) {
    auto db = rendertest::drawingFromEntities(line("FENCE"), "", "", kTables);
    ASSERT_TRUE(db);
    DisplayList list = rendertest::walk(db.get());
    auto prims = list.primitives();
    // The dashed line, then one square at 0.25 + k * 1.45 up to the line's end (k = 0..6).
    ASSERT_EQ(prims.size(), 8u);
    EXPECT_NE(list.dashes(prims[0]).size(), 0u);
    for (std::size_t k = 1; k < prims.size(); ++k) {
        auto pts = list.points(prims[k]);
        ASSERT_EQ(pts.size(), 5u) << k;
        const double x0 = 0.25 + (k - 1) * 1.45;
        const Pt corners[] = {{x0, -0.1}, {x0 + 0.2, -0.1}, {x0 + 0.2, 0.1}, {x0, 0.1}, {x0, -0.1}};
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(pts[i].x, corners[i].x, 1e-9) << k << " " << i;
            EXPECT_NEAR(pts[i].y, corners[i].y, 1e-9) << k << " " << i;
        }
        EXPECT_EQ(list.dashes(prims[k]).size(), 0u) << "shapes are drawn whole";
    }
}

TEST(Shapes, ShapesFollowArcsAndTurnWithThem) {
    // A circle of radius 2 around the origin: 12.57 long, so nine squares.
    auto db = rendertest::drawingFromEntities(
        "0\nCIRCLE\n8\n0\n6\nFENCE\n10\n0\n20\n0\n30\n0\n40\n2\n", "", "", kTables);
    ASSERT_TRUE(db);
    DisplayList list = rendertest::walk(db.get());
    auto prims = list.primitives();
    ASSERT_EQ(prims.size(), 10u);
    for (std::size_t k = 1; k < prims.size(); ++k) {
        // Each square stands on the circle: its first corner 0.1 inside it, its fourth 0.1
        // outside (the line's left is the circle's inside).
        auto pts = list.points(prims[k]);
        ASSERT_EQ(pts.size(), 5u);
        EXPECT_NEAR(std::hypot(pts[0].x, pts[0].y), 2.1, 2e-3) << k;
        EXPECT_NEAR(std::hypot(pts[3].x, pts[3].y), 1.9, 2e-3) << k;
    }
}

TEST(Shapes, AMissingShapeFileOrShapeLeavesTheDashesAlone) {
    for (const char* linetype : {"LOST", "NOSHAPE"}) {
        auto db = rendertest::drawingFromEntities(line(linetype), "", "", kTables);
        ASSERT_TRUE(db);
        DisplayList list = rendertest::walk(db.get());
        ASSERT_EQ(list.primitives().size(), 1u) << linetype;
        EXPECT_NE(list.dashes(list.primitives()[0]).size(), 0u) << linetype;
    }
}

TEST(Shapes, ShapeEntitiesAreDrawnFromTheirStylesFiles) {
    // CIRC1 at size 2, turned 90 degrees: a circle of radius 2 whose lowest point is the
    // insertion point. Names are matched without regard to case.
    const std::string shape = "0\nSHAPE\n8\n0\n10\n5\n20\n5\n30\n0\n40\n2\n2\ncirc1\n50\n90\n";
    const std::string unknown = "0\nSHAPE\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n2\nNOSUCH\n";
    auto db = rendertest::drawingFromEntities(shape + unknown, "", "", kTables);
    ASSERT_TRUE(db);
    WalkStats stats;
    DisplayList list = rendertest::walk(db.get(), &stats);
    ASSERT_EQ(list.primitives().size(), 1u);
    auto pts = list.points(list.primitives()[0]);
    ASSERT_GT(pts.size(), 16u);
    double lowest = 1e9;
    for (const Pt& p : pts) {
        EXPECT_NEAR(std::hypot(p.x - 5, p.y - 7), 2, 1e-9);
        lowest = std::min(lowest, p.y);
    }
    EXPECT_NEAR(lowest, 5, 1e-9);
    EXPECT_EQ(stats.skippedKinds["SHAPE without its shape file"], 1);
    EXPECT_EQ(stats.skippedKinds.count("SHAPE"), 0u);
}

}  // namespace
