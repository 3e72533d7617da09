/*
 * Records each symbol-table entry's verdict as a line of the table detail report and in the change
 * list. Property differences noted while an entry is compared gather in `entryNotes`.
 * `ReportCompared` moves them into `CalcState().pendingTables` when the entry is changed, and
 * `WriteTableRow` later tags them with the table name. `ReportDeleted` and `ReportAdded` drop
 * them. The equality helpers use the job's precision.
 */
#include "tables_common.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "CL_main.h"

namespace {
int reportUnchanged = 0;
std::vector<TableChange> entryNotes;

// Only the ASCII letters a to z are folded; every other byte, including each byte of a UTF-8
// sequence, must match exactly.
char foldCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Produces lines such as "WALLS=ADDED".
void writeEntry(const std::string& name, const char* verdict) {
    std::string line = name;
    line += '=';
    line += verdict;
    line += '\n';
    WriteDetail(line);
}
}  // namespace

int FailTables(int location) {
    FailInternal(kUnitTables, location);
    return 0;
}

void SetReportUnchanged(int value) { reportUnchanged = value; }
bool ReportUnchanged() { return reportUnchanged != 0; }

void WriteDetail(std::string_view text) {
    std::FILE* file = CalcState().job.tableDetail.get();
    // Nothing is written while no detail file is open.
    if (file) std::fwrite(text.data(), 1, text.size(), file);
}

void NoteEntryDifference(std::string property, std::string oldValue, std::string newValue) {
    // The table and entry fields stay empty here; `ReportCompared` fills in the entry and
    // `WriteTableRow` the table.
    entryNotes.push_back(
        {{}, {}, "changed", std::move(property), std::move(oldValue), std::move(newValue)});
}

void ReportDeleted(CollectionCounts& counts, const std::string& name) {
    writeEntry(name, "DELETED");
    ++counts.deleted;
    entryNotes.clear();
    CalcState().pendingTables.push_back({{}, name, "deleted", {}, {}, {}});
}

void ReportAdded(CollectionCounts& counts, const std::string& name) {
    writeEntry(name, "ADDED");
    ++counts.added;
    entryNotes.clear();
    CalcState().pendingTables.push_back({{}, name, "added", {}, {}, {}});
}

void ReportCompared(CollectionCounts& counts, const std::string& name, bool equal) {
    std::vector<TableChange> notes;
    // The swap leaves `entryNotes` empty for the next entry, and the notes of an equal entry are
    // simply discarded.
    notes.swap(entryNotes);
    if (!equal) {
        writeEntry(name, "CHANGED");
        ++counts.changed;
        std::vector<TableChange>& pending = CalcState().pendingTables;
        // A changed entry without notes still gets one plain "changed" line in the change list.
        if (notes.empty()) pending.push_back({{}, name, "changed", {}, {}, {}});
        for (TableChange& note : notes) {
            note.entry = name;
            pending.push_back(std::move(note));
        }
        return;
    }
    ++counts.unchanged;
    if (ReportUnchanged()) writeEntry(name, "UNCHANGED");
}

// With a precision of 0.5, 2.0 and 2.5 are equal, but 2.0 and 2.6 are not.
bool SameReal(double a, double b) { return std::fabs(a - b) <= CalcState().precision; }

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldCase(a[i]) != foldCase(b[i])) return false;
    return true;
}

// Each coordinate is tested on its own: with a precision of 0.5, (0,0) and (0.5,0.5) are equal
// although they lie about 0.707 apart.
bool SamePoint2d(const AcGePoint2d& a, const AcGePoint2d& b) {
    return SameReal(a.x, b.x) && SameReal(a.y, b.y);
}

bool SamePoint3d(const AcGePoint3d& a, const AcGePoint3d& b) {
    return SameReal(a.x, b.x) && SameReal(a.y, b.y) && SameReal(a.z, b.z);
}
