// Compares the definitions of two entities (and of their vertices or attributes)
// through their DXF group lists.
#pragma once

class AcDbEntity;
class AcDbObjectIterator;

// old and new are open for read. Sets equal to 1 when the definitions are the same
// within the job's precision (extended data included when the job compares it), 0 when
// they differ. Answers 1, or 0 after the call was failed.
int CompareEntities(AcDbEntity* oldEntity, AcDbEntity* newEntity, int& equal);

// Two sequences of vertices or of attributes, pair by pair: equal when both hold the
// same handles in the same order and every pair is equal by CompareEntities. Answers 1,
// or 0 after the call was failed (also when an iterator is missing).
int CompareSubEntities(AcDbObjectIterator* oldIterator, AcDbObjectIterator* newIterator,
                       int& equal);
