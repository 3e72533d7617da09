// ENTITIES section: model space content in the mix of a working architectural drawing. Each
// entity draws from its own random stream, so its content depends only on the seed and its index.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "drawing_model.h"

namespace kstv::bench {
namespace {

constexpr double kPi = std::numbers::pi;

// A layer listed twice or three times is picked that much more often: A-WALL takes 3 of 15 lines.
constexpr std::string_view kLineLayers[] = {"A-WALL", "A-WALL", "A-WALL", "A-FURN", "A-FLOR",
                                            "A-CLNG", "A-DETL", "S-GRID", "S-BEAM", "E-POWR",
                                            "M-HVAC", "P-SANR", "C-ROAD", "C-TOPO", "A-SECT"};
constexpr std::string_view kCurveLayers[] = {"A-WALL", "A-FURN", "A-DETL", "C-ROAD",
                                             "L-PLNT", "M-HVAC", "A-STRS", "A-EQPM"};
constexpr std::string_view kTextLayers[] = {"A-ANNO-TEXT", "A-ANNO-TEXT", "A-AREA",
                                            "E-LITE",      "C-TOPO",      "A-DETL"};
constexpr std::string_view kHatchLayers[] = {"A-WALL-PATT", "A-FLOR", "L-PLNT", "A-DETL"};
constexpr std::string_view kPointLayers[] = {"C-TOPO", "Defpoints", "C-TOPO"};
constexpr std::string_view kSolidLayers[] = {"A-ANNO-SYMB", "S-COLS", "A-DETL"};

constexpr std::string_view kWords[] = {"LIVING ROOM",
                                       "KITCHEN",
                                       "BEDROOM",
                                       "BATHROOM",
                                       "STORE",
                                       "PLANT ROOM",
                                       "CORRIDOR",
                                       "LOBBY",
                                       "OFFICE",
                                       "MEETING ROOM",
                                       "RISER",
                                       "FFL +0.150",
                                       "SSL +0.000",
                                       "RC SLAB 200 THK",
                                       "100 MM BLOCKWORK",
                                       "EXISTING WALL TO BE REMOVED",
                                       "FIRE DOOR",
                                       "SEE DETAIL 5/A-501",
                                       "FALL 1:80",
                                       "GRID A-F",
                                       "MH 1.25",
                                       "IL 98.350",
                                       "CL 101.200",
                                       "TREE TO BE RETAINED",
                                       "ESCAPE ROUTE",
                                       "LIFT",
                                       "STAIR 2",
                                       "DUCT 400x250",
                                       "CABLE TRAY 300",
                                       "FD 60/30"};

constexpr std::string_view kNotes[] = {
    "ALL DIMENSIONS ARE IN MILLIMETRES UNLESS NOTED OTHERWISE.",
    "DO NOT SCALE FROM THIS DRAWING. USE FIGURED DIMENSIONS ONLY.",
    "CONTRACTOR TO CHECK ALL DIMENSIONS ON SITE BEFORE FABRICATION.",
    "STRUCTURAL OPENINGS TO BE CONFIRMED BY THE ENGINEER.",
    "FIRE STOPPING TO ALL SERVICE PENETRATIONS THROUGH COMPARTMENT WALLS.",
    "FLOOR FINISHES AS ROOM DATA SHEETS; THRESHOLDS FLUSH WHERE SHOWN.",
    "CEILING VOID 450 MM MINIMUM FOR SERVICES COORDINATION.",
    "ALL EXTERNAL DOORS TO HAVE LEVEL ACCESS AND WEATHER BAR.",
    "REFER TO LANDSCAPE DRAWINGS FOR EXTERNAL LEVELS AND PLANTING."};

constexpr std::string_view kRoomNames[] = {"OFFICE", "MEETING", "STORE",    "WC",    "KITCHEN",
                                           "PLANT",  "LOBBY",   "CORRIDOR", "COMMS", "CLEANER"};

// One family at 45° with 3.175 between lines; ANSI37 adds a second family at 135° for a
// crosshatch.
constexpr PatternLine kAnsi31[] = {{45.0, {0.0, 0.0}, {0.0, 3.175}}};
constexpr PatternLine kAnsi37[] = {{45.0, {0.0, 0.0}, {0.0, 3.175}},
                                   {135.0, {0.0, 0.0}, {0.0, 3.175}}};

// Emits the model space entities one at a time; each method draws geometry from `rng` and layer,
// colour, linetype and weight from `look`, so changes in one stream do not shift the other.
struct Emitter {
    Drawing& d;
    DxfWriter& w;
    // Scratch storage reused between entities to keep allocation out of the loop.
    std::vector<Vertex> vertices;
    std::vector<Vec2> points;
    std::vector<double> knots;
    std::string text;
    std::string text2;
    std::string asset;

    explicit Emitter(Drawing& drawing) : d(drawing), w(drawing.out) {}

    // Drafted entities sit on a 5 mm grid (short numbers, "12345.0"); the others carry the full
    // precision of computed geometry ("12345.67890123457").
    bool snap = false;
    // Set for the entities that carry application data.
    const XData* pending_xdata = nullptr;
    XData xdata_value;

    // With snap, 12347.4 becomes 12345.0 and 12348.0 becomes 12350.0.
    double grid(double v) const { return snap ? std::round(v / 5.0) * 5.0 : v; }

    Vec2 anchor(Rng& rng) const {
        // Anchors stay kReach inside the extents on every side.
        return {grid(rng.range(kExtMin.x + kReach, kExtMax.x - kReach)),
                grid(rng.range(kExtMin.y + kReach, kExtMax.y - kReach))};
    }

    Vec2 step(Vec2 from, Rng& rng, double lo, double hi, bool ortho) const {
        double len = grid(rng.range(lo, hi));
        if (ortho) {
            static constexpr Vec2 kDirs[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
            // Orthogonal steps pick one of four axis directions, so snapped lengths give snapped
            // endpoints; free angles give full-precision endpoints.
            Vec2 dir = kDirs[rng.below(4)];
            return {from.x + dir.x * len, from.y + dir.y * len};
        }
        double a = rng.range(0.0, 2.0 * kPi);
        return {from.x + std::cos(a) * len, from.y + std::sin(a) * len};
    }

    EntityBase base(Rng& look, std::string_view layer) {
        static constexpr int kColors[] = {1, 2, 3, 4, 5, 6, 8, 9, 30, 140, 250, 0};
        static constexpr int kWeights[] = {13, 18, 25, 35, 50, 70};
        EntityBase e;
        e.handle = d.handles.take();
        e.owner = fixed::kModelSpaceRecord;
        e.layer = layer;
        // The draws happen in a fixed order and each chance() is drawn for every entity, so the
        // stream stays aligned; 0 in the list is ByBlock.
        if (look.chance(0.08)) e.color = look.pick(std::span<const int>(kColors));
        if (look.chance(0.03)) e.linetype = "DASHED";
        if (look.chance(0.05)) e.lineweight = look.pick(std::span<const int>(kWeights));
        // Set by choose_xdata() for the current entity; null when it carries no application data.
        e.xdata = pending_xdata;
        return e;
    }

    template <std::size_t N>
    static std::string_view layer_of(Rng& look, const std::string_view (&names)[N]) {
        return names[look.below(static_cast<int>(N))];
    }

    void polyline_path(Rng& rng, int count, bool with_bulges) {
        vertices.clear();
        Vec2 p = anchor(rng);
        // Orthogonal or free is chosen once per path, not per step.
        bool ortho = rng.chance(0.7);
        for (int i = 0; i < count; ++i) {
            Vertex v{p};
            if (with_bulges && rng.chance(0.3)) {
                // By the bulge rule, ±0.4142135623730951 is tan(22.5°), a quarter-circle segment,
                // and ±1 a half circle; the sign sets the side.
                static constexpr double kBulges[] = {0.4142135623730951, -0.4142135623730951, 1.0,
                                                     -1.0};
                // 60% of bulged vertices use those exact values, the rest an arbitrary bulge
                // within ±0.6.
                v.bulge = rng.chance(0.6) ? kBulges[rng.below(4)] : rng.range(-0.6, 0.6);
            }
            vertices.push_back(v);
            // A step follows every vertex, including the last, whose result goes unused.
            p = step(p, rng, 200.0, 3000.0, ortho);
        }
    }

    void line(Rng& rng, Rng& look) {
        Vec2 a = anchor(rng);
        // Three quarters of lines run along an axis.
        Vec2 b = step(a, rng, 100.0, 8000.0, rng.chance(0.75));
        write_line(w, base(look, layer_of(look, kLineLayers)), a, b);
    }

    void lwpolyline(Rng& rng, Rng& look) {
        bool closed = true;
        if (rng.chance(0.4)) {  // outlines of rooms, furniture, equipment
            vertices.clear();
            Vec2 a = anchor(rng);
            // Each side is 300 to 6000 and snapped like the corner.
            double wd = grid(rng.range(300.0, 6000.0)), ht = grid(rng.range(300.0, 6000.0));
            for (Vec2 p : {a, Vec2{a.x + wd, a.y}, Vec2{a.x + wd, a.y + ht}, Vec2{a.x, a.y + ht}}) {
                vertices.push_back({p});
            }
        } else {
            // 3 to 7 vertices; bulges appear on 30% of these paths.
            polyline_path(rng, 3 + rng.below(5), rng.chance(0.3));
            closed = rng.chance(0.4);
        }
        write_lwpolyline(w, base(look, layer_of(look, kLineLayers)), vertices, closed);
    }

    void polyline(Rng& rng, Rng& look) {
        // 3 to 6 vertices; write_polyline2d takes handles for each VERTEX and the SEQEND, so later
        // handles depend on the count.
        polyline_path(rng, 3 + rng.below(4), rng.chance(0.3));
        bool closed = rng.chance(0.5);
        write_polyline2d(w, base(look, layer_of(look, kCurveLayers)), vertices, closed, d.handles);
    }

    void arc(Rng& rng, Rng& look) {
        Vec2 c = anchor(rng);
        double r = grid(rng.range(50.0, 5000.0));
        double start, end;
        if (snap) {  // door swings and fillets: quarter turns
            start = 90.0 * rng.below(4);
            // fmod wraps past 360: start 270 plus 180 gives 90.
            end = std::fmod(start + 90.0 * (1 + rng.below(2)), 360.0);
        } else {
            start = rng.range(0.0, 360.0);
            // Free arcs sweep 15 to 300 degrees.
            end = std::fmod(start + rng.range(15.0, 300.0), 360.0);
        }
        write_arc(w, base(look, layer_of(look, kCurveLayers)), c, r, start, end);
    }

    void circle(Rng& rng, Rng& look) {
        Vec2 c = anchor(rng);
        // Snapped radii are multiples of 25 from 25 to 1000.
        double r = snap ? 25.0 * (1 + rng.below(40)) : rng.range(25.0, 3000.0);
        write_circle(w, base(look, layer_of(look, kCurveLayers)), c, r);
    }

    void text_entity(Rng& rng, Rng& look) {
        // 250 is listed twice, so it is picked twice as often.
        static constexpr double kHeights[] = {180.0, 250.0, 250.0, 350.0, 500.0, 2.5};
        TextSpec t;
        t.at = anchor(rng);
        t.height = kHeights[rng.below(6)];
        text = kWords[rng.below(std::size(kWords))];
        if (rng.chance(0.3)) text += " " + std::to_string(1 + rng.below(40));
        t.value = text;
        if (rng.chance(0.15)) t.rotation = 90.0;
        if (rng.chance(0.2)) {
            t.halign = 1;  // centred: AutoCAD keeps both the computed start and the centre point
            t.align = t.at;
            // The start is pushed left by 0.45 × height per character: "LOBBY" at 250 moves 562.5
            // left of the centre point.
            t.at.x -= 0.45 * t.height * static_cast<double>(text.size());
        }
        write_text(w, base(look, layer_of(look, kTextLayers)), t);
    }

    void mtext(Rng& rng, Rng& look) {
        text.clear();
        // Half the notes open with a bold Arial "NOTES:" line; \P is an MTEXT paragraph break.
        if (rng.chance(0.5)) text = "{\\fArial|b1|i0|c0|p34;NOTES:}\\P";
        int notes = 1 + rng.below(4);
        for (int i = 0; i < notes; ++i) {
            // Notes are numbered from 1 and separated by paragraph breaks.
            if (i > 0) text += "\\P";
            text += std::to_string(i + 1) + ". ";
            text += kNotes[rng.below(std::size(kNotes))];
        }
        MTextSpec t;
        t.at = anchor(rng);
        t.height = rng.chance(0.7) ? 250.0 : 180.0;
        t.width = grid(rng.range(2000.0, 8000.0));
        t.value = text;
        write_mtext(w, base(look, layer_of(look, kTextLayers)), t);
    }

    const BlockDef& pick_block(Rng& rng) {
        const auto& blocks = user_blocks();
        int total = 0;
        for (const BlockDef& b : blocks) total += b.weight;
        // Weighted pick: with weights 3 and 1, rolls 0 to 2 give the first block and 3 the second.
        int roll = rng.below(total);
        for (const BlockDef& b : blocks) {
            if (roll < b.weight) return b;
            roll -= b.weight;
        }
        return blocks.back();
    }

    // Numbered tags get a running number; names come from a list; the rest keep the default.
    void attrib_value(Rng& rng, const AttDefDef& a) {
        if (a.tag == "NAME") {
            text2 = kRoomNames[rng.below(std::size(kRoomNames))];
        } else if (!a.value.empty() && a.value.back() >= '0' && a.value.back() <= '9') {
            text2 = a.value.substr(0, a.value.size() - 1);
            text2 += std::to_string(1 + rng.below(120));
        } else {
            text2 = a.value;
        }
    }

    void insert(Rng& rng, Rng& look) {
        const BlockDef& b = pick_block(rng);
        Vec2 at = anchor(rng);
        // Nine in ten inserts take a quarter-turn rotation.
        double rotation = rng.chance(0.9) ? 90.0 * rng.below(4) : rng.range(0.0, 360.0);
        double xs = rng.chance(0.2) ? -1.0 : 1.0;  // mirrored doors and fittings
        double ys = 1.0;
        // Title sheets are never rotated or mirrored and are drawn 100 times larger.
        if (b.name.starts_with("TITLE")) {
            rotation = 0.0;
            xs = ys = 100.0;  // sheet border at drawing scale
        }
        EntityBase e = base(look, b.layer);
        bool attribs = !b.attdefs.empty();
        write_insert(w, e, b.name, at, xs, ys, rotation, attribs);
        if (!attribs) return;
        double r = rotation * kPi / 180.0;
        double c = std::cos(r), s = std::sin(r);
        for (const AttDefDef& a : b.attdefs) {
            // Each ATTDEF offset is scaled by the insert's factors, rotated by its angle and moved
            // to the insertion point, so the ATTRIB lands where the block places it.
            Vec2 local{a.at.x * xs, a.at.y * ys};
            TextSpec t;
            t.at = {at.x + local.x * c - local.y * s, at.y + local.x * s + local.y * c};
            // Only the y factor scales the height, so a mirrored x keeps the height positive.
            t.height = a.height * ys;
            t.rotation = rotation;
            attrib_value(rng, a);
            t.value = text2;
            // ATTRIBs copy the insert's layer and overrides, are owned by it and take handles
            // after it; application data stays on the INSERT alone.
            EntityBase child = e;
            child.handle = d.handles.take();
            child.owner = e.handle;
            child.xdata = nullptr;
            write_attrib(w, child, t, a.tag);
        }
        // The SEQEND closing the attributes follows the same ownership rule.
        EntityBase end = e;
        end.handle = d.handles.take();
        end.owner = e.handle;
        end.xdata = nullptr;
        write_seqend(w, end);
    }

    void hatch_path(Rng& rng, HatchPath& path, Vec2 corner, double width, double height) {
        path.vertices.clear();
        path.edges.clear();
        if (rng.chance(0.6)) {
            // 7 marks an external, polyline, derived boundary.
            path.flags = 7;
            Vec2 pts[] = {corner,
                          {corner.x + width, corner.y},
                          {corner.x + width, corner.y + height},
                          {corner.x, corner.y + height}};
            for (Vec2 p : pts) path.vertices.push_back({p});
            // A bulge on the second vertex turns the right side into a quarter-circle segment.
            if (rng.chance(0.3)) path.vertices[1].bulge = 0.4142135623730951;
            return;
        }
        // Edges: a rectangle with one rounded corner.
        path.flags = 5;
        // The rounded corner's radius is a quarter of the shorter side.
        double r = std::min(width, height) * 0.25;
        Vec2 a = corner, b{corner.x + width - r, corner.y}, c{corner.x + width, corner.y + r},
             e{corner.x + width, corner.y + height}, f{corner.x, corner.y + height};
        HatchEdge edge;
        edge.kind = HatchEdge::kLine;
        edge.a = a;
        edge.b = b;
        path.edges.push_back(edge);
        HatchEdge round;
        round.kind = HatchEdge::kArc;
        round.center = {corner.x + width - r, corner.y + r};
        round.radius = r;
        // Counterclockwise from 270 to 360 about that centre runs exactly from b to c, closing the
        // gap between the straight edges.
        round.start = 270.0;
        round.end = 360.0;
        path.edges.push_back(round);
        // The remaining sides c to e, e to f and f back to a reuse `edge`, which is still a line.
        for (auto [from, to] : {std::pair{c, e}, std::pair{e, f}, std::pair{f, a}}) {
            edge.a = from;
            edge.b = to;
            path.edges.push_back(edge);
        }
    }

    void hatch(Rng& rng, Rng& look) {
        HatchSpec h;
        // One draw sets the kind: below 0.4 SOLID, up to 0.85 ANSI31, above that ANSI37.
        double kind = rng.uniform();
        if (kind < 0.4) {
            h.pattern = "SOLID";
            h.solid = true;
        } else {
            h.solid = false;
            h.pattern = kind < 0.85 ? "ANSI31" : "ANSI37";
            h.lines = kind < 0.85 ? std::span<const PatternLine>(kAnsi31)
                                  : std::span<const PatternLine>(kAnsi37);
            // Pattern scales are 10, 20, 30, 40 or 50.
            h.scale = 10.0 * (1 + rng.below(5));
            h.angle = rng.chance(0.8) ? 0.0 : 90.0;
        }
        Vec2 corner = anchor(rng);
        double width = grid(rng.range(500.0, 8000.0));
        double height = grid(rng.range(500.0, 8000.0));
        // 15% of hatches get a second, inner path.
        h.paths.resize(rng.chance(0.15) ? 2 : 1);
        hatch_path(rng, h.paths[0], corner, width, height);
        if (h.paths.size() == 2) {  // an island in the middle
            // The island starts 30% in and is 40% of each side, so it sits centred in the outer
            // path.
            hatch_path(rng, h.paths[1], {corner.x + width * 0.3, corner.y + height * 0.3},
                       width * 0.4, height * 0.4);
            // Clearing the external bit marks the island: 7 becomes 6 and 5 becomes 4.
            h.paths[1].flags &= ~1;
        }
        // The seed lies 10% in from the corner, inside the outer path and short of the island,
        // which starts at 30%.
        h.seed = {corner.x + width * 0.1, corner.y + height * 0.1};
        write_hatch(w, base(look, layer_of(look, kHatchLayers)), h);
    }

    void dimension(Rng& rng, Rng& look, std::size_t number) {
        DimensionGeometry g = dimension_geometry(rng);
        // `number` counts dimensions in index order, so this names the block write_dimension_block
        // writes for the same number.
        std::string name = dimension_block_name(number);
        DimensionSpec s{name, g.def, g.text_mid, g.p1, g.p2, g.angle, g.measurement};
        write_dimension(w, base(look, "A-ANNO-DIMS"), s);
    }

    void spline(Rng& rng, Rng& look) {
        // 4 to 8 control points; each step turns the heading by up to 0.8 rad.
        int count = 4 + rng.below(5);
        points.clear();
        Vec2 p = anchor(rng);
        double heading = rng.range(0.0, 2.0 * kPi);
        for (int i = 0; i < count; ++i) {
            points.push_back(p);
            heading += rng.range(-0.8, 0.8);
            double len = rng.range(300.0, 1500.0);
            p = {p.x + std::cos(heading) * len, p.y + std::sin(heading) * len};
        }
        // Clamped cubic: four equal knots at each end, chord lengths between.
        knots.assign(4, 0.0);
        double t = 0.0;
        // count − 4 interior knots give count + 4 knots in total, as a cubic needs; with 6 points
        // the knots are 0,0,0,0,t1,t2,T,T,T,T.
        for (int i = 1; i <= count - 4; ++i) {
            t += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
            knots.push_back(t);
        }
        // The end value adds only the chord into the last point to the running sum.
        t += std::hypot(points.back().x - points[count - 2].x,
                        points.back().y - points[count - 2].y);
        knots.insert(knots.end(), 4, t);
        write_spline(w, base(look, layer_of(look, kCurveLayers)), 3, knots, points);
    }

    void ellipse(Rng& rng, Rng& look) {
        Vec2 c = anchor(rng);
        double len = rng.range(200.0, 3000.0);
        // Half the ellipses keep the major axis on x; the others turn it by up to half a turn.
        double a = rng.chance(0.5) ? 0.0 : rng.range(0.0, kPi);
        Vec2 major{len * std::cos(a), len * std::sin(a)};
        double ratio = rng.range(0.2, 0.95);
        // Parameters are radians: a full ellipse spans 0 to 2π, a partial one 0.5 to π from its
        // start.
        double start = 0.0, end = 2.0 * kPi;
        if (rng.chance(0.4)) {
            start = rng.range(0.0, kPi);
            end = start + rng.range(0.5, kPi);
        }
        write_ellipse(w, base(look, layer_of(look, kCurveLayers)), c, major, ratio, start, end);
    }

    void point(Rng& rng, Rng& look) {
        Vec2 p = anchor(rng);
        write_point(w, base(look, layer_of(look, kPointLayers)), p);
    }

    void solid(Rng& rng, Rng& look) {
        Vec2 a = anchor(rng);
        double s = grid(rng.range(100.0, 600.0));
        EntityBase e = base(look, layer_of(look, kSolidLayers));
        if (rng.chance(0.5)) {  // filled square, corners in AutoCAD's zigzag order
            write_solid(w, e, a, {a.x + s, a.y}, {a.x, a.y + s}, {a.x + s, a.y + s});
        } else {  // arrow head
            // An arrow head: base edge on x = a.x from a.y to a.y + s/3, tip at half that height
            // and s to the right.
            Vec2 tip{a.x + s, a.y + s / 6.0};
            // The repeated third corner makes the SOLID a triangle.
            write_solid(w, e, a, tip, {a.x, a.y + s / 3.0}, {a.x, a.y + s / 3.0});
        }
    }

    void choose_xdata(Rng& look, std::size_t index) {
        pending_xdata = nullptr;
        // These draws precede the layer and property draws of base(), so they belong to each
        // entity's `look` sequence.
        if (!look.chance(kXDataShare)) return;
        // The tag follows the entity index: index 7 gives "ASSET-100007".
        asset = "ASSET-" + std::to_string(100000 + index);
        xdata_value = {kXDataApp, asset, look.range(0.0, 5000.0), look.below(1000)};
        // The pointer stays valid only until the next entity overwrites xdata_value.
        pending_xdata = &xdata_value;
    }
};

}  // namespace

void write_entities(Drawing& d) {
    DxfWriter& w = d.out;
    w.str(0, "SECTION");
    w.str(2, "ENTITIES");
    Emitter em(d);
    std::size_t dimensions = 0;
    for (std::size_t i = 0; i < d.kinds.size(); ++i) {
        Rng rng = entity_rng(d.seed, i);
        // Complementing the seed yields the second, independent stream for the same index.
        Rng look = entity_rng(~d.seed, i);
        Kind kind = d.kinds[i];
        em.choose_xdata(look, i);
        // Dimensions draw their geometry first and unconditionally: their blocks repeat it.
        if (kind == Kind::kDimension) {
            // Dimensions always snap and take no snap draw, matching write_dimension_block, which
            // rebuilds their geometry from a fresh stream of this index.
            em.snap = true;
            em.dimension(rng, look, dimensions++);
        } else {
            // Four in five other entities are drafted on the grid.
            em.snap = look.chance(0.8);
            switch (kind) {
                case Kind::kLine:
                    em.line(rng, look);
                    break;
                case Kind::kLwPolyline:
                    em.lwpolyline(rng, look);
                    break;
                case Kind::kPolyline:
                    em.polyline(rng, look);
                    break;
                case Kind::kArc:
                    em.arc(rng, look);
                    break;
                case Kind::kCircle:
                    em.circle(rng, look);
                    break;
                case Kind::kText:
                    em.text_entity(rng, look);
                    break;
                case Kind::kMText:
                    em.mtext(rng, look);
                    break;
                case Kind::kInsert:
                    em.insert(rng, look);
                    break;
                case Kind::kHatch:
                    em.hatch(rng, look);
                    break;
                case Kind::kSpline:
                    em.spline(rng, look);
                    break;
                case Kind::kEllipse:
                    em.ellipse(rng, look);
                    break;
                case Kind::kPoint:
                    em.point(rng, look);
                    break;
                case Kind::kSolid:
                    em.solid(rng, look);
                    break;
                // Handled above; listed so the switch covers every kind.
                case Kind::kDimension:
                    break;
            }
        }
    }
    w.str(0, "ENDSEC");
}

}  // namespace kstv::bench
