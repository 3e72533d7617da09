// The drawing walk: layers and colours as a CAD program resolves them, block references
// with their transforms, and the table from entity kind to handler.
#include "render/walker.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <memory>
#include <thread>
#include <type_traits>
#include <unordered_map>

#include "arxhost/color_index.h"
#include "arxhost/db.h"
#include "render/text_metrics.h"

namespace arxhost::render {

// Changes only the ASCII letters a–z, whatever the locale, so the bytes of multi-byte UTF-8
// characters pass through untouched.
std::string upperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// Copies into buf only when s holds a lower-case letter; names that are already upper case come
// back as the same view with no allocation. The result may point into buf, so it is valid only
// while buf lives unchanged.
std::string_view upperView(std::string_view s, std::string& buf) {
    for (char c : s)
        if (c >= 'a' && c <= 'z') {
            buf = upperAscii(s);
            return buf;
        }
    return s;
}

// Index 7, and any index outside 1..255, gives the foreground colour. Callers resolve 0 (the
// parent's colour) and 256 (the layer's colour) before calling, and readLayers passes the absolute
// value of a layer's index.
Rgb aciColor(long index) {
    if (index == 7) return kForeground;
    std::uint32_t rgb = arxhostColorIndexToRgb(static_cast<int>(index));
    return index >= 1 && index <= 255 ? rgb : kForeground;
}

// --- drawing helpers of an entity ---------------------------------------------------------

void Ent::polyline(std::span<const V3> pts, bool closed, const Affine& a) const {
    // The shared scratch vector is cleared on every call, so its points belong to this call only.
    // The pattern shapes are placed along the same mapped points, read before any later call
    // reuses the buffer.
    std::vector<Pt>& p = env.scratch;
    p.clear();
    for (V3 q : pts) p.push_back(a.plan(q));
    env.out.addPolyline(color, p, closed, dash);
    if (shapes) patternShapes(p, closed);
}

void Ent::patternShapes(std::span<const Pt> path, bool closed) const {
    // Past this many repeats on one line its shapes are too small to see.
    constexpr std::size_t kMaxRepeats = 2000;
    // Once the point budget is spent, shapes are skipped. budgetLeft also marks the walk as
    // truncated.
    if (!env.walker.budgetLeft()) return;
    forEachPatternShape(
        *shapes, patternScale, path, closed, kMaxRepeats,
        [&](std::span<const Pt> stroke) { env.out.addPolyline(color, stroke, false, 0); });
}

void Ent::polygon(std::span<const V3> pts, std::span<const std::uint32_t> rings,
                  const Affine& a) const {
    std::vector<Pt>& p = env.scratch;
    p.clear();
    for (V3 q : pts) p.push_back(a.plan(q));
    env.out.addPolygon(color, p, rings);
}

void Ent::polygon(std::span<const V3> pts, const Affine& a) const {
    std::uint32_t n = static_cast<std::uint32_t>(pts.size());
    // Draws a single ring of all the points. The ring count lives on this call's stack, which is
    // enough because the span is used only during the call.
    polygon(pts, std::span<const std::uint32_t>(&n, 1), a);
}

void Ent::ellipse(const Affine& a, V3 center, V3 u, V3 v, double t0, double t1) const {
    if (!std::isfinite(t0) || !std::isfinite(t1)) return;
    // Start in [0, 2pi) and end after it, at most one turn further.
    t0 = std::fmod(t0, 2 * kPi);
    if (t0 < 0) t0 += 2 * kPi;
    t1 = std::fmod(t1, 2 * kPi);
    if (t1 < 0) t1 += 2 * kPi;
    while (t1 <= t0 + 1e-12) t1 += 2 * kPi;
    Pt c = a.plan(center), pu = a.planVector(u), pv = a.planVector(v);
    env.out.addEllipse(color, c, pu, pv, t0, t1, dash);
    if (!shapes) return;
    // The shapes follow the arc as drawn, from its start.
    std::vector<Pt> path;
    // About 256 points per full turn, and never fewer than 8: a half turn gives 128 steps.
    int steps = std::max(8, static_cast<int>(std::ceil((t1 - t0) / (2 * kPi) * 256)));
    for (int k = 0; k <= steps; ++k) {
        double t = t0 + (t1 - t0) * k / steps;
        path.push_back({c.x + pu.x * std::cos(t) + pv.x * std::sin(t),
                        c.y + pu.y * std::cos(t) + pv.y * std::sin(t)});
    }
    patternShapes(path, false);
}

void Ent::text(const Affine& a, TextRun run, V3 origin, V3 xAxis, V3 yAxis) const {
    // Empty runs add nothing. Otherwise the origin and both axes are carried into plan coordinates
    // by the same transform as the entity's geometry.
    if (run.text.empty()) return;
    run.origin = a.plan(origin);
    run.xAxis = a.planVector(xAxis);
    run.yAxis = a.planVector(yAxis);
    env.out.addText(color, std::move(run));
}

// --- the walk ------------------------------------------------------------------------------

namespace {

using Handler = void (*)(const Ent&);

// Built once, on first use; C++ makes that first initialisation of a function-local static
// thread-safe, so both walking threads can share it. INSERT, ACAD_TABLE, the dimension kinds and
// SHAPE never reach this table, because drawEntity dispatches them first.
const std::unordered_map<std::string_view, Handler, NameHash>& handlers() {
    static const std::unordered_map<std::string_view, Handler, NameHash> table = {
        {"LINE", drawLine},          {"POINT", drawPoint},
        {"CIRCLE", drawCircle},      {"ARC", drawArc},
        {"ELLIPSE", drawEllipse},    {"SPLINE", drawSpline},
        {"HELIX", drawSpline},       {"RAY", drawRay},
        {"XLINE", drawRay},          {"LWPOLYLINE", drawLwPolyline},
        {"POLYLINE", drawPolyline},  {"SOLID", drawSolid},
        {"TRACE", drawSolid},        {"3DFACE", draw3dFace},
        {"MESH", drawMesh},          {"TEXT", drawText},
        {"ATTRIB", drawText},        {"ATTDEF", drawText},
        {"MTEXT", drawMText},        {"TOLERANCE", drawTolerance},
        {"HATCH", drawHatch},        {"LEADER", drawLeader},
        {"MLINE", drawMLine},        {"IMAGE", drawImageFrame},
        {"WIPEOUT", drawImageFrame}, {"MULTILEADER", drawMLeader},
        {"MLEADER", drawMLeader},
    };
    return table;
}

// The most blocks that may be open at once along one chain of references, external drawings
// included.
constexpr std::size_t kMaxNesting = 200;

// Kinds with nothing to show in a plan-view picture of the model space.
bool silentKind(std::string_view type) {
    // These kinds are passed over without being counted in the statistics of skipped kinds.
    return type == "VIEWPORT" || type == "SEQEND" || type == "VERTEX" || type == "ENDBLK" ||
           type == "BLOCK" || type == "LIGHT" || type == "SUN";
}

// Owns a symbol table iterator, or holds nothing when there is no table or the iterator cannot be
// made. get() is then null, and callers must check it.
class SymbolIterator {
  public:
    explicit SymbolIterator(AcDbSymbolTable* table) {
        // Whatever newIterator left in raw_ when it failed is dropped rather than owned.
        if (table && table->newIterator(raw_) != Acad::eOk) raw_ = nullptr;
        it_.reset(raw_);
    }
    AcDbSymbolTableIterator* get() const { return it_.get(); }

  private:
    AcDbSymbolTableIterator* raw_ = nullptr;
    std::unique_ptr<AcDbSymbolTableIterator> it_;
};

// A deleter that closes an opened database object instead of deleting it; a null pointer is
// skipped.
struct Closer {
    void operator()(AcDbObject* o) const noexcept {
        if (o) o->close();
    }
};
template <class T>
using Opened = std::unique_ptr<T, Closer>;

// Calls fn with the groups of every record of one symbol table, in table order.
template <class Table, class Fn>
void forEachRecord(AcDbDatabase* db, Fn&& fn) {
    // The table is closed when `table` goes out of scope. The iterator is declared after it, so it
    // is destroyed first. Records whose id cannot be read are skipped.
    Table* raw = nullptr;
    if (db->getSymbolTable(raw) != Acad::eOk) return;
    Opened<Table> table(raw);
    SymbolIterator it(table.get());
    if (!it.get()) return;
    for (; !it.get()->done(); it.get()->step()) {
        AcDbObjectId id;
        if (it.get()->getRecordId(id) != Acad::eOk) continue;
        // The callback is given the record id as well when it can take one; readStyles needs it to
        // key shape styles by handle.
        if constexpr (std::is_invocable_v<Fn, const Groups&, AcDbObjectId>)
            fn(Groups::of(id), id);
        else
            fn(Groups::of(id));
    }
}

}  // namespace

Walker::Walker(AcDbDatabase* db, DisplayList& out, const TextMetrics& metrics,
               const WalkOptions& opt, WalkStats& stats)
    : env_{db, out, metrics, *this, 2.5, 0.18, 0.18, {}, {}, {}, {}}, opt_(opt), stats_(stats) {}

// Group 62 is the colour index, and a negative value marks the layer off: -5 means off, drawn with
// index 5 when shown. Bit 1 of group 70 means frozen. A true colour in group 420 overrides the
// index, masked to 24 bits. A missing index gives 7, the foreground colour.
void Walker::readLayers() {
    forEachRecord<AcDbLayerTable>(env_.db, [&](const Groups& g) {
        if (g.empty()) return;
        Layer l;
        long aci = g.integer(62, 7);
        l.off = aci < 0;
        l.frozen = (g.integer(70) & 1) != 0;
        l.color = aciColor(std::labs(aci));
        if (const Group* t = g.find(420)) l.color = static_cast<Rgb>(t->integer) & 0xFFFFFF;
        l.linetype = upperAscii(g.text(6, "CONTINUOUS"));
        layers_[upperAscii(g.text(2))] = l;
    });
}

const TextStyle& Env::style(std::string_view name) const {
    static const TextStyle plain;
    std::string buf;
    // An empty name means STANDARD. An unknown name gets a shared default style, so the returned
    // reference is always valid.
    auto it = styles.find(upperView(name.empty() ? "STANDARD" : name, buf));
    return it == styles.end() ? plain : it->second;
}

DimSizes Env::dimSizes(std::string_view name) const {
    std::string buf;
    auto it = dimStyles.find(upperView(name, buf));
    // Dimension styles not in the table fall back to the header's arrow and text sizes, which
    // readHeader has already multiplied by $DIMSCALE.
    if (it != dimStyles.end()) return it->second;
    return {arrowSize, dimTextSize};
}

void Walker::readDimStyles() {
    forEachRecord<AcDbDimStyleTable>(env_.db, [&](const Groups& g) {
        // Group 40 is the overall scale, 41 the arrow size and 140 the text height; a value that
        // is not positive or not finite takes its default. For example, arrow 2.5 at scale 10
        // gives 25, and scale 0 counts as 1.
        auto positive = [](double v, double dflt) { return v > 0 && std::isfinite(v) ? v : dflt; };
        double scale = positive(g.real(40, 1), 1);
        DimSizes d;
        d.arrow = positive(g.real(41, 0.18), 0.18) * scale;
        d.text = positive(g.real(140, 0.18), 0.18) * scale;
        env_.dimStyles[upperAscii(g.text(2))] = d;
    });
}

// Shape fonts are cached by upper-cased file name, a failed load included, so a file that cannot
// be loaded is tried only once. Shape styles are keyed by their upper-cased handle, because
// linetype elements name their style by handle in group 340.
void Walker::readStyles() {
    const char* drawing = env_.db->filename();
    NameMap<std::shared_ptr<const LoadedShapes>> byFile;
    forEachRecord<AcDbTextStyleTable>(env_.db, [&](const Groups& g, AcDbObjectId id) {
        if (g.integer(70) & 1) {
            // A shape style: its font file holds shapes, loaded once per file name.
            std::string file = upperAscii(g.text(3));
            auto known = byFile.find(file);
            if (known == byFile.end())
                known = byFile.emplace(file, loadShapesFor(drawing ? drawing : "", file)).first;
            if (known->second) {
                env_.shapeFiles.push_back(known->second);
                shapeStyles_[upperAscii(id.handle().toString())] = known->second;
            }
        }
        TextStyle st;
        // Every record becomes a text style, shape styles too. A negative height is clamped to 0,
        // and a width factor that is not positive becomes 1.
        st.height = std::max(0.0, g.real(40));
        st.widthFactor = g.real(41, 1) > 0 ? g.real(41, 1) : 1;
        st.oblique = g.real(50);
        env_.styles[upperAscii(g.text(2))] = st;
    });
}

void Walker::readLinetypes() {
    forEachRecord<AcDbLinetypeTable>(env_.db, [&](const Groups& g) {
        std::vector<double> pattern;
        for (const Group& x : g.items())
            if (x.code == 49 && std::isfinite(x.real)) pattern.push_back(x.real);
        std::string name = upperAscii(g.text(2));
        LinetypeShapes shapes = readPatternShapes(g);
        if (!shapes.shapes.empty()) linetypeShapes_[name] = std::move(shapes);
        // The name is moved last because the shapes map is keyed with it first.
        linetypes_[std::move(name)] = std::move(pattern);
    });
}

LinetypeShapes Walker::readPatternShapes(const Groups& g) const {
    // Each element starts with its length (49); the groups after it up to the next
    // element say what it carries: flags 74 (2 text, 4 shape, 1 absolute rotation), shape
    // number 75, the shape style 340, scale 46, rotation 50 (in radians, unlike an
    // entity's angles), offsets 44 and 45.
    LinetypeShapes lt;
    // `end` is the distance along one period to the end of the current element. A group 49 first
    // finishes the previous element and then adds its own length, so when finish runs, `end`
    // includes the element being finished.
    double end = 0;
    PatternShape ps;
    long flags = 0, number = 0;
    std::string_view style;
    bool open = false;
    auto finish = [&] {
        // Only shape elements (flag 4) that are not text (flag 2) are kept, and only when their
        // style is a known shape style, their number fits 16 bits and the file has that shape.
        if (!open || !(flags & 4) || (flags & 2)) return;
        std::string buf;
        auto file = shapeStyles_.find(upperView(style, buf));
        if (file == shapeStyles_.end() || number < 0 || number > 0xFFFF) return;
        ps.strokes = file->second->byNumber(static_cast<std::uint16_t>(number));
        if (!ps.strokes) return;
        // The position is the element's end plus its X offset. For example, with elements 0.5 and
        // -0.2 and a shape on the second at offset -0.1, `end` is 0.7 and the shape stands at 0.6
        // of a 0.7 period.
        ps.at += end;
        ps.absolute = flags & 1;
        lt.shapes.push_back(ps);
        // Each shape file appears once in the list, whichever number of shapes come from it.
        if (std::find(lt.files.begin(), lt.files.end(), file->second) == lt.files.end())
            lt.files.push_back(file->second);
    };
    for (const Group& x : g.items()) {
        switch (x.code) {
            case 49:
                finish();
                open = true;
                // A non-finite length moves nothing along the pattern.
                if (std::isfinite(x.real)) end += std::abs(x.real);
                ps = PatternShape{};
                flags = number = 0;
                style = {};
                break;
            case 74:
                flags = x.integer;
                break;
            case 75:
                number = x.integer;
                break;
            case 340:
                style = x.text;
                break;
            case 46:
                ps.scale = std::isfinite(x.real) ? x.real : 1;
                break;
            case 50:  // radians here
                ps.rotation = std::isfinite(x.real) ? x.real : 0;
                break;
            case 44:
                ps.at = std::isfinite(x.real) ? x.real : 0;
                break;
            case 45:
                ps.y = std::isfinite(x.real) ? x.real : 0;
                break;
            default:
                break;
        }
    }
    finish();
    lt.period = end;
    return lt;
}

// Returns 0, meaning a solid line, for an unknown or empty pattern or a scale that is not a
// positive finite number; the negated test also catches NaN. Otherwise each pair of pattern and
// scale is registered once in this walker's display list. For example, [0.5, -0.25] at scale 2
// becomes [1, -0.5].
std::uint32_t Walker::dashFor(std::string_view linetype, double scale) {
    auto lt = linetypes_.find(linetype);
    if (lt == linetypes_.end() || lt->second.empty() || !(scale > 0) || !std::isfinite(scale))
        return 0;
    auto key = std::make_pair(&lt->second, scale);
    auto known = dashIds_.find(key);
    if (known != dashIds_.end()) return known->second;
    std::vector<double> lengths = lt->second;
    for (double& x : lengths) x *= scale;
    std::uint32_t id = env_.out.addDashPattern(std::move(lengths));
    dashIds_.emplace(key, id);
    return id;
}

void Walker::readBlocks() {
    AcDbBlockTable* raw = nullptr;
    if (env_.db->getBlockTable(raw) != Acad::eOk) return;
    Opened<AcDbBlockTable> table(raw);
    SymbolIterator it(table.get());
    if (!it.get()) return;
    for (; !it.get()->done(); it.get()->step()) {
        AcDbSymbolTableRecord* rec = nullptr;
        // Records whose record cannot be opened are skipped. Each opened record is closed at the
        // end of its loop turn.
        if (it.get()->getRecord(rec) != Acad::eOk) continue;
        Opened<AcDbSymbolTableRecord> open(rec);
        blocks_[upperAscii(rec->name())] = rec->objectId();
        BlockInfo info;
        if (auto* block = AcDbBlockTableRecord::cast(rec)) {
            info.origin = block->origin();
            info.xref = block->xrefDatabase();
            // One loaded external reference is enough to keep run from walking in two threads.
            hasExternal_ = hasExternal_ || info.xref;
        }
        // Records that are not block records still get an entry with default values, so
        // walkEntities accepts them.
        blockInfo_[rec->objectId().stub()] = info;
    }
}

// Lets a worker walker share the tables without reading the database again. The dash ids and the
// kept block groups are not copied: dash ids are issued by each walker's own display list.
void Walker::copyTables(const Walker& o) {
    env_.textSize = o.env_.textSize;
    env_.arrowSize = o.env_.arrowSize;
    env_.dimTextSize = o.env_.dimTextSize;
    env_.styles = o.env_.styles;
    env_.dimStyles = o.env_.dimStyles;
    layers_ = o.layers_;
    blocks_ = o.blocks_;
    blockInfo_ = o.blockInfo_;
    hasExternal_ = o.hasExternal_;
    linetypes_ = o.linetypes_;
    // The shapes point into the other walker's files: copied as they are, so the
    // pointers stay those of the files both share.
    linetypeShapes_ = o.linetypeShapes_;
    shapeStyles_ = o.shapeStyles_;
    env_.shapeFiles = o.env_.shapeFiles;
    ltscale_ = o.ltscale_;
}

void Walker::readHeader() {
    AcDbDatabase& db = *env_.db;
    auto positive = [](double v, double dflt) { return std::isfinite(v) && v > 0 ? v : dflt; };
    // For example, $DIMASZ 0.18 with $DIMSCALE 50 gives arrows of 9.
    double dimscale = positive(db.headerReal("$DIMSCALE"), 1.0);
    env_.textSize = positive(db.headerReal("$TEXTSIZE"), 2.5);
    env_.arrowSize = positive(db.headerReal("$DIMASZ"), 0.18) * dimscale;
    env_.dimTextSize = positive(db.headerReal("$DIMTXT"), 0.18) * dimscale;
    ltscale_ = positive(db.headerReal("$LTSCALE"), 1.0);
}

AcDbObjectId Walker::blockNamed(std::string_view name) const {
    std::string buf;
    auto it = blocks_.find(upperView(name, buf));
    // Unknown names give a null id, which callers test.
    return it == blocks_.end() ? AcDbObjectId() : it->second;
}

AcGePoint3d Walker::blockOrigin(AcDbObjectId block) const {
    auto it = blockInfo_.find(block.stub());
    return it == blockInfo_.end() ? AcGePoint3d{} : it->second.origin;
}

bool Walker::budgetLeft() const {
    // Besides answering, this records in the statistics that the picture was cut short.
    if (env_.out.pointCount() < opt_.maxPoints) return true;
    stats_.truncated = true;
    return false;
}

// Expects a name that is already upper case. An unknown layer gets the default layer.
const Walker::Layer& Walker::layerNamed(std::string_view upperName) const {
    auto it = layers_.find(upperName);
    return it == layers_.end() ? defaultLayer_ : it->second;
}

Acad::ErrorStatus Walker::run() {
    if (!env_.db) return Acad::eNullObjectPointer;
    // The tables must be read before any entity is drawn, since drawing looks up layers, styles,
    // linetypes and blocks.
    readTables();
    AcDbObjectId ms = env_.db->modelSpaceId();
    if (ms.isNull()) ms = blockNamed("*MODEL_SPACE");
    if (ms.isNull()) return Acad::eOk;  // nothing to draw
    OwnedObjects entities(ms);
    // Walks in two threads only for large drawings with no external references and at least two
    // hardware threads.
    bool halves = entities.bound() >= opt_.parallelFrom && !hasExternal_ &&
                  std::thread::hardware_concurrency() >= 2;
    // Room the list will hardly outgrow (an entity makes one or two primitives of a few
    // points): growing would copy it, while room never written takes no memory.
    auto objects = static_cast<std::size_t>(std::max(0L, env_.db->approxNumObjects()));
    // Reserves multiples of the object count; for example, 10,000 objects reserve 20,000, 80,000,
    // 10,000 and 320,000. A negative count is treated as 0.
    env_.out.reserve(objects * 2, objects * 8, objects, objects * 32);
    if (halves)
        walkInHalves(ms, entities);
    else
        walkEntities(ms, entities, Affine{}, Parent{}, 0);
    return Acad::eOk;
}

// Each id is drawn alone, untransformed and at depth 0, and its box is the union of the bounds of
// the primitives it added. An entity that draws nothing, being invisible or on a frozen layer,
// gets an empty box, so out has one box per id.
void Walker::measure(std::span<const AcDbObjectId> ids, std::vector<Extents>& out) {
    out.clear();
    out.reserve(ids.size());
    if (!env_.db) return;
    readTables();
    for (AcDbObjectId id : ids) {
        const std::size_t first = env_.out.primitives().size();
        drawEntity(id, Affine{}, Parent{}, 0);
        Extents box;
        const auto drawn = env_.out.primitives().subspan(first);
        for (const Primitive& p : drawn) {
            const Extents b = env_.out.bounds(p);
            if (b.empty()) continue;
            box.add({b.minX, b.minY});
            box.add({b.maxX, b.maxY});
        }
        out.push_back(box);
        // Only the boxes are wanted: the primitives go before they pile up.
        if (env_.out.primitives().size() > 4096) env_.out = DisplayList();
    }
}

void Walker::walkInHalves(AcDbObjectId ms, const OwnedObjects& entities) {
    DisplayList second;
    auto objects = static_cast<std::size_t>(std::max(0L, env_.db->approxNumObjects()));
    second.reserve(objects, objects * 4, objects / 2, objects * 16);
    WalkStats secondStats;
    WalkOptions secondOpt = opt_;
    // The point budget is split; an odd remainder stays with this thread. For example, 1,000,001
    // gives the worker 500,000 and this walker 500,001.
    secondOpt.maxPoints = opt_.maxPoints / 2;
    opt_.maxPoints -= secondOpt.maxPoints;
    std::exception_ptr failed;
    {
        // Each half has its own display list, text measurer and statistics; the tables
        // are shared for reading, the database is only read.
        std::jthread worker([&] {
            try {
                TextMetrics metrics;
                Walker w(env_.db, second, metrics, secondOpt, secondStats);
                w.copyTables(*this);
                w.walkEntities(ms, entities.secondHalf(), Affine{}, Parent{}, 0);
            } catch (...) {
                failed = std::current_exception();
            }
        });
        walkEntities(ms, entities.firstHalf(), Affine{}, Parent{}, 0);
    }
    // An exception from the worker is kept and rethrown here, after the join, on the calling
    // thread.
    if (failed) std::rethrow_exception(failed);
    // The worker's primitives follow this walker's, so the list keeps the order of the model
    // space.
    env_.out.append(std::move(second));
    stats_.entities += secondStats.entities;
    for (const auto& [kind, n] : secondStats.skippedKinds) stats_.skippedKinds[kind] += n;
    stats_.truncated = stats_.truncated || secondStats.truncated;
}

void Walker::readTables() {
    readLayers();
    // Linetypes may place shapes, and readPatternShapes finds their styles in shapeStyles_, which
    // readStyles fills.
    readStyles();  // before the linetypes, whose shapes name shape styles
    readLinetypes();
    readDimStyles();
    readBlocks();
    readHeader();
}

void Walker::walkExternal(AcDbDatabase* xref, const Affine& m, const Parent& parent, int depth) {
    Walker nested(xref, env_.out, env_.metrics, opt_, stats_);
    // The nested walker shares the output list, metrics, options and statistics. It takes a copy
    // of the open chain, so the cycle and depth checks reach across drawings.
    nested.open_ = open_;  // the nesting bound counts across drawings
    nested.readTables();
    AcDbObjectId ms = xref->modelSpaceId();
    if (!ms.isNull()) nested.walkBlock(ms, m, parent, depth);
}

// A block is read from the database on its first visit. On the second visit all groups of its
// entities are read and kept, and that visit and every later one draw from them.
const Walker::BlockGroups* Walker::keptGroups(AcDbObjectId block) {
    BlockGroups& b = blockGroups_[block.stub()];
    // Past kMaxGroupsKept in total, the kept groups are dropped and visits is set so far below 2
    // that the count never reaches 2 again, and the block is never kept.
    if (++b.visits == 2) {
        std::size_t groups = 0;
        for (AcDbObjectId id : OwnedObjects(block)) {
            Groups g;
            g.read(id);
            groups += g.items().size();
            b.entities.emplace_back(id, std::move(g));
        }
        // Past the bound a block is read again at each visit, as on the first.
        if (groupsKept_ + groups > kMaxGroupsKept) {
            b.entities.clear();
            b.entities.shrink_to_fit();
            b.visits = -1'000'000'000;
        } else {
            groupsKept_ += groups;
        }
    }
    return b.visits >= 2 ? &b : nullptr;
}

void Walker::walkBlock(AcDbObjectId block, const Affine& m, const Parent& parent, int depth) {
    if (const BlockGroups* kept = keptGroups(block)) {
        walkEntities(block, kept->entities, m, parent, depth);
        return;
    }
    walkEntities(block, OwnedObjects(block), m, parent, depth);
}

template <class Ids>
void Walker::walkEntities(AcDbObjectId block, const Ids& ids, const Affine& m, const Parent& parent,
                          int depth) {
    // A block that (indirectly) holds a reference to itself is drawn once per chain.
    if (std::find(open_.begin(), open_.end(), block) != open_.end()) return;
    // Blocks nested deeper than any real drawing nests them would only exhaust the stack.
    if (open_.size() >= kMaxNesting) {
        ++stats_.skippedKinds["blocks nested too deep"];
        return;
    }
    // The set of open blocks is pushed here and popped at the end, so it always holds exactly the
    // chain being walked.
    auto info = blockInfo_.find(block.stub());
    if (info == blockInfo_.end()) return;  // not a block of this drawing, or erased
    open_.push_back(block);
    if (info->second.xref) {
        // An external reference's entities live in the drawing it loaded.
        walkExternal(info->second.xref, m, parent, depth);
    } else {
        for (const auto& entity : ids) {
            if (!budgetLeft()) break;
            // Plain ids are read as they are drawn. Kept pairs bring their groups, so drawEntity
            // skips the read.
            if constexpr (std::is_same_v<std::decay_t<decltype(entity)>, AcDbObjectId>)
                drawEntity(entity, m, parent, depth);
            else
                drawEntity(entity.first, m, parent, depth, &entity.second);
        }
    }
    open_.pop_back();
}

// Each level of recursion gets its own Groups, so an entity's groups stay intact while a nested
// reference draws. The pool holds unique_ptrs, so references handed out stay valid when it grows.
Groups& Walker::GroupsLease::acquire(Walker& w) {
    if (w.active_ == w.groups_.size()) w.groups_.push_back(std::make_unique<Groups>());
    return *w.groups_[w.active_++];
}

void Walker::drawEntity(AcDbObjectId id, const Affine& m, const Parent& parent, int depth,
                        const Groups* cached) {
    GroupsLease lease(*this);
    if (!cached) lease.groups.read(id);
    const Groups& g = cached ? *cached : lease.groups;
    if (g.empty()) return;
    // Group 60 set to 1 hides the entity.
    if (g.integer(60) == 1) return;  // invisible
    std::string_view type = g.type();
    ++stats_.entities;

    // Names in files are mostly upper case already: then they are used as they stand.
    std::string ownBuf, linetypeBuf;
    std::string_view own = upperView(g.text(8, "0"), ownBuf);
    // Inside a block, entities on layer "0" take the layer of the reference that placed them.
    std::string_view effective = (own == "0" && depth > 0) ? parent.layer : own;
    const Layer& lay = layerNamed(effective);
    // A frozen layer hides everything on it, references included. A layer that is off hides
    // everything but references.
    if (lay.frozen) return;
    bool isInsert = type == "INSERT";
    // A reference on a layer that is off still shows its parts that lie on other layers.
    if (lay.off && !isInsert) return;

    Rgb color;
    long aci = g.integer(62, 256);
    // The colour is chosen in this order: a true colour in 420, then index 0 for the parent's
    // colour, then indices 1..255, and otherwise the layer's colour (256 when the group is
    // absent).
    if (const Group* t = g.find(420))
        color = static_cast<Rgb>(t->integer) & 0xFFFFFF;
    else if (aci == 0)
        color = parent.color;
    else if (aci >= 1 && aci <= 255)
        color = aciColor(aci);
    else
        color = lay.color;

    Ent e{env_, g, id, m, color, effective, depth, {}, 1, 0};
    // The linetype view points into linetypeBuf, the layer's entry or the parent's, all of which
    // outlive e.
    e.linetype = upperView(g.text(6, "BYLAYER"), linetypeBuf);
    if (e.linetype == "BYLAYER") e.linetype = lay.linetype;
    if (e.linetype == "BYBLOCK") e.linetype = parent.linetype;
    e.linetypeScale = g.real(48, 1);
    // Patterns grow with the blocks they are drawn in.
    double planScale = std::sqrt(std::abs(m.c[0].x * m.c[1].y - m.c[0].y * m.c[1].x));
    double byBlockScale = g.text(6) == "BYBLOCK" ? parent.linetypeScale : 1.0;
    e.patternScale = ltscale_ * e.linetypeScale * byBlockScale * planScale;
    e.dash = dashFor(e.linetype, e.patternScale);
    if (!linetypeShapes_.empty()) {
        auto shapes = linetypeShapes_.find(e.linetype);
        if (shapes != linetypeShapes_.end()) e.shapes = &shapes->second;
    }
    if (isInsert || type == "ACAD_TABLE") {
        drawInsert(e);
        return;
    }
    if (type == "DIMENSION" || type == "ARC_DIMENSION" || type == "LARGE_RADIAL_DIMENSION") {
        drawDimension(e);
        return;
    }
    if (type == "SHAPE") {
        drawShape(e);
        return;
    }
    // Attribute definitions show their tag only where they stand in the model space.
    if (type == "ATTDEF" && depth > 0) return;
    auto h = handlers().find(type);
    if (h != handlers().end()) {
        h->second(e);
        return;
    }
    // Kinds with no handler are counted by name in the statistics of skipped kinds.
    if (!silentKind(type)) ++stats_.skippedKinds[std::string(type)];
}

void Walker::drawInsert(const Ent& e) {
    const Groups& g = e.g;
    double rot = degrees(g.real(50));
    // Columns and rows are clamped to 1..100,000, and a scale of 0 counts as 1. For example, 3
    // columns 10 apart place copies at offsets 0, 10 and 20 along the rotated X axis.
    long cols = std::clamp(g.integer(70, 1), 1L, 100000L);
    long rows = std::clamp(g.integer(71, 1), 1L, 100000L);
    double colStep = g.real(44), rowStep = g.real(45);
    // The parent carries this reference's colour, layer, linetype and scale down to parts that use
    // BYBLOCK or layer 0.
    Parent parent{e.color, e.layer, e.linetype, e.linetypeScale};
    AcDbObjectId block = blockNamed(g.text(2));
    if (!block.isNull()) {
        AcGePoint3d base = blockOrigin(block);
        V3 ins = g.point(10);
        double sx = g.real(41, 1), sy = g.real(42, 1), sz = g.real(43, 1);
        if (sx == 0) sx = 1;
        if (sy == 0) sy = 1;
        if (sz == 0) sz = 1;
        Affine place = e.ocs().then(Affine::translation(ins)).then(Affine::rotationZ(rot));
        // Each copy's transform combines the placement at the insertion point, the copy's offset
        // within the array and the scaling about the block's origin.
        Affine local =
            Affine::scaling(sx, sy, sz).then(Affine::translation({-base.x, -base.y, -base.z}));
        // Parts on layer 0 take the reference's layer, so they hide with it when it is off.
        for (long r = 0; r < rows && budgetLeft(); ++r)
            for (long c = 0; c < cols && budgetLeft(); ++c) {
                Affine m =
                    place.then(Affine::translation({c * colStep, r * rowStep, 0})).then(local);
                walkBlock(block, m, parent, e.depth + 1);
            }
    }
    // Attributes follow the reference and lie in the drawing's coordinates already; they
    // stand where the reference stands: its parent, not the reference itself. An array
    // shows them on every copy, each moved by its copy's offset.
    Affine grid = Affine::ocs(g.normal()).then(Affine::rotationZ(rot));
    for (long r = 0; r < rows && budgetLeft(); ++r)
        for (long c = 0; c < cols && budgetLeft(); ++c) {
            V3 offset = grid.applyVector({c * colStep, r * rowStep, 0});
            Affine m = e.m.then(Affine::translation(offset));
            // Attributes are entities owned by the reference. They are drawn at the reference's
            // depth, with its own transform plus the copy's offset.
            for (AcDbObjectId a : OwnedObjects(e.id)) drawEntity(a, m, parent, e.depth);
        }
}

void Walker::drawDimension(const Ent& e) {
    // Dimensions draw through their geometry block, kept in drawing coordinates.
    AcDbObjectId block = blockNamed(e.g.text(2));
    if (block.isNull()) {
        ++stats_.skippedKinds["DIMENSION without block"];
        return;
    }
    // The block's contents are already in drawing coordinates; only the entity's transform and the
    // point in group 12 are applied.
    Affine m = e.m.then(Affine::translation(e.g.point(12)));
    walkBlock(block, m, Parent{e.color, e.layer, e.linetype, e.linetypeScale}, e.depth + 1);
}

void Walker::drawShape(const Ent& e) {
    const Groups& g = e.g;
    const std::vector<shapes::Stroke>* strokes = nullptr;
    for (const auto& file : env_.shapeFiles)
        if ((strokes = file->byName(g.text(2)))) break;
    if (!strokes) {
        ++stats_.skippedKinds["SHAPE without its shape file"];
        return;
    }
    double size = g.real(40, 1), xScale = g.real(41, 1);
    if (!std::isfinite(size) || size == 0) size = 1;
    if (!std::isfinite(xScale) || xScale == 0) xScale = 1;
    double rotation = g.real(50), oblique = g.real(51);
    if (!std::isfinite(rotation)) rotation = 0;
    if (!std::isfinite(oblique)) oblique = 0;
    // Obliquing slants the shape's upright strokes by the angle from the vertical.
    Affine slant;
    // The angle is clamped to ±85°, so the tangent stays finite. For example, 15° shifts each
    // point right by about 0.268 per unit of height.
    slant.c[1] = {std::tan(degrees(std::clamp(oblique, -85.0, 85.0))), 1, 0};
    Affine a = e.ocs()
                   .then(Affine::translation(g.point(10)))
                   .then(Affine::rotationZ(degrees(rotation)))
                   .then(slant)
                   .then(Affine::scaling(size * xScale, size, 1));
    Ent plain = e;  // shapes are drawn whole, not with the entity's linetype
    plain.dash = 0;
    plain.shapes = nullptr;
    std::vector<V3> pts;
    for (const shapes::Stroke& stroke : *strokes) {
        pts.clear();
        for (const shapes::StrokePoint& p : stroke) pts.push_back({p.x, p.y, 0});
        plain.polyline(pts, false, a);
    }
}

// Statistics go to a local object when the caller passes none. Each walk gets its own measurer.
Acad::ErrorStatus walkModelSpace(AcDbDatabase* db, DisplayList& out, const WalkOptions& opt,
                                 WalkStats* stats) {
    WalkStats local;
    WalkStats& s = stats ? *stats : local;
    TextMetrics metrics;
    Walker w(db, out, metrics, opt, s);
    return w.run();
}

Acad::ErrorStatus measureEntities(AcDbDatabase* db, std::span<const AcDbObjectId> ids,
                                  std::vector<Extents>& out) {
    out.clear();
    // A null database returns an error with out left empty.
    if (!db) return Acad::eNullObjectPointer;
    WalkStats stats;
    TextMetrics metrics;
    DisplayList list;
    // Default options, and a display list that is thrown away: only the boxes leave this function.
    Walker w(db, list, metrics, {}, stats);
    w.measure(ids, out);
    return Acad::eOk;
}

}  // namespace arxhost::render
