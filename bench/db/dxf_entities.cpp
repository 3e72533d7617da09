/*
 * Writes drawing entities as DXF group code and value pairs through a DxfWriter, in call order.
 * Each writer starts with head, which emits the type, handle, owner and common entity groups. The
 * subclass markers and type-specific groups follow in DXF order, and every writer except SEQEND
 * ends with tail for optional xdata. A 2D polyline takes extra handles from a HandleSeq and writes
 * its own VERTEX children and SEQEND, all owned by it. An INSERT only flags that attributes follow
 * and leaves the ATTRIB and SEQEND entities to its caller.
 */
#include "dxf_entities.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kstv::bench {
namespace {

// MTEXT strings longer than this go out as 3-group chunks ahead of the final 1 group.
constexpr std::size_t kMTextChunk = 250;

// Optional groups appear only when they differ from the defaults. 67 is written only for paper
// space, and the linetype only when non-empty. The colour is skipped at 256 and the lineweight at
// -1, so the reader's by-layer defaults apply.
void head(DxfWriter& w, std::string_view type, const EntityBase& e) {
    w.str(0, type);
    w.handle(5, e.handle);
    w.handle(330, e.owner);
    w.str(100, "AcDbEntity");
    if (e.paper_space) w.i16(67, 1);
    w.str(8, e.layer);
    if (!e.linetype.empty()) w.str(6, e.linetype);
    if (e.color != 256) w.i16(62, e.color);
    if (e.lineweight != -1) w.i16(370, e.lineweight);
}

// A null xdata pointer writes nothing. Otherwise the 1001 application name comes first, because it
// opens the xdata, followed by one string, one real and one 16-bit integer.
void tail(DxfWriter& w, const EntityBase& e) {
    if (e.xdata == nullptr) return;
    w.str(1001, e.xdata->app);
    w.str(1000, e.xdata->text);
    w.real(1040, e.xdata->real);
    w.i16(1070, e.xdata->integer);
}

// The unit Z normal puts the entity in the XY plane.
void extrusion(DxfWriter& w) { w.xyz(210, 0.0, 0.0, 1.0); }

// The AcDbText part shared by TEXT, ATTRIB and ATTDEF.
void text_body(DxfWriter& w, const TextSpec& t) {
    w.str(100, "AcDbText");
    w.xyz(10, t.at);
    w.real(40, t.height);
    w.str(1, t.value);
    // Rotation, style and horizontal alignment are left out at their defaults of 0, "Standard" and
    // 0.
    if (t.rotation != 0.0) w.real(50, t.rotation);
    if (t.style != "Standard") w.str(7, t.style);
    if (t.halign != 0) w.i16(72, t.halign);
    // Left, baseline text is placed by 10 alone, so 11 appears only with a non-default alignment.
    // Vertical alignment is left to callers because its code differs: 73 for TEXT, 74 for ATTRIB
    // and ATTDEF, each after its own subclass marker.
    if (t.halign != 0 || t.valign != 0) w.xyz(11, t.align);
}

// The child keeps the parent's layer, colour, linetype, lineweight and space, gets its own handle
// and becomes owned by the parent. It drops the xdata, so only the parent carries it.
EntityBase child_of(const EntityBase& parent, std::uint64_t handle) {
    EntityBase c = parent;
    c.handle = handle;
    c.owner = parent.handle;
    c.xdata = nullptr;
    return c;
}

// Rotates counter-clockwise about the origin, in degrees; rotate({1, 0}, 90) gives about {0, 1}.
Vec2 rotate(Vec2 v, double degrees) {
    double r = degrees * std::numbers::pi / 180.0;
    double c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace

void write_line(DxfWriter& w, const EntityBase& e, Vec2 a, Vec2 b) {
    head(w, "LINE", e);
    w.str(100, "AcDbLine");
    w.xyz(10, a);
    w.xyz(11, b);
    tail(w, e);
}

void write_circle(DxfWriter& w, const EntityBase& e, Vec2 center, double radius) {
    head(w, "CIRCLE", e);
    w.str(100, "AcDbCircle");
    w.xyz(10, center);
    w.real(40, radius);
    tail(w, e);
}

void write_arc(DxfWriter& w, const EntityBase& e, Vec2 center, double radius, double start,
               double end) {
    head(w, "ARC", e);
    w.str(100, "AcDbCircle");
    w.xyz(10, center);
    w.real(40, radius);
    // ARC extends CIRCLE, so the AcDbCircle marker, centre and radius come before the AcDbArc
    // angles.
    w.str(100, "AcDbArc");
    w.real(50, start);
    w.real(51, end);
    tail(w, e);
}

void write_ellipse(DxfWriter& w, const EntityBase& e, Vec2 center, Vec2 major, double ratio,
                   double start_param, double end_param) {
    head(w, "ELLIPSE", e);
    w.str(100, "AcDbEllipse");
    w.xyz(10, center);
    // Group 11 is the major-axis endpoint relative to the centre, and ratio 40 scales it to give
    // the minor axis.
    w.xyz(11, major);
    extrusion(w);
    w.real(40, ratio);
    w.real(41, start_param);
    w.real(42, end_param);
    tail(w, e);
}

void write_point(DxfWriter& w, const EntityBase& e, Vec2 at) {
    head(w, "POINT", e);
    w.str(100, "AcDbPoint");
    w.xyz(10, at);
    tail(w, e);
}

void write_solid(DxfWriter& w, const EntityBase& e, Vec2 c0, Vec2 c1, Vec2 c2, Vec2 c3) {
    head(w, "SOLID", e);
    w.str(100, "AcDbTrace");
    w.xyz(10, c0);
    w.xyz(11, c1);
    w.xyz(12, c2);
    w.xyz(13, c3);
    tail(w, e);
}

void write_lwpolyline(DxfWriter& w, const EntityBase& e, std::span<const Vertex> vertices,
                      bool closed) {
    head(w, "LWPOLYLINE", e);
    w.str(100, "AcDbPolyline");
    // The vertex count comes before the vertices, and 43 sets a constant width of zero; an empty
    // span writes a count of 0.
    w.i32(90, static_cast<long>(vertices.size()));
    w.i16(70, closed ? 1 : 0);
    w.real(43, 0.0);
    for (const Vertex& v : vertices) {
        w.xy(10, v.p);
        // A bulge is written only after its own vertex and only when non-zero; a missing 42 means
        // a straight segment.
        if (v.bulge != 0.0) w.real(42, v.bulge);
    }
    tail(w, e);
}

void write_polyline2d(DxfWriter& w, const EntityBase& e, std::span<const Vertex> vertices,
                      bool closed, HandleSeq& handles) {
    head(w, "POLYLINE", e);
    w.str(100, "AcDb2dPolyline");
    // Setting 66 to 1 announces the VERTEX entities that follow. The 10 point is always zero
    // because the vertices carry the positions.
    w.i16(66, 1);
    w.xyz(10, 0.0, 0.0, 0.0);
    w.i16(70, closed ? 1 : 0);
    tail(w, e);
    // Each VERTEX, and then the SEQEND, takes the next handle in order, so n vertices use n + 1
    // handles after the polyline's own.
    for (const Vertex& v : vertices) {
        head(w, "VERTEX", child_of(e, handles.take()));
        w.str(100, "AcDbVertex");
        w.str(100, "AcDb2dVertex");
        w.xyz(10, v.p);
        if (v.bulge != 0.0) w.real(42, v.bulge);
        w.i16(70, 0);
    }
    write_seqend(w, child_of(e, handles.take()));
}

void write_text(DxfWriter& w, const EntityBase& e, const TextSpec& t) {
    head(w, "TEXT", e);
    text_body(w, t);
    // TEXT repeats the AcDbText marker before its 73 vertical alignment, which is why text_body
    // stops short of it.
    w.str(100, "AcDbText");
    if (t.valign != 0) w.i16(73, t.valign);
    tail(w, e);
}

void write_mtext(DxfWriter& w, const EntityBase& e, const MTextSpec& t) {
    head(w, "MTEXT", e);
    w.str(100, "AcDbMText");
    w.xyz(10, t.at);
    w.real(40, t.height);
    w.real(41, t.width);
    w.i16(71, t.attach);
    w.i16(72, 5);  // drawing direction: by style
    std::string_view rest = t.value;
    // A 600-character value goes out as two 250-character 3 groups and a 100-character 1 group. A
    // value of exactly 250 characters, or an empty one, is a single 1 group.
    while (rest.size() > kMTextChunk) {
        w.str(3, rest.substr(0, kMTextChunk));
        rest.remove_prefix(kMTextChunk);
    }
    w.str(1, rest);
    if (t.rotation != 0.0) w.real(50, t.rotation);
    w.i16(73, 1);  // line spacing style: at least
    w.real(44, 1.0);
    tail(w, e);
}

void write_spline(DxfWriter& w, const EntityBase& e, int degree, std::span<const double> knots,
                  std::span<const Vec2> control) {
    head(w, "SPLINE", e);
    w.str(100, "AcDbSpline");
    extrusion(w);
    w.i16(70, 8);  // planar
    w.i16(71, degree);
    // The counts are written as given; nothing here checks the knot count against the degree and
    // the number of control points.
    w.i16(72, static_cast<int>(knots.size()));
    w.i16(73, static_cast<int>(control.size()));
    w.i16(74, 0);
    // The knot and control tolerances go out as fixed strings, so their text is exactly as shown.
    w.str(42, "0.0000000001");
    w.str(43, "0.0000000001");
    for (double k : knots) w.real(40, k);
    for (Vec2 p : control) w.xyz(10, p);
    tail(w, e);
}

void write_hatch(DxfWriter& w, const EntityBase& e, const HatchSpec& h) {
    head(w, "HATCH", e);
    w.str(100, "AcDbHatch");
    w.xyz(10, 0.0, 0.0, 0.0);
    extrusion(w);
    w.str(2, h.pattern);
    w.i16(70, h.solid ? 1 : 0);
    w.i16(71, 0);  // not associative: no source boundary objects
    w.i32(91, static_cast<long>(h.paths.size()));
    for (const HatchPath& path : h.paths) {
        w.i32(92, path.flags);
        if (path.flags & 2) {
            // A polyline path (flag bit 2) has one bulge flag for the whole path. Once any vertex
            // bulges, every vertex gets a 42, zeros included, because the flag makes the reader
            // expect one per vertex.
            bool bulges = std::any_of(path.vertices.begin(), path.vertices.end(),
                                      [](const Vertex& v) { return v.bulge != 0.0; });
            w.i16(72, bulges ? 1 : 0);
            w.i16(73, 1);
            w.i32(93, static_cast<long>(path.vertices.size()));
            for (const Vertex& v : path.vertices) {
                w.xy(10, v.p);
                if (bulges) w.real(42, v.bulge);
            }
        } else {
            w.i32(93, static_cast<long>(path.edges.size()));
            for (const HatchEdge& edge : path.edges) {
                w.i16(72, edge.kind);
                // Any edge kind other than kLine is written as a circular arc with centre, radius,
                // start and end angles, and direction.
                if (edge.kind == HatchEdge::kLine) {
                    w.xy(10, edge.a);
                    w.xy(11, edge.b);
                } else {
                    w.xy(10, edge.center);
                    w.real(40, edge.radius);
                    w.real(50, edge.start);
                    w.real(51, edge.end);
                    w.i16(73, edge.ccw ? 1 : 0);
                }
            }
        }
        // Zero source boundary objects, which matches the non-associative 71 written above.
        w.i32(97, 0);
    }
    w.i16(75, 0);  // odd parity
    w.i16(76, 1);  // predefined pattern
    // Solid fills skip the angle, scale and pattern line data entirely.
    if (!h.solid) {
        w.real(52, h.angle);
        w.real(41, h.scale);
        w.i16(77, 0);
        w.i16(78, static_cast<int>(h.lines.size()));
        // Each family is stored in drawing units: rotated by the hatch angle and scaled.
        for (const PatternLine& line : h.lines) {
            // Example: line angle 45, base (1, 0), offset (0, 1), hatch angle 30 and scale 2 give
            // angle 75. The base becomes rotate((2, 0), 30) ≈ (1.732, 1), and the offset becomes
            // rotate((0, 2), 75) ≈ (-1.932, 0.518). The base turns by the hatch angle alone, while
            // the offset, given in the line's own frame, turns by the combined angle.
            double angle = line.angle + h.angle;
            Vec2 base = rotate({line.base.x * h.scale, line.base.y * h.scale}, h.angle);
            Vec2 offset = rotate({line.offset.x * h.scale, line.offset.y * h.scale}, angle);
            w.real(53, angle);
            w.xy(43, base);
            w.real(45, offset.x);
            w.real(46, offset.y);
            w.i16(79, 0);
        }
    }
    w.real(47, 0.5);  // pixel size
    // One seed point follows.
    w.i32(98, 1);
    w.xy(10, h.seed);
    tail(w, e);
}

void write_dimension(DxfWriter& w, const EntityBase& e, const DimensionSpec& d) {
    head(w, "DIMENSION", e);
    w.str(100, "AcDbDimension");
    w.i16(280, 0);
    // The block name ties this DIMENSION to the anonymous block holding its drawn geometry.
    w.str(2, d.block);
    w.xyz(10, d.def);
    w.xyz(11, d.text_mid);
    w.i16(70, 32);  // rotated linear; the block is drawn for this dimension only
    w.i16(71, 5);   // text attached middle centre
    w.real(42, d.measurement);
    w.str(3, "Standard");
    w.str(100, "AcDbAlignedDimension");
    w.xyz(13, d.p1);
    w.xyz(14, d.p2);
    // Group 50 is left out at zero, so among 0 and 90 only vertical dimensions write it.
    if (d.angle != 0.0) w.real(50, d.angle);
    w.str(100, "AcDbRotatedDimension");
    tail(w, e);
}

void write_insert(DxfWriter& w, const EntityBase& e, std::string_view block, Vec2 at, double xscale,
                  double yscale, double rotation, bool attribs_follow) {
    head(w, "INSERT", e);
    w.str(100, "AcDbBlockReference");
    // Group 66 only announces attributes; the caller must write the ATTRIB entities and their
    // SEQEND right after this entity.
    if (attribs_follow) w.i16(66, 1);
    w.str(2, block);
    w.xyz(10, at);
    // Scales of 1 and a rotation of 0 are left out.
    if (xscale != 1.0) w.real(41, xscale);
    if (yscale != 1.0) w.real(42, yscale);
    if (rotation != 0.0) w.real(50, rotation);
    tail(w, e);
}

void write_attrib(DxfWriter& w, const EntityBase& e, const TextSpec& t, std::string_view tag) {
    head(w, "ATTRIB", e);
    text_body(w, t);
    w.str(100, "AcDbAttribute");
    w.i16(280, 0);
    w.str(2, tag);
    w.i16(70, 0);
    if (t.valign != 0) w.i16(74, t.valign);
    tail(w, e);
}

void write_attdef(DxfWriter& w, const EntityBase& e, const TextSpec& t, std::string_view tag,
                  std::string_view prompt) {
    head(w, "ATTDEF", e);
    text_body(w, t);
    w.str(100, "AcDbAttributeDefinition");
    w.i16(280, 0);
    // In ATTDEF the prompt 3 comes before the tag 2, and the 74 vertical alignment follows the
    // AcDbAttributeDefinition marker.
    w.str(3, prompt);
    w.str(2, tag);
    w.i16(70, 0);
    if (t.valign != 0) w.i16(74, t.valign);
    tail(w, e);
}

// Writes only the head and no tail, so any xdata on e is never written.
void write_seqend(DxfWriter& w, const EntityBase& e) { head(w, "SEQEND", e); }

void write_block_begin(DxfWriter& w, const EntityBase& e, std::string_view name, int flags,
                       Vec2 base) {
    head(w, "BLOCK", e);
    w.str(100, "AcDbBlockBegin");
    w.str(2, name);
    w.i16(70, flags);
    w.xyz(10, base);
    // The name is written twice, as 2 and 3, and group 1 carries an empty external reference path.
    w.str(3, name);
    w.str(1, "");
    tail(w, e);
}

void write_block_end(DxfWriter& w, const EntityBase& e) {
    head(w, "ENDBLK", e);
    w.str(100, "AcDbBlockEnd");
    tail(w, e);
}

}  // namespace kstv::bench
