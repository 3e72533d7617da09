// The step of the compare job that writes the change list, KSTV_CHG.CSV and
// KSTV_CHG.JSON, from the entities the matching listed and the table entries and
// variables the table step found.
#pragma once

#include <string>
#include <string_view>
#include <thread>

#include "CL_job.h"

// False when the environment sets KSTV_NO_CHANGE_LIST (to anything): the job then writes
// no change list. Only the benchmark sets it, to time the job without the list.
bool ChangeListWanted();

// The two files, written on a thread of their own while the job goes on (nothing of the
// host is touched there): start() after the list is complete, finish() before the job
// reports success. A job that ends earlier waits for the thread as this object goes.
class ChangeListFiles {
  public:
    ChangeListFiles(std::string csvPath, std::string jsonPath);
    ~ChangeListFiles();
    ChangeListFiles(const ChangeListFiles&) = delete;
    ChangeListFiles& operator=(const ChangeListFiles&) = delete;

    // Takes the list over and starts writing it.
    void start(ChangeList list);
    // Waits for the files; 1 when both reached the disk (or none was started), else 0 after
    // the call was failed naming the file and the reason.
    int finish();

  private:
    std::string csvPath_, jsonPath_;
    std::thread writer_;
    std::string failure_;  // the call's message when a file failed
};

// The record of an entity that differs, made by the matching while the entity (or both
// of a changed pair) is open: class, handles, layer, and for a changed pair every group
// in which it differs. 1, or 0 after the call was failed.
int DescribeEntity(ChangeCategory category, AcDbEntity* oldEntity, AcDbEntity* newEntity,
                   std::string_view className, EntityChange& record);

// After the tables were compared and before the difference drawings erase anything, with
// model space matched with `describe` set: numbers the records, measures their extents
// and hands the job's change list to the files. 1, or 0 after the call was failed.
int WriteChangeList(CategoryLists& lists, ChangeListFiles& files);
