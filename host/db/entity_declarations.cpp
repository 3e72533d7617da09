// The subclasses of the common entities, with their groups in the order the description
// lists them and the defaults of the DXF reference.
#include "db/entity_declarations.h"

#include <algorithm>
#include <array>
#include <vector>

namespace arxhost::db {

namespace {

using S = Show;
constexpr bool kDeg = true;

#define KSTV_GROUPS(name) constexpr GroupDecl name[]

// Every entity. The layout name (410) and paper-space flag follow from the owner, which
// the description shows; proxy graphics (92, 310) are a picture of the entity, not state.
KSTV_GROUPS(kEntity) = {
    {67, S::Never},
    {410, S::Never},
    {8, S::Always, "0"},
    {6, S::UnlessDefault, "BYLAYER"},
    {347, S::IfPresent},
    {348, S::IfPresent},
    {62, S::UnlessDefault, "256"},
    {370, S::UnlessDefault, "-1"},
    {48, S::UnlessDefault, "1"},
    {60, S::UnlessDefault, "0"},
    {420, S::IfPresent},
    {430, S::IfPresent},
    {440, S::IfPresent},
    {390, S::IfPresent},
    {380, S::IfPresent},
    {284, S::UnlessDefault, "0"},
    {92, S::Never},
    {160, S::Never},
    {310, S::Never},
};

KSTV_GROUPS(kLine) = {
    {39, S::UnlessDefault, "0"},
    {10, S::Always, "0,0,0"},
    {11, S::Always, "0,0,0"},
    {210, S::Always, "0,0,1"},
};
KSTV_GROUPS(kPoint) = {
    {10, S::Always, "0,0,0"},
    {39, S::UnlessDefault, "0"},
    {210, S::Always, "0,0,1"},
    {50, S::UnlessDefault, "0", kDeg},
};
KSTV_GROUPS(kCircle) = {
    {39, S::UnlessDefault, "0"},
    {10, S::Always, "0,0,0"},
    {40, S::Always, "0"},
    {210, S::Always, "0,0,1"},
};
KSTV_GROUPS(kArc) = {{50, S::Always, "0", kDeg}, {51, S::Always, "0", kDeg}};
KSTV_GROUPS(kEllipse) = {
    {10, S::Always, "0,0,0"}, {11, S::Always, "1,0,0"}, {210, S::Always, "0,0,1"},
    {40, S::Always, "1"},     {41, S::Always, "0"},     {42, S::Always, "6.283185307179586"},
};
KSTV_GROUPS(kTrace) = {
    {10, S::Always, "0,0,0"}, {11, S::Always, "0,0,0"},    {12, S::Always, "0,0,0"},
    {13, S::Always, "0,0,0"}, {39, S::UnlessDefault, "0"}, {210, S::Always, "0,0,1"},
};
KSTV_GROUPS(kFace) = {
    {10, S::Always, "0,0,0"}, {11, S::Always, "0,0,0"},    {12, S::Always, "0,0,0"},
    {13, S::Always, "0,0,0"}, {70, S::UnlessDefault, "0"},
};
KSTV_GROUPS(kRay) = {{10, S::Always, "0,0,0"}, {11, S::Always, "1,0,0"}};
KSTV_GROUPS(kShape) = {
    {39, S::UnlessDefault, "0"},
    {10, S::Always, "0,0,0"},
    {40, S::Always, "1"},
    {2, S::Always, ""},
    {50, S::UnlessDefault, "0", kDeg},
    {41, S::UnlessDefault, "1"},
    {51, S::UnlessDefault, "0", kDeg},
    {210, S::Always, "0,0,1"},
};

// Text: the alignment point matters only for aligned text; writers put the insertion
// point there, or nothing, for text on its base line.
KSTV_GROUPS(kText) = {
    {39, S::UnlessDefault, "0"},
    {10, S::Always, "0,0,0"},
    {40, S::Always, "0"},
    {1, S::Always, ""},
    {50, S::UnlessDefault, "0", kDeg},
    {41, S::UnlessDefault, "1"},
    {51, S::UnlessDefault, "0", kDeg},
    {7, S::Always, "Standard"},
    {71, S::UnlessDefault, "0"},
    {72, S::UnlessDefault, "0"},
    {11, S::IfPresent},
    {210, S::Always, "0,0,1"},
    {73, S::UnlessDefault, "0"},
};
KSTV_GROUPS(kAttribute) = {
    {280, S::UnlessDefault, "0"}, {2, S::Always, ""},          {70, S::UnlessDefault, "0"},
    {73, S::UnlessDefault, "0"},  {74, S::UnlessDefault, "0"},
};
KSTV_GROUPS(kAttributeDefinition) = {
    {280, S::UnlessDefault, "0"}, {3, S::Always, ""},          {2, S::Always, ""},
    {70, S::UnlessDefault, "0"},  {73, S::UnlessDefault, "0"}, {74, S::UnlessDefault, "0"},
};
KSTV_GROUPS(kMText) = {
    {10, S::Always, "0,0,0"},
    {40, S::Always, "0"},
    {41, S::UnlessDefault, "0"},
    {46, S::UnlessDefault, "0"},
    {71, S::UnlessDefault, "1"},
    {72, S::UnlessDefault, "1"},
    {1, S::Always, ""},
    {7, S::Always, "Standard"},
    {210, S::Always, "0,0,1"},
    {11, S::UnlessDefault, "1,0,0"},
    {50, S::UnlessDefault, "0"},
    {73, S::UnlessDefault, "1"},
    {44, S::UnlessDefault, "1"},
    {90, S::UnlessDefault, "0"},
    {63, S::IfPresent},
    {421, S::IfPresent},
    {431, S::IfPresent},
    {45, S::IfPresent},
    {441, S::IfPresent},
    {42, S::Never},
    {43, S::Never},
};

KSTV_GROUPS(kBlockReference) = {
    {66, S::Never},
    {2, S::Always, ""},
    {10, S::Always, "0,0,0"},
    {41, S::UnlessDefault, "1"},
    {42, S::UnlessDefault, "1"},
    {43, S::UnlessDefault, "1"},
    {50, S::UnlessDefault, "0", kDeg},
    {70, S::UnlessDefault, "1"},
    {71, S::UnlessDefault, "1"},
    {44, S::UnlessDefault, "0"},
    {45, S::UnlessDefault, "0"},
    {210, S::Always, "0,0,1"},
};

// Old polylines: the "vertices follow" flag is always set; the x and y of the elevation
// point are always 0.
KSTV_GROUPS(kPolyline) = {
    {66, S::Never},
    {10, S::Always, "0,0,0"},
    {39, S::UnlessDefault, "0"},
    {70, S::UnlessDefault, "0"},
    {40, S::UnlessDefault, "0"},
    {41, S::UnlessDefault, "0"},
    {71, S::UnlessDefault, "0"},
    {72, S::UnlessDefault, "0"},
    {73, S::UnlessDefault, "0"},
    {74, S::UnlessDefault, "0"},
    {75, S::UnlessDefault, "0"},
    {210, S::Always, "0,0,1"},
};
KSTV_GROUPS(kVertex) = {
    {10, S::Always, "0,0,0"},    {40, S::UnlessDefault, "0"}, {41, S::UnlessDefault, "0"},
    {42, S::UnlessDefault, "0"}, {70, S::UnlessDefault, "0"}, {50, S::UnlessDefault, "0", kDeg},
    {71, S::UnlessDefault, "0"}, {72, S::UnlessDefault, "0"}, {73, S::UnlessDefault, "0"},
    {74, S::UnlessDefault, "0"}, {91, S::IfPresent},
};

KSTV_GROUPS(kLwVertex) = {
    {40, S::UnlessDefault, "0"},
    {41, S::UnlessDefault, "0"},
    {42, S::UnlessDefault, "0"},
    {91, S::UnlessDefault, "0"},
};
constexpr RecordDecl kLwVertices{10, kLwVertex};
KSTV_GROUPS(kLwPolyline) = {
    {90, S::Always, "0"},        {70, S::UnlessDefault, "0"}, {43, S::UnlessDefault, "0"},
    {38, S::UnlessDefault, "0"}, {39, S::UnlessDefault, "0"}, {210, S::Always, "0,0,1"},
};

// The counts of knots, control and fit points are those the lists show; writers
// interleave the weights with the control points or give them apart.
KSTV_GROUPS(kSpline) = {
    {210, S::UnlessDefault, "0,0,1"},
    {70, S::UnlessDefault, "0"},
    {71, S::UnlessDefault, "3"},
    {72, S::Never},
    {73, S::Never},
    {74, S::Never},
    {42, S::UnlessDefault, "1e-10"},
    {43, S::UnlessDefault, "1e-10"},
    {44, S::UnlessDefault, "1e-10"},
    {12, S::IfPresent},
    {13, S::IfPresent},
};

constexpr std::int16_t kSplineSequence[] = {40, 41, 10, 11};

// Dimensions: the anonymous block's name is not compared; the version group of newer
// files is no state of the dimension.
KSTV_GROUPS(kDimension) = {
    {280, S::Never},
    {2, S::Always, ""},
    {10, S::Always, "0,0,0"},
    {11, S::Always, "0,0,0"},
    {12, S::UnlessDefault, "0,0,0"},
    {70, S::UnlessDefault, "0"},
    {71, S::UnlessDefault, "5"},
    {72, S::UnlessDefault, "1"},
    {41, S::UnlessDefault, "1"},
    {42, S::IfPresent},
    {73, S::IfPresent},
    {74, S::IfPresent},
    {75, S::IfPresent},
    {1, S::UnlessDefault, ""},
    {53, S::UnlessDefault, "0", kDeg},
    {51, S::UnlessDefault, "0", kDeg},
    {210, S::Always, "0,0,1"},
    {3, S::Always, "Standard"},
};
// Each kind of dimension holds the definition points it uses; writers of old files
// write all of them, and some a length or an angle a kind does not have: those are no
// state of the dimension.
KSTV_GROUPS(kAlignedDimension) = {
    {12, S::UnlessDefault, "0,0,0"},
    {13, S::Always, "0,0,0"},
    {14, S::Always, "0,0,0"},
    {50, S::UnlessDefault, "0", kDeg},
    {52, S::UnlessDefault, "0", kDeg},
    {15, S::Never},
    {16, S::Never},
    {40, S::Never},
};
KSTV_GROUPS(kAngularDimension) = {
    {13, S::Always, "0,0,0"}, {14, S::Always, "0,0,0"}, {15, S::Always, "0,0,0"},
    {16, S::Always, "0,0,0"}, {40, S::Never},           {50, S::Never},
    {52, S::Never},
};
KSTV_GROUPS(kRadialDimension) = {
    {15, S::Always, "0,0,0"}, {40, S::Always, "0"}, {13, S::Never}, {14, S::Never},
    {16, S::Never},           {50, S::Never},       {52, S::Never},
};
KSTV_GROUPS(kOrdinateDimension) = {
    {13, S::Always, "0,0,0"}, {14, S::Always, "0,0,0"}, {15, S::Never}, {16, S::Never},
    {40, S::Never},           {50, S::Never},           {52, S::Never},
};
KSTV_GROUPS(kArcDimension) = {
    {13, S::Always, "0,0,0"},    {14, S::Always, "0,0,0"},    {15, S::Always, "0,0,0"},
    {70, S::UnlessDefault, "0"}, {71, S::UnlessDefault, "0"}, {40, S::Always, "0"},
    {41, S::Always, "0"},        {16, S::IfPresent},          {17, S::IfPresent},
};

// The hook line's direction and flag are always shown: the comparison looks at them
// as a pair.
KSTV_GROUPS(kLeader) = {
    {3, S::Always, "Standard"},
    {71, S::UnlessDefault, "1"},
    {72, S::UnlessDefault, "0"},
    {73, S::UnlessDefault, "3"},
    {74, S::Always, "1"},
    {75, S::Always, "1"},
    {40, S::UnlessDefault, "1"},
    {41, S::UnlessDefault, "1"},
    {76, S::Never},
    {77, S::UnlessDefault, "7"},
    {340, S::UnlessDefault, "0"},
    {210, S::UnlessDefault, "0,0,1"},
    {211, S::UnlessDefault, "1,0,0"},
    {212, S::UnlessDefault, "0,0,0"},
    {213, S::UnlessDefault, "0,0,0"},
};

KSTV_GROUPS(kTolerance) = {
    {3, S::Always, "Standard"}, {10, S::Always, "0,0,0"},        {1, S::Always, ""},
    {210, S::Always, "0,0,1"},  {11, S::UnlessDefault, "1,0,0"},
};

KSTV_GROUPS(kHatch) = {
    {10, S::Always, "0,0,0"},    {210, S::Always, "0,0,1"},   {2, S::Always, "SOLID"},
    {70, S::UnlessDefault, "0"}, {71, S::UnlessDefault, "0"},
};

// Images and wipeouts; the number of boundary points is what the list shows.
KSTV_GROUPS(kRasterImage) = {
    {90, S::Never},
    {10, S::Always, "0,0,0"},
    {11, S::Always, "1,0,0"},
    {12, S::Always, "0,1,0"},
    {13, S::Always, "0,0,0"},
    {340, S::UnlessDefault, "0"},
    {70, S::UnlessDefault, "3"},
    {280, S::UnlessDefault, "0"},
    {281, S::UnlessDefault, "50"},
    {282, S::UnlessDefault, "50"},
    {283, S::UnlessDefault, "0"},
    {360, S::UnlessDefault, "0"},
    {71, S::UnlessDefault, "1"},
    {91, S::Never},
    {290, S::UnlessDefault, "0"},
};

KSTV_GROUPS(kUnderlay) = {
    {340, S::UnlessDefault, "0"}, {10, S::Always, "0,0,0"},     {41, S::UnlessDefault, "1"},
    {42, S::UnlessDefault, "1"},  {43, S::UnlessDefault, "1"},  {50, S::UnlessDefault, "0", kDeg},
    {210, S::Always, "0,0,1"},    {280, S::UnlessDefault, "2"}, {281, S::UnlessDefault, "100"},
    {282, S::UnlessDefault, "0"},
};

// Multilines: the vertex count is what the list shows; each vertex's direction, miter
// and element parameters follow in the file's order.
KSTV_GROUPS(kMline) = {
    {340, S::UnlessDefault, "0"}, {2, S::Always, "Standard"},  {40, S::UnlessDefault, "1"},
    {70, S::UnlessDefault, "0"},  {71, S::UnlessDefault, "1"}, {72, S::Never},
    {73, S::Always, "0"},         {10, S::Always, "0,0,0"},    {210, S::Always, "0,0,1"},
};

// A helix follows its spline; the version groups are no state of it.
KSTV_GROUPS(kHelix) = {
    {90, S::Never},
    {91, S::Never},
    {10, S::Always, "0,0,0"},
    {11, S::Always, "1,0,0"},
    {12, S::Always, "0,0,1"},
    {40, S::Always, "1"},
    {41, S::Always, "1"},
    {42, S::Always, "1"},
    {290, S::UnlessDefault, "0"},
    {280, S::UnlessDefault, "1"},
};

// Meshes: version and vertex count before the vertices and faces in sequence.
KSTV_GROUPS(kSubDMesh) = {
    {71, S::Never},
    {72, S::UnlessDefault, "0"},
    {91, S::UnlessDefault, "0"},
    {92, S::Never},
};

// Tables follow their block reference; the cells are a sequence.
KSTV_GROUPS(kTable) = {{280, S::Never}, {342, S::IfPresent}, {343, S::IfPresent}};

KSTV_GROUPS(kModelerGeometry) = {{70, S::UnlessDefault, "1"}};

// A multileader's version comes first; its context data and leaders are a sequence.
KSTV_GROUPS(kMLeader) = {{270, S::UnlessDefault, "2"}};
KSTV_GROUPS(kMLeaderLine) = {{92, S::UnlessDefault, "-1056964608"}};
KSTV_GROUPS(kNone) = {{0, S::Never}};

// The markers, sorted for the look-up.
constexpr SubclassDecl kSubclasses[] = {
    {"AcDb2LineAngularDimension", kAngularDimension},
    {"AcDb2dPolyline", kPolyline},
    {"AcDb2dVertex", kVertex},
    {"AcDb3PointAngularDimension", kAngularDimension},
    {"AcDb3dPolyline", kPolyline},
    {"AcDb3dPolylineVertex", kVertex},
    {"AcDbAlignedDimension", kAlignedDimension},
    {"AcDbArc", kArc},
    {"AcDbArcDimension", kArcDimension},
    {"AcDbAttribute", kAttribute},
    {"AcDbAttributeDefinition", kAttributeDefinition},
    {"AcDbBlockReference", kBlockReference},
    {"AcDbCircle", kCircle},
    {"AcDbDiametricDimension", kRadialDimension},
    {"AcDbDimension", kDimension},
    {"AcDbEllipse", kEllipse},
    {"AcDbEntity", kEntity},
    {"AcDbFace", kFace},
    {"AcDbFaceRecord", kVertex},
    {"AcDbFcf", kTolerance},
    {"AcDbHatch", kHatch, true},
    {"AcDbHelix", kHelix},
    {"AcDbLeader", kLeader, true},
    {"AcDbLine", kLine},
    {"AcDbMInsertBlock", kBlockReference},
    {"AcDbMLeader", kMLeader, true, nullptr, {}, kMLeaderLine},
    {"AcDbMText", kMText, true},
    {"AcDbMline", kMline, true},
    {"AcDbModelerGeometry", kModelerGeometry, true},
    {"AcDbOrdinateDimension", kOrdinateDimension},
    {"AcDbPoint", kPoint},
    {"AcDbPolyFaceMesh", kPolyline},
    {"AcDbPolyFaceMeshVertex", kVertex},
    {"AcDbPolygonMesh", kPolyline},
    {"AcDbPolygonMeshVertex", kVertex},
    {"AcDbPolyline", kLwPolyline, true, &kLwVertices},
    {"AcDbRadialDimension", kRadialDimension},
    {"AcDbRasterImage", kRasterImage, true},
    {"AcDbRay", kRay},
    {"AcDbRotatedDimension", std::span<const GroupDecl>(kNone, 0)},
    {"AcDbShape", kShape},
    {"AcDbSpline", kSpline, true, nullptr, kSplineSequence},
    {"AcDbSubDMesh", kSubDMesh, true},
    {"AcDbTable", kTable, true},
    {"AcDbText", kText},
    {"AcDbTrace", kTrace},
    {"AcDbUnderlayReference", kUnderlay, true},
    {"AcDbVertex", std::span<const GroupDecl>(kNone, 0)},
    {"AcDbWipeout", kRasterImage, true},
    {"AcDbXline", kRay},
};

constexpr bool sorted() {
    for (std::size_t i = 1; i < std::size(kSubclasses); ++i)
        if (!(kSubclasses[i - 1].marker < kSubclasses[i].marker)) return false;
    return true;
}
static_assert(sorted(), "subclass markers must be sorted for the look-up");

}  // namespace

const SubclassDecl* findSubclass(std::string_view marker) {
    auto it =
        std::lower_bound(std::begin(kSubclasses), std::end(kSubclasses), marker,
                         [](const SubclassDecl& d, std::string_view m) { return d.marker < m; });
    return it != std::end(kSubclasses) && it->marker == marker ? &*it : nullptr;
}

const SubclassDecl& entitySubclass() { return *findSubclass("AcDbEntity"); }

int declaredAt(const SubclassDecl& d, int code) {
    // One table per subclass, code to index, made once: every entity of a drawing asks
    // it for each of its groups.
    constexpr int kCodes = 1000;
    using Table = std::array<std::int8_t, kCodes>;
    static const std::vector<Table> tables = [] {
        std::vector<Table> t(std::size(kSubclasses));
        for (std::size_t s = 0; s < t.size(); ++s) {
            t[s].fill(-1);
            const auto& groups = kSubclasses[s].groups;
            for (std::size_t g = groups.size(); g-- > 0;)
                if (groups[g].code >= 0 && groups[g].code < kCodes)
                    t[s][static_cast<std::size_t>(groups[g].code)] = static_cast<std::int8_t>(g);
        }
        return t;
    }();
    const std::ptrdiff_t s = &d - kSubclasses;
    if (s < 0 || s >= static_cast<std::ptrdiff_t>(std::size(kSubclasses)) || code < 0 ||
        code >= kCodes)
        return -1;
    return tables[static_cast<std::size_t>(s)][static_cast<std::size_t>(code)];
}

}  // namespace arxhost::db
