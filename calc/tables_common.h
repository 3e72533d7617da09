// What the comparisons of the table step share: the equality rules, the lines of the
// table detail report, the counts of a collection and the failure locations.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "CL_job.h"
#include "CL_tables.h"
#include "arxhost/db.h"

// Failure locations of the unit CL_tables. A collection's failures are its base plus
// the step's offset (TableStepOffset), so every failing call has its own number.
enum TablesLocation : int {
    kLocReadReportUnchanged = 101,
    kLocBlockTable = 1100,
    kLocDimStyleTable = 1200,
    kLocLayerTable = 1300,
    kLocLinetypeTable = 1400,
    kLocMlineStyles = 1500,
    kLocTextStyleTable = 1600,
    kLocSameRecordOpenOld = 1701,
    kLocSameRecordOpenNew = 1702,
    kLocSameRecordNameOld = 1703,
    kLocSameRecordNameNew = 1704,
    kLocSameRecordCloseOld = 1705,
    kLocSameRecordCloseNew = 1706,
    kLocSameMlineOpenOld = 1711,
    kLocSameMlineOpenNew = 1712,
    kLocSameMlineCloseOld = 1715,
    kLocSameMlineCloseNew = 1716,
    kLocVarFileSetting = 1801,
    kLocVarFileCloseNoHeader = 1802,
    kLocVarFileClose = 1803,
    kLocVarNoDatabase = 1804,
    kLocVarHyperlinkOld = 1811,
    kLocVarHyperlinkNew = 1812,
    kLocVarProjectOld = 1813,
    kLocVarProjectNew = 1814,
};

enum TableStepOffset : int {
    kOpenOldTable = 1,
    kOpenNewTable = 2,
    kOldIterator = 3,
    kOldRecord = 4,
    kOldName = 5,
    kSkipOld = 6,
    kCloseNewEntry = 7,
    kCloseOldEntry = 8,
    kNewIterator = 9,
    kNewRecord = 10,
    kNewName = 11,
    kSkipNew = 12,
    kCloseAddedEntry = 13,
    kCloseOldTable = 14,
    kCloseNewTable = 15,
    kWrongClass = 16,
    // Reading the properties of the entries (per collection, from here on).
    kProperty = 20,
};

// Fails the job through FailInternal for CL_tables; answers 0 for the caller to pass on.
int FailTables(int location);

// The ReportUnchanged switch, read once at the start of the step.
void SetReportUnchanged(int value);
bool ReportUnchanged();

// The four counts of one collection.
struct CollectionCounts {
    int deleted = 0;
    int added = 0;
    int changed = 0;
    int unchanged = 0;
};

// Appends text to the table detail report (write errors are not looked at).
void WriteDetail(std::string_view text);
// "name=DELETED" and friends, counted; UNCHANGED lines only when the switch is on.
void ReportDeleted(CollectionCounts& counts, const std::string& name);
void ReportAdded(CollectionCounts& counts, const std::string& name);
void ReportCompared(CollectionCounts& counts, const std::string& name, bool equal);

// A property in which the entry being compared differs, with both values as a user reads
// them, for the change list: ReportCompared takes the notes of a changed entry, and the
// other reports drop them.
void NoteEntryDifference(std::string property, std::string oldValue, std::string newValue);
// The name of the symbol-table record, "none" for the null id, empty when it cannot be read.
std::string RecordNameText(AcDbObjectId id);

// Equal within the job's precision (a difference equal to it still counts as equal).
bool SameReal(double a, double b);
// Identical ignoring the case of the letters A to Z.
bool SameText(std::string_view a, std::string_view b);

// An object the step opened. close() closes it and answers the host's status; an
// object still held when the guard goes is closed then, or, when the job was failed
// meanwhile and its databases are gone, only freed.
template <class T>
class OpenObject {
  public:
    OpenObject() = default;
    explicit OpenObject(T* object) : object_(object) {}
    OpenObject(const OpenObject&) = delete;
    OpenObject& operator=(const OpenObject&) = delete;
    ~OpenObject() { drop(); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void reset(T* object) {
        drop();
        object_ = object;
    }
    Acad::ErrorStatus close() {
        T* object = object_;
        object_ = nullptr;
        return object ? object->close() : Acad::eOk;
    }

  private:
    void drop() {
        if (!object_) return;
        if (CalcState().resultReturned)
            delete object_;
        else
            object_->close();
        object_ = nullptr;
    }
    T* object_ = nullptr;
};
