// The header variables named in the variable selection file, compared between the two
// side databases: the [VARIABLES] section of the table detail report and the Variables
// row of the summary report.
#pragma once

// 1 when the step is done, also when the file could not be used (then the job gets a
// warning); 0 after the job was failed.
int CompareHeaderVariables();
