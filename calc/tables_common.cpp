#include "tables_common.h"

#include <cmath>
#include <cstdio>

#include "CL_main.h"

namespace {
int reportUnchanged = 0;

char foldCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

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
    if (file) std::fwrite(text.data(), 1, text.size(), file);
}

void ReportDeleted(CollectionCounts& counts, const std::string& name) {
    writeEntry(name, "DELETED");
    ++counts.deleted;
    CalcState().pendingTables.push_back({{}, name, "deleted", {}, {}, {}});
}

void ReportAdded(CollectionCounts& counts, const std::string& name) {
    writeEntry(name, "ADDED");
    ++counts.added;
    CalcState().pendingTables.push_back({{}, name, "added", {}, {}, {}});
}

void ReportCompared(CollectionCounts& counts, const std::string& name, bool equal) {
    if (!equal) {
        writeEntry(name, "CHANGED");
        ++counts.changed;
        CalcState().pendingTables.push_back({{}, name, "changed", {}, {}, {}});
        return;
    }
    ++counts.unchanged;
    if (ReportUnchanged()) writeEntry(name, "UNCHANGED");
}

bool SameReal(double a, double b) { return std::fabs(a - b) <= CalcState().precision; }

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldCase(a[i]) != foldCase(b[i])) return false;
    return true;
}

bool SamePoint2d(const AcGePoint2d& a, const AcGePoint2d& b) {
    return SameReal(a.x, b.x) && SameReal(a.y, b.y);
}

bool SamePoint3d(const AcGePoint3d& a, const AcGePoint3d& b) {
    return SameReal(a.x, b.x) && SameReal(a.y, b.y) && SameReal(a.z, b.z);
}
