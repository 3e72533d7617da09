// The scheme every symbol-table collection is compared by: a first pass over the old
// table (DELETED, CHANGED, UNCHANGED), a second pass over the new one (ADDED), then the
// collection's row in the summary report.
#pragma once

#include <string>

#include "tables_common.h"

enum class Pass { kOld, kNew };
enum class Skip { kKeep, kSkip, kFailed };

struct SymbolTableRules {
    const char* section;  // "\n[LAYERS]\n"
    const char* label;    // the row's name in the summary report
    int location;         // base of the collection's failure locations
    // Opens the collection of a database for read.
    Acad::ErrorStatus (*open)(AcDbDatabase& database, AcDbSymbolTable*& table);
    // Leaves out an entry of the pass; null when the collection skips nothing.
    Skip (*skip)(AcDbSymbolTableRecord* record, const std::string& name, Pass pass, int location);
    // Compares two entries of the same name by the collection's property list.
    Verdict (*compare)(AcDbSymbolTableRecord* oldRecord, AcDbSymbolTableRecord* newRecord,
                       int location);
};

// 1, or 0 after the job was failed.
int CompareSymbolTable(const SymbolTableRules& rules);

// Opens a table of the given class for read.
template <class Table>
Acad::ErrorStatus OpenTable(AcDbDatabase& database, AcDbSymbolTable*& table) {
    Table* typed = nullptr;
    Acad::ErrorStatus status = database.getSymbolTable(typed, AcDb::kForRead);
    table = typed;
    return status;
}
