// entmake and entmod: entities made and changed from group lists.
#pragma once

#include "arxhost/resbuf.h"

class AcDbDatabase;

namespace arxhost {

// Appends a new entity to model space from a group list whose group 0 names its type,
// making the layer of its group 8 when the drawing lacks it; "LAYER" makes a layer
// record. Unknown types, other non-entities and an existing layer are refused.
bool makeEntity(AcDbDatabase& db, const resbuf* groups);
// Rewrites the entity the -1 group names: each group replaces the group of the same code
// (the nth of that code for the nth given), new codes are added, extended data (-3)
// replaces that of its applications. The type, handle and owner stay.
bool modifyEntity(AcDbDatabase& db, const resbuf* groups);

}  // namespace arxhost
