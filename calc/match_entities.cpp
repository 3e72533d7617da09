// Not built yet: the matching fails honestly.
#include "match_entities.h"

#include "CL_main.h"

int MatchEntities(AcDbBlockTableRecord*, AcDbBlockTableRecord*, CategoryLists&) {
    FailInternal(kUnitNew, 9301);
    return 0;
}
int EraseAll(const AcDbObjectIdArray&) {
    FailInternal(kUnitNew, 9302);
    return 0;
}
int UneraseAll(const AcDbObjectIdArray&) {
    FailInternal(kUnitNew, 9303);
    return 0;
}
int CountClass(const std::string&, CountColumn) {
    FailInternal(kUnitNew, 9304);
    return 0;
}
