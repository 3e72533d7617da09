// The run-time class of every database object type, with the DXF record type it reads
// from and writes to.
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

#include "arxhost/dbsymtb.h"
#include "db/classes.h"

// Registers the class by name and numbers it from 1 in order of construction, also filling
// classesByNumber. Slot 0 is never assigned, so it stays null. The throw fires once the count
// reaches kMaxClasses, so the highest number stored is kMaxClasses - 1, which fits the array.
AcRxClass::AcRxClass(const char* name, const AcRxClass* parent, const char* dxfName,
                     Factory create)
    : name_(name), parent_(parent), dxfName_(dxfName), create_(create) {
    // A class is made at its first use, which may come on any thread that reads a drawing.
    std::lock_guard<std::mutex> lock(arxhost::db::classRegistryMutex());
    arxhost::db::classRegistry()[name] = this;
    // The counter is function-static and is changed only while the registry mutex is held, so
    // numbers stay unique across threads.
    static std::size_t made = 0;
    if (++made >= arxhost::db::kMaxClasses) throw std::length_error("too many classes");
    number_ = static_cast<std::uint16_t>(made);
    arxhost::db::classesByNumber[made] = this;
}

// Walks the parent chain starting from this class, so every class counts as derived from itself. A
// null other never matches, because the loop stops at the null parent before comparing it.
bool AcRxClass::isDerivedFrom(const AcRxClass* other) const {
    for (const AcRxClass* c = this; c; c = c->parent_)
        if (c == other) return true;
    return false;
}

// Looks up the C++ class name, such as "AcDbLine", not the DXF name. Classes register only when
// their desc() first runs, so a class not yet used is not found and the result is null.
const AcRxClass* AcRxClass::byName(const char* name) {
    std::lock_guard<std::mutex> lock(arxhost::db::classRegistryMutex());
    auto& reg = arxhost::db::classRegistry();
    auto it = reg.find(name);
    return it == reg.end() ? nullptr : it->second;
}

namespace arxhost::db {
const AcRxClass* classesByNumber[kMaxClasses] = {};
// The registry and its mutex are function-local statics, so they exist before any desc() static in
// another translation unit constructs a class and touches them.
std::map<std::string, const AcRxClass*>& classRegistry() {
    static std::map<std::string, const AcRxClass*> reg;
    return reg;
}
std::mutex& classRegistryMutex() {
    static std::mutex m;
    return m;
}
}  // namespace arxhost::db

const AcRxClass* AcRxObject::desc() {
    // The root has no parent, no DXF name and no factory, so it cannot be created through its
    // class.
    static const AcRxClass c("AcRxObject", nullptr, "", nullptr);
    return &c;
}

// desc() builds its class on first call. Parent::desc() is evaluated as a constructor argument
// first, so every parent is registered and numbered before its children. The factory returns a
// newly allocated, default-constructed object.
#define ARXHOST_DEFINE(Class, Parent, Dxf)                                                   \
    const AcRxClass* Class::desc() {                                                         \
        static const AcRxClass c(#Class, Parent::desc(), Dxf,                                \
                                 []() -> AcRxObject* { return new Class(); });               \
        return &c;                                                                           \
    }
// Same as above but with a null factory, so the class cannot be instantiated through it.
#define ARXHOST_DEFINE_ABSTRACT(Class, Parent, Dxf)                             \
    const AcRxClass* Class::desc() {                                            \
        static const AcRxClass c(#Class, Parent::desc(), Dxf, nullptr);         \
        return &c;                                                              \
    }

// An empty DXF name marks a class with no record type of its own. Several classes share
// "POLYLINE", "VERTEX", "DIMENSION", "INSERT" or "TABLE", so the record type alone cannot pick the
// class, and classForRecord settles those cases.
ARXHOST_DEFINE(AcDbObject, AcRxObject, "")
ARXHOST_DEFINE(AcDbEntity, AcDbObject, "")
ARXHOST_DEFINE(AcDbCurve, AcDbEntity, "")
ARXHOST_DEFINE(AcDbLine, AcDbCurve, "LINE")
ARXHOST_DEFINE(AcDbCircle, AcDbCurve, "CIRCLE")
ARXHOST_DEFINE(AcDbArc, AcDbCurve, "ARC")
ARXHOST_DEFINE(AcDbEllipse, AcDbCurve, "ELLIPSE")
ARXHOST_DEFINE(AcDbSpline, AcDbCurve, "SPLINE")
ARXHOST_DEFINE(AcDbHelix, AcDbSpline, "HELIX")
ARXHOST_DEFINE(AcDbRay, AcDbCurve, "RAY")
ARXHOST_DEFINE(AcDbXline, AcDbCurve, "XLINE")
ARXHOST_DEFINE(AcDbPolyline, AcDbCurve, "LWPOLYLINE")
ARXHOST_DEFINE(AcDb2dPolyline, AcDbCurve, "POLYLINE")
ARXHOST_DEFINE(AcDb3dPolyline, AcDbCurve, "POLYLINE")
ARXHOST_DEFINE(AcDbPolyFaceMesh, AcDbEntity, "POLYLINE")
ARXHOST_DEFINE(AcDbPolygonMesh, AcDbEntity, "POLYLINE")
ARXHOST_DEFINE(AcDbVertex, AcDbEntity, "VERTEX")
ARXHOST_DEFINE(AcDb2dVertex, AcDbVertex, "VERTEX")
ARXHOST_DEFINE(AcDb3dPolylineVertex, AcDbVertex, "VERTEX")
ARXHOST_DEFINE(AcDbPolyFaceMeshVertex, AcDbVertex, "VERTEX")
ARXHOST_DEFINE(AcDbPolygonMeshVertex, AcDbVertex, "VERTEX")
ARXHOST_DEFINE(AcDbFaceRecord, AcDbVertex, "VERTEX")
ARXHOST_DEFINE(AcDbSequenceEnd, AcDbEntity, "SEQEND")
ARXHOST_DEFINE(AcDbBlockBegin, AcDbEntity, "BLOCK")
ARXHOST_DEFINE(AcDbBlockEnd, AcDbEntity, "ENDBLK")
ARXHOST_DEFINE(AcDbText, AcDbEntity, "TEXT")
ARXHOST_DEFINE(AcDbAttribute, AcDbText, "ATTRIB")
ARXHOST_DEFINE(AcDbAttributeDefinition, AcDbText, "ATTDEF")
ARXHOST_DEFINE(AcDbMText, AcDbEntity, "MTEXT")
ARXHOST_DEFINE(AcDbBlockReference, AcDbEntity, "INSERT")
ARXHOST_DEFINE(AcDbMInsertBlock, AcDbBlockReference, "INSERT")
ARXHOST_DEFINE(AcDbTable, AcDbBlockReference, "ACAD_TABLE")
ARXHOST_DEFINE(AcDbDimension, AcDbEntity, "DIMENSION")
ARXHOST_DEFINE(AcDbAlignedDimension, AcDbDimension, "DIMENSION")
ARXHOST_DEFINE(AcDbRotatedDimension, AcDbDimension, "DIMENSION")
ARXHOST_DEFINE(AcDb3PointAngularDimension, AcDbDimension, "DIMENSION")
ARXHOST_DEFINE(AcDb2LineAngularDimension, AcDbDimension, "DIMENSION")
ARXHOST_DEFINE(AcDbDiametricDimension, AcDbDimension, "DIMENSION")
ARXHOST_DEFINE(AcDbRadialDimension, AcDbDimension, "DIMENSION")
ARXHOST_DEFINE(AcDbRadialDimensionLarge, AcDbDimension, "LARGE_RADIAL_DIMENSION")
ARXHOST_DEFINE(AcDbOrdinateDimension, AcDbDimension, "DIMENSION")
ARXHOST_DEFINE(AcDbArcDimension, AcDbDimension, "ARC_DIMENSION")
ARXHOST_DEFINE(AcDbLeader, AcDbCurve, "LEADER")
ARXHOST_DEFINE(AcDbFcf, AcDbEntity, "TOLERANCE")
ARXHOST_DEFINE(AcDbMLeader, AcDbEntity, "MULTILEADER")
ARXHOST_DEFINE(AcDbHatch, AcDbEntity, "HATCH")
ARXHOST_DEFINE(AcDbImage, AcDbEntity, "")
ARXHOST_DEFINE(AcDbRasterImage, AcDbImage, "IMAGE")
ARXHOST_DEFINE(AcDbWipeout, AcDbRasterImage, "WIPEOUT")
ARXHOST_DEFINE(AcDb3dSolid, AcDbEntity, "3DSOLID")
ARXHOST_DEFINE(AcDbBody, AcDbEntity, "BODY")
ARXHOST_DEFINE(AcDbRegion, AcDbEntity, "REGION")
ARXHOST_DEFINE(AcDbSurface, AcDbEntity, "SURFACE")
ARXHOST_DEFINE(AcDbPlaneSurface, AcDbSurface, "PLANESURFACE")
ARXHOST_DEFINE(AcDbExtrudedSurface, AcDbSurface, "EXTRUDEDSURFACE")
ARXHOST_DEFINE(AcDbLoftedSurface, AcDbSurface, "LOFTEDSURFACE")
ARXHOST_DEFINE(AcDbRevolvedSurface, AcDbSurface, "REVOLVEDSURFACE")
ARXHOST_DEFINE(AcDbSweptSurface, AcDbSurface, "SWEPTSURFACE")
ARXHOST_DEFINE(AcDbNurbSurface, AcDbSurface, "NURBSURFACE")
ARXHOST_DEFINE(AcDbSubDMesh, AcDbEntity, "MESH")
ARXHOST_DEFINE(AcDbViewport, AcDbEntity, "VIEWPORT")
ARXHOST_DEFINE(AcDbPoint, AcDbEntity, "POINT")
ARXHOST_DEFINE(AcDbSolid, AcDbEntity, "SOLID")
ARXHOST_DEFINE(AcDbTrace, AcDbEntity, "TRACE")
ARXHOST_DEFINE(AcDbFace, AcDbEntity, "3DFACE")
ARXHOST_DEFINE(AcDbMline, AcDbEntity, "MLINE")
ARXHOST_DEFINE(AcDbShape, AcDbEntity, "SHAPE")
ARXHOST_DEFINE(AcDbOleFrame, AcDbEntity, "OLEFRAME")
ARXHOST_DEFINE(AcDbOle2Frame, AcDbOleFrame, "OLE2FRAME")
ARXHOST_DEFINE(AcDbLight, AcDbEntity, "LIGHT")
ARXHOST_DEFINE(AcDbUnderlayReference, AcDbEntity, "")
ARXHOST_DEFINE(AcDbPdfReference, AcDbUnderlayReference, "PDFUNDERLAY")
ARXHOST_DEFINE(AcDbDwfReference, AcDbUnderlayReference, "DWFUNDERLAY")
ARXHOST_DEFINE(AcDbDgnReference, AcDbUnderlayReference, "DGNUNDERLAY")
ARXHOST_DEFINE(AcDbSection, AcDbEntity, "SECTION")
ARXHOST_DEFINE(AcDbProxyEntity, AcDbEntity, "ACAD_PROXY_ENTITY")
ARXHOST_DEFINE(AcDbZombieEntity, AcDbProxyEntity, "")

ARXHOST_DEFINE(AcDbSymbolTable, AcDbObject, "TABLE")
ARXHOST_DEFINE(AcDbBlockTable, AcDbSymbolTable, "TABLE")
ARXHOST_DEFINE(AcDbLayerTable, AcDbSymbolTable, "TABLE")
ARXHOST_DEFINE(AcDbTextStyleTable, AcDbSymbolTable, "TABLE")
ARXHOST_DEFINE(AcDbLinetypeTable, AcDbSymbolTable, "TABLE")
ARXHOST_DEFINE(AcDbViewTable, AcDbSymbolTable, "TABLE")
ARXHOST_DEFINE(AcDbUCSTable, AcDbSymbolTable, "TABLE")
ARXHOST_DEFINE(AcDbViewportTable, AcDbSymbolTable, "TABLE")
ARXHOST_DEFINE(AcDbRegAppTable, AcDbSymbolTable, "TABLE")
ARXHOST_DEFINE(AcDbDimStyleTable, AcDbSymbolTable, "TABLE")
ARXHOST_DEFINE(AcDbSymbolTableRecord, AcDbObject, "")
ARXHOST_DEFINE(AcDbBlockTableRecord, AcDbSymbolTableRecord, "BLOCK_RECORD")
ARXHOST_DEFINE(AcDbLayerTableRecord, AcDbSymbolTableRecord, "LAYER")
ARXHOST_DEFINE(AcDbTextStyleTableRecord, AcDbSymbolTableRecord, "STYLE")
ARXHOST_DEFINE(AcDbLinetypeTableRecord, AcDbSymbolTableRecord, "LTYPE")
ARXHOST_DEFINE(AcDbViewTableRecord, AcDbSymbolTableRecord, "VIEW")
ARXHOST_DEFINE(AcDbUCSTableRecord, AcDbSymbolTableRecord, "UCS")
ARXHOST_DEFINE(AcDbViewportTableRecord, AcDbSymbolTableRecord, "VPORT")
ARXHOST_DEFINE(AcDbRegAppTableRecord, AcDbSymbolTableRecord, "APPID")
ARXHOST_DEFINE(AcDbDimStyleTableRecord, AcDbSymbolTableRecord, "DIMSTYLE")

ARXHOST_DEFINE(AcDbDictionary, AcDbObject, "DICTIONARY")
ARXHOST_DEFINE(AcDbDictionaryWithDefault, AcDbDictionary, "ACDBDICTIONARYWDFLT")
ARXHOST_DEFINE(AcDbXrecord, AcDbObject, "XRECORD")
ARXHOST_DEFINE(AcDbMlineStyle, AcDbObject, "MLINESTYLE")
ARXHOST_DEFINE(AcDbPlotSettings, AcDbObject, "PLOTSETTINGS")
ARXHOST_DEFINE(AcDbLayout, AcDbPlotSettings, "LAYOUT")
ARXHOST_DEFINE(AcDbGroup, AcDbObject, "GROUP")
ARXHOST_DEFINE(AcDbSortentsTable, AcDbObject, "SORTENTSTABLE")
ARXHOST_DEFINE(AcDbPlaceHolder, AcDbObject, "ACDBPLACEHOLDER")
ARXHOST_DEFINE(AcDbRasterImageDef, AcDbObject, "IMAGEDEF")
ARXHOST_DEFINE(AcDbRasterImageDefReactor, AcDbObject, "IMAGEDEF_REACTOR")
ARXHOST_DEFINE(AcDbDictionaryVar, AcDbObject, "DICTIONARYVAR")
ARXHOST_DEFINE(AcDbMLeaderStyle, AcDbObject, "MLEADERSTYLE")
ARXHOST_DEFINE(AcDbTableStyle, AcDbObject, "TABLESTYLE")
ARXHOST_DEFINE(AcDbVisualStyle, AcDbObject, "VISUALSTYLE")
ARXHOST_DEFINE(AcDbMaterial, AcDbObject, "MATERIAL")
ARXHOST_DEFINE(AcDbScale, AcDbObject, "SCALE")
ARXHOST_DEFINE(AcDbProxyObject, AcDbObject, "ACAD_PROXY_OBJECT")
ARXHOST_DEFINE(AcDbZombieObject, AcDbProxyObject, "")

namespace arxhost::db {
namespace {

// Record types that name one class directly (the rest go through classForRecord's rules).
const std::map<std::string, const AcRxClass*, std::less<>>& directTypes() {
    // Built once under C++ static initialisation. Calling each desc() in the list also constructs
    // and registers those classes.
    static const std::map<std::string, const AcRxClass*, std::less<>> m = [] {
        std::map<std::string, const AcRxClass*, std::less<>> t;
        const AcRxClass* list[] = {
            AcDbLine::desc(), AcDbCircle::desc(), AcDbArc::desc(), AcDbEllipse::desc(),
            AcDbSpline::desc(), AcDbHelix::desc(), AcDbRay::desc(), AcDbXline::desc(),
            AcDbPolyline::desc(), AcDbSequenceEnd::desc(), AcDbBlockBegin::desc(),
            AcDbBlockEnd::desc(), AcDbText::desc(), AcDbAttribute::desc(),
            AcDbAttributeDefinition::desc(), AcDbMText::desc(), AcDbTable::desc(),
            AcDbRadialDimensionLarge::desc(), AcDbArcDimension::desc(), AcDbLeader::desc(),
            AcDbFcf::desc(), AcDbMLeader::desc(), AcDbHatch::desc(), AcDbRasterImage::desc(),
            AcDbWipeout::desc(), AcDb3dSolid::desc(), AcDbBody::desc(), AcDbRegion::desc(),
            AcDbSurface::desc(), AcDbSubDMesh::desc(), AcDbViewport::desc(), AcDbPoint::desc(),
            AcDbSolid::desc(), AcDbTrace::desc(), AcDbFace::desc(), AcDbMline::desc(),
            AcDbShape::desc(), AcDbOleFrame::desc(), AcDbOle2Frame::desc(), AcDbLight::desc(),
            AcDbSection::desc(), AcDbPlaneSurface::desc(), AcDbExtrudedSurface::desc(),
            AcDbLoftedSurface::desc(), AcDbRevolvedSurface::desc(), AcDbSweptSurface::desc(),
            AcDbNurbSurface::desc(), AcDbPdfReference::desc(), AcDbDwfReference::desc(),
            AcDbDgnReference::desc(),
            AcDbBlockTableRecord::desc(), AcDbLayerTableRecord::desc(),
            AcDbTextStyleTableRecord::desc(), AcDbLinetypeTableRecord::desc(),
            AcDbViewTableRecord::desc(), AcDbUCSTableRecord::desc(),
            AcDbViewportTableRecord::desc(), AcDbRegAppTableRecord::desc(),
            AcDbDimStyleTableRecord::desc(), AcDbDictionary::desc(),
            AcDbDictionaryWithDefault::desc(), AcDbXrecord::desc(), AcDbMlineStyle::desc(),
            AcDbPlotSettings::desc(), AcDbLayout::desc(), AcDbGroup::desc(),
            AcDbSortentsTable::desc(), AcDbPlaceHolder::desc(), AcDbRasterImageDef::desc(),
            AcDbRasterImageDefReactor::desc(), AcDbDictionaryVar::desc(),
            AcDbMLeaderStyle::desc(), AcDbTableStyle::desc(), AcDbVisualStyle::desc(),
            AcDbMaterial::desc(), AcDbScale::desc(), AcDbProxyObject::desc(),
        };
        // Entries are keyed by DXF name, and a later assignment to the same key replaces an
        // earlier one. That is how the lines below override or add names.
        for (const AcRxClass* c : list) t[c->dxfName()] = c;
        t["MULTILEADER"] = AcDbMLeader::desc();
        // "MLEADER" is a second record type name that maps to the same class as "MULTILEADER".
        t["MLEADER"] = AcDbMLeader::desc();
        // A proxy's run-time class is the stand-in a CAD program makes for it.
        t["ACAD_PROXY_ENTITY"] = AcDbZombieEntity::desc();
        // "3DLINE" records are read as plain lines.
        t["3DLINE"] = AcDbLine::desc();
        return t;
    }();
    return m;
}

// The bits of group 70 are tested in order, so 64 wins over 16 and 8. Example: flags 72 (64 + 8)
// gives a polyface mesh, and flags 8 gives a 3D polyline.
const AcRxClass* polylineClass(int flags) {
    if (flags & 64) return AcDbPolyFaceMesh::desc();
    if (flags & 16) return AcDbPolygonMesh::desc();
    if (flags & 8) return AcDb3dPolyline::desc();
    return AcDb2dPolyline::desc();
}

// Example: flags 128 gives a face record, 192 (128 + 64) a polyface mesh vertex, 96 (64 + 32) a
// polygon mesh vertex, and 0 a 2D vertex.
const AcRxClass* vertexClass(int flags) {
    if ((flags & 128) && !(flags & 64)) return AcDbFaceRecord::desc();
    if ((flags & 128) && (flags & 64)) return AcDbPolyFaceMeshVertex::desc();
    if (flags & 64) return AcDbPolygonMeshVertex::desc();
    if (flags & 32) return AcDb3dPolylineVertex::desc();
    return AcDb2dVertex::desc();
}

// The last subclass marker decides first. Only when it is not listed do the low three bits of the
// type pick the class. Example: type 33 (32 + 1) gives 1, an aligned dimension, and 7 gives the
// generic AcDbDimension. The string_view keys point at literals, so they stay valid for the static
// map.
const AcRxClass* dimensionClass(std::string_view lastMarker, int type) {
    static const std::map<std::string_view, const AcRxClass*> byMarker = {
        {"AcDbAlignedDimension", AcDbAlignedDimension::desc()},
        {"AcDbRotatedDimension", AcDbRotatedDimension::desc()},
        {"AcDb3PointAngularDimension", AcDb3PointAngularDimension::desc()},
        {"AcDb2LineAngularDimension", AcDb2LineAngularDimension::desc()},
        {"AcDbDiametricDimension", AcDbDiametricDimension::desc()},
        {"AcDbRadialDimension", AcDbRadialDimension::desc()},
        {"AcDbOrdinateDimension", AcDbOrdinateDimension::desc()},
        {"AcDbArcDimension", AcDbArcDimension::desc()},
        {"AcDbRadialDimensionLarge", AcDbRadialDimensionLarge::desc()},
    };
    auto it = byMarker.find(lastMarker);
    if (it != byMarker.end()) return it->second;
    switch (type & 7) {
        case 0: return AcDbRotatedDimension::desc();
        case 1: return AcDbAlignedDimension::desc();
        case 2: return AcDb2LineAngularDimension::desc();
        case 3: return AcDbDiametricDimension::desc();
        case 4: return AcDbRadialDimension::desc();
        case 5: return AcDb3PointAngularDimension::desc();
        case 6: return AcDbOrdinateDimension::desc();
        default: return AcDbDimension::desc();
    }
}

// Never returns null: an unknown type becomes a zombie object in the objects section, and a zombie
// entity elsewhere.
const AcRxClass* directClass(std::string_view type, bool inObjects) {
    auto& m = directTypes();
    auto it = m.find(type);
    if (it != m.end()) return it->second;
    return inObjects ? AcDbZombieObject::desc() : AcDbZombieEntity::desc();
}

}  // namespace

// The four shared record types need traits read from the record itself. An INSERT with more than
// one column or row is a multiple insert; counts of 0 or 1 give a plain block reference.
const AcRxClass* classForRecord(std::string_view type, const RecordTraits& t, bool inObjects) {
    if (type == "POLYLINE") return polylineClass(t.flags70);
    if (type == "VERTEX") return vertexClass(t.flags70);
    if (type == "DIMENSION") return dimensionClass(t.lastMarker, t.flags70);
    if (type == "INSERT")
        return (t.columns > 1 || t.rows > 1) ? AcDbMInsertBlock::desc() : AcDbBlockReference::desc();
    return directClass(type, inObjects);
}

// Returns null for the four types that need traits, so a caller must read the record and then call
// classForRecord. Every other type resolves exactly as it does in classForRecord.
const AcRxClass* classForType(std::string_view type, bool inObjects) {
    if (type == "POLYLINE" || type == "VERTEX" || type == "DIMENSION" || type == "INSERT")
        return nullptr;
    return directClass(type, inObjects);
}

}  // namespace arxhost::db
