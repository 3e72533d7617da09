// Each side database is saved three times, each time with the entities of the two other
// categories of that drawing erased; no entity is copied and no database is built. The
// two sides share nothing, so the old side is saved on a thread of its own beside the new.
#include "difference_drawings.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>

#include "CL_main.h"
#include "arxhost/db.h"
#include "job_files.h"
#include "match_entities.h"

namespace {

// Internal error locations of this unit's steps (CL_new, 9500-9599).
enum Location : int {
    kOpenLayerTable = 9510,
    kLayerIterator = 9511,
    kOpenLayerToUnlock = 9512,
    kUnlockLayer = 9513,
    kCloseUnlockedLayer = 9514,
    kCloseLayerTable = 9515,
    kOpenLayerToLock = 9520,
    kLockLayer = 9521,
    kCloseLockedLayer = 9522,
    kNoSideDatabase = 9530,
    kSaveThread = 9531,
};

StepOutcome UnlockLayers(AcDbDatabase* database, AcDbObjectIdArray& layers) {
    OpenedObject<AcDbLayerTable> table;
    if (!database || database->getLayerTable(table.out(), AcDb::kForRead) != Acad::eOk)
        return kOpenLayerTable;
    AcDbSymbolTableIterator* raw = nullptr;
    if (table->newIterator(raw) != Acad::eOk || !raw) return kLayerIterator;
    std::unique_ptr<AcDbSymbolTableIterator> it(raw);
    for (; !it->done(); it->step()) {
        AcDbObjectId id;
        OpenedObject<AcDbLayerTableRecord> layer;
        if (it->getRecordId(id) != Acad::eOk ||
            acdbOpenObject(layer.out(), id, AcDb::kForWrite) != Acad::eOk)
            return kOpenLayerToUnlock;
        if (layer->isLocked()) {
            if (layer->setIsLocked(false) != Acad::eOk) return kUnlockLayer;
            layers.append(id);
        }
        if (layer.close() != Acad::eOk) return kCloseUnlockedLayer;
    }
    return table.close() == Acad::eOk ? kStepOk : kCloseLayerTable;
}

StepOutcome LockLayers(const AcDbObjectIdArray& layers, bool locked) {
    for (const AcDbObjectId& id : layers) {
        OpenedObject<AcDbLayerTableRecord> layer;
        if (acdbOpenObject(layer.out(), id, AcDb::kForWrite) != Acad::eOk) return kOpenLayerToLock;
        if (layer->setIsLocked(locked) != Acad::eOk) return kLockLayer;
        if (layer.close() != Acad::eOk) return kCloseLockedLayer;
    }
    return kStepOk;
}

// The drawings' extents files are read on any machine: little-endian whatever this one is.
void PutLittleEndian(double value, unsigned char* out) {
    auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// The new drawing's value unless the comparison says the old one's is the one to keep:
// a value that is not a number gives way to the new drawing's.
double Smaller(double oldValue, double newValue) {
    return newValue > oldValue ? oldValue : newValue;
}
double Larger(double oldValue, double newValue) {
    return oldValue > newValue ? oldValue : newValue;
}

// Many writers leave a drawing's extents at the values of an empty drawing (1e20 and
// -1e20), or store nonsense: such a drawing's extents are found from what it draws. A
// drawing that draws nothing keeps the empty values.
void MeasureUnrecordedExtents(AcDbDatabase* database) {
    const AcGePoint3d low = database->extmin(), high = database->extmax();
    constexpr double kEmpty = 1e19;
    bool recorded = low.x <= high.x && low.y <= high.y;
    for (double v : {low.x, low.y, high.x, high.y})
        recorded = recorded && std::isfinite(v) && std::fabs(v) < kEmpty;
    if (!recorded) database->updateExt(true);
}

// What stopped one side's saves: the location of a step, or the text of a failed save.
// It is reported by the job's thread once both sides are done: reporting hands the job's
// value to the host, which only that thread may do.
struct SideOutcome {
    StepOutcome step = kStepOk;
    std::string failedSave;
    bool failed() const { return step != kStepOk || !failedSave.empty(); }
};

int Report(const SideOutcome& outcome) {
    if (!outcome.failedSave.empty()) {
        FailCall(outcome.failedSave);
        return 0;
    }
    return ReportStep(outcome.step);
}

// One category of a side: its entities, its file, and the label its failure names.
struct CategoryFile {
    const AcDbObjectIdArray& entities;
    const std::string& path;
    const char* label;
};

// Saves the database with only this category left unerased, its locked layers locked
// for the length of the save.
SideOutcome SaveCategory(AcDbDatabase* database, const CategoryFile& category,
                         const AcDbObjectIdArray& lockedLayers) {
    if (category.entities.isEmpty()) return {};
    if (StepOutcome s = LockLayers(lockedLayers, true); s != kStepOk) return {s, {}};
    if (database->saveAs(category.path.c_str(), AcDb::kDHL_1027) != Acad::eOk) {
        // The host's reason names the file.
        return {kStepOk, std::string("Saving ") + category.label +
                             " difference drawing failed.\nPossibly the file is open in AutoCAD or "
                             "in another application,\nor the disk may be full.\n" +
                             database->lastErrorMessage()};
    }
    return {LockLayers(lockedLayers, false), {}};
}

// The three saves of one side; at each exactly one category is left unerased.
SideOutcome SaveSide(AcDbDatabase* database, const CategoryFile (&files)[3],
                     const AcDbObjectIdArray& lockedLayers) {
    const AcDbObjectIdArray& a = files[0].entities;
    const AcDbObjectIdArray& b = files[1].entities;
    const AcDbObjectIdArray& c = files[2].entities;
    StepOutcome s = kStepOk;
    auto run = [&s](const AcDbObjectIdArray& list, bool erasing) {
        if (s == kStepOk) s = SwitchErased(list, erasing);
        return s == kStepOk;
    };
    if (!run(b, true) || !run(c, true)) return {s, {}};
    if (SideOutcome o = SaveCategory(database, files[0], lockedLayers); o.failed()) return o;
    if (!run(b, false) || !run(a, true)) return {s, {}};
    if (SideOutcome o = SaveCategory(database, files[1], lockedLayers); o.failed()) return o;
    if (!run(c, false) || !run(b, true)) return {s, {}};
    return SaveCategory(database, files[2], lockedLayers);
}

}  // namespace

int UnlockAllLayers(AcDbDatabase* database, AcDbObjectIdArray& layers) {
    return ReportStep(UnlockLayers(database, layers));
}

int SetLayersLocked(const AcDbObjectIdArray& layers, bool locked) {
    return ReportStep(LockLayers(layers, locked));
}

int WriteExtentsFile(const std::string& path) {
    const JobResources& job = CalcState().job;
    if (!job.oldDb || !job.newDb) return ReportStep(kNoSideDatabase);
    MeasureUnrecordedExtents(job.oldDb.get());
    MeasureUnrecordedExtents(job.newDb.get());
    AcGePoint3d oldMin = job.oldDb->extmin(), oldMax = job.oldDb->extmax();
    AcGePoint3d newMin = job.newDb->extmin(), newMax = job.newDb->extmax();
    const double values[6] = {Smaller(oldMin.x, newMin.x), Smaller(oldMin.y, newMin.y),
                              Smaller(oldMin.z, newMin.z), Larger(oldMax.x, newMax.x),
                              Larger(oldMax.y, newMax.y),  Larger(oldMax.z, newMax.z)};
    unsigned char bytes[48];
    for (int i = 0; i < 6; ++i) PutLittleEndian(values[i], bytes + 8 * i);

    ReportFile file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        FailCall("Cannot open extents file." + FileReason(path, errno));
        return 0;
    }
    // The minimum and the maximum are each one block of 24 bytes. A block that stays in
    // the buffer fails only when the file is closed; either is a failed write.
    if (std::fwrite(bytes, 24, 1, file.get()) != 1 ||
        std::fwrite(bytes + 24, 24, 1, file.get()) != 1) {
        const int error = errno;
        file.reset();
        FailCall("Error while writing extents file." + FileReason(path, error));
        return 0;
    }
    if (const std::string failure = CloseWrittenFile(file); !failure.empty()) {
        FailCall("Cannot close extents file." + FileReason(path, failure));
        return 0;
    }
    return 1;
}

int WriteDifferenceDrawings(CategoryLists& lists, const AcDbObjectIdArray& oldLockedLayers,
                            const AcDbObjectIdArray& newLockedLayers,
                            const DifferenceDrawingPaths& paths) {
    AcDbDatabase* newDb = CalcState().job.newDb.get();
    AcDbDatabase* oldDb = CalcState().job.oldDb.get();
    if (!newDb || !oldDb) return ReportStep(kNoSideDatabase);
    const CategoryFile newFiles[3] = {{lists.nun, paths.nun, "UNN"},
                                      {lists.nad, paths.nad, "ADD"},
                                      {lists.nch, paths.nch, "CHN"}};
    const CategoryFile oldFiles[3] = {{lists.oun, paths.oun, "UNO"},
                                      {lists.odl, paths.odl, "DEL"},
                                      {lists.och, paths.och, "CHO"}};
    SideOutcome newSide, oldSide;
    {
        std::jthread oldSaves([&] {
            try {
                oldSide = SaveSide(oldDb, oldFiles, oldLockedLayers);
            } catch (const std::exception&) {
                oldSide = {kSaveThread, {}};
            }
        });
        newSide = SaveSide(newDb, newFiles, newLockedLayers);
    }
    // The new side's failure first, as when the new side was saved before the old.
    return Report(newSide) && Report(oldSide);
}
