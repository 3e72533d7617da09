// Not built yet: every comparison fails honestly.
#include "compare_entities.h"

#include "CL_main.h"

int CompareEntities(AcDbEntity*, AcDbEntity*, int&) {
    FailInternal(kUnitNew, 9401);
    return 0;
}
