// Reading a DXF file into a database: sections, records, ownership and repairs.
#pragma once

#include <string>
#include <vector>

#include "arxhost/acadstatus.h"
#include "db/db_impl.h"

namespace arxhost::dxf {

// A DXF file that the DWG converter wrote for the drawing `dwgPath`.
struct ConvertedFrom {
    std::string dwgPath;
};

// Reads the file at `path` into the empty database `db`. On failure `db.lastError` says
// what was wrong and where ("FILE: line N: ..."); the file is never changed. A file
// converted from a DWG drawing takes that drawing's name and gets the converter's
// known faults repaired with audit notes.
Acad::ErrorStatus loadDxf(db::DbImpl& db, const std::string& path, int shareMode,
                          const ConvertedFrom* from = nullptr);

// Inserts the subclass markers and the layout a record of a DXF R12 (or older) file
// lacks, so that every record in memory has the form of a current file.
void upgradeLegacyRecord(std::vector<db::Tag>& tags);

}  // namespace arxhost::dxf
