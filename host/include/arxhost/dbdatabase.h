// The drawing database: every object of one drawing, its symbol tables, dictionaries and
// header variables; read from and saved to DXF files.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "arxhost/acadstatus.h"
#include "arxhost/dbid.h"
#include "arxhost/dbobject.h"
#include "arxhost/geometry.h"

class AcDbObject;
class AcDbEntity;
class AcDbDictionary;
class AcDbSymbolTable;
class AcDbBlockTable;
class AcDbLayerTable;
class AcDbTextStyleTable;
class AcDbLinetypeTable;
class AcDbViewTable;
class AcDbUCSTable;
class AcDbViewportTable;
class AcDbRegAppTable;
class AcDbDimStyleTable;
class AcDbBlockTableRecord;
struct SecurityParams;

namespace arxhost::db {
class DbImpl;
class PendingRead;
}

// Share flags of readDwgFile (the run-time library's values).
enum : int { _SH_DENYRW = 0x10, _SH_DENYWR = 0x20, _SH_DENYRD = 0x30, _SH_DENYNO = 0x40 };

// A calendar date and time of day as drawings keep them (Julian day and fraction).
class AcDbDate {
public:
    AcDbDate() = default;
    // From the real number a DXF file stores: Julian day plus the fraction of the day.
    static AcDbDate fromJulian(double julian);
    double julianValue() const { return static_cast<double>(day_) + msec_ / 86400000.0; }
    long julianDay() const { return day_; }
    long msecsPastMidnight() const { return msec_; }
    double julianFraction() const { return msec_ / 86400000.0; }
    bool operator==(const AcDbDate&) const = default;

private:
    long day_ = 0;
    long msec_ = 0;
};

class AcDbDatabase {
public:
    // With buildDefaultDrawing the database holds what a new empty drawing holds;
    // without it, it is empty and waits for readDwgFile.
    explicit AcDbDatabase(bool buildDefaultDrawing = true, bool noDocument = false);
    ~AcDbDatabase();
    AcDbDatabase(const AcDbDatabase&) = delete;
    AcDbDatabase& operator=(const AcDbDatabase&) = delete;

    // Reads a drawing: DXF (ASCII or binary) or DWG R13 to 2018, recognised by content; a
    // DWG drawing through a private DXF file the DWG converter makes of it, which is gone
    // when this returns. The drawing's name stays the file given. shareMode 0x20 denies
    // other writers: the call fails while another process holds the file for writing.
    Acad::ErrorStatus readDwgFile(const char* fileName, int shareMode = _SH_DENYWR,
                                  bool allowCPConversion = false, const char* password = nullptr);
    // The same for a file already looked at (a DWG one possibly converting).
    Acad::ErrorStatus readDwgFile(arxhost::db::PendingRead& pending);
    // Writes ASCII DXF AC1027 through a temporary file renamed into place; an existing
    // file is kept as NAME.bak.
    Acad::ErrorStatus saveAs(const char* fileName, int dwgVersion = AcDb::kDHL_CURRENT);
    // The same, choosing whether an existing file is kept as NAME.bak (`bakAndRename`).
    // There are no security parameters here: `security` must be null.
    Acad::ErrorStatus saveAs(const char* fileName, bool bakAndRename,
                             int dwgVersion = AcDb::kDHL_CURRENT,
                             const SecurityParams* security = nullptr);
    // Why the last readDwgFile or saveAs failed: file, line and what was wrong.
    const std::string& lastErrorMessage() const;
    // Repairs that reading made (audit log), one line each.
    const std::vector<std::string>& auditLog() const;
    const char* filename() const;
    // The $ACADVER of the file read ("AC1009" ...), or "AC1027" for a new drawing.
    std::string originalFileVersion() const;

    long approxNumObjects() const;
    Acad::ErrorStatus getAcDbObjectId(AcDbObjectId& id, bool createIfNotFound, const AcDbHandle& h,
                                      std::uint32_t xRefId = 0);

    Acad::ErrorStatus getSymbolTable(AcDbBlockTable*& t, AcDb::OpenMode m = AcDb::kForRead);
    Acad::ErrorStatus getSymbolTable(AcDbLayerTable*& t, AcDb::OpenMode m = AcDb::kForRead);
    Acad::ErrorStatus getSymbolTable(AcDbTextStyleTable*& t, AcDb::OpenMode m = AcDb::kForRead);
    Acad::ErrorStatus getSymbolTable(AcDbLinetypeTable*& t, AcDb::OpenMode m = AcDb::kForRead);
    Acad::ErrorStatus getSymbolTable(AcDbViewTable*& t, AcDb::OpenMode m = AcDb::kForRead);
    Acad::ErrorStatus getSymbolTable(AcDbUCSTable*& t, AcDb::OpenMode m = AcDb::kForRead);
    Acad::ErrorStatus getSymbolTable(AcDbViewportTable*& t, AcDb::OpenMode m = AcDb::kForRead);
    Acad::ErrorStatus getSymbolTable(AcDbRegAppTable*& t, AcDb::OpenMode m = AcDb::kForRead);
    Acad::ErrorStatus getSymbolTable(AcDbDimStyleTable*& t, AcDb::OpenMode m = AcDb::kForRead);
    Acad::ErrorStatus getBlockTable(AcDbBlockTable*& t, AcDb::OpenMode m = AcDb::kForRead) {
        return getSymbolTable(t, m);
    }
    Acad::ErrorStatus getLayerTable(AcDbLayerTable*& t, AcDb::OpenMode m = AcDb::kForRead) {
        return getSymbolTable(t, m);
    }
    AcDbObjectId blockTableId() const;
    AcDbObjectId layerTableId() const;
    AcDbObjectId textStyleTableId() const;
    AcDbObjectId linetypeTableId() const;
    AcDbObjectId viewTableId() const;
    AcDbObjectId UCSTableId() const;
    AcDbObjectId viewportTableId() const;
    AcDbObjectId regAppTableId() const;
    AcDbObjectId dimStyleTableId() const;
    AcDbObjectId namedObjectsDictionaryId() const;
    AcDbObjectId mLStyleDictionaryId() const;
    Acad::ErrorStatus getMLStyleDictionary(AcDbDictionary*& d, AcDb::OpenMode m = AcDb::kForRead);
    Acad::ErrorStatus getNamedObjectsDictionary(AcDbDictionary*& d,
                                                AcDb::OpenMode m = AcDb::kForRead);
    AcDbObjectId modelSpaceId() const;
    AcDbObjectId paperSpaceId() const;
    AcDbObjectId currentSpaceId() const { return modelSpaceId(); }
    AcDbObjectId byLayerLinetype() const;
    AcDbObjectId byBlockLinetype() const;
    AcDbObjectId continuousLinetype() const;
    AcDbObjectId layerZero() const;

    // Records in $EXTMIN and $EXTMAX the extents of what model space draws (the values of
    // an empty drawing when it draws nothing).
    Acad::ErrorStatus updateExt(bool doBestFit = false);
    // The line-type scales: global, of new entities, and whether paper-space viewports
    // scale line types.
    Acad::ErrorStatus setLtscale(double scale);
    Acad::ErrorStatus setCeltscale(double scale);
    Acad::ErrorStatus setPsltscale(bool scale);

    void disableUndoRecording(bool disable) { undoDisabled_ = disable; }
    bool undoRecordingDisabled() const { return undoDisabled_; }

    // Adds an object made with new to the database under the given owner (it is then
    // open for write); the id of the new object is returned.
    Acad::ErrorStatus addAcDbObject(AcDbObjectId& id, AcDbObject* obj, AcDbObjectId owner);

    // --- header variables --------------------------------------------------------------
    // Raw access by DXF name ("$LTSCALE"): the value groups as text, the default when the
    // file does not store the variable; false for a name the host does not know.
    bool getHeaderText(const char* dxfName, std::string& value, int index = 0) const;
    Acad::ErrorStatus setHeaderText(const char* dxfName, const std::string& value, int index = 0);
    double headerReal(const char* dxfName) const;
    int headerInt(const char* dxfName) const;
    AcGePoint3d headerPoint(const char* dxfName) const;

#define HEADER_ACCESSOR_DECL
#include "arxhost/header_accessors.inc"
#undef HEADER_ACCESSOR_DECL

    arxhost::db::DbImpl& impl() const { return *impl_; }

private:
    std::unique_ptr<arxhost::db::DbImpl> impl_;
    bool undoDisabled_ = false;
};

namespace arxhost {
// Reads two drawings as AcDbDatabase::readDwgFile reads each, with the statuses it gives;
// where both are DWG drawings their conversions run side by side.
std::pair<Acad::ErrorStatus, Acad::ErrorStatus> readDwgFiles(AcDbDatabase& first,
                                                             const char* firstName,
                                                             AcDbDatabase& second,
                                                             const char* secondName,
                                                             int shareMode = _SH_DENYWR);
}  // namespace arxhost
