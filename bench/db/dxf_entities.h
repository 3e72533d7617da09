// Writers of single DXF entities in the group order and with the subclass markers AutoCAD uses
// for AC1027 files. They take finished geometry; choosing it is the generator's business.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dxf_writer.h"

namespace kstv::bench {

// Hands out handles in increasing order; the last value is the file's $HANDSEED.
class HandleSeq {
  public:
    explicit HandleSeq(std::uint64_t first) : next_(first) {}
    std::uint64_t take() { return next_++; }
    std::uint64_t peek() const { return next_; }

  private:
    std::uint64_t next_;
};

// Groups every entity carries: handle (5), owner (330), layer (8) and the property overrides,
// which are left out when they hold their ByLayer value.
struct XData {
    std::string_view app;   // 1001
    std::string_view text;  // 1000
    double real = 0.0;      // 1040
    int integer = 0;        // 1070
};

struct EntityBase {
    std::uint64_t handle = 0;
    std::uint64_t owner = 0;
    std::string_view layer = "0";
    std::string_view linetype;  // 6; empty means ByLayer
    int color = 256;            // 62; 256 means ByLayer, 0 ByBlock
    int lineweight = -1;        // 370; -1 means ByLayer
    bool paper_space = false;   // 67
    // Written after the entity's own groups, ahead of any ATTRIB or VERTEX it owns.
    const XData* xdata = nullptr;
};

struct Vertex {
    Vec2 p;
    double bulge = 0.0;  // 42; tangent of a quarter of the arc's included angle
};

struct TextSpec {
    Vec2 at;                              // 10
    double height = 2.5;                  // 40
    std::string_view value;               // 1
    double rotation = 0.0;                // 50, degrees
    std::string_view style = "Standard";  // 7
    int halign = 0;                       // 72; when not 0 the alignment point (11) is written
    int valign = 0;                       // 73 (74 in attributes)
    Vec2 align;                           // 11
};

struct MTextSpec {
    Vec2 at;                 // 10
    double height = 2.5;     // 40
    double width = 0.0;      // 41, reference rectangle width
    int attach = 1;          // 71: 1 top left .. 9 bottom right
    std::string_view value;  // 3 chunks of 250 characters, then 1
    double rotation = 0.0;   // 50, degrees
};

struct HatchEdge {
    enum Kind { kLine = 1, kArc = 2 } kind = kLine;
    Vec2 a, b;    // line ends
    Vec2 center;  // arc
    double radius = 0.0;
    double start = 0.0, end = 0.0;  // degrees
    bool ccw = true;
};

struct HatchPath {
    int flags = 7;                 // 92: 1 external, 2 polyline, 4 derived
    std::vector<Vertex> vertices;  // polyline paths (flags & 2)
    std::vector<HatchEdge> edges;  // edge paths
};

// One family of parallel pattern lines, in pattern units before scaling and rotation.
struct PatternLine {
    double angle;  // degrees
    Vec2 base;
    Vec2 offset;  // in the line's own frame: along, across
};

struct HatchSpec {
    std::string_view pattern = "SOLID";  // 2
    bool solid = true;                   // 70
    double angle = 0.0;                  // 52, degrees
    double scale = 1.0;                  // 41
    std::span<const PatternLine> lines;  // 53..79 per family
    std::vector<HatchPath> paths;
    Vec2 seed;  // 10/20 after 98
};

struct DimensionSpec {
    std::string_view block;    // 2, the anonymous *D block that draws it
    Vec2 def;                  // 10, where the dimension line meets the second extension line
    Vec2 text_mid;             // 11
    Vec2 p1, p2;               // 13, 14: the measured points
    double angle = 0.0;        // 50, degrees
    double measurement = 0.0;  // 42
};

void write_line(DxfWriter& w, const EntityBase& e, Vec2 a, Vec2 b);
void write_circle(DxfWriter& w, const EntityBase& e, Vec2 center, double radius);
void write_arc(DxfWriter& w, const EntityBase& e, Vec2 center, double radius, double start,
               double end);
void write_ellipse(DxfWriter& w, const EntityBase& e, Vec2 center, Vec2 major, double ratio,
                   double start_param, double end_param);
void write_point(DxfWriter& w, const EntityBase& e, Vec2 at);
// Three corners repeat the last one, as AutoCAD stores triangles.
void write_solid(DxfWriter& w, const EntityBase& e, Vec2 c0, Vec2 c1, Vec2 c2, Vec2 c3);
void write_lwpolyline(DxfWriter& w, const EntityBase& e, std::span<const Vertex> vertices,
                      bool closed);
// POLYLINE, one VERTEX per point and SEQEND, all owned by the polyline.
void write_polyline2d(DxfWriter& w, const EntityBase& e, std::span<const Vertex> vertices,
                      bool closed, HandleSeq& handles);
void write_text(DxfWriter& w, const EntityBase& e, const TextSpec& t);
void write_mtext(DxfWriter& w, const EntityBase& e, const MTextSpec& t);
void write_spline(DxfWriter& w, const EntityBase& e, int degree, std::span<const double> knots,
                  std::span<const Vec2> control);
void write_hatch(DxfWriter& w, const EntityBase& e, const HatchSpec& h);
void write_dimension(DxfWriter& w, const EntityBase& e, const DimensionSpec& d);

// An INSERT; when `attribs_follow`, the caller writes ATTRIBs and then a SEQEND.
void write_insert(DxfWriter& w, const EntityBase& e, std::string_view block, Vec2 at, double xscale,
                  double yscale, double rotation, bool attribs_follow);
void write_attrib(DxfWriter& w, const EntityBase& e, const TextSpec& t, std::string_view tag);
void write_attdef(DxfWriter& w, const EntityBase& e, const TextSpec& t, std::string_view tag,
                  std::string_view prompt);
void write_seqend(DxfWriter& w, const EntityBase& e);

void write_block_begin(DxfWriter& w, const EntityBase& e, std::string_view name, int flags,
                       Vec2 base);
void write_block_end(DxfWriter& w, const EntityBase& e);

}  // namespace kstv::bench
