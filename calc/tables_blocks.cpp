// Block definitions: compared by their entities, through the matching model space is
// compared by. External-reference definitions are erased from the side databases, so
// the difference drawings saved from them later carry none.
#include <cmath>

#include "CL_job.h"
#include "change_values.h"
#include "match_entities.h"
#include "tables_scheme.h"

namespace {

enum BlockOffset : int {
    kUpgradeXref = kProperty,
    kEraseXref = kProperty + 1,
};

Skip skipBlocks(AcDbSymbolTableRecord* record, const std::string& name, Pass, int location) {
    if (!name.empty() && name[0] == '*') return Skip::kSkip;  // spaces and anonymous blocks
    auto* block = AcDbBlockTableRecord::cast(record);
    if (!block) {
        FailTables(location + kWrongClass);
        return Skip::kFailed;
    }
    if (block->xrefStatus() == AcDb::kXrfNotAnXref) return Skip::kKeep;
    if (block->upgradeOpen() != Acad::eOk) {
        FailTables(location + kUpgradeXref);
        return Skip::kFailed;
    }
    if (block->erase() != Acad::eOk) {
        FailTables(location + kEraseXref);
        return Skip::kFailed;
    }
    return Skip::kSkip;
}

Verdict compareBlocks(AcDbSymbolTableRecord* oldRecord, AcDbSymbolTableRecord* newRecord,
                      int location) {
    auto* oldBlock = AcDbBlockTableRecord::cast(oldRecord);
    auto* newBlock = AcDbBlockTableRecord::cast(newRecord);
    if (!oldBlock || !newBlock) {
        FailTables(location + kWrongClass);
        return Verdict::kFailed;
    }
    bool equal = false;
    if (!CompareBlockDefinitions(oldBlock, newBlock, equal)) return Verdict::kFailed;
    return equal ? Verdict::kEqual : Verdict::kDifferent;
}

}  // namespace

// Whether two base points lie within the precision: a moved base point moves every
// reference of the block, so the definitions differ though their entities do not.
bool SameBasePoint(const AcDbBlockTableRecord* oldRecord, const AcDbBlockTableRecord* newRecord) {
    const AcGePoint3d a = oldRecord->origin(), b = newRecord->origin();
    const double precision = CalcState().precision;
    return std::fabs(a.x - b.x) <= precision && std::fabs(a.y - b.y) <= precision &&
           std::fabs(a.z - b.z) <= precision;
}

int CompareBlockDefinitions(AcDbBlockTableRecord* oldRecord, AcDbBlockTableRecord* newRecord,
                            bool& equal) {
    CategoryLists lists;
    if (!MatchEntities(oldRecord, newRecord, lists)) return 0;
    const bool sameEntities = lists.nch.isEmpty() && lists.nad.isEmpty() && lists.odl.isEmpty();
    const bool sameBase = SameBasePoint(oldRecord, newRecord);
    equal = sameEntities && sameBase;
    if (!sameEntities) {
        int counts[3] = {0, 0, 0};
        for (const ListedEntity& listed : lists.listed) ++counts[static_cast<int>(listed.category)];
        NoteEntryDifference("entities", "",
                            std::to_string(counts[1]) + " added, " + std::to_string(counts[2]) +
                                " changed, " + std::to_string(counts[0]) + " erased");
    }
    if (!sameBase) {
        auto text = [](const AcGePoint3d& p) {
            const int decimals = DecimalsFor(CalcState().precision);
            return NumberText(p.x, decimals) + "," + NumberText(p.y, decimals) + "," +
                   NumberText(p.z, decimals);
        };
        NoteEntryDifference("base point", text(oldRecord->origin()), text(newRecord->origin()));
    }
    return 1;
}

int CompareBlockTable() {
    return CompareSymbolTable({"\n[BLOCKS]\n", "Block definitions", kLocBlockTable,
                               OpenTable<AcDbBlockTable>, skipBlocks, compareBlocks});
}
