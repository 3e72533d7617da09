// Symbol tables and their records, dictionaries and the other named objects.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "arxhost/dbents.h"
#include "arxhost/dbobject.h"

class AcDbSymbolTableIterator;
class AcDbDatabase;

class AcDbSymbolTableRecord : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbSymbolTableRecord)
    Acad::ErrorStatus getName(std::string& name) const;
    std::string name() const;
    Acad::ErrorStatus setName(const char* name);
    // Records that come from an external reference carry its name before a "|".
    bool isDependent() const;
};

class AcDbSymbolTable : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbSymbolTable)
    // By name, ignoring case; erased records are not found.
    Acad::ErrorStatus getAt(const char* name, AcDbObjectId& id, bool getErased = false) const;
    Acad::ErrorStatus getAt(const char* name, AcDbSymbolTableRecord*& rec, AcDb::OpenMode mode,
                            bool openErased = false) const;
    bool has(const char* name) const;
    bool has(AcDbObjectId id) const;
    // From the first record, skipping erased ones; the caller deletes the iterator.
    Acad::ErrorStatus newIterator(AcDbSymbolTableIterator*& it, bool atBeginning = true,
                                  bool skipDeleted = true) const;
    // Adds a record made with new (then open for write; the caller closes it).
    Acad::ErrorStatus add(AcDbObjectId& id, AcDbSymbolTableRecord* rec);
    Acad::ErrorStatus add(AcDbSymbolTableRecord* rec);
};

class AcDbSymbolTableIterator {
public:
    explicit AcDbSymbolTableIterator(std::vector<AcDbObjectId> ids, bool skipErased);
    bool done() const { return pos_ >= ids_.size(); }
    void step();
    void start();
    Acad::ErrorStatus getRecordId(AcDbObjectId& id) const;
    Acad::ErrorStatus getRecord(AcDbSymbolTableRecord*& rec, AcDb::OpenMode mode = AcDb::kForRead,
                                bool openErased = false) const;

private:
    void skip();
    std::vector<AcDbObjectId> ids_;
    std::size_t pos_ = 0;
    bool skipErased_;
};

#define ARXHOST_TABLE(Table, Record)                                                    \
    class Record;                                                                       \
    class Table : public AcDbSymbolTable {                                              \
    public:                                                                             \
        ACRX_DECLARE_MEMBERS(Table)                                                     \
        using AcDbSymbolTable::getAt;                                                   \
        Acad::ErrorStatus getAt(const char* name, Record*& rec, AcDb::OpenMode mode,    \
                                bool openErased = false) const;                         \
    };

ARXHOST_TABLE(AcDbBlockTable, AcDbBlockTableRecord)
ARXHOST_TABLE(AcDbLayerTable, AcDbLayerTableRecord)
ARXHOST_TABLE(AcDbTextStyleTable, AcDbTextStyleTableRecord)
ARXHOST_TABLE(AcDbLinetypeTable, AcDbLinetypeTableRecord)
ARXHOST_TABLE(AcDbViewTable, AcDbViewTableRecord)
ARXHOST_TABLE(AcDbUCSTable, AcDbUCSTableRecord)
ARXHOST_TABLE(AcDbViewportTable, AcDbViewportTableRecord)
ARXHOST_TABLE(AcDbRegAppTable, AcDbRegAppTableRecord)
ARXHOST_TABLE(AcDbDimStyleTable, AcDbDimStyleTableRecord)

namespace AcDb {
enum XrefStatus { kXrfNotAnXref = 0, kXrfResolved = 1, kXrfUnloaded = 2, kXrfUnreferenced = 3,
                  kXrfFileNotFound = 4, kXrfUnresolved = 5 };
}

class AcDbBlockTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbBlockTableRecord)
    AcDbBlockTableRecord();
    // Entities of the block in drawing order; the caller deletes the iterator.
    Acad::ErrorStatus newIterator(AcDbBlockTableRecordIterator*& it, bool atBeginning = true,
                                  bool skipDeleted = true) const;
    // Appends an entity made with new; it is then open for write and the caller closes it.
    Acad::ErrorStatus appendAcDbEntity(AcDbObjectId& id, AcDbEntity* ent);
    Acad::ErrorStatus appendAcDbEntity(AcDbEntity* ent);
    // Every block reference (INSERT) in the database that inserts this block.
    Acad::ErrorStatus getBlockReferenceIds(AcDbObjectIdArray& ids, bool directOnly = true,
                                           bool forceValidity = false) const;
    bool isAnonymous() const;
    bool isLayout() const;
    bool hasAttributeDefinitions() const;
    bool isFromExternalReference() const;
    bool isFromOverlayReference() const;
    std::string pathName() const;
    AcGePoint3d origin() const;
    AcDb::XrefStatus xrefStatus() const;
    // The loaded database of an external reference; null for an ordinary block.
    AcDbDatabase* xrefDatabase(bool includeUnresolved = false) const;
};

class AcDbLayerTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbLayerTableRecord)
    AcDbLayerTableRecord();
    AcCmColor color() const;
    Acad::ErrorStatus setColor(const AcCmColor& c);
    bool isOff() const;
    bool isFrozen() const;
    bool isLocked() const;
    Acad::ErrorStatus setIsOff(bool v);
    Acad::ErrorStatus setIsFrozen(bool v);
    Acad::ErrorStatus setIsLocked(bool v);
    AcDbObjectId linetypeObjectId() const;
};

class AcDbTextStyleTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbTextStyleTableRecord)
    std::string fileName() const;
    std::string bigFontFileName() const;
    bool isShapeFile() const;
    double textSize() const;
    double xScale() const;
};

class AcDbLinetypeTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbLinetypeTableRecord)
    std::string comments() const;
    int numDashes() const;
    double patternLength() const;
};

class AcDbDimStyleTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbDimStyleTableRecord)
    AcDbDimStyleTableRecord();
    AcCmColor dimclrd() const;
    AcCmColor dimclre() const;
    AcCmColor dimclrt() const;
    Acad::ErrorStatus setDimclrd(const AcCmColor& c);
    Acad::ErrorStatus setDimclre(const AcCmColor& c);
    Acad::ErrorStatus setDimclrt(const AcCmColor& c);
};

class AcDbViewTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbViewTableRecord)
    AcGePoint2d centerPoint() const;
    double height() const;
    double width() const;
    AcGeVector3d viewDirection() const;
    AcGePoint3d target() const;
    double lensLength() const;
    double frontClipDistance() const;
    double backClipDistance() const;
    double viewTwist() const;  // radians
    int viewMode() const;
    Acad::ErrorStatus setCenterPoint(const AcGePoint2d& p);
    Acad::ErrorStatus setHeight(double h);
    Acad::ErrorStatus setWidth(double w);
    Acad::ErrorStatus setViewDirection(const AcGeVector3d& v);
    Acad::ErrorStatus setTarget(const AcGePoint3d& p);
    Acad::ErrorStatus setLensLength(double l);
    Acad::ErrorStatus setFrontClipDistance(double d);
    Acad::ErrorStatus setBackClipDistance(double d);
    Acad::ErrorStatus setViewTwist(double radians);
    Acad::ErrorStatus setViewMode(int mode);
    // The view mode's bits one by one: perspective (1), front clipping (2), back
    // clipping (4), front clipping at the eye (16 clear).
    bool perspectiveEnabled() const;
    bool frontClipEnabled() const;
    bool backClipEnabled() const;
    bool frontClipAtEye() const;
    Acad::ErrorStatus setPerspectiveEnabled(bool on);
    Acad::ErrorStatus setFrontClipEnabled(bool on);
    Acad::ErrorStatus setBackClipEnabled(bool on);
    Acad::ErrorStatus setFrontClipAtEye(bool atEye);
    // A paper-space view (group 70, bit 1).
    bool isPaperspaceView() const;
    Acad::ErrorStatus setIsPaperspaceView(bool on);
};
class AcDbUCSTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbUCSTableRecord)
};
class AcDbViewportTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbViewportTableRecord)
};
class AcDbRegAppTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbRegAppTableRecord)
};

class AcDbDictionaryIterator;

class AcDbDictionary : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbDictionary)
    AcDbDictionary();
    // Entry names compare ignoring case.
    Acad::ErrorStatus getAt(const char* key, AcDbObjectId& id) const;
    Acad::ErrorStatus getAt(const char* key, AcDbObject*& obj, AcDb::OpenMode mode) const;
    bool has(const char* key) const;
    bool has(AcDbObjectId id) const;
    std::uint32_t numEntries() const;
    // Adds or replaces an entry; an object made with new is added to the database first
    // (then open for write; the caller closes it).
    Acad::ErrorStatus setAt(const char* key, AcDbObject* obj, AcDbObjectId& id);
    Acad::ErrorStatus remove(const char* key);
    AcDbDictionaryIterator* newIterator() const;
    std::vector<std::pair<std::string, AcDbObjectId>> entries() const;
};

class AcDbDictionaryIterator {
public:
    explicit AcDbDictionaryIterator(std::vector<std::pair<std::string, AcDbObjectId>> e);
    bool done() const { return pos_ >= entries_.size(); }
    bool next();
    const char* name() const { return entries_[pos_].first.c_str(); }
    AcDbObjectId objectId() const { return entries_[pos_].second; }
    Acad::ErrorStatus getObject(AcDbObject*& obj, AcDb::OpenMode mode) const;

private:
    void skip();
    std::vector<std::pair<std::string, AcDbObjectId>> entries_;
    std::size_t pos_ = 0;
};

class AcDbMlineStyle : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbMlineStyle)
    std::string name() const;
    int numElements() const;
    Acad::ErrorStatus getElementAt(int index, double& offset, AcCmColor& color,
                                   AcDbObjectId& linetypeId) const;
    // Rewrites one element; `index` comes back as the element's new index.
    Acad::ErrorStatus setElement(int& index, double offset, const AcCmColor& color,
                                 AcDbObjectId linetypeId);
    AcCmColor fillColor() const;
    Acad::ErrorStatus setFillColor(const AcCmColor& c);
};

#define ARXHOST_OBJECT(Class, Parent) \
    class Class : public Parent {     \
    public:                           \
        ACRX_DECLARE_MEMBERS(Class)   \
    };
ARXHOST_OBJECT(AcDbDictionaryWithDefault, AcDbDictionary)
// Data an application keeps in a drawing: a list of groups of its own.
class AcDbXrecord : public AcDbObject {
  public:
    ACRX_DECLARE_MEMBERS(AcDbXrecord)
    AcDbXrecord();
    // The groups as a chain the caller releases with acutRelRb (null when there are
    // none). Texts, reals and integers; a point comes as three reals of its codes.
    Acad::ErrorStatus rbChain(resbuf** chain, AcDbDatabase* auxDb = nullptr) const;
    // Replaces the groups with those of the chain.
    Acad::ErrorStatus setFromRbChain(const resbuf& chain, AcDbDatabase* auxDb = nullptr);
};
ARXHOST_OBJECT(AcDbPlotSettings, AcDbObject)
ARXHOST_OBJECT(AcDbLayout, AcDbPlotSettings)
ARXHOST_OBJECT(AcDbGroup, AcDbObject)
ARXHOST_OBJECT(AcDbSortentsTable, AcDbObject)
ARXHOST_OBJECT(AcDbPlaceHolder, AcDbObject)
ARXHOST_OBJECT(AcDbRasterImageDef, AcDbObject)
ARXHOST_OBJECT(AcDbRasterImageDefReactor, AcDbObject)
ARXHOST_OBJECT(AcDbDictionaryVar, AcDbObject)
ARXHOST_OBJECT(AcDbMLeaderStyle, AcDbObject)
ARXHOST_OBJECT(AcDbTableStyle, AcDbObject)
ARXHOST_OBJECT(AcDbVisualStyle, AcDbObject)
ARXHOST_OBJECT(AcDbMaterial, AcDbObject)
ARXHOST_OBJECT(AcDbScale, AcDbObject)
ARXHOST_OBJECT(AcDbProxyObject, AcDbObject)
// An object type the host does not know: kept whole and written back as it was read.
ARXHOST_OBJECT(AcDbZombieObject, AcDbProxyObject)
