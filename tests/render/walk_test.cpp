// The drawing walk: colours and layers as a CAD program resolves them, block transforms,
// object coordinates, hatches, attributes, and damaged entities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "support.h"

namespace {

using namespace arxhost::render;
using Groups = std::vector<std::pair<int, std::string>>;

// Writes each group as its code line followed by its value line, in the order given. Since a DXF
// entity runs until the next 0 group, appending ent({{60, "1"}}) after line(...) adds that group
// to the line.
std::string ent(const Groups& groups) {
    std::string s;
    for (const auto& [code, value] : groups) s += std::to_string(code) + "\n" + value + "\n";
    return s;
}
// Flags go in group 70 and colour in group 62; in DXF a negative colour marks a layer as off and
// flag bit 1 as frozen, which is how kLayers makes OFF and FROZEN.
std::string layer(const std::string& name, int color, int flags) {
    return ent({{0, "LAYER"},
                {100, "AcDbSymbolTableRecord"},
                {100, "AcDbLayerTableRecord"},
                {2, name},
                {70, std::to_string(flags)},
                {62, std::to_string(color)},
                {6, "CONTINUOUS"}});
}
// Only x and y are written. A colour of 256 means ByLayer and 0 means ByBlock.
std::string line(const std::string& lay, int color, double x0, double y0, double x1, double y1) {
    return ent({{0, "LINE"},
                {8, lay},
                {62, std::to_string(color)},
                {10, std::to_string(x0)},
                {20, std::to_string(y0)},
                {11, std::to_string(x1)},
                {21, std::to_string(y1)}});
}
// The body's entities sit between BLOCK and ENDBLK; the base point is (bx, by, 0), and the name is
// written in both group 2 and group 3.
std::string block(const std::string& name, double bx, double by, const std::string& body) {
    return ent({{0, "BLOCK"},
                {8, "0"},
                {2, name},
                {70, "0"},
                {10, std::to_string(bx)},
                {20, std::to_string(by)},
                {30, "0"},
                {3, name}}) +
           body + ent({{0, "ENDBLK"}, {8, "0"}});
}
// Adds an insertion point at the origin unless `more` already has a group 10; the `more` groups
// follow the name.
std::string insert(const std::string& name, const std::string& lay, int color, Groups more = {}) {
    Groups g = {{0, "INSERT"}, {8, lay}, {62, std::to_string(color)}, {2, name}};
    bool placed = false;
    // Once any group 10 is found, placed stays true.
    for (const auto& m : more) placed = placed || m.first == 10;
    if (!placed) g.insert(g.end(), {{10, "0"}, {20, "0"}, {30, "0"}});
    g.insert(g.end(), more.begin(), more.end());
    return ent(g);
}

// Colours are kept in list order, so each test checks order and count as well as values.
std::vector<Rgb> colorsOf(const DisplayList& list) {
    std::vector<Rgb> c;
    for (const Primitive& p : list.primitives()) c.push_back(p.color);
    return c;
}

// These are the colours the tests expect for index colours 1, 5 and 3.
constexpr Rgb kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

// RED uses colour 1 and BLUE colour 5; OFF has the negative colour -5, and FROZEN has flag 1 with
// colour 5.
const std::string kLayers =
    layer("RED", 1, 0) + layer("BLUE", 5, 0) + layer("OFF", -5, 0) + layer("FROZEN", 5, 1);

// Each case is walked in its own drawing. ByLayer on RED gives red. Colour 7 and a top-level
// ByBlock both give kForeground. True colour 8421376 is 0x808000 (128 * 65536 + 128 * 256) and
// overrides index 5. Off, frozen and invisible (group 60 = 1) draw nothing, and ByLayer on an
// unknown layer gives kForeground.
TEST(Walk, ModelSpaceColoursAndLayers) {
    struct Case {
        const char* what;
        std::string entity;
        std::vector<Rgb> colors;
    } cases[] = {
        {"by layer", line("RED", 256, 0, 0, 1, 0), {kRed}},
        {"index colour", line("RED", 3, 0, 0, 1, 0), {kGreen}},
        {"colour 7 follows the background", line("RED", 7, 0, 0, 1, 0), {kForeground}},
        {"by block at the top", line("RED", 0, 0, 0, 1, 0), {kForeground}},
        {"true colour wins", line("RED", 5, 0, 0, 1, 0) + ent({{420, "8421376"}}), {0x808000}},
        {"layer off", line("OFF", 1, 0, 0, 1, 0), {}},
        {"layer frozen", line("FROZEN", 1, 0, 0, 1, 0), {}},
        {"invisible entity", line("RED", 1, 0, 0, 1, 0) + ent({{60, "1"}}), {}},
        {"unknown layer", line("NOWHERE", 256, 0, 0, 1, 0), {kForeground}},
    };
    for (const Case& c : cases) {
        auto db = rendertest::drawingFromEntities(c.entity, kLayers);
        ASSERT_TRUE(db) << c.what;
        EXPECT_EQ(colorsOf(rendertest::walk(db.get())), c.colors) << c.what;
    }
}

// Expected colours follow the parts' order. A ByBlock part takes the reference's colour; a ByLayer
// part on layer 0 takes the colour of the reference's layer; the part on RED stays red. With a
// ByLayer reference on BLUE, the ByBlock part resolves through the reference to blue. With a
// reference on layer 0 in colour 1, the ByLayer part gets layer 0's colour 7, which is
// kForeground. A frozen reference layer hides every part, even the one on RED, and a missing block
// draws nothing.
TEST(Walk, BlockPartsTakeTheReferencesColourAndLayer) {
    // Parts: ByBlock on layer 0, ByLayer on layer 0, ByLayer on RED.
    std::string parts =
        line("0", 0, 0, 0, 1, 0) + line("0", 256, 0, 1, 1, 1) + line("RED", 256, 0, 2, 1, 2);
    std::string blocks = block("B", 0, 0, parts);
    struct Case {
        const char* what;
        std::string reference;
        std::vector<Rgb> colors;
    } cases[] = {
        {"green reference on BLUE", insert("B", "BLUE", 3), {kGreen, kBlue, kRed}},
        {"by-layer reference on BLUE", insert("B", "BLUE", 256), {kBlue, kBlue, kRed}},
        {"reference on layer 0", insert("B", "0", 1), {kRed, kForeground, kRed}},
        // Turning the reference's layer off hides only what lies on layer 0.
        {"reference on a layer that is off", insert("B", "OFF", 3), {kRed}},
        {"reference on a frozen layer", insert("B", "FROZEN", 3), {}},
        {"missing block", insert("NOPE", "BLUE", 3), {}},
    };
    for (const Case& c : cases) {
        auto db = rendertest::drawingFromEntities(c.reference, kLayers, blocks);
        ASSERT_TRUE(db) << c.what;
        EXPECT_EQ(colorsOf(rendertest::walk(db.get())), c.colors) << c.what;
    }
}

// INNER's line is ByBlock, INNER sits ByBlock in OUTER, and OUTER is inserted with colour 5, so
// blue passes down through two ByBlock levels.
TEST(Walk, NestedByBlockReachesThroughByBlockReferences) {
    std::string blocks = block("INNER", 0, 0, line("0", 0, 0, 0, 1, 0)) +
                         block("OUTER", 0, 0, insert("INNER", "0", 0));
    auto db = rendertest::drawingFromEntities(insert("OUTER", "0", 5), kLayers, blocks);
    ASSERT_TRUE(db);
    EXPECT_EQ(colorsOf(rendertest::walk(db.get())), std::vector<Rgb>{kBlue});
}

// Trace: the line (0,0)-(1,0) minus the base (1,1) gives (-1,-1)-(0,-1); scaling by 2 gives
// (-2,-2)-(0,-2); turning 90 degrees, (x, y) becomes (-y, x), gives (2,-2)-(2,0); adding the
// insertion point (10,10) gives (12,8)-(12,10).
TEST(Walk, ReferenceTransformScalesTurnsAndMovesAboutTheBasePoint) {
    std::string blocks = block("B", 1, 1, line("0", 7, 0, 0, 1, 0));
    auto db = rendertest::drawingFromEntities(
        insert("B", "0", 7, {{10, "10"}, {20, "10"}, {41, "2"}, {42, "2"}, {43, "1"}, {50, "90"}}),
        "", blocks);
    ASSERT_TRUE(db);
    DisplayList list = rendertest::walk(db.get());
    ASSERT_EQ(list.primitives().size(), 1u);
    auto pts = list.points(list.primitives()[0]);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_NEAR(pts[0].x, 12, 1e-9);
    EXPECT_NEAR(pts[0].y, 8, 1e-9);
    EXPECT_NEAR(pts[1].x, 12, 1e-9);
    EXPECT_NEAR(pts[1].y, 10, 1e-9);
}

// Groups 70 and 71 ask for 3 columns and 2 rows, spaced 5 and 7 apart. The set ignores order:
// copies start at x = 0, 5, 10 and y = 0, 7.
TEST(Walk, ArrayReferenceRepeatsInRowsAndColumns) {
    std::string blocks = block("B", 0, 0, line("0", 7, 0, 0, 1, 0));
    auto db = rendertest::drawingFromEntities(
        insert("B", "0", 7, {{70, "3"}, {71, "2"}, {44, "5"}, {45, "7"}}), "", blocks);
    ASSERT_TRUE(db);
    DisplayList list = rendertest::walk(db.get());
    std::set<std::pair<double, double>> starts;
    for (const Primitive& p : list.primitives())
        starts.insert({list.points(p)[0].x, list.points(p)[0].y});
    std::set<std::pair<double, double>> expected = {{0, 0}, {5, 0}, {10, 0},
                                                    {0, 7}, {5, 7}, {10, 7}};
    EXPECT_EQ(starts, expected);
}

// The 2 x 2 grid is turned 90 degrees. Copies step 5 along the turned x axis, (0, 5), and 7 along
// the turned y axis, (-7, 0). From the attribute at (1,2), that gives (1,7), (-6,2) and (-6,7).
TEST(Walk, ArrayReferenceShowsItsAttributesOnEveryCopy) {
    std::string blocks = block("B", 0, 0, line("0", 7, 0, 0, 1, 0));
    std::string ents =
        insert("B", "0", 7, {{66, "1"}, {50, "90"}, {70, "2"}, {71, "2"}, {44, "5"}, {45, "7"}}) +
        ent({{0, "ATTRIB"},
             {8, "0"},
             {10, "1"},
             {20, "2"},
             {30, "0"},
             {40, "1"},
             {1, "TAG"},
             {2, "A"},
             {70, "0"}}) +
        ent({{0, "SEQEND"}, {8, "0"}});
    auto db = rendertest::drawingFromEntities(ents, "", blocks);
    ASSERT_TRUE(db);
    DisplayList list = rendertest::walk(db.get());
    // The grid turns with the reference: columns go up, rows go left.
    std::set<std::pair<long, long>> at;
    for (const Primitive& p : list.primitives())
        if (p.kind == PrimitiveKind::Text)
            at.insert({std::lround(list.text(p).origin.x), std::lround(list.text(p).origin.y)});
    std::set<std::pair<long, long>> expected = {{1, 2}, {1, 7}, {-6, 2}, {-6, 7}};
    EXPECT_EQ(at, expected);
}

// LOOP holds a line and a reference to itself; only the outer reference's line is drawn, and the
// nested reference adds nothing.
TEST(Walk, SelfReferencingBlockIsDrawnOnce) {
    std::string blocks = block("LOOP", 0, 0, line("0", 7, 0, 0, 1, 1) + insert("LOOP", "0", 7));
    auto db = rendertest::drawingFromEntities(insert("LOOP", "0", 7), "", blocks);
    ASSERT_TRUE(db);
    EXPECT_EQ(rendertest::walk(db.get()).primitives().size(), 1u);
}

// With extrusion (0,0,-1), the arbitrary axis rule makes the object x axis (-1,0,0) and leaves y
// as (0,1,0). The centre (5,2) lands at (-5,2), so the unit circle spans x -6..-4 and y 1..3.
TEST(Walk, DownwardExtrusionMirrorsObjectCoordinates) {
    auto db = rendertest::drawingFromEntities(ent({{0, "CIRCLE"},
                                                   {8, "0"},
                                                   {10, "5"},
                                                   {20, "2"},
                                                   {30, "0"},
                                                   {40, "1"},
                                                   {210, "0"},
                                                   {220, "0"},
                                                   {230, "-1"}}));
    ASSERT_TRUE(db);
    DisplayList list = rendertest::walk(db.get());
    ASSERT_EQ(list.primitives().size(), 1u);
    Extents e = list.extents();
    EXPECT_NEAR(e.minX, -6, 1e-9);
    EXPECT_NEAR(e.maxX, -4, 1e-9);
    EXPECT_NEAR(e.minY, 1, 1e-9);
    EXPECT_NEAR(e.maxY, 3, 1e-9);
}

// Two boundary paths: an outer square from 0 to 10 given as a closed polyline, and an inner square
// from 4 to 6 given as four line edges. The pattern groups go just before the final seed count of
// 0.
std::string squareHatch(bool solid, const std::string& pattern) {
    Groups g = {{0, "HATCH"},
                {8, "0"},
                {100, "AcDbEntity"},
                {100, "AcDbHatch"},
                {10, "0"},
                {20, "0"},
                {30, "0"},
                {210, "0"},
                {220, "0"},
                {230, "1"},
                {2, solid ? "SOLID" : "USER"},
                {70, solid ? "1" : "0"},
                {71, "0"},
                {91, "2"},
                // Outer square 0..10 as a polyline path.
                {92, "3"},
                {72, "0"},
                {73, "1"},
                {93, "4"},
                {10, "0"},
                {20, "0"},
                {10, "10"},
                {20, "0"},
                {10, "10"},
                {20, "10"},
                {10, "0"},
                {20, "10"},
                {97, "0"},
                // Inner square 4..6 as line edges.
                {92, "16"},
                {93, "4"},
                {72, "1"},
                {10, "4"},
                {20, "4"},
                {11, "6"},
                {21, "4"},
                {72, "1"},
                {10, "6"},
                {20, "4"},
                {11, "6"},
                {21, "6"},
                {72, "1"},
                {10, "6"},
                {20, "6"},
                {11, "4"},
                {21, "6"},
                {72, "1"},
                {10, "4"},
                {20, "6"},
                {11, "4"},
                {21, "4"},
                {97, "0"},
                {75, "0"},
                {76, "1"}};
    return ent(g) + pattern + ent({{98, "0"}});
}

TEST(Walk, SolidHatchIsOneAreaWithItsHole) {
    auto db = rendertest::drawingFromEntities(squareHatch(true, ""));
    ASSERT_TRUE(db);
    DisplayList list = rendertest::walk(db.get());
    ASSERT_EQ(list.primitives().size(), 1u);
    const Primitive& p = list.primitives()[0];
    EXPECT_EQ(p.kind, PrimitiveKind::Polygon);
    // Two ring ends mean the outer square and the hole travel together in one polygon.
    EXPECT_EQ(list.ringEnds(p).size(), 2u);
}

// The pattern lines run at angle 0 from base (0, 0.5), each offset (0, 1) from the last, so they
// sit at y = 0.5 .. 9.5. Each line has two dash elements: 1 drawn, then 0.5 skipped.
TEST(Walk, PatternLinesStayInsideTheBoundaryAndOutOfHoles) {
    // Horizontal lines one unit apart, dashed 1 on, 0.5 off.
    std::string pattern = ent({{52, "0"},
                               {41, "1"},
                               {77, "0"},
                               {78, "1"},
                               {53, "0"},
                               {43, "0"},
                               {44, "0.5"},
                               {45, "0"},
                               {46, "1"},
                               {79, "2"},
                               {49, "1"},
                               {49, "-0.5"}});
    auto db = rendertest::drawingFromEntities(squareHatch(false, pattern));
    ASSERT_TRUE(db);
    DisplayList list = rendertest::walk(db.get());
    ASSERT_FALSE(list.primitives().empty());
    double drawn = 0;
    for (const Primitive& p : list.primitives()) {
        ASSERT_EQ(p.kind, PrimitiveKind::Polyline);
        auto pts = list.points(p);
        ASSERT_EQ(pts.size(), 2u);
        EXPECT_NEAR(pts[0].y, pts[1].y, 1e-12);
        EXPECT_LE(pts[1].x - pts[0].x, 1 + 1e-9);  // no dash longer than the pattern's
        for (Pt q : pts) {
            EXPECT_GE(q.x, -1e-9);
            EXPECT_LE(q.x, 10 + 1e-9);
            // The bounds are strict, so a dash that ends exactly on the hole's edge passes.
            bool inHole = q.x > 4 + 1e-9 && q.x < 6 - 1e-9 && q.y > 4 && q.y < 6;
            EXPECT_FALSE(inHole) << q.x << "," << q.y;
        }
        // Trace for the total: a whole line is inked on [0,1], [1.5,2.5], [3,4], [4.5,5.5], [6,7],
        // [7.5,8.5] and [9,10], which makes 7 units. On y = 4.5 and 5.5 the hole removes
        // [4.5,5.5], leaving 3 units on each side.
        drawn += pts[1].x - pts[0].x;
    }
    // Ten lines y = 0.5 .. 9.5, dashes from x = 0: 7 units inked on a whole line, 3 + 3 on
    // the two lines the hole cuts.
    EXPECT_NEAR(drawn, 8 * 7 + 2 * 6, 1e-9);
}

// Group 66 = 1 means attributes follow the reference up to SEQEND. The ATTDEF inside B is not
// drawn, the attribute with flag 1 is hidden, and a top-level ATTDEF shows its tag TOPTAG rather
// than its default value "v".
TEST(Walk, AttributesShowUnlessInvisibleAndDefinitionsOnlyAtTheTop) {
    std::string blocks = block("B", 0, 0,
                               ent({{0, "ATTDEF"},
                                    {8, "0"},
                                    {10, "0"},
                                    {20, "0"},
                                    {30, "0"},
                                    {40, "1"},
                                    {1, "x"},
                                    {3, "p"},
                                    {2, "INNER"},
                                    {70, "0"}}));
    std::string ents = insert("B", "0", 7, {{66, "1"}}) +
                       ent({{0, "ATTRIB"},
                            {8, "0"},
                            {10, "0"},
                            {20, "0"},
                            {30, "0"},
                            {40, "1"},
                            {1, "SHOWN"},
                            {2, "A"},
                            {70, "0"}}) +
                       ent({{0, "ATTRIB"},
                            {8, "0"},
                            {10, "0"},
                            {20, "0"},
                            {30, "0"},
                            {40, "1"},
                            {1, "HIDDEN"},
                            {2, "B"},
                            {70, "1"}}) +
                       ent({{0, "SEQEND"}, {8, "0"}}) +
                       ent({{0, "ATTDEF"},
                            {8, "0"},
                            {10, "0"},
                            {20, "5"},
                            {30, "0"},
                            {40, "1"},
                            {1, "v"},
                            {3, "p"},
                            {2, "TOPTAG"},
                            {70, "0"}});
    auto db = rendertest::drawingFromEntities(ents, "", blocks);
    ASSERT_TRUE(db);
    DisplayList list = rendertest::walk(db.get());
    std::vector<std::string> texts;
    for (const Primitive& p : list.primitives())
        if (p.kind == PrimitiveKind::Text) texts.emplace_back(list.text(p).text);
    EXPECT_EQ(texts, (std::vector<std::string>{"SHOWN", "TOPTAG"}));
}

// Each entity is damaged: a closed LWPOLYLINE with no vertices, a degree-3 SPLINE with 2 knots and
// 2 control points, a HATCH that promises 5 paths and 40 vertices but gives one point, a TEXT of
// height 0 with bad bytes, an MTEXT with negative height, attachment 99 and a cut-short \S, an
// ELLIPSE with a zero axis and ratio, a 3DSOLID, and an MLINE that claims 30000 vertices.
TEST(Walk, DamagedEntitiesDrawWhatTheyCanAndNothingCrashes) {
    std::string ents =
        ent({{0, "LWPOLYLINE"}, {8, "0"}, {90, "0"}, {70, "1"}}) +
        ent({{0, "SPLINE"},
             {8, "0"},
             {70, "0"},
             {71, "3"},
             {72, "2"},
             {73, "2"},
             {40, "0"},
             {40, "1"},
             {10, "0"},
             {20, "0"},
             {30, "0"},
             {10, "1"},
             {20, "1"},
             {30, "0"}}) +
        ent({{0, "HATCH"},
             {8, "0"},
             {100, "AcDbHatch"},
             {10, "0"},
             {20, "0"},
             {30, "0"},
             {2, "SOLID"},
             {70, "1"},
             {91, "5"},
             {92, "2"},
             {93, "40"},
             {10, "0"},
             {20, "0"}}) +
        ent({{0, "TEXT"},
             {8, "0"},
             {10, "0"},
             {20, "0"},
             {30, "0"},
             {40, "0"},
             {1, "bad \xff\xfe bytes"},
             {72, "5"}}) +
        ent({{0, "MTEXT"},
             {8, "0"},
             {10, "0"},
             {20, "0"},
             {30, "0"},
             {40, "-1"},
             {71, "99"},
             {1, "\\S"}}) +
        ent({{0, "ELLIPSE"},
             {8, "0"},
             {10, "0"},
             {20, "0"},
             {30, "0"},
             {11, "0"},
             {21, "0"},
             {31, "0"},
             {40, "0"}}) +
        ent({{0, "3DSOLID"}, {8, "0"}, {1, "acis"}}) +
        ent({{0, "MLINE"}, {8, "0"}, {73, "30000"}, {11, "0"}, {21, "0"}, {31, "0"}});
    auto db = rendertest::drawingFromEntities(ents);
    ASSERT_TRUE(db);
    WalkStats stats;
    DisplayList list = rendertest::walk(db.get(), &stats);
    // skippedKinds counts entities by kind name; the 3DSOLID is the only one expected there.
    EXPECT_EQ(stats.skippedKinds["3DSOLID"], 1u);
    // The spline with too few knots still shows its control polygon; the text its words.
    bool polygonOfSpline = false, text = false;
    for (const Primitive& p : list.primitives()) {
        // The spline's control polygon is recognised by its two points, the second at x = 1.
        if (p.kind == PrimitiveKind::Polyline && p.count == 2 && list.points(p)[1].x == 1)
            polygonOfSpline = true;
        if (p.kind == PrimitiveKind::Text) {
            text = list.text(p).text.starts_with("bad ");
            EXPECT_TRUE(std::isfinite(list.text(p).xAxis.x)) << list.text(p).text;
        }
    }
    EXPECT_TRUE(polygonOfSpline);
    EXPECT_TRUE(text);
    rendertest::ScratchDir dir;
    // The same database is then rendered to an .svg and a .png file, and each call must return
    // eOk.
    EXPECT_EQ(arxhostRenderDrawing(db.get(), (dir / "d.svg").c_str(), {}), Acad::eOk);
    EXPECT_EQ(arxhostRenderDrawing(db.get(), (dir / "d.png").c_str(), {}), Acad::eOk);
}

}  // namespace

namespace {

// Each block Bi draws a line and refers to B(i+1), placed at (0,1).
TEST(Walk, DeepNestingStopsBeforeTheStackDoes) {
    // B0 holds a line and a reference to B1, B1 to B2, ... 1000 levels down.
    std::string blocks;
    const int depth = 1000;
    // The last block, B999, has no reference.
    for (int i = 0; i < depth; ++i)
        blocks += "0\nBLOCK\n8\n0\n2\nB" + std::to_string(i) + "\n70\n0\n10\n0\n20\n0\n30\n0\n" +
                  "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n" +
                  (i + 1 < depth
                       ? "0\nINSERT\n8\n0\n2\nB" + std::to_string(i + 1) + "\n10\n0\n20\n1\n30\n0\n"
                       : std::string()) +
                  "0\nENDBLK\n8\n0\n";
    auto db = rendertest::drawingFromEntities("0\nINSERT\n8\n0\n2\nB0\n10\n0\n20\n0\n30\n0\n", "",
                                              blocks);
    ASSERT_TRUE(db);
    arxhost::render::WalkStats stats;
    auto list = rendertest::walk(db.get(), &stats);
    EXPECT_EQ(stats.skippedKinds["blocks nested too deep"], 1u);
    // Counting model space as level 1 of 200, blocks B0..B198 fill levels 2 to 200, giving one
    // line each: 199 lines. The reference to B199 is skipped once, and nothing below it is
    // reached.
    EXPECT_EQ(list.primitives().size(), 199u);  // the model space is the first of 200 levels
}

}  // namespace

namespace {

// Two display lists draw the same when their primitives, points, texts and dash patterns
// agree in order (dash pattern numbers may differ).
void expectSameList(const DisplayList& a, const DisplayList& b, const std::string& label) {
    // Coordinates, colours and text fields are compared exactly, not within a tolerance, so both
    // walks must give bitwise-equal values. Of a text, only its string, advance and origin.x are
    // compared.
    ASSERT_EQ(a.primitives().size(), b.primitives().size()) << label;
    for (std::size_t i = 0; i < a.primitives().size(); ++i) {
        const Primitive& p = a.primitives()[i];
        const Primitive& q = b.primitives()[i];
        std::string where = label + " primitive " + std::to_string(i);
        ASSERT_EQ(p.kind, q.kind) << where;
        EXPECT_EQ(p.closed, q.closed) << where;
        EXPECT_EQ(p.color, q.color) << where;
        auto pp = a.points(p), qp = b.points(q);
        ASSERT_EQ(pp.size(), qp.size()) << where;
        for (std::size_t k = 0; k < pp.size(); ++k) {
            EXPECT_EQ(pp[k].x, qp[k].x) << where;
            EXPECT_EQ(pp[k].y, qp[k].y) << where;
        }
        auto pd = a.dashes(p), qd = b.dashes(q);
        // The dash values are compared rather than pattern numbers, since those may differ between
        // lists.
        EXPECT_TRUE(std::equal(pd.begin(), pd.end(), qd.begin(), qd.end())) << where;
        if (p.kind == PrimitiveKind::Polygon) {
            auto pr = a.ringEnds(p), qr = b.ringEnds(q);
            EXPECT_TRUE(std::equal(pr.begin(), pr.end(), qr.begin(), qr.end())) << where;
        }
        if (p.kind == PrimitiveKind::Ellipse) {
            EXPECT_EQ(a.params(p), b.params(q)) << where;
        }
        if (p.kind == PrimitiveKind::Text) {
            EXPECT_EQ(a.text(p).text, b.text(q).text) << where;
            EXPECT_EQ(a.text(p).advance, b.text(q).advance) << where;
            EXPECT_EQ(a.text(p).origin.x, b.text(q).origin.x) << where;
        }
    }
}

}  // namespace

// Each fixture .dxf, plus each shared sample that exists, is walked twice: once with parallelFrom
// at SIZE_MAX and once at 1. The two lists, entity counts and skipped kinds must match.
TEST(Walk, ModelSpaceWalkedInTwoHalvesGivesTheSameList) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(rendertest::testDir() / "fixtures"))
        if (e.path().extension() == ".dxf") files.push_back(e.path());
    // The shared samples when they are there; the missing one is named once the
    // fixtures have been walked.
    fs::path missing;
    for (const char* s : {"ezdxf/examples_dxf/uncommon.dxf",
                          "dxf-vuer/public/samples/floorplan.dxf", "libredwg/example_r12.dxf"}) {
        const fs::path sample = fs::path(KSTV_SAMPLES_DIR) / s;
        // A sample that is absent is left out; only the first one missing is kept for the skip
        // message.
        if (fs::exists(sample))
            files.push_back(sample);
        else if (missing.empty())
            missing = sample;
    }
    for (const fs::path& f : files) {
        auto db = rendertest::readDrawing(f);
        ASSERT_TRUE(db) << f;
        WalkOptions whole, halves;
        whole.parallelFrom = SIZE_MAX;
        halves.parallelFrom = 1;
        DisplayList a, b;
        WalkStats sa, sb;
        ASSERT_EQ(walkModelSpace(db.get(), a, whole, &sa), Acad::eOk);
        ASSERT_EQ(walkModelSpace(db.get(), b, halves, &sb), Acad::eOk);
        // Requiring at least one primitive keeps the comparison from passing on two empty lists.
        EXPECT_GT(a.primitives().size(), 0u) << f;
        expectSameList(a, b, f.filename().string());
        EXPECT_EQ(sa.entities, sb.entities) << f;
        EXPECT_EQ(sa.skippedKinds, sb.skippedKinds) << f;
    }
    // The skip comes after the loop, so every file found is still compared before the test reports
    // itself skipped.
    if (!missing.empty()) GTEST_SKIP() << "no shared sample " << missing;
}
