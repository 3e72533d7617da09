/*
 * Supplies the fixed and seeded parts of the generated drawing: the layer table, the user block
 * definitions, the planned kind of every entity, the geometry of each linear dimension and the
 * names of the anonymous dimension blocks. The two tables are function-local statics, built once
 * and handed out by span or reference. plan_kinds consumes one seeded stream for the whole plan.
 * dimension_geometry only consumes the stream its caller passes in, so two equal streams give
 * equal geometry.
 */
#include "drawing_model.h"

#include <cmath>

namespace kstv::bench {

// The table sits in static storage, so the returned span stays valid for the whole run. It holds
// 30 layers as name, colour number and linetype, and every linetype is either Continuous or
// DASHED.
std::span<const LayerDef> layers() {
    static constexpr LayerDef kLayers[] = {
        {"0", 7, "Continuous"},           {"Defpoints", 7, "Continuous"},
        {"A-WALL", 2, "Continuous"},      {"A-WALL-PATT", 8, "Continuous"},
        {"A-DOOR", 3, "Continuous"},      {"A-GLAZ", 4, "Continuous"},
        {"A-FURN", 6, "Continuous"},      {"A-FLOR", 9, "Continuous"},
        {"A-CLNG", 8, "DASHED"},          {"A-ROOF", 5, "DASHED"},
        {"A-STRS", 1, "Continuous"},      {"A-EQPM", 30, "Continuous"},
        {"A-AREA", 140, "Continuous"},    {"A-ANNO-TEXT", 7, "Continuous"},
        {"A-ANNO-DIMS", 1, "Continuous"}, {"A-ANNO-SYMB", 3, "Continuous"},
        {"A-DETL", 252, "Continuous"},    {"A-SECT", 4, "Continuous"},
        {"S-GRID", 8, "DASHED"},          {"S-COLS", 5, "Continuous"},
        {"S-BEAM", 5, "DASHED"},          {"E-LITE", 40, "Continuous"},
        {"E-POWR", 1, "Continuous"},      {"M-HVAC", 150, "Continuous"},
        {"P-SANR", 170, "Continuous"},    {"C-TOPO", 34, "Continuous"},
        {"C-ROAD", 253, "Continuous"},    {"L-PLNT", 82, "Continuous"},
        {"G-ANNO-TTLB", 7, "Continuous"}, {"G-XREF", 251, "Continuous"},
    };
    return kLayers;
}

const std::vector<BlockDef>& user_blocks() {
    using S = Shape;
    // Built on the first call and shared by reference afterwards. There are 21 blocks, and their
    // weights add up to 119, of which DOOR_900 has 12. Shape numbers follow the Shape layout, with
    // unused trailing values set to zero. For example, DOOR_800's arc has centre (0,0) and radius
    // 800 and runs from 0 to 90 degrees, and its rect spans x -50..850 and y -50..0. Attribute
    // definitions give tag, prompt, default value, position and text height.
    static const std::vector<BlockDef> kBlocks = {
        {"DOOR_800",
         "A-DOOR",
         9,
         {{S::kLine, 0, 0, 0, 800, 0},
          {S::kArc, 0, 0, 800, 0, 90},
          {S::kRect, -50, -50, 900, 50, 0}},
         {{"DOOR_NO", "Door number", "D01", {350, -300}, 150}}},
        {"DOOR_900",
         "A-DOOR",
         12,
         {{S::kLine, 0, 0, 0, 900, 0},
          {S::kArc, 0, 0, 900, 0, 90},
          {S::kRect, -50, -50, 1000, 50, 0}},
         {{"DOOR_NO", "Door number", "D02", {400, -300}, 150}}},
        {"DOOR_1000",
         "A-DOOR",
         6,
         {{S::kLine, 0, 0, 0, 1000, 0},
          {S::kArc, 0, 0, 1000, 0, 90},
          {S::kRect, -50, -50, 1100, 50, 0}},
         {{"DOOR_NO", "Door number", "D03", {450, -300}, 150},
          {"FIRE_RATING", "Fire rating", "EI30", {450, -500}, 100}}},
        {"WINDOW_900",
         "A-GLAZ",
         8,
         {{S::kRect, 0, 0, 900, 200, 0},
          {S::kLine, 0, 90, 900, 90, 0},
          {S::kLine, 0, 110, 900, 110, 0}},
         {{"WIN_NO", "Window number", "W01", {450, 350}, 150}}},
        {"WINDOW_1200",
         "A-GLAZ",
         10,
         {{S::kRect, 0, 0, 1200, 200, 0},
          {S::kLine, 0, 90, 1200, 90, 0},
          {S::kLine, 0, 110, 1200, 110, 0}},
         {{"WIN_NO", "Window number", "W02", {600, 350}, 150}}},
        {"WINDOW_1800",
         "A-GLAZ",
         6,
         {{S::kRect, 0, 0, 1800, 200, 0},
          {S::kLine, 0, 100, 1800, 100, 0},
          {S::kLine, 900, 0, 900, 200, 0}},
         {{"WIN_NO", "Window number", "W03", {900, 350}, 150},
          {"SILL", "Sill height", "900", {900, 550}, 100}}},
        {"TITLE_A1",
         "G-ANNO-TTLB",
         1,
         {{S::kRect, 0, 0, 841, 594, 0},
          {S::kRect, 20, 10, 811, 574, 0},
          {S::kRect, 651, 10, 180, 80, 0},
          {S::kLine, 651, 30, 831, 30, 0},
          {S::kLine, 651, 50, 831, 50, 0},
          {S::kLine, 651, 70, 831, 70, 0}},
         {{"TITLE", "Drawing title", "GROUND FLOOR PLAN", {656, 75}, 5},
          {"PROJECT", "Project", "RIVERSIDE OFFICES", {656, 55}, 3.5},
          {"DRAWING_NO", "Drawing number", "A-101", {656, 35}, 3.5},
          {"SCALE", "Scale", "1:100", {656, 15}, 2.5},
          {"DATE", "Date", "2024-03-18", {700, 15}, 2.5},
          {"DRAWN", "Drawn by", "JK", {760, 15}, 2.5},
          {"REV", "Revision", "C", {810, 15}, 2.5}}},
        {"TITLE_A3",
         "G-ANNO-TTLB",
         1,
         {{S::kRect, 0, 0, 420, 297, 0},
          {S::kRect, 10, 10, 400, 277, 0},
          {S::kRect, 290, 10, 120, 50, 0},
          {S::kLine, 290, 30, 410, 30, 0}},
         {{"TITLE", "Drawing title", "DETAIL SECTIONS", {293, 45}, 3.5},
          {"DRAWING_NO", "Drawing number", "A-501", {293, 20}, 2.5},
          {"SCALE", "Scale", "1:20", {293, 13}, 2.5},
          {"REV", "Revision", "A", {395, 13}, 2.5}}},
        {"NORTH_ARROW",
         "A-ANNO-SYMB",
         1,
         {{S::kCircle, 0, 0, 500, 0, 0},
          {S::kLine, 0, -500, 0, 700, 0},
          {S::kLine, -200, 200, 0, 700, 0},
          {S::kLine, 200, 200, 0, 700, 0}},
         {}},
        {"GRID_BUBBLE",
         "S-GRID",
         6,
         {{S::kCircle, 0, 0, 400, 0, 0}},
         {{"GRID", "Grid line", "A", {0, 0}, 350}}},
        {"LEVEL_MARK",
         "A-ANNO-SYMB",
         4,
         {{S::kLine, -150, 150, 0, 0, 0},
          {S::kLine, 0, 0, 150, 150, 0},
          {S::kLine, -150, 150, 1500, 150, 0}},
         {{"LEVEL", "Level", "+0.000", {200, 200}, 200}}},
        {"SECTION_MARK",
         "A-ANNO-SYMB",
         3,
         {{S::kCircle, 0, 0, 500, 0, 0},
          {S::kLine, -500, 0, 500, 0, 0},
          {S::kLine, 0, 500, 1200, 500, 0}},
         {{"SECTION", "Section", "1", {0, 150}, 250}, {"SHEET", "Sheet", "A-301", {0, -350}, 150}}},
        {"ROOM_TAG",
         "A-AREA",
         10,
         {{S::kRect, -900, -450, 1800, 900, 0}},
         {{"NAME", "Room name", "OFFICE", {0, 200}, 200},
          {"NUMBER", "Room number", "0.01", {0, -50}, 150},
          {"AREA", "Room area", "12.5 m2", {0, -300}, 120}}},
        {"COLUMN_400",
         "S-COLS",
         8,
         {{S::kRect, -200, -200, 400, 400, 0},
          {S::kLine, -200, -200, 200, 200, 0},
          {S::kLine, -200, 200, 200, -200, 0}},
         {{"COLUMN", "Column mark", "C1", {250, 250}, 150}}},
        {"LIGHT_FITTING",
         "E-LITE",
         9,
         {{S::kCircle, 0, 0, 300, 0, 0},
          {S::kLine, -212, -212, 212, 212, 0},
          {S::kLine, -212, 212, 212, -212, 0}},
         {{"CIRCUIT", "Circuit", "L1-04", {350, 0}, 120}}},
        {"SOCKET",
         "E-POWR",
         8,
         {{S::kCircle, 0, 0, 150, 0, 0},
          {S::kLine, -150, 0, 150, 0, 0},
          {S::kLine, 0, 150, 0, 350, 0}},
         {{"CIRCUIT", "Circuit", "P2-11", {200, 0}, 100}}},
        {"WC",
         "P-SANR",
         3,
         {{S::kRect, 0, 0, 400, 180, 0},
          {S::kArc, 200, 450, 220, 180, 360},
          {S::kLine, -20, 180, -20, 450, 0},
          {S::kLine, 420, 180, 420, 450, 0}},
         {}},
        {"BASIN",
         "P-SANR",
         3,
         {{S::kRect, 0, 0, 550, 420, 0}, {S::kCircle, 275, 230, 150, 0, 0}},
         {}},
        {"TABLE_1800",
         "A-FURN",
         4,
         {{S::kRect, 0, 0, 1800, 900, 0},
          {S::kRect, 300, -300, 450, 250, 0},
          {S::kRect, 1050, -300, 450, 250, 0}},
         {}},
        {"CHAIR",
         "A-FURN",
         5,
         {{S::kRect, 0, 0, 450, 450, 0}, {S::kArc, 225, 450, 225, 0, 180}},
         {}},
        {"TREE",
         "L-PLNT",
         2,
         {{S::kCircle, 0, 0, 2500, 0, 0},
          {S::kCircle, 0, 0, 1800, 0, 0},
          {S::kCircle, 0, 0, 150, 0, 0}},
         {}},
    };
    return kBlocks;
}

// All kinds come from one stream derived from the seed. The same seed and count always give the
// same plan, and a longer plan begins with the shorter one.
std::vector<Kind> plan_kinds(std::uint64_t seed, std::size_t count) {
    Rng rng(seed ^ 0x5EEDC0DEull);
    std::vector<Kind> kinds(count);
    for (Kind& k : kinds) {
        // The roll is in 0..999.
        int roll = rng.below(1000);
        int kind = 0;
        // Subtracts each kind's share until the roll falls inside one. The shares add up to
        // exactly 1000, so the walk always stops at a valid kind. Example: roll 512 passes kLine
        // (leaving 112) and kLwPolyline (leaving 12), then stops at kPolyline because 12 < 30.
        while (roll >= kKindPerMille[static_cast<std::size_t>(kind)]) {
            roll -= kKindPerMille[static_cast<std::size_t>(kind)];
            ++kind;
        }
        k = static_cast<Kind>(kind);
    }
    return kinds;
}

DimensionGeometry dimension_geometry(Rng& rng) {
    DimensionGeometry g;
    // About 35% of dimensions are vertical. The draws come in a fixed order: orientation, anchor
    // x, anchor y, length, skew, offset. The braced initialiser of a guarantees that x is drawn
    // before y.
    bool vertical = rng.chance(0.35);
    g.angle = vertical ? 90.0 : 0.0;
    // Measured points sit on a 5 mm grid like wall corners; the length is rounded to it too.
    auto grid = [&](double lo, double hi) { return std::round(rng.range(lo, hi) / 5.0) * 5.0; };
    // The anchor keeps kReach (12000) clear of every edge. The farthest point reaches 9000 along
    // plus 600 across from it, and the dimension line and text add up to 2175 more, all inside
    // that margin.
    Vec2 a{grid(kExtMin.x + kReach, kExtMax.x - kReach),
           grid(kExtMin.y + kReach, kExtMax.y - kReach)};
    double length = grid(300.0, 9000.0);
    double skew = grid(-600.0, 600.0);
    double offset = grid(600.0, 2000.0);
    // Vertical: the dimension line is offset left of the leftmost measured point, and the text
    // sits 175 further left, halfway up the length.
    if (vertical) {
        g.p1 = a;
        g.p2 = {a.x + skew, a.y + length};
        double line_x = std::min(g.p1.x, g.p2.x) - offset;
        g.def = {line_x, g.p2.y};
        g.text_mid = {line_x - 175.0, a.y + length / 2.0};
    } else {
        g.p1 = a;
        g.p2 = {a.x + length, a.y + skew};
        double line_y = std::max(g.p1.y, g.p2.y) + offset;
        g.def = {g.p2.x, line_y};
        g.text_mid = {a.x + length / 2.0, line_y + 175.0};
    }
    // The skew lies across the measured axis, so a dimension rotated to 0 or 90 degrees measures
    // exactly the length, not the p1–p2 distance.
    g.measurement = length;
    return g;
}

// Numbering starts at one, so number 41 gives "*D42"; the leading asterisk names an anonymous
// block.
std::string dimension_block_name(std::size_t number) { return "*D" + std::to_string(number + 1); }

}  // namespace kstv::bench
