// Helpers for the external-reference tests: the fixture drawing, records by name and the
// groups of objects.
#pragma once

#include <string>
#include <vector>

#include "arxhost/db.h"
#include "arxhost/xref.h"
#include "support.h"

namespace kstv::test {

// The entities of the fixture's model space.
inline constexpr std::size_t kPlanEntities = 11;

// The fixture plan.dxf copied into `dir` under `name` (the content decides, not the name).
std::string copyPlan(const TempDir& dir, const std::string& name = "KSTV_OUN.DWG");

// Overlays quietly into `db`.
Acad::ErrorStatus overlay(AcDbDatabase& db, const std::string& path, const char* blockName,
                          AcDbObjectId* block = nullptr, AcDbObjectId* ref = nullptr);

// A record of a symbol table by name (ignoring case); null when there is none.
AcDbObjectId recordNamed(AcDbObjectId table, const std::string& name);
std::vector<std::string> recordNames(AcDbObjectId table);
// The value of the nth group of a code before the extended data; "" without it.
std::string groupText(AcDbObjectId id, int code, int nth = 0);
// The flags of a block (group 70 of its BLOCK record).
int blockFlags(AcDbObjectId block);
std::vector<AcDbObjectId> entitiesOf(AcDbObjectId block);
// The record type ("LINE") of an object.
std::string typeOf(AcDbObjectId id);

}  // namespace kstv::test
