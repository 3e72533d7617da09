// Overlaying and binding external references, on a database (the runtime's acedXref*
// calls choose the database and report).
#pragma once

#include <string>
#include <string_view>

#include "arxhost/acadstatus.h"
#include "arxhost/dbid.h"
#include "arxhost/geometry.h"

class AcDbDatabase;

namespace arxhost::db {

// The block name of an overlay: a given name, or the file name without extension of the
// path given instead of it (or of the file when nothing is given).
std::string xrefBlockName(std::string_view path, const char* given);
// Whether a block may have this name (no characters the drawing format reserves).
bool isValidBlockName(std::string_view name);

struct XrefPlacement {
    AcGePoint3d position;
    AcGeScale3d scale;
    double rotation = 0;  // radians
};

// `why` tells the reason of a refusal.
Acad::ErrorStatus overlayXref(AcDbDatabase& host, const std::string& path,
                              const std::string& blockName, const XrefPlacement& at,
                              AcDbObjectId& blockId, AcDbObjectId& refId, std::string& why);
Acad::ErrorStatus bindXref(AcDbDatabase& host, const std::string& blockName, bool insert,
                           std::string& why);

}  // namespace arxhost::db
