// Reading a DXF file into a database: sections, records, ownership and repairs.
#pragma once

#include <string>
#include <vector>

#include "arxhost/acadstatus.h"
#include "db/db_impl.h"

namespace arxhost::dxf {

// Reads the file at `path` into the empty database `db`. On failure `db.lastError` says
// what was wrong and where ("FILE: line N: ..."); the file is never changed.
Acad::ErrorStatus loadDxf(db::DbImpl& db, const std::string& path, int shareMode);

// Inserts the subclass markers and the layout a record of a DXF R12 (or older) file
// lacks, so that every record in memory has the form of a current file.
void upgradeLegacyRecord(std::vector<db::Tag>& tags);

}  // namespace arxhost::dxf
