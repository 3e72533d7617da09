// Reads back the counts of a job's summary report, for the front end's own summary.
#pragma once

#include <string>
#include <vector>

namespace kstv::cli {

// One row of the report: a name and its six count cells.
struct CountRow {
    std::string name;
    long oldDwg = 0, removed = 0, added = 0, changed = 0, unchanged = 0, newDwg = 0;
    bool differs() const { return removed + added + changed != 0; }
};

struct SummaryCounts {
    bool haveEntities = false;
    CountRow entityTotal;          // the Total row of the entity table
    std::vector<CountRow> entities;  // one row per kind of entity
    std::vector<CountRow> tables;    // one row per table, and the variables
};

// Empty text on success, else what is wrong with the file.
std::string readSummaryReport(const std::string& path, SummaryCounts& counts);

}  // namespace kstv::cli
