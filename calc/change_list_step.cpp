/*
 * Collects the change list of a compare job and writes it in the background. DescribeEntity fills
 * one EntityChange per differing entity while the matching has it open. WriteChangeList then moves
 * the changes already held in the shared CalcState into a ChangeList, adds the paths, precision
 * and described records, numbers and measures them in both side databases, and hands the list to
 * ChangeListFiles. That object's thread writes the CSV, then the JSON, and finish() joins it and
 * turns a stored message into a failed call.
 */
#include "change_list_step.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "CL_main.h"
#include "arxhost/db.h"
#include "arxhost/render.h"
#include "change_list_files.h"
#include "change_values.h"
#include "compare_entities.h"
#include "job_files.h"
#include "match_entities.h"

namespace {

// Internal error locations of this step (CL_new).
enum Location : int {
    kNoSideDatabase = 9500,
    kNotDescribed = 9501,
};

// An empty extents yields no box, so Measure leaves the record's box as it was, such as the
// insertion point DescribeEntity set for an Xref.
std::optional<PlanBox> BoxOf(const arxhost::render::Extents& e) {
    if (e.empty()) return std::nullopt;
    return PlanBox{e.minX, e.minY, e.maxX, e.maxY};
}

// The plan extents of the listed entities: each record gets the box of each side it has.
// A reference to an external drawing draws nothing in the side database; it keeps the
// box of its insertion point it was described with.
void Measure(const CategoryLists& lists, std::vector<EntityChange>& records) {
    CalcModuleState& state = CalcState();
    // Ids are gathered in listed order, skipping null ones, so the kth box of a side belongs to
    // the kth listed entity that has that side.
    std::vector<AcDbObjectId> oldIds, newIds;
    for (const ListedEntity& listed : lists.listed) {
        if (!listed.oldId.isNull()) oldIds.push_back(listed.oldId);
        if (!listed.newId.isNull()) newIds.push_back(listed.newId);
    }
    // The drawings are only read, each by one walk: the old one's on a thread of its own.
    std::vector<arxhost::render::Extents> oldBoxes, newBoxes;
    {
        // The jthread joins at the closing brace, so both box vectors are filled before they are
        // read, and everything the lambda references outlives the block.
        std::jthread oldSide(
            [&] { arxhost::render::measureEntities(state.job.oldDb.get(), oldIds, oldBoxes); });
        arxhost::render::measureEntities(state.job.newDb.get(), newIds, newBoxes);
    }
    oldBoxes.resize(oldIds.size());
    newBoxes.resize(newIds.size());
    // Each cursor advances only on records with that side, mirroring the gathering above. For
    // erased A (old only), added B (new only) and changed C (both), the old ids are A,C and the
    // new ids B,C. Record 1 takes oldBoxes[0], record 2 newBoxes[0], and record 3 takes
    // oldBoxes[1] and newBoxes[1].
    std::size_t oldAt = 0, newAt = 0;
    for (std::size_t i = 0; i < lists.listed.size() && i < records.size(); ++i) {
        const ListedEntity& listed = lists.listed[i];
        EntityChange& record = records[i];
        record.number = static_cast<int>(i + 1);
        if (!listed.oldId.isNull())
            if (auto box = BoxOf(oldBoxes[oldAt++])) record.oldExtents = box;
        if (!listed.newId.isNull())
            if (auto box = BoxOf(newBoxes[newAt++])) record.newExtents = box;
    }
}

// Writes the text into a new file; the failure message, or empty.
std::string WriteText(const std::string& path, const std::string& text) {
    // Binary mode keeps the CR LF line ends of the CSV as written.
    ReportFile file(std::fopen(path.c_str(), "wb"));
    if (!file) return "Cannot create change list " + path + "." + FileReason(path, errno);
    std::fwrite(text.data(), 1, text.size(), file.get());
    if (const std::string failure = CloseWrittenFile(file); !failure.empty())
        return "Error while writing change list." + FileReason(path, failure);
    return {};
}

}  // namespace

// Any value, even an empty one, turns the list off: only whether the variable exists counts.
bool ChangeListWanted() { return std::getenv("KSTV_NO_CHANGE_LIST") == nullptr; }

ChangeListFiles::ChangeListFiles(std::string csvPath, std::string jsonPath)
    : csvPath_(std::move(csvPath)), jsonPath_(std::move(jsonPath)) {}

ChangeListFiles::~ChangeListFiles() {
    // Joins a writer that finish() never waited for, as a std::thread still joinable when
    // destroyed ends the program.
    if (writer_.joinable()) writer_.join();
}

void ChangeListFiles::start(ChangeList list) {
    // The thread owns its copy of the list and writes failure_, which finish() reads only after
    // joining. Assigning to writer_ while it is joinable terminates, so start() runs once.
    writer_ = std::thread([this, list = std::move(list)] {
        try {
            failure_ = WriteText(csvPath_, ChangeListCsv(list));
            if (failure_.empty()) failure_ = WriteText(jsonPath_, ChangeListJson(list));
        } catch (const std::bad_alloc&) {
            failure_ = "Error while writing change list." +
                       FileReason(jsonPath_, "not enough memory for the list");
        }
    });
}

int ChangeListFiles::finish() {
    if (!writer_.joinable()) return 1;
    writer_.join();
    if (failure_.empty()) return 1;
    FailCall(failure_);
    return 0;
}

// Each present side sets its own handle, and the layer is set by each side in turn, so the new one
// wins. Erased and added entities return 1 after this. A changed pair gets one GroupChange per
// differing group, shown with decimals taken from the job's precision, and returns what
// ListEntityDifferences returns.
int DescribeEntity(ChangeCategory category, AcDbEntity* oldEntity, AcDbEntity* newEntity,
                   std::string_view className, EntityChange& record) {
    record.category = category;
    record.className = std::string(className);
    for (AcDbEntity* entity : {oldEntity, newEntity}) {
        if (!entity) continue;
        (entity == oldEntity ? record.oldHandle : record.newHandle) = entity->handle().toString();
        record.layer = entity->layer();  // the new drawing's where both have the entity
        if (auto* reference = AcDbBlockReference::cast(entity); reference && className == "Xref") {
            const AcGePoint3d p = reference->position();
            (entity == oldEntity ? record.oldExtents : record.newExtents) =
                PlanBox{p.x, p.y, p.x, p.y};
        }
    }
    if (category != ChangeCategory::Changed) return 1;
    const int decimals = DecimalsFor(CalcState().precision);
    return ListEntityDifferences(oldEntity, newEntity, [&](const GroupDifference& d) {
        record.changes.push_back(DescribeDifference(d, decimals));
    });
}

int WriteChangeList(CategoryLists& lists, ChangeListFiles& files) {
    CalcModuleState& state = CalcState();
    if (!state.job.oldDb || !state.job.newDb) return ReportStep(kNoSideDatabase);
    if (lists.described.size() != lists.listed.size()) return ReportStep(kNotDescribed);
    // Taking the changes out leaves CalcState empty, so they are not listed twice.
    ChangeList list = std::exchange(state.changes, {});
    list.oldPath = state.oldPath;
    list.newPath = state.newPath;
    list.precision = state.precision;
    list.entities = std::move(lists.described);
    // The size check above is what lets Measure pair records with listed entities by index.
    Measure(lists, list.entities);
    files.start(std::move(list));
    return 1;
}
