// The drawing walk: what every entity handler is given, and the handlers themselves.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "arxhost/dbid.h"
#include "arxhost/geometry.h"
#include "arxhost/render.h"
#include "render/geom.h"
#include "render/groups.h"
#include "render/linetype_shapes.h"

class AcDbDatabase;

namespace arxhost::render {

class TextMetrics;
class Walker;

// Tables by upper-case name, looked up with a string_view (no copy of the key).
struct NameHash {
    using is_transparent = void;
    // FNV-1a: names are short, and a walk looks several up per entity.
    std::size_t operator()(std::string_view s) const {
        std::uint64_t h = 14695981039346656037ull;
        for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};
template <class T>
using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

// What stays the same over one walk.
// What a text style gives the text drawn with it.
struct TextStyle {
    double height = 0;  // fixed height; 0 when the text gives its own
    double widthFactor = 1;
    double oblique = 0;  // degrees
};

// Sizes a dimension style gives leaders and tolerance frames (already times DIMSCALE).
struct DimSizes {
    double arrow = 0.18;  // DIMASZ
    double text = 0.18;   // DIMTXT
};

struct Env {
    AcDbDatabase* db;
    DisplayList& out;
    const TextMetrics& metrics;
    Walker& walker;
    double textSize = 2.5;      // $TEXTSIZE: height of text that gives none
    double arrowSize = 0.18;    // $DIMASZ * $DIMSCALE: leader arrowheads
    double dimTextSize = 0.18;  // $DIMTXT * $DIMSCALE: tolerance frames
    NameMap<TextStyle> styles;
    NameMap<DimSizes> dimStyles;
    // The shape files of the drawing's shape styles, in table order (SHAPE entities name
    // their shape, not its file).
    std::vector<std::shared_ptr<const LoadedShapes>> shapeFiles;
    // Room for the points of one primitive on their way into the list, kept between
    // entities.
    std::vector<Pt> scratch;

    const TextStyle& style(std::string_view name) const;
    // The sizes of the named dimension style, or the drawing's own ($DIMASZ...).
    DimSizes dimSizes(std::string_view name) const;
};

// What the parts of a block take from the reference that draws them. The names are views
// of texts that outlive the walk of the block (table keys, the reference's own groups).
struct Parent {
    Rgb color = kForeground;       // for parts coloured ByBlock
    std::string_view layer = "0";  // for parts on layer 0 (upper case)
    std::string_view linetype;     // for parts with linetype ByBlock (upper case)
    double linetypeScale = 1;      // the reference's own linetype scale
};

// One entity being drawn: its groups, where its coordinates go, and its resolved colour.
struct Ent {
    Env& env;
    const Groups& g;
    AcDbObjectId id;
    Affine m;                   // block transforms above the entity (identity in the model space)
    Rgb color;                  // the entity's own colour, resolved
    std::string_view layer;     // effective layer (layer 0 inside a block takes the reference's)
    int depth;                  // 0 for model-space entities
    std::string_view linetype;  // resolved linetype name, upper case
    double linetypeScale = 1;   // the entity's own scale (group 48)
    std::uint32_t dash = 0;     // dash pattern of its lines in the display list
    // The shapes its linetype places along its lines, and the scale of the pattern.
    const LinetypeShapes* shapes = nullptr;
    double patternScale = 1;

    // Object coordinates of the entity (its 210 group) to the drawing.
    Affine ocs() const { return m.then(Affine::ocs(g.normal())); }

    void polyline(std::span<const V3> pts, bool closed, const Affine& a) const;
    void polygon(std::span<const V3> pts, std::span<const std::uint32_t> rings,
                 const Affine& a) const;
    void polygon(std::span<const V3> pts, const Affine& a) const;
    // The arc center + u cos t + v sin t for t from t0 up to t1 (radians).
    void ellipse(const Affine& a, V3 center, V3 u, V3 v, double t0, double t1) const;
    void text(const Affine& a, TextRun run, V3 origin, V3 xAxis, V3 yAxis) const;
    // The shapes of the linetype along a line already in drawing coordinates.
    void patternShapes(std::span<const Pt> path, bool closed) const;
};

// Entity handlers, one per kind or family; each reads its groups and draws.
void drawLine(const Ent& e);
void drawPoint(const Ent& e);
void drawCircle(const Ent& e);
void drawArc(const Ent& e);
void drawEllipse(const Ent& e);
void drawSpline(const Ent& e);
void drawRay(const Ent& e);
void drawLwPolyline(const Ent& e);
void drawPolyline(const Ent& e);
void drawSolid(const Ent& e);
void draw3dFace(const Ent& e);
void drawMesh(const Ent& e);
void drawText(const Ent& e);
void drawMText(const Ent& e);
void drawTolerance(const Ent& e);
void drawHatch(const Ent& e);
void drawLeader(const Ent& e);
void drawMLine(const Ent& e);
void drawImageFrame(const Ent& e);
void drawMLeader(const Ent& e);

// A polyline vertex with its bulge and widths, in object coordinates.
struct PolyVertex {
    V3 p;
    double bulge = 0, startWidth = 0, endWidth = 0;
};
// Draws a (light or old-style 2D) polyline: arcs for bulges, filled bands for widths.
void drawBulgePolyline(const Ent& e, std::span<const PolyVertex> v, bool closed, const Affine& a);
// Points along a bulged segment from p to q, p included, q excluded.
void appendBulge(std::vector<V3>& out, V3 p, V3 q, double bulge);

// Splines: points along a NURBS curve (weights may be empty), or empty for bad data.
std::vector<V3> evaluateNurbs(int degree, std::span<const double> knots,
                              std::span<const V3> control, std::span<const double> weights,
                              int samples);

// The walk itself: colours and layers, block references, the handler table.
class Walker {
  public:
    Walker(AcDbDatabase* db, DisplayList& out, const TextMetrics& metrics, const WalkOptions& opt,
           WalkStats& stats);
    Acad::ErrorStatus run();
    // Draws each of the given model-space entities on its own and takes the extents of
    // what it drew (empty for one that draws nothing, an erased one among them).
    void measure(std::span<const AcDbObjectId> ids, std::vector<Extents>& out);
    // Draws the entities of a block under transform `m`.
    void walkBlock(AcDbObjectId block, const Affine& m, const Parent& parent, int depth);
    // Draws the model space of an external reference's drawing, with that drawing's own
    // layers, styles and blocks, under transform `m`.
    void walkExternal(AcDbDatabase* xref, const Affine& m, const Parent& parent, int depth);
    AcDbObjectId blockNamed(std::string_view name) const;
    AcGePoint3d blockOrigin(AcDbObjectId block) const;
    bool budgetLeft() const;

  private:
    struct Layer {
        Rgb color = kForeground;
        bool off = false, frozen = false;
        std::string linetype;  // upper case
    };
    // What the walk needs of a block record, read once before the walk so that nothing is
    // opened while it runs.
    struct BlockInfo {
        AcGePoint3d origin;
        AcDbDatabase* xref = nullptr;  // the loaded drawing of an external reference
    };
    void readTables();
    // Copies another walker's tables (they are only read during a walk).
    void copyTables(const Walker& o);
    // Draws the given entities of a block (its own, or some of them).
    template <class Ids>
    void walkEntities(AcDbObjectId block, const Ids& ids, const Affine& m, const Parent& parent,
                      int depth);
    // The model space's entities in two halves, the second on a thread of its own.
    void walkInHalves(AcDbObjectId ms, const OwnedObjects& entities);
    void readLayers();
    void readBlocks();
    void readHeader();
    const Layer& layerNamed(std::string_view upperName) const;
    // Draws one entity; `cached` holds its groups when they were read before.
    void drawEntity(AcDbObjectId id, const Affine& m, const Parent& parent, int depth,
                    const Groups* cached = nullptr);
    void readLinetypes();
    LinetypeShapes readPatternShapes(const Groups& g) const;
    void readStyles();
    void readDimStyles();
    // The display-list pattern of a linetype at a scale; 0 for continuous lines.
    std::uint32_t dashFor(std::string_view linetype, double scale);
    void drawInsert(const Ent& e);
    void drawDimension(const Ent& e);
    void drawShape(const Ent& e);

    // The groups of the entities being drawn, one per level of nesting, kept from one
    // entity to the next so reading an entity allocates nothing.
    struct GroupsLease {
        explicit GroupsLease(Walker& w) : walker(w), groups(acquire(w)) {}
        ~GroupsLease() { --walker.active_; }
        GroupsLease(const GroupsLease&) = delete;
        GroupsLease& operator=(const GroupsLease&) = delete;
        static Groups& acquire(Walker& w);
        Walker& walker;
        Groups& groups;
    };
    std::vector<std::unique_ptr<Groups>> groups_;
    std::size_t active_ = 0;

    Env env_;
    WalkOptions opt_;  // a copy: callers pass temporaries
    WalkStats& stats_;
    NameMap<Layer> layers_;
    NameMap<AcDbObjectId> blocks_;
    std::unordered_map<const void*, BlockInfo> blockInfo_;  // by the record's id (stub)
    // The groups of the entities of blocks drawn more than once (doors, windows, symbols),
    // read on the second visit and kept, up to a bound on the groups kept.
    struct BlockGroups {
        int visits = 0;
        std::vector<std::pair<AcDbObjectId, Groups>> entities;
    };
    std::unordered_map<const void*, BlockGroups> blockGroups_;
    std::size_t groupsKept_ = 0;
    static constexpr std::size_t kMaxGroupsKept = 1u << 20;
    const BlockGroups* keptGroups(AcDbObjectId block);
    bool hasExternal_ = false;  // some block is a loaded external reference
    NameMap<std::vector<double>> linetypes_;
    NameMap<LinetypeShapes> linetypeShapes_;  // linetypes that place shapes
    // Shape files by their style's handle (upper case), as linetype elements name them.
    NameMap<std::shared_ptr<const LoadedShapes>> shapeStyles_;
    // Dash patterns made so far, by linetype (its pattern in linetypes_) and scale.
    std::map<std::pair<const std::vector<double>*, double>, std::uint32_t> dashIds_;
    double ltscale_ = 1;
    std::vector<AcDbObjectId> open_;  // blocks being walked, against reference cycles
    Layer defaultLayer_;
};

std::string upperAscii(std::string_view s);
// `s` in upper case: itself when it has no lower-case letter, else its copy in `buf`.
std::string_view upperView(std::string_view s, std::string& buf);
// An index colour (1-255) as a display-list colour; 7 is the foreground.
Rgb aciColor(long index);

}  // namespace arxhost::render
