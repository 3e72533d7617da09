// The header variables a selection file may name: one per AcDbDatabase accessor, each
// compared by the rule of its value's kind, and the older names the file may use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "CL_tables.h"

// The name a word of the file stands for: the alias replaced (ignoring case), any
// other word unchanged.
std::string ApplyVariableAlias(const std::string& word);

// Compares one variable of the old and the new database; kFailed after the job was
// failed.
using VariableComparison = Verdict (*)(const AcDbDatabase& oldDb, const AcDbDatabase& newDb);
// The comparison of a known name (ignoring case); null for an unknown one.
VariableComparison FindKnownVariable(std::string_view name);
std::size_t KnownVariableCount();
// The value of a known variable in the database as the drawing file holds it (a point's
// coordinates joined with commas); empty for an unknown name.
std::string KnownVariableText(std::string_view name, const AcDbDatabase& db);
