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

#include <functional>
#include <string_view>

struct resbuf;

// One group in which two entities the comparison found unequal differ, as the comparison
// reads it. A side that lacks the group has a null group.
struct GroupDifference {
    std::string_view recordType;  // of the entity, vertex or attribute ("LINE", "ATTRIB")
    std::string_view sub;         // "vertex 3", "attribute REV"; empty for the entity
    int code = 0;
    const resbuf* oldGroup = nullptr;
    const resbuf* newGroup = nullptr;
    bool flat = false;                // a point whose z the comparison does not look at
    std::string_view oldApp, newApp;  // the application of extended data (groups 1000 up)
};
using GroupDifferenceSink = std::function<void(const GroupDifference&)>;

// Every group in which the two entities (open for read) and their vertices or attributes
// differ, each judged by the comparison's own rules; the groups of both are lined up
// first, so a group that one of them lacks shifts nothing after it. Answers 1, or 0
// after the call was failed.
int ListEntityDifferences(AcDbEntity* oldEntity, AcDbEntity* newEntity,
                          const GroupDifferenceSink& sink);
