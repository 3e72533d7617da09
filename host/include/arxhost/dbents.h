// Entity classes. One class per DXF entity type (POLYLINE and DIMENSION split by their
// flags and subclass markers); a type the host does not know becomes AcDbZombieEntity,
// kept whole.
#pragma once

#include <string>

#include "arxhost/dbiter.h"
#include "arxhost/dbobject.h"

#define ARXHOST_ENTITY(Class, Parent)  \
    class Class : public Parent {      \
    public:                            \
        ACRX_DECLARE_MEMBERS(Class)    \
    };

class AcDbCurve : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbCurve)
};

class AcDbLine : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbLine)
    AcDbLine();
    AcDbLine(const AcGePoint3d& start, const AcGePoint3d& end);
    AcGePoint3d startPoint() const;
    AcGePoint3d endPoint() const;
    Acad::ErrorStatus setStartPoint(const AcGePoint3d& p);
    Acad::ErrorStatus setEndPoint(const AcGePoint3d& p);
};

class AcDbCircle : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbCircle)
    AcDbCircle();
    AcDbCircle(const AcGePoint3d& center, const AcGeVector3d& normal, double radius);
    AcGePoint3d center() const;
    double radius() const;
    Acad::ErrorStatus setCenter(const AcGePoint3d& p);
    Acad::ErrorStatus setRadius(double r);
};

class AcDbArc : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbArc)
    AcDbArc();
    AcGePoint3d center() const;
    double radius() const;
    double startAngle() const;  // radians
    double endAngle() const;
    Acad::ErrorStatus setCenter(const AcGePoint3d& p);
    Acad::ErrorStatus setRadius(double r);
    Acad::ErrorStatus setStartAngle(double radians);
    Acad::ErrorStatus setEndAngle(double radians);
};

ARXHOST_ENTITY(AcDbEllipse, AcDbCurve)
ARXHOST_ENTITY(AcDbSpline, AcDbCurve)
ARXHOST_ENTITY(AcDbRay, AcDbCurve)
ARXHOST_ENTITY(AcDbXline, AcDbCurve)
ARXHOST_ENTITY(AcDbHelix, AcDbSpline)

class AcDbPolyline : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbPolyline)
    unsigned int numVerts() const;
    Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint2d& pt) const;
    bool isClosed() const;
};

// POLYLINE records: each owns its vertices and a sequence end.
class AcDb2dPolyline : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDb2dPolyline)
    AcDbObjectIterator* vertexIterator() const;
};
class AcDb3dPolyline : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDb3dPolyline)
    AcDbObjectIterator* vertexIterator() const;
};
class AcDbPolyFaceMesh : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbPolyFaceMesh)
    AcDbObjectIterator* vertexIterator() const;
};
class AcDbPolygonMesh : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbPolygonMesh)
    AcDbObjectIterator* vertexIterator() const;
};

class AcDbVertex : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbVertex)
    AcGePoint3d position() const;
};
ARXHOST_ENTITY(AcDb2dVertex, AcDbVertex)
ARXHOST_ENTITY(AcDb3dPolylineVertex, AcDbVertex)
ARXHOST_ENTITY(AcDbPolyFaceMeshVertex, AcDbVertex)
ARXHOST_ENTITY(AcDbPolygonMeshVertex, AcDbVertex)
ARXHOST_ENTITY(AcDbFaceRecord, AcDbVertex)
ARXHOST_ENTITY(AcDbSequenceEnd, AcDbEntity)
ARXHOST_ENTITY(AcDbBlockBegin, AcDbEntity)
ARXHOST_ENTITY(AcDbBlockEnd, AcDbEntity)

class AcDbText : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbText)
    AcDbText();
    AcDbText(const AcGePoint3d& position, const char* text, AcDbObjectId style = {},
             double height = 0, double rotation = 0);
    AcGePoint3d position() const;
    std::string textString() const;
    Acad::ErrorStatus setTextString(const char* text);
    double height() const;
    Acad::ErrorStatus setHeight(double h);
    Acad::ErrorStatus setPosition(const AcGePoint3d& p);
};

class AcDbAttribute : public AcDbText {
public:
    ACRX_DECLARE_MEMBERS(AcDbAttribute)
    std::string tag() const;
};
class AcDbAttributeDefinition : public AcDbText {
public:
    ACRX_DECLARE_MEMBERS(AcDbAttributeDefinition)
    std::string tag() const;
    std::string prompt() const;
};

class AcDbMText : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbMText)
    AcDbMText();
    // The text with its formatting codes, joined from its 3 and 1 groups.
    std::string contents() const;
    Acad::ErrorStatus setContents(const char* text);
    AcGePoint3d location() const;
    Acad::ErrorStatus setLocation(const AcGePoint3d& p);
    double textHeight() const;
    Acad::ErrorStatus setTextHeight(double h);
    bool backgroundFill() const;
    Acad::ErrorStatus setBackgroundFill(bool on);
};

class AcDbBlockReference : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbBlockReference)
    AcDbBlockReference();
    AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId blockRecord);
    AcDbObjectId blockTableRecord() const;
    Acad::ErrorStatus setBlockTableRecord(AcDbObjectId id);
    AcGePoint3d position() const;
    Acad::ErrorStatus setPosition(const AcGePoint3d& p);
    AcGeVector3d scaleFactors() const;
    Acad::ErrorStatus setScaleFactors(const AcGeScale3d& scale);
    double rotation() const;  // radians
    Acad::ErrorStatus setRotation(double radians);
    // The attributes that follow the reference; never null for a reference in a database.
    AcDbObjectIterator* attributeIterator() const;
    // Appends an attribute made with new (it is then open for write).
    Acad::ErrorStatus appendAttribute(AcDbObjectId& id, AcDbAttribute* attr);
};
ARXHOST_ENTITY(AcDbMInsertBlock, AcDbBlockReference)
ARXHOST_ENTITY(AcDbTable, AcDbBlockReference)

class AcDbDimension : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbDimension)
    AcDbObjectId dimBlockId() const;
    AcDbObjectId dimensionStyle() const;
};
ARXHOST_ENTITY(AcDbAlignedDimension, AcDbDimension)
ARXHOST_ENTITY(AcDbRotatedDimension, AcDbDimension)
ARXHOST_ENTITY(AcDb3PointAngularDimension, AcDbDimension)
ARXHOST_ENTITY(AcDb2LineAngularDimension, AcDbDimension)
ARXHOST_ENTITY(AcDbDiametricDimension, AcDbDimension)
ARXHOST_ENTITY(AcDbRadialDimension, AcDbDimension)
ARXHOST_ENTITY(AcDbRadialDimensionLarge, AcDbDimension)
ARXHOST_ENTITY(AcDbOrdinateDimension, AcDbDimension)
ARXHOST_ENTITY(AcDbArcDimension, AcDbDimension)

class AcDbDimStyleTableRecord;

// Entities that carry dimension-style overrides in their extended data.
class AcDbLeader : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbLeader)
    AcDbObjectId dimensionStyle() const;
    // Fills a record (made with new, not in a database) with the leader's style data.
    Acad::ErrorStatus getDimstyleData(AcDbDimStyleTableRecord*& rec) const;
    Acad::ErrorStatus setDimstyleData(AcDbDimStyleTableRecord* rec);
};
class AcDbFcf : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbFcf)
    AcDbObjectId dimensionStyle() const;
    Acad::ErrorStatus getDimstyleData(AcDbDimStyleTableRecord*& rec) const;
    Acad::ErrorStatus setDimstyleData(AcDbDimStyleTableRecord* rec);
};

class AcDbMLeader : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbMLeader)
    // The colour of every leader line: the multileader's own leader line colour, and
    // the colour of each line that has one of its own.
    Acad::ErrorStatus setLeaderLineColor(const AcCmColor& c);
};

class AcDbHatch : public AcDbEntity {
  public:
    ACRX_DECLARE_MEMBERS(AcDbHatch)
    bool isGradient() const;
    // A two-colour gradient (false) or one colour with a tint (true).
    Acad::ErrorStatus setGradientOneColorMode(bool oneColorMode);
    // The gradient's colours with their places (0 to 1) along it.
    Acad::ErrorStatus setGradientColors(unsigned int count, const AcCmColor* colors,
                                        const float* values);
};

ARXHOST_ENTITY(AcDbImage, AcDbEntity)
ARXHOST_ENTITY(AcDbRasterImage, AcDbImage)
ARXHOST_ENTITY(AcDbWipeout, AcDbRasterImage)
ARXHOST_ENTITY(AcDb3dSolid, AcDbEntity)
ARXHOST_ENTITY(AcDbBody, AcDbEntity)
ARXHOST_ENTITY(AcDbRegion, AcDbEntity)
ARXHOST_ENTITY(AcDbSurface, AcDbEntity)
// Each kind of surface has its own class, named as its record type names it.
ARXHOST_ENTITY(AcDbPlaneSurface, AcDbSurface)
ARXHOST_ENTITY(AcDbExtrudedSurface, AcDbSurface)
ARXHOST_ENTITY(AcDbLoftedSurface, AcDbSurface)
ARXHOST_ENTITY(AcDbRevolvedSurface, AcDbSurface)
ARXHOST_ENTITY(AcDbSweptSurface, AcDbSurface)
ARXHOST_ENTITY(AcDbNurbSurface, AcDbSurface)
ARXHOST_ENTITY(AcDbSubDMesh, AcDbEntity)
ARXHOST_ENTITY(AcDbViewport, AcDbEntity)
ARXHOST_ENTITY(AcDbPoint, AcDbEntity)
ARXHOST_ENTITY(AcDbSolid, AcDbEntity)
ARXHOST_ENTITY(AcDbTrace, AcDbEntity)
ARXHOST_ENTITY(AcDbFace, AcDbEntity)
ARXHOST_ENTITY(AcDbMline, AcDbEntity)
ARXHOST_ENTITY(AcDbShape, AcDbEntity)
ARXHOST_ENTITY(AcDbOleFrame, AcDbEntity)
ARXHOST_ENTITY(AcDbOle2Frame, AcDbOleFrame)
ARXHOST_ENTITY(AcDbLight, AcDbEntity)
ARXHOST_ENTITY(AcDbUnderlayReference, AcDbEntity)
ARXHOST_ENTITY(AcDbPdfReference, AcDbUnderlayReference)
ARXHOST_ENTITY(AcDbDwfReference, AcDbUnderlayReference)
ARXHOST_ENTITY(AcDbDgnReference, AcDbUnderlayReference)
ARXHOST_ENTITY(AcDbSection, AcDbEntity)
ARXHOST_ENTITY(AcDbProxyEntity, AcDbEntity)
// A proxy entity, or an entity type the host does not know: kept whole and written back
// as it was read.
ARXHOST_ENTITY(AcDbZombieEntity, AcDbProxyEntity)
