// Compares the symbol tables, block definitions and header variables of the two side
// databases and writes the table detail report and the tables section of the summary.
#pragma once

// Answers 1 and sets tablesChanged; 0 after the job was failed.
int CompareTablesAndVariables(bool& tablesChanged);
