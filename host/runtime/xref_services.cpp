// acedXrefOverlay and acedXrefBind: the database work is the database layer's
// (db/xref.h); here the database is chosen and refusals are told.
#include "arxhost/aced.h"
#include "arxhost/db.h"
#include "arxhost/docman.h"
#include "arxhost/xref.h"
#include "db/xref.h"

namespace {

// A null host means the working database, which may itself be null.
AcDbDatabase* chosenDatabase(AcDbDatabase* given) {
    return given ? given : acdbHostApplicationServicesWorkingDatabase();
}

void tell(bool quiet, const std::string& what) {
    // Nothing is printed when quiet; the error status is returned either way.
    if (!quiet) acutPrintf("\n%s\n", what.c_str());
}

}  // namespace

// The database is checked before the path, and an empty path is refused like a null one. Placement
// fields passed as null keep the XrefPlacement defaults, and the trailing unnamed argument is
// ignored.
Acad::ErrorStatus acedXrefOverlay(const char* path, const char* blockName, AcDbObjectId* blockId,
                                  AcDbObjectId* refId, const AcGePoint3d* insertPoint,
                                  const AcGeScale3d* scale, const double* rotation, bool quiet,
                                  AcDbDatabase* hostDb, const char*) {
    AcDbDatabase* db = chosenDatabase(hostDb);
    if (!db) return Acad::eNoDatabase;
    if (!path || !*path) return Acad::eInvalidInput;
    arxhost::db::XrefPlacement at;
    if (insertPoint) at.position = *insertPoint;
    if (scale) at.scale = *scale;
    if (rotation) at.rotation = *rotation;
    std::string name = arxhost::db::xrefBlockName(path, blockName);
    AcDbObjectId block, ref;
    std::string why;
    Acad::ErrorStatus es = arxhost::db::overlayXref(*db, path, name, at, block, ref, why);
    // On failure the message carries the reason from the database layer, and neither output id is
    // written.
    if (es != Acad::eOk) {
        tell(quiet, "Cannot overlay " + std::string(path) + ": " + why);
        return es;
    }
    // Ids are written only on success, each only when a place for it was given.
    if (blockId) *blockId = block;
    if (refId) *refId = ref;
    return Acad::eOk;
}

Acad::ErrorStatus acedXrefBind(const char* blockName, bool insertBind, bool quiet,
                               AcDbDatabase* hostDb) {
    AcDbDatabase* db = chosenDatabase(hostDb);
    if (!db) return Acad::eNoDatabase;
    // A null or empty block name is refused before the database layer is called.
    if (!blockName || !*blockName) return Acad::eInvalidInput;
    std::string why;
    Acad::ErrorStatus es = arxhost::db::bindXref(*db, blockName, insertBind, why);
    if (es != Acad::eOk) {
        tell(quiet, "Cannot bind " + std::string(blockName) + ": " + why);
        return es;
    }
    return Acad::eOk;
}
