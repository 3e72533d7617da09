// Pairs the entities of two block table records by handle and sorts them into the six
// categories, the keep list and the class count table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "CL_job.h"

// Both records open for read. Answers 1 with the lists filled; 0 after the call was
// failed (also when the user cancelled).
int MatchEntities(AcDbBlockTableRecord* oldRecord, AcDbBlockTableRecord* newRecord,
                  CategoryLists& lists);
// Erases / restores every entity of the list in its side database.
int EraseAll(const AcDbObjectIdArray& list);
int UneraseAll(const AcDbObjectIdArray& list);
// Adds one to the row of the name in the column, making the row when needed.
int CountClass(const std::string& displayName, CountColumn column);

// What the matching asks of the running job: the comparison of a pair, one unit of
// progress, and whether the user asked to stop. MatchEntities above uses the job's own;
// a caller that drives the matching without a job (a test) may give others.
struct MatchServices {
    int (*compare)(AcDbEntity* oldEntity, AcDbEntity* newEntity, int& equal);
    void (*progressStep)();
    bool (*stopRequested)();
    // Above this many new entities, the new entities are matched in shares of this many
    // on two threads (compare then runs on a second thread too, on other pairs, and
    // fails the call only on the caller's thread); 0 keeps the matching on the caller's
    // thread. The lists, counts and progress steps are the same either way.
    std::size_t entitiesPerShare = 0;
};
// CompareEntities, ProgressStep, and a user break or a closed progress dialog.
const MatchServices& JobMatchServices();
int MatchEntities(AcDbBlockTableRecord* oldRecord, AcDbBlockTableRecord* newRecord,
                  CategoryLists& lists, const MatchServices& services);

// Appends the entity (to keep when it is a viewport or proxy entity, else to list), then
// the ids of its vertices or attributes to list. 1, or 0 after the call was failed.
int AddEntity(AcDbObjectIdArray& list, AcDbObjectIdArray& keep, AcDbEntity* entity);
// Counts the entity under its display name.
int CountEntity(const AcDbEntity* entity, CountColumn column);
// A block reference to an external reference is erased (the entity must be open for
// read by the caller alone, or for write) and isXref set. 1, or 0 after the call was
// failed.
int IsXrefReference(AcDbEntity* entity, bool& isXref);
// The class name without "AcDb", with the three names the summary explains
// ("Fcf (tolerance)", "Polyline (LW)", "ZombieEntity (proxy)"). Refers to static text.
std::string_view DisplayName(const AcDbEntity* entity);

// How a step ended before it is reported: kStepOk, kStepReported (a step it called has
// failed the call already), kStepAbort (the user asked to stop), or else the location of
// an internal error of CL_new.
using StepOutcome = int;
inline constexpr StepOutcome kStepOk = 0;
inline constexpr StepOutcome kStepReported = -1;
inline constexpr StepOutcome kStepAbort = -2;
// Fails the call for the step's outcome; answers 1 for kStepOk, else 0.
int ReportStep(StepOutcome step);
// Erases (or restores) every entity of the list, reporting nothing, so that a thread
// other than the job's may run it on a database of its own.
StepOutcome SwitchErased(const AcDbObjectIdArray& list, bool erasing);

// An object a step opened: closed when the step lets go of it, on every way out.
template <class T>
class OpenedObject {
  public:
    OpenedObject() = default;
    explicit OpenedObject(T* object) : object_(object) {}
    OpenedObject(const OpenedObject&) = delete;
    OpenedObject& operator=(const OpenedObject&) = delete;
    ~OpenedObject() {
        if (object_) object_->close();
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // For the open calls that fill a pointer; whatever was held is closed first.
    T*& out() {
        if (object_) object_->close();
        object_ = nullptr;
        return object_;
    }
    void reset(T* object) { out() = object; }
    Acad::ErrorStatus close() {
        T* object = std::exchange(object_, nullptr);
        return object ? object->close() : Acad::eOk;
    }

  private:
    T* object_ = nullptr;
};
