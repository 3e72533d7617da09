// Not built yet: the table step fails honestly.
#include "CL_tables.h"

#include "CL_main.h"

int CompareTablesAndVariables(bool&) {
    FailInternal(kUnitTables, 9101);
    return 0;
}
