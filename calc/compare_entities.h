// Compares the definitions of two entities (and of their vertices or attributes)
// through their DXF group lists.
#pragma once

class AcDbEntity;

// old and new are open for read. Sets equal to 1 when the definitions are the same
// within the job's precision, 0 when they differ. Answers 1, or 0 after the call was
// failed.
int CompareEntities(AcDbEntity* oldEntity, AcDbEntity* newEntity, int& equal);
