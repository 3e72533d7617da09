// BLOCKS section: the two layout blocks, the user blocks with their attribute definitions and
// one anonymous block per dimension holding the lines, arrows and text that draw it.
#include <cmath>
#include <string>

#include "drawing_model.h"

namespace kstv::bench {
namespace {

// Dimension style Standard at DIMSCALE 100, in drawing units.
constexpr double kArrow = 250.0;
// Extension lines start this far from the measured point and run this far past the dimension line.
constexpr double kExtOffset = 62.5;
constexpr double kExtBeyond = 125.0;
constexpr double kDimText = 250.0;

// Each block entity takes the next handle from the shared sequence, so the order of these calls
// fixes the handles in the file.
EntityBase in_block(Drawing& d, std::uint64_t record, std::string_view layer = "0") {
    EntityBase e;
    e.handle = d.handles.take();
    e.owner = record;
    e.layer = layer;
    return e;
}

// Shape fields are read per kind: a line runs from (a,b) to (c,d), an arc has centre (a,b), radius
// c and angles d to e, a rectangle has corner (a,b), width c and height d.
void write_shape(Drawing& d, std::uint64_t record, const Shape& s) {
    DxfWriter& w = d.out;
    EntityBase e = in_block(d, record);
    switch (s.kind) {
        case Shape::kLine:
            write_line(w, e, {s.a, s.b}, {s.c, s.d});
            break;
        case Shape::kArc:
            write_arc(w, e, {s.a, s.b}, s.c, s.d, s.e);
            break;
        case Shape::kCircle:
            write_circle(w, e, {s.a, s.b}, s.c);
            break;
        case Shape::kRect: {
            // Corners run counterclockwise from (a,b); the closed flag supplies the fourth side.
            const Vertex corners[] = {
                {{s.a, s.b}}, {{s.a + s.c, s.b}}, {{s.a + s.c, s.b + s.d}}, {{s.a, s.b + s.d}}};
            write_lwpolyline(w, e, corners, true);
            break;
        }
    }
}

void write_user_block(Drawing& d, const BlockDef& b, std::uint64_t record) {
    EntityBase begin = in_block(d, record);
    // Flag 2 marks a block with attribute definitions; plain blocks get 0.
    write_block_begin(d.out, begin, b.name, b.attdefs.empty() ? 0 : 2, {0.0, 0.0});
    for (const Shape& s : b.shapes) write_shape(d, record, s);
    for (const AttDefDef& a : b.attdefs) {
        TextSpec t;
        t.at = a.at;
        t.height = a.height;
        t.value = a.value;
        write_attdef(d.out, in_block(d, record), t, a.tag, a.prompt);
    }
    // Handles are taken in the order BLOCK, shapes, ATTDEFs, ENDBLK.
    write_block_end(d.out, in_block(d, record));
}

Vec2 add(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 scale(Vec2 a, double s) { return {a.x * s, a.y * s}; }

std::string dimension_text(double measurement) {
    // "\A1;" prefix then the rounded value: 2499.6 gives "\A1;2500".
    return "\\A1;" + std::to_string(static_cast<long>(std::lround(measurement)));
}

void write_dimension_block(Drawing& d, std::size_t number, std::uint64_t record) {
    // Rebuilds the stream of the dimension's own entity index, so dimension_geometry returns
    // exactly the geometry write_entities gives the DIMENSION that names this block.
    Rng rng = entity_rng(d.seed, d.dimension_entities[number]);
    DimensionGeometry g = dimension_geometry(rng);
    DxfWriter& w = d.out;
    std::string name = dimension_block_name(number);
    write_block_begin(w, in_block(d, record), name, 1, {0.0, 0.0});

    // Directions are exact so the block's points repeat the dimension's digits.
    bool vertical = g.angle != 0.0;
    // Any non-zero angle is treated as a vertical dimension.
    Vec2 along = vertical ? Vec2{0.0, 1.0} : Vec2{1.0, 0.0};
    // q1 projects p1 onto the dimension line through def: horizontally it becomes (p1.x, def.y).
    Vec2 q1 = vertical ? Vec2{g.def.x, g.p1.y} : Vec2{g.p1.x, g.def.y};
    Vec2 q2 = g.def;
    auto ext_line = [&](Vec2 from, Vec2 to) {
        // Extension lines run perpendicular to the dimension line, from the measured point towards
        // it.
        Vec2 dir = vertical ? Vec2{to.x < from.x ? -1.0 : 1.0, 0.0}
                            : Vec2{0.0, to.y < from.y ? -1.0 : 1.0};
        EntityBase e = in_block(d, record);
        // Colour 0 is ByBlock, so these pieces take on the DIMENSION's colour.
        e.color = 0;
        write_line(w, e, add(from, scale(dir, kExtOffset)), add(to, scale(dir, kExtBeyond)));
    };
    EntityBase dim_line = in_block(d, record);
    dim_line.color = 0;
    write_line(w, dim_line, q1, q2);
    ext_line(g.p1, q1);
    ext_line(g.p2, q2);

    Vec2 across = vertical ? Vec2{-1.0, 0.0} : Vec2{0.0, 1.0};
    auto arrow = [&](Vec2 tip, double sense) {
        // `sense` flips the direction so each arrow's base lies back along the line from its tip;
        // the half-width is kArrow / 6, about 41.7.
        Vec2 back = add(tip, scale(along, sense * kArrow));
        Vec2 left = add(back, scale(across, kArrow / 6.0));
        Vec2 right = add(back, scale(across, -kArrow / 6.0));
        EntityBase e = in_block(d, record);
        e.color = 0;
        // Repeating `right` as the fourth corner makes the SOLID a triangle.
        write_solid(w, e, tip, left, right, right);
    };
    arrow(q1, 1.0);
    arrow(q2, -1.0);

    MTextSpec text;
    text.at = g.text_mid;
    text.height = kDimText;
    // 5 is the middle of the 1..9 attachment grid.
    text.attach = 5;
    std::string value = dimension_text(g.measurement);
    text.value = value;
    text.rotation = g.angle;
    EntityBase t = in_block(d, record);
    t.color = 0;
    write_mtext(w, t, text);

    // The measured points and def go on Defpoints, one POINT each.
    for (Vec2 p : {g.p1, g.p2, g.def}) write_point(w, in_block(d, record, "Defpoints"), p);
    write_block_end(w, in_block(d, record));
}

// Layout blocks use the fixed handles passed in instead of drawing from the sequence.
void write_layout_block(Drawing& d, std::uint64_t record, std::uint64_t begin, std::uint64_t end,
                        std::string_view name, bool paper) {
    EntityBase b;
    b.handle = begin;
    b.owner = record;
    b.paper_space = paper;
    write_block_begin(d.out, b, name, 0, {0.0, 0.0});
    EntityBase e;
    e.handle = end;
    e.owner = record;
    e.paper_space = paper;
    write_block_end(d.out, e);
}

}  // namespace

void write_blocks(Drawing& d) {
    DxfWriter& w = d.out;
    w.str(0, "SECTION");
    w.str(2, "BLOCKS");
    // Order: the two layouts, the user blocks, then one block per dimension.
    write_layout_block(d, fixed::kModelSpaceRecord, fixed::kModelSpaceBlock, fixed::kModelSpaceEnd,
                       "*Model_Space", false);
    write_layout_block(d, fixed::kPaperSpaceRecord, fixed::kPaperSpaceBlock, fixed::kPaperSpaceEnd,
                       "*Paper_Space", true);
    const auto& blocks = user_blocks();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // user_block_records is indexed like user_blocks().
        write_user_block(d, blocks[i], d.user_block_records[i]);
    }
    for (std::size_t i = 0; i < d.dimension_entities.size(); ++i) {
        // Dimension block records are consecutive, the i-th matching the i-th dimension entity.
        write_dimension_block(d, i, d.first_dimension_record + i);
    }
    w.str(0, "ENDSEC");
}

}  // namespace kstv::bench
