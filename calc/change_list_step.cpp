#include "change_list_step.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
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
    kOpenOld = 9501,
    kOpenNew = 9502,
};

std::optional<PlanBox> BoxOf(const arxhost::render::Extents& e) {
    if (e.empty()) return std::nullopt;
    return PlanBox{e.minX, e.minY, e.maxX, e.maxY};
}

// The plan extents of the entities of one side, in the order of `ids`.
std::vector<arxhost::render::Extents> Measure(AcDbDatabase* db,
                                              const std::vector<AcDbObjectId>& ids) {
    std::vector<arxhost::render::Extents> boxes;
    arxhost::render::measureEntities(db, ids, boxes);
    boxes.resize(ids.size());
    return boxes;
}

// What an entity adds to its record from the side it is open on. A reference to an
// external drawing draws nothing in the side database: its box is its insertion point.
void Describe(AcDbEntity* entity, std::string& handle, std::string& layer,
              std::optional<PlanBox>& box) {
    handle = entity->handle().toString();
    layer = entity->layer();
    if (box) return;
    if (auto* reference = AcDbBlockReference::cast(entity)) {
        const AcGePoint3d p = reference->position();
        box = PlanBox{p.x, p.y, p.x, p.y};
    }
}

// The records of the listed entities, with the groups in which the changed ones differ.
int ListEntities(const CategoryLists& lists, std::vector<EntityChange>& out) {
    CalcModuleState& state = CalcState();
    std::vector<AcDbObjectId> oldIds, newIds;
    for (const ListedEntity& listed : lists.listed) {
        if (!listed.oldId.isNull()) oldIds.push_back(listed.oldId);
        if (!listed.newId.isNull()) newIds.push_back(listed.newId);
    }
    const auto oldBoxes = Measure(state.job.oldDb.get(), oldIds);
    const auto newBoxes = Measure(state.job.newDb.get(), newIds);
    const int decimals = DecimalsFor(state.precision);

    std::size_t oldAt = 0, newAt = 0;
    out.reserve(lists.listed.size());
    for (const ListedEntity& listed : lists.listed) {
        EntityChange& record = out.emplace_back();
        record.number = static_cast<int>(out.size());
        record.category = listed.category;
        record.className = std::string(listed.className);
        // References to external drawings were erased by the matching: opened as erased.
        OpenedObject<AcDbEntity> oldEntity, newEntity;
        if (!listed.oldId.isNull()) {
            record.oldExtents = BoxOf(oldBoxes[oldAt++]);
            if (acdbOpenAcDbEntity(oldEntity.out(), listed.oldId, AcDb::kForRead, true) !=
                Acad::eOk)
                return ReportStep(kOpenOld);
            Describe(oldEntity.get(), record.oldHandle, record.layer, record.oldExtents);
        }
        if (!listed.newId.isNull()) {
            record.newExtents = BoxOf(newBoxes[newAt++]);
            if (acdbOpenAcDbEntity(newEntity.out(), listed.newId, AcDb::kForRead, true) !=
                Acad::eOk)
                return ReportStep(kOpenNew);
            Describe(newEntity.get(), record.newHandle, record.layer, record.newExtents);
        }
        if (listed.category != ChangeCategory::Changed) continue;
        auto sink = [&](const GroupDifference& d) {
            record.changes.push_back(DescribeDifference(d, decimals));
        };
        if (!ListEntityDifferences(oldEntity.get(), newEntity.get(), sink)) return 0;
    }
    return 1;
}

// Writes the text into a new file; the failure message, or empty.
std::string WriteText(const std::string& path, const std::string& text) {
    ReportFile file(std::fopen(path.c_str(), "wb"));
    if (!file) return "Cannot create change list " + path + "." + FileReason(path, errno);
    std::fwrite(text.data(), 1, text.size(), file.get());
    if (const std::string failure = CloseWrittenFile(file); !failure.empty())
        return "Error while writing change list." + FileReason(path, failure);
    return {};
}

}  // namespace

bool ChangeListWanted() { return std::getenv("KSTV_NO_CHANGE_LIST") == nullptr; }

ChangeListFiles::ChangeListFiles(std::string csvPath, std::string jsonPath)
    : csvPath_(std::move(csvPath)), jsonPath_(std::move(jsonPath)) {}

ChangeListFiles::~ChangeListFiles() {
    if (writer_.joinable()) writer_.join();
}

void ChangeListFiles::start(ChangeList list) {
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

int WriteChangeList(const CategoryLists& lists, ChangeListFiles& files) {
    CalcModuleState& state = CalcState();
    if (!state.job.oldDb || !state.job.newDb) return ReportStep(kNoSideDatabase);
    ChangeList& list = state.changes;
    list.oldPath = state.oldPath;
    list.newPath = state.newPath;
    list.precision = state.precision;
    if (!ListEntities(lists, list.entities)) return 0;
    files.start(std::exchange(list, {}));
    return 1;
}
