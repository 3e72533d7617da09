// The state of the calculation module: what one host message (one LISP call) collects
// for its result, and what the running compare job owns. One instance lives for the
// module's lifetime; CalcState() hands it out. Every step of a job reads and writes it
// here, so the job's end releases everything it holds, however it ends.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "arxhost/db.h"
#include "arxhost/dialogs.h"
#include "arxhost/resources.h"
#include "change_list.h"

class clsNew2;
// Destroys the progress dialog (defined beside it, so the job need not see its class).
struct ProgressDialogDeleter {
    void operator()(clsNew2* dialog) const;
};

// A text file the job writes; closed once, by whoever ends the job.
struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file) std::fclose(file);
    }
};
using ReportFile = std::unique_ptr<std::FILE, FileCloser>;

// An object the job holds open; closed before its database goes.
struct ObjectCloser {
    void operator()(AcDbObject* object) const {
        if (object) object->close();
    }
};
using OpenBlockRecord = std::unique_ptr<AcDbBlockTableRecord, ObjectCloser>;

// What the running job owns; released when RunCompareJob returns, whichever way, after
// every step below it has closed what it opened.
struct JobResources {
    std::unique_ptr<AcDbDatabase> oldDb;
    std::unique_ptr<AcDbDatabase> newDb;
    std::unique_ptr<clsNew2, ProgressDialogDeleter>
        progress;            // the progress dialog while it exists
    ReportFile summary;      // KSTV_SUM.TXT
    ReportFile readme;       // README.TXT, open from the summary header to WriteReadme
    ReportFile tableDetail;  // KSTV_TBL.TXT
    // The model-space records while the matching runs: a database must not be deleted
    // under an object it still has open.
    OpenBlockRecord oldModelSpace, newModelSpace;
    // Closes the report files and the open records, deletes the old then the new
    // database, closes the progress dialog, in that order.
    void Release();
    ~JobResources();
};

// A top-level entity that was erased, added or changed, as the matching met it.
struct ListedEntity {
    ChangeCategory category;
    AcDbObjectId oldId, newId;   // null on the side that has none
    std::string_view className;  // static text: the display name, or "Xref"
};

// The six categories plus the keep list (viewports and proxy entities, never erased),
// and the entities that differ in the order met (for the change list). With `describe`
// set the matching also makes each one's record of the change list while it has the
// entities open (described[i] is listed[i]'s), so the list costs no second opening.
struct CategoryLists {
    AcDbObjectIdArray nun, oun, nch, och, nad, odl, keep;
    std::vector<ListedEntity> listed;
    bool describe = false;
    std::vector<EntityChange> described;
};

// Columns of the class count table.
enum CountColumn : int {
    kCountAdded = 0,
    kCountErased = 1,
    kCountUnchanged = 2,
    kCountChanged = 3
};

struct ClassCountRow {
    std::string name;  // display name, as first met
    int counts[4] = {0, 0, 0, 0};
};
inline constexpr std::size_t kMaxClassCountRows = 60;

struct CalcModuleState {
    // Folder of kstv_calc.arx, ending with "/".
    std::string moduleFolder;
    // The module's own dialog templates, made current around every dialog call.
    HINSTANCE resources = nullptr;
    // Owner of the progress dialog; its keyboard messages are peeked at while a job runs.
    HWND mainWindow = nullptr;

    // The current host message: the text that becomes element 3 of the result, and
    // whether a failure result has been handed already.
    std::string callMessage;
    bool resultReturned = false;

    // The running job.
    JobResources job;
    std::string oldPath, newPath;  // the request
    std::string jobDir;            // ends with "/"
    double precision = 1e-5;       // LastPrecision
    int compareXdata = 1;          // CompareXdata
    std::vector<ClassCountRow> classCounts;
    bool tablesChanged = false;  // set by the table rows of the summary report
    // The change list as the steps find it: table entries and variables while the tables
    // are compared (entries wait in pendingTables for their table's row), the entities
    // after the matching.
    ChangeList changes;
    std::vector<TableChange> pendingTables;

    // Progress counting: work units per advance of the bar, and units since the last one.
    long progressStepSize = 1;
    long progressUnits = 0;
};

CalcModuleState& CalcState();
