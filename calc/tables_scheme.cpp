/*
 * Compares one symbol table of the job's old and new databases, driven by SymbolTableRules. The
 * rules supply how to open the table, an optional skip filter, the entry comparison, the base
 * failure location, the section heading and the summary label. CompareSymbolTable opens both
 * tables and runs two passes into one CollectionCounts. The first pass matches each old entry by
 * name against the new table; the second counts new names the old table lacks. The tables are then
 * closed and one row is written, and each failing step reports the base location plus its own
 * offset.
 */
#include "tables_scheme.h"

#include <memory>

#include "summary_report.h"

namespace {

// Answers 1 and sets skipped / failed through the rules.
int applySkip(const SymbolTableRules& rules, AcDbSymbolTableRecord* record, const std::string& name,
              Pass pass, bool& skipped) {
    // Cleared first so that the caller never sees a value left from an earlier entry.
    skipped = false;
    // Without a skip rule every entry is kept.
    if (!rules.skip) return 1;
    switch (rules.skip(record, name, pass, rules.location)) {
        case Skip::kKeep:
            return 1;
        case Skip::kSkip:
            skipped = true;
            return 1;
        // kFailed leaves the switch and answers 0 without a FailTables call here; the rule was
        // handed rules.location for its own report.
        case Skip::kFailed:
            break;
    }
    return 0;
}

// First pass: every old entry against the new entry of its name.
int compareOldEntries(const SymbolTableRules& rules, AcDbSymbolTable* oldTable,
                      AcDbSymbolTable* newTable, CollectionCounts& counts) {
    const int loc = rules.location;
    AcDbSymbolTableIterator* rawIterator = nullptr;
    // A success status that comes with a null iterator also counts as a failure.
    if (oldTable->newIterator(rawIterator) != Acad::eOk || !rawIterator)
        return FailTables(loc + kOldIterator);
    std::unique_ptr<AcDbSymbolTableIterator> it(rawIterator);

    for (; !it->done(); it->step()) {
        AcDbSymbolTableRecord* raw = nullptr;
        if (it->getRecord(raw, AcDb::kForRead) != Acad::eOk) return FailTables(loc + kOldRecord);
        OpenObject<AcDbSymbolTableRecord> oldEntry(raw);
        std::string name;
        if (oldEntry->getName(name) != Acad::eOk) return FailTables(loc + kOldName);
        bool skipped = false;
        if (!applySkip(rules, oldEntry.get(), name, Pass::kOld, skipped)) return 0;
        if (!skipped) {
            raw = nullptr;
            // A lookup that fails for whatever reason means the entry is gone.
            if (newTable->getAt(name.c_str(), raw, AcDb::kForRead) != Acad::eOk || !raw) {
                ReportDeleted(counts, name);
            } else {
                OpenObject<AcDbSymbolTableRecord> newEntry(raw);
                Verdict verdict = rules.compare(oldEntry.get(), newEntry.get(), loc);
                // The compare rule has already reported its failure, so 0 is returned without
                // another FailTables call.
                if (verdict == Verdict::kFailed) return 0;
                ReportCompared(counts, name, verdict == Verdict::kEqual);
                if (newEntry.close() != Acad::eOk) return FailTables(loc + kCloseNewEntry);
            }
        }
        // Skipped and deleted entries reach this close too.
        if (oldEntry.close() != Acad::eOk) return FailTables(loc + kCloseOldEntry);
    }
    return 1;
}

// Second pass: the new entries whose names the old table does not have.
int findAddedEntries(const SymbolTableRules& rules, AcDbSymbolTable* oldTable,
                     AcDbSymbolTable* newTable, CollectionCounts& counts) {
    const int loc = rules.location;
    AcDbSymbolTableIterator* rawIterator = nullptr;
    if (newTable->newIterator(rawIterator) != Acad::eOk || !rawIterator)
        return FailTables(loc + kNewIterator);
    std::unique_ptr<AcDbSymbolTableIterator> it(rawIterator);

    for (; !it->done(); it->step()) {
        AcDbSymbolTableRecord* raw = nullptr;
        if (it->getRecord(raw, AcDb::kForRead) != Acad::eOk) return FailTables(loc + kNewRecord);
        OpenObject<AcDbSymbolTableRecord> newEntry(raw);
        std::string name;
        if (newEntry->getName(name) != Acad::eOk) return FailTables(loc + kNewName);
        bool skipped = false;
        if (!applySkip(rules, newEntry.get(), name, Pass::kNew, skipped)) return 0;
        // A skipped new entry is never counted as added, even when the old table lacks its name.
        if (!skipped && !oldTable->has(name.c_str())) ReportAdded(counts, name);
        if (newEntry.close() != Acad::eOk) return FailTables(loc + kCloseAddedEntry);
    }
    return 1;
}

}  // namespace

int CompareSymbolTable(const SymbolTableRules& rules) {
    CalcModuleState& state = CalcState();
    const int loc = rules.location;
    WriteDetail(rules.section);

    AcDbSymbolTable* raw = nullptr;
    // A missing database and a table that will not open share one location.
    if (!state.job.oldDb || rules.open(*state.job.oldDb, raw) != Acad::eOk || !raw)
        return FailTables(loc + kOpenOldTable);
    OpenObject<AcDbSymbolTable> oldTable(raw);
    // raw now belongs to oldTable; clearing it keeps a failed second open from leaving that
    // pointer behind.
    raw = nullptr;
    if (!state.job.newDb || rules.open(*state.job.newDb, raw) != Acad::eOk || !raw)
        return FailTables(loc + kOpenNewTable);
    OpenObject<AcDbSymbolTable> newTable(raw);

    CollectionCounts counts;
    if (!compareOldEntries(rules, oldTable.get(), newTable.get(), counts)) return 0;
    if (!findAddedEntries(rules, oldTable.get(), newTable.get(), counts)) return 0;

    // The tables are closed only after both passes, since each pass iterates one table and looks
    // names up in the other.
    if (oldTable.close() != Acad::eOk) return FailTables(loc + kCloseOldTable);
    if (newTable.close() != Acad::eOk) return FailTables(loc + kCloseNewTable);
    WriteTableRow(rules.label, counts.added, counts.changed, counts.deleted, counts.unchanged);
    return 1;
}
