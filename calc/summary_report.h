// The summary report KSTV_SUM.TXT.
#pragma once

#include <string>

// Opens the summary report and the README for writing and writes the header.
int WriteSummaryHeader(const std::string& summaryPath, const std::string& readmePath);
// Sorts the class count table and writes the entity table for the scope.
int WriteEntityTable(const std::string& scopeName);
int WriteTablesHeader();
// Writes one row and sets the tables-changed flag when anything differs.
int WriteTableRow(const std::string& name, int added, int changed, int deleted, int unchanged);
int WriteTablesFooter();
