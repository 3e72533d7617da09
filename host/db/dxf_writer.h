// Saving a database as ASCII DXF AC1027 (UTF-8).
#pragma once

#include <string>

#include "arxhost/acadstatus.h"
#include "db/db_impl.h"

namespace arxhost::dxf {

// Writes every object that is not erased into a temporary file beside `path`, then
// renames it into place; an existing file is kept as its .bak when `keepBackup`. On
// failure nothing under `path` changes and db.lastError says why.
Acad::ErrorStatus saveDxf(db::DbImpl& db, const std::string& path, bool keepBackup = true);

// Header variables the writer leaves out (kept in memory, not stored in DXF files).
bool isUnwrittenHeaderVariable(std::string_view name);

}  // namespace arxhost::dxf
