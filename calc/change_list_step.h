// The step of the compare job that writes the change list, KSTV_CHG.CSV and
// KSTV_CHG.JSON, from the entities the matching listed and the table entries and
// variables the table step found.
#pragma once

#include <string>

#include "CL_job.h"

// False when the environment sets KSTV_NO_CHANGE_LIST (to anything): the job then writes
// no change list. Only the benchmark sets it, to time the job without the list.
bool ChangeListWanted();

// Both side databases open, after the tables were compared and before the difference
// drawings erase anything. 1, or 0 after the call was failed.
int WriteChangeList(const CategoryLists& lists, const std::string& csvPath,
                    const std::string& jsonPath);
