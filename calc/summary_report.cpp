// Not built yet: the summary report cannot be written.
#include "summary_report.h"

#include "CL_main.h"

int WriteSummaryHeader(const std::string&, const std::string&) {
    FailInternal(kUnitNew, 9601);
    return 0;
}
int WriteEntityTable(const std::string&) { return 1; }
int WriteTablesHeader() { return 1; }
int WriteTableRow(const std::string&, int, int, int, int) { return 1; }
int WriteTablesFooter() { return 1; }
