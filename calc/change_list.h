// The change list of a compare job: every model-space entity that was erased, added or
// changed (with the groups in which it changed and their old and new values), every
// table entry and header variable that differs. Written as KSTV_CHG.CSV and
// KSTV_CHG.JSON beside the reports.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class ChangeCategory { Erased, Added, Changed };

// "erased", "added", "changed".
const char* CategoryWord(ChangeCategory category);

// One group in which a changed entity (or one of its vertices or attributes) differs. A
// side without the group has no value.
struct GroupChange {
    int group = 0;
    std::string property;  // the plain name, or the group code when it has none
    std::optional<std::string> oldValue, newValue;
    std::string sub;  // "vertex 3", "attribute REV"; empty for the entity itself
};

// A box in the plan of the drawing the entity belongs to.
struct PlanBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct EntityChange {
    int number = 0;  // from 1, in the order of the list
    ChangeCategory category = ChangeCategory::Changed;
    std::string className;                          // as the summary report names it
    std::string oldHandle, newHandle;               // hexadecimal; empty where there is none
    std::string layer;                              // in the new drawing, the old for an erased one
    std::optional<PlanBox> oldExtents, newExtents;  // none where nothing is drawn
    std::vector<GroupChange> changes;               // only for a changed entity
};

// An entry of a symbol table (or a block definition) that differs; a changed entry has
// one record per property that differs, or one without a property where the comparison
// names none.
struct TableChange {
    std::string table;  // as the summary report's Tables section names it
    std::string entry;
    std::string category;  // "deleted", "added", "changed"
    std::string property;  // empty when not known
    std::optional<std::string> oldValue, newValue;
};

struct VariableChange {
    std::string name;  // as the table detail report names it
    std::string oldValue, newValue;
};

// The totals of one row of the summary report.
struct CountsRow {
    std::string name;
    long erased = 0, added = 0, changed = 0, unchanged = 0;
};

struct ChangeList {
    std::string oldPath, newPath;
    double precision = 0;
    CountsRow entityTotal;
    std::vector<CountsRow> classCounts;  // the entity table's rows
    std::vector<CountsRow> tableCounts;  // the Tables section's rows (erased = deleted)
    std::vector<EntityChange> entities;
    std::vector<TableChange> tables;
    std::vector<VariableChange> variables;
};
