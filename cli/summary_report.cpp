/*
 * Parses a plain-text summary report into SummaryCounts. readSummaryReport walks the lines as a
 * small state machine: an "Entities in " or "Tables " heading picks the section, and inside a
 * section each line of dashes toggles whether the following lines are rows. parseRow splits one
 * row into a name and its six trailing counts.
 */
#include "summary_report.h"

#include <fstream>
#include <sstream>

namespace kstv::cli {

namespace {

// The six cells stand at the end of the line: numbers, or "." for zero. The name before
// them may hold blanks.
bool parseRow(const std::string& line, CountRow& row) {
    // Example: "Block table 3 . 1 . 2 4" splits into 8 words. The last six become 3, 0, 1, 0, 2,
    // 4, and the name is "Block table". A line of fewer than seven words has no name and is
    // rejected.
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    if (words.size() < 7) return false;
    long cells[6];
    for (int i = 0; i < 6; ++i) {
        const std::string& w = words[words.size() - 6 + i];
        if (w == ".") {
            cells[i] = 0;
            continue;
        }
        try {
            std::size_t used = 0;
            cells[i] = std::stol(w, &used);
            // Requiring the whole word to be used stops a cell such as "12x" from passing as 12.
            // stol throws on text and on values out of range, and that is caught below.
            if (used != w.size()) return false;
        } catch (...) {
            return false;
        }
    }
    std::string name;
    for (std::size_t i = 0; i + 6 < words.size(); ++i) name += (i ? " " : "") + words[i];
    row = {name, cells[0], cells[1], cells[2], cells[3], cells[4], cells[5]};
    return true;
}

bool isDashLine(const std::string& line) {
    return line.size() >= 10 && line.find_first_not_of('-') == std::string::npos;
}

}  // namespace

std::string readSummaryReport(const std::string& path, SummaryCounts& counts) {
    std::ifstream in(path);
    if (!in) return "cannot read " + path;
    enum class Where { Header, Entities, Tables } where = Where::Header;
    bool inRows = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("Entities in ")) {
            where = Where::Entities;
            inRows = false;
            continue;
        }
        if (line.starts_with("Tables ")) {
            where = Where::Tables;
            inRows = false;
            continue;
        }
        if (where == Where::Header) continue;
        // The first dash line opens the rows and the next one closes them, so a ruler above and
        // below the rows brackets them exactly. A dash line must be at least ten characters, so
        // short runs of "-" are not mistaken for rulers.
        if (isDashLine(line)) {
            inRows = !inRows;
            continue;
        }
        CountRow row;
        // The Total row is taken wherever it stands in the entity section, inside the rulers or
        // not. The else keeps it out of the per-kind list.
        if (where == Where::Entities && line.starts_with("Total") && parseRow(line, row)) {
            counts.entityTotal = row;
            counts.haveEntities = true;
        } else if (inRows && parseRow(line, row)) {
            (where == Where::Entities ? counts.entities : counts.tables).push_back(row);
        }
    }
    // Without a parsable Total row in the entity section the call fails, even if other rows were
    // read. Rows are appended to counts, which is never cleared here.
    if (!counts.haveEntities) return path + " holds no entity table";
    return {};
}

}  // namespace kstv::cli
