// Records of DXF R12 and older files have no subclass markers; they get the form of a
// current file here, so the rest of the host, and every file it saves, sees one layout.
#include <algorithm>
#include <map>
#include <set>

#include "db/db_impl.h"
#include "db/dxf_loader.h"

namespace arxhost::dxf {

using db::Tag;

namespace {

// Codes that move into the shared AcDbEntity section; all other body groups stay for the type's
// own section(s).
bool isCommonEntityGroup(int code) {
    switch (code) {
        case 8: case 6: case 62: case 67: case 48: case 60: case 370: case 420: case 430:
        case 440: case 347: case 390: case 284: case 92: case 310:
            return true;
        default:
            return false;
    }
}

// Returns the first group with the code, parsed by db::parseInt, or 0 when there is none, so
// missing flags read as no bits set.
int firstInt(const std::vector<Tag>& t, int code) {
    for (const Tag& g : t)
        if (g.code == code) return static_cast<int>(db::parseInt(g.value));
    return 0;
}

// Splits `rest` into sections: groups whose code is in `second` go to the second marker.
void twoSections(std::vector<Tag>& out, const std::vector<Tag>& rest, const char* m1,
                 const char* m2, const std::set<int>& second) {
    // Both loops scan all of rest, so groups keep their relative order inside each section. TEXT
    // passes the same marker twice, which gives two AcDbText sections with 73 in the second.
    out.push_back({100, m1});
    for (const Tag& g : rest)
        if (!second.count(g.code)) out.push_back(g);
    out.push_back({100, m2});
    for (const Tag& g : rest)
        if (second.count(g.code)) out.push_back(g);
}

// Bits are tested in order, so 64 outranks 16 and 8. For example, flags 72 (64+8) give
// AcDbPolyFaceMesh.
const char* polylineMarker(int flags) {
    if (flags & 64) return "AcDbPolyFaceMesh";
    if (flags & 16) return "AcDbPolygonMesh";
    if (flags & 8) return "AcDb3dPolyline";
    return "AcDb2dPolyline";
}

// Flags 192 give AcDbPolyFaceMeshVertex, 128 alone gives AcDbFaceRecord, and 96 (64+32) gives
// AcDbPolygonMeshVertex because the 64 test comes first.
const char* vertexMarker(int flags) {
    if ((flags & 128) && !(flags & 64)) return "AcDbFaceRecord";
    if ((flags & 128) && (flags & 64)) return "AcDbPolyFaceMeshVertex";
    if (flags & 64) return "AcDbPolygonMeshVertex";
    if (flags & 32) return "AcDb3dPolylineVertex";
    return "AcDb2dVertex";
}

// Symbol table records only gain AcDbSymbolTableRecord and this marker; their body is kept
// unchanged.
const std::map<std::string, const char*>& recordMarkers() {
    static const std::map<std::string, const char*> m = {
        {"LAYER", "AcDbLayerTableRecord"},       {"LTYPE", "AcDbLinetypeTableRecord"},
        {"STYLE", "AcDbTextStyleTableRecord"},   {"VIEW", "AcDbViewTableRecord"},
        {"UCS", "AcDbUCSTableRecord"},           {"VPORT", "AcDbViewportTableRecord"},
        {"APPID", "AcDbRegAppTableRecord"},      {"DIMSTYLE", "AcDbDimStyleTableRecord"},
        {"BLOCK_RECORD", "AcDbBlockTableRecord"},
    };
    return m;
}

// Types whose non-shared groups all go under one marker. 3DLINE shares AcDbLine, and SOLID shares
// AcDbTrace.
const std::map<std::string, const char*>& simpleEntities() {
    static const std::map<std::string, const char*> m = {
        {"LINE", "AcDbLine"},       {"3DLINE", "AcDbLine"},     {"POINT", "AcDbPoint"},
        {"CIRCLE", "AcDbCircle"},   {"TRACE", "AcDbTrace"},     {"SOLID", "AcDbTrace"},
        {"3DFACE", "AcDbFace"},     {"SHAPE", "AcDbShape"},     {"VIEWPORT", "AcDbViewport"},
        {"BLOCK", "AcDbBlockBegin"}, {"ENDBLK", "AcDbBlockEnd"},
    };
    return m;
}

}  // namespace

// Only records that start with a group 0 are touched. Table record types and the listed entity
// types are rebuilt, and any other type returns unchanged.
void upgradeLegacyRecord(std::vector<Tag>& tags) {
    if (tags.empty() || tags[0].code != 0) return;
    std::string type = tags[0].value;
    // Extended data stays at the end, as it is.
    auto xdata = std::find_if(tags.begin() + 1, tags.end(), [](const Tag& g) { return g.code >= 1000; });
    std::vector<Tag> tail(xdata, tags.end());
    std::vector<Tag> body(tags.begin() + 1, xdata);
    std::vector<Tag> out{tags[0]};

    auto rm = recordMarkers().find(type);
    if (rm != recordMarkers().end()) {
        out.push_back({100, "AcDbSymbolTableRecord"});
        out.push_back({100, rm->second});
        out.insert(out.end(), body.begin(), body.end());
        out.insert(out.end(), tail.begin(), tail.end());
        tags = std::move(out);
        return;
    }

    static const std::set<std::string> entityTypes = {
        "LINE", "3DLINE", "POINT", "CIRCLE", "ARC", "TRACE", "SOLID", "3DFACE", "SHAPE",
        "VIEWPORT", "BLOCK", "ENDBLK", "TEXT", "ATTDEF", "ATTRIB", "INSERT", "POLYLINE",
        "VERTEX", "SEQEND", "DIMENSION"};
    if (!entityTypes.count(type)) return;

    // 3DLINE is written back as LINE, so it is saved under the current record type.
    if (type == "3DLINE") out[0].value = "LINE";
    out.push_back({100, "AcDbEntity"});
    std::vector<Tag> rest;
    // Shared groups follow the AcDbEntity marker in their original order; all other groups are
    // kept in rest for the type's sections.
    for (const Tag& g : body) (isCommonEntityGroup(g.code) ? out : rest).push_back(g);
    if (type == "BLOCK" || type == "ENDBLK") {
        // A block's layer group must come before its own section.
        if (std::none_of(out.begin(), out.end(), [](const Tag& g) { return g.code == 8; }))
            out.push_back({8, "0"});
    }

    auto simple = simpleEntities().find(type);
    if (simple != simpleEntities().end()) {
        out.push_back({100, simple->second});
        out.insert(out.end(), rest.begin(), rest.end());
    } else if (type == "SEQEND") {
        out.insert(out.end(), rest.begin(), rest.end());
    } else if (type == "ARC") {
        twoSections(out, rest, "AcDbCircle", "AcDbArc", {50, 51});
    } else if (type == "TEXT") {
        twoSections(out, rest, "AcDbText", "AcDbText", {73});
    } else if (type == "ATTRIB") {
        twoSections(out, rest, "AcDbText", "AcDbAttribute", {2, 70, 73, 74, 280});
    } else if (type == "ATTDEF") {
        twoSections(out, rest, "AcDbText", "AcDbAttributeDefinition", {3, 2, 70, 73, 74, 280});
    } else if (type == "INSERT") {
        // If either group 70 or 71 holds a value above 1, the marker is AcDbMInsertBlock.
        bool array = firstInt(rest, 70) > 1 || firstInt(rest, 71) > 1;
        out.push_back({100, array ? "AcDbMInsertBlock" : "AcDbBlockReference"});
        out.insert(out.end(), rest.begin(), rest.end());
    } else if (type == "POLYLINE") {
        out.push_back({100, polylineMarker(firstInt(rest, 70))});
        out.insert(out.end(), rest.begin(), rest.end());
    } else if (type == "VERTEX") {
        out.push_back({100, "AcDbVertex"});
        out.push_back({100, vertexMarker(firstInt(rest, 70))});
        out.insert(out.end(), rest.begin(), rest.end());
    } else if (type == "DIMENSION") {
        // The low three bits pick the marker from the table below. For example, 70 = 33 gives 33 &
        // 7 = 1, which is AcDbAlignedDimension.
        int kind = firstInt(rest, 70) & 7;
        // These codes go to the type's own section, and all other groups stay in AcDbDimension.
        static const std::set<int> own = {13, 23, 33, 14, 24, 34, 15, 25, 35, 16, 26, 36, 40, 50, 52};
        out.push_back({100, "AcDbDimension"});
        for (const Tag& g : rest)
            if (!own.count(g.code)) out.push_back(g);
        static const char* markers[] = {"AcDbAlignedDimension", "AcDbAlignedDimension",
                                        "AcDb2LineAngularDimension", "AcDbDiametricDimension",
                                        "AcDbRadialDimension", "AcDb3PointAngularDimension",
                                        "AcDbOrdinateDimension", "AcDbAlignedDimension"};
        out.push_back({100, markers[kind]});
        for (const Tag& g : rest)
            if (own.count(g.code) && !(kind == 0 && (g.code == 50 || g.code == 52)))
                out.push_back(g);
        // For kind 0, codes 50 and 52 are held back from the aligned section and placed under an
        // extra AcDbRotatedDimension marker.
        if (kind == 0) {
            out.push_back({100, "AcDbRotatedDimension"});
            for (const Tag& g : rest)
                if (g.code == 50 || g.code == 52) out.push_back(g);
        }
    }
    // The extended-data tail goes back unchanged after every rebuilt section.
    out.insert(out.end(), tail.begin(), tail.end());
    tags = std::move(out);
}

}  // namespace arxhost::dxf
