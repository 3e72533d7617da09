// The table step of a compare job: the six symbol-table collections, then the header
// variables, into the table detail report and the Tables section of the summary.
#include "CL_tables.h"

#include "SH_registry.h"
#include "header_variables.h"
#include "summary_report.h"
#include "tables_common.h"

int CompareTablesAndVariables(bool& tablesChanged) {
    CalcModuleState& state = CalcState();
    state.tablesChanged = false;

    int reportUnchanged = 0;
    if (!ReadSettingInt("ReportUnchanged", reportUnchanged))
        return FailTables(kLocReadReportUnchanged);
    SetReportUnchanged(reportUnchanged);
    if (!ReportUnchanged()) WriteDetail(";Unchanged entries are not listed\n");

    WriteTablesHeader();
    for (int (*compare)() :
         {CompareBlockTable, CompareDimStyleTable, CompareLayerTable, CompareLinetypeTable,
          CompareMlineStyles, CompareTextStyleTable, CompareHeaderVariables}) {
        if (!compare()) return 0;
    }
    WriteTablesFooter();

    tablesChanged = state.tablesChanged;
    return 1;
}
