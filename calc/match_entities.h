// Pairs the entities of two block table records by handle and sorts them into the six
// categories, the keep list and the class count table.
#pragma once

#include "CL_job.h"

// Both records open for read. Answers 1 with the lists filled; 0 after the call was
// failed (also when the user cancelled).
int MatchEntities(AcDbBlockTableRecord* oldRecord, AcDbBlockTableRecord* newRecord,
                  CategoryLists& lists);
// Erases / restores every entity of the list in its side database.
int EraseAll(const AcDbObjectIdArray& list);
int UneraseAll(const AcDbObjectIdArray& list);
// Adds one to the row of the name in the column, making the row when needed.
int CountClass(const std::string& displayName, CountColumn column);
