// What the generated drawing holds: the fixed handles, layers, user blocks, the entity mix and
// the random streams that make every part of the file reproducible from one seed.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dxf_entities.h"

namespace kstv::bench {

// splitmix64: small, fast and good enough to spread geometry; not for anything secret.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    bool chance(double p) { return uniform() < p; }
    template <class T>
    const T& pick(std::span<const T> items) {
        return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
    }

  private:
    std::uint64_t state_;
};

// The stream of one entity, independent of every other entity's draws, so that a dimension's
// block (written in BLOCKS) and the DIMENSION itself (in ENTITIES) see the same geometry.
inline Rng entity_rng(std::uint64_t seed, std::uint64_t index) {
    Rng mix(seed * 0xD1B54A32D192ED03ull + index);
    return Rng(mix.next());
}

// Handles of the objects every drawing has, in the low range AutoCAD gives them.
namespace fixed {
constexpr std::uint64_t kBlockRecordTable = 0x1;
constexpr std::uint64_t kLayerTable = 0x2;
constexpr std::uint64_t kStyleTable = 0x3;
constexpr std::uint64_t kLtypeTable = 0x5;
constexpr std::uint64_t kViewTable = 0x6;
constexpr std::uint64_t kUcsTable = 0x7;
constexpr std::uint64_t kVportTable = 0x8;
constexpr std::uint64_t kAppidTable = 0x9;
constexpr std::uint64_t kDimstyleTable = 0xA;
constexpr std::uint64_t kRootDict = 0xC;
constexpr std::uint64_t kGroupDict = 0xD;
constexpr std::uint64_t kPlotStyleDict = 0xE;
constexpr std::uint64_t kPlotStyleNormal = 0xF;
constexpr std::uint64_t kLayer0 = 0x10;
constexpr std::uint64_t kStyleStandard = 0x11;
constexpr std::uint64_t kAppidAcad = 0x12;
constexpr std::uint64_t kLtypeByBlock = 0x14;
constexpr std::uint64_t kLtypeByLayer = 0x15;
constexpr std::uint64_t kLtypeContinuous = 0x16;
constexpr std::uint64_t kMlineStyleDict = 0x17;
constexpr std::uint64_t kMlineStandard = 0x18;
constexpr std::uint64_t kPlotSettingsDict = 0x19;
constexpr std::uint64_t kLayoutDict = 0x1A;
constexpr std::uint64_t kPaperSpaceRecord = 0x1B;
constexpr std::uint64_t kPaperSpaceBlock = 0x1C;
constexpr std::uint64_t kPaperSpaceEnd = 0x1D;
constexpr std::uint64_t kPaperLayout = 0x1E;
constexpr std::uint64_t kModelSpaceRecord = 0x1F;
constexpr std::uint64_t kModelSpaceBlock = 0x20;
constexpr std::uint64_t kModelSpaceEnd = 0x21;
constexpr std::uint64_t kModelLayout = 0x22;
constexpr std::uint64_t kDimstyleStandard = 0x27;
constexpr std::uint64_t kVportActive = 0x29;
constexpr std::uint64_t kFirstFree = 0x30;
}  // namespace fixed

// Model space extents in millimetres: a large site plan.
constexpr Vec2 kExtMin{0.0, 0.0};
constexpr Vec2 kExtMax{420000.0, 297000.0};
// Largest distance any entity reaches from its anchor, which keeps the file inside the extents.
constexpr double kReach = 12000.0;

constexpr std::string_view kXDataApp = "KSTV_BENCH";

struct LayerDef {
    std::string_view name;
    int color;
    std::string_view linetype;
};
std::span<const LayerDef> layers();

struct AttDefDef {
    std::string_view tag;
    std::string_view prompt;
    std::string_view value;
    Vec2 at;
    double height;
};

// A block's drawing is a list of simple shapes in block units.
struct Shape {
    enum Kind { kLine, kArc, kCircle, kRect } kind;
    double a, b, c, d, e;  // line x1 y1 x2 y2; arc cx cy r start end; circle cx cy r; rect x y w h
};

struct BlockDef {
    std::string_view name;
    std::string_view layer;  // layer of the references
    int weight;              // relative share among INSERTs
    std::vector<Shape> shapes;
    std::vector<AttDefDef> attdefs;
};
const std::vector<BlockDef>& user_blocks();

enum class Kind : std::uint8_t {
    kLine,
    kLwPolyline,
    kPolyline,
    kArc,
    kCircle,
    kText,
    kMText,
    kInsert,
    kHatch,
    kDimension,
    kSpline,
    kEllipse,
    kPoint,
    kSolid,
};
constexpr int kKindCount = 14;

// Share of each kind per thousand entities, in Kind order.
constexpr std::array<int, kKindCount> kKindPerMille = {400, 100, 30, 80, 60, 100, 30,
                                                       80,  20,  30, 20, 20, 15,  15};
constexpr double kXDataShare = 0.05;

// Draws the kind of every entity up front: the tables need the count of dimensions (one
// anonymous block each) before the entities are written.
std::vector<Kind> plan_kinds(std::uint64_t seed, std::size_t count);

// Everything a section writer needs.
struct Drawing {
    DxfWriter& out;
    std::uint64_t seed;
    std::vector<Kind> kinds{};
    std::vector<std::size_t> dimension_entities{};  // index into kinds of each *D block
    HandleSeq handles{fixed::kFirstFree};
    std::vector<std::uint64_t> user_block_records{};  // one per user_blocks() entry
    std::uint64_t first_dimension_record = 0;         // *D1's block record; the rest follow
    std::uint64_t handseed_at = 0;                    // file offset of the $HANDSEED value
};

// The geometry of dimension number `index` among the entities, shared by its block and itself.
struct DimensionGeometry {
    Vec2 p1, p2, def, text_mid;
    double angle;  // 0 or 90
    double measurement;
};
DimensionGeometry dimension_geometry(Rng& rng);
std::string dimension_block_name(std::size_t number);  // "*D1" for number 0

// Width of the $HANDSEED value: the header is written before the last handle is known, so the
// value is filled in at the end with leading zeros.
constexpr int kHandSeedDigits = 8;

void write_header(Drawing& d);
void write_classes(Drawing& d);
void write_tables(Drawing& d);
void write_blocks(Drawing& d);
void write_entities(Drawing& d);
void write_objects(Drawing& d);

}  // namespace kstv::bench
