// Not built yet: the compare job fails honestly.
#include "CL_new.h"

#include "CL_main.h"

int RunCompareJob() {
    FailInternal(kUnitNew, 9201);
    return 0;
}
