// Compares the symbol tables, block definitions and header variables of the two side
// databases and writes the table detail report and the tables section of the summary.
#pragma once

#include "arxhost/db.h"

// Answers 1 and sets tablesChanged; 0 after the job was failed.
int CompareTablesAndVariables(bool& tablesChanged);

// One collection each, in the order the step runs them: the section of the table
// detail report and the row of the summary report. 1, or 0 after the job was failed.
int CompareBlockTable();
int CompareDimStyleTable();
int CompareLayerTable();
int CompareLinetypeTable();
int CompareMlineStyles();
int CompareTextStyleTable();

// Both records open for read. Matches their entities as model space is matched; the
// definitions are equal when no entity was added, changed or erased. 1 with equal set,
// or 0 after the job was failed.
int CompareBlockDefinitions(AcDbBlockTableRecord* oldRecord, AcDbBlockTableRecord* newRecord,
                            bool& equal);

// The answer of a comparison that may have to fail the job on the way.
enum class Verdict { kEqual, kDifferent, kFailed };

// Two references to symbol-table records (multiline styles): equal when both are null
// or both name records whose names are identical ignoring case. kFailed after the job
// was failed because a record could not be opened or read.
Verdict SameRecordName(AcDbObjectId oldId, AcDbObjectId newId);
Verdict SameMlineStyleName(AcDbObjectId oldId, AcDbObjectId newId);

// Coordinate by coordinate within the job's precision.
bool SamePoint2d(const AcGePoint2d& a, const AcGePoint2d& b);
bool SamePoint3d(const AcGePoint3d& a, const AcGePoint3d& b);
