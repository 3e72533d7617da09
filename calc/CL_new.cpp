// The compare job: takes the request, makes a fresh job directory, reads both drawings
// into side databases and runs every step of the calculation in its fixed order.
#include "CL_new.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "CL_job.h"
#include "CL_main.h"
#include "CL_tables.h"
#include "SH_job_directory.h"
#include "SH_registry.h"
#include "arxhost/aced.h"
#include "arxhost/paths.h"
#include "arxhost/utf8.h"
#include "change_list_step.h"
#include "difference_drawings.h"
#include "job_files.h"
#include "job_phases.h"
#include "match_entities.h"
#include "progress_dialog.h"
#include "summary_report.h"

namespace {

// Drawing paths are held in fields of this many characters, terminator included.
constexpr std::size_t kPathField = 260;

int Fail(int location) {
    FailInternal(kUnitNew, location);
    return 0;
}

int FailWith(const std::string& message) {
    FailCall(message);
    return 0;
}

// The job's output files, in the order they are tested for before the job writes.
struct OutputPaths {
    DifferenceDrawingPaths drawings;
    std::string summary, tableDetail, readme, extents, changesCsv, changesJson;
};

// A folder from the settings or the host names its place with or without the closing
// separator; without it the job directory would land beside the folder.
std::string AsFolder(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

OutputPaths MakeOutputPaths(const std::string& jobDir) {
    OutputPaths p;
    p.drawings.nad = jobDir + "KSTV_NAD.DWG";
    p.drawings.odl = jobDir + "KSTV_ODL.DWG";
    p.drawings.och = jobDir + "KSTV_OCH.DWG";
    p.drawings.nch = jobDir + "KSTV_NCH.DWG";
    p.drawings.oun = jobDir + "KSTV_OUN.DWG";
    p.drawings.nun = jobDir + "KSTV_NUN.DWG";
    p.summary = jobDir + "KSTV_SUM.TXT";
    p.tableDetail = jobDir + "KSTV_TBL.TXT";
    p.readme = jobDir + "README.TXT";
    p.extents = jobDir + "KSTV_EXT.DAT";
    p.changesCsv = jobDir + "KSTV_CHG.CSV";
    p.changesJson = jobDir + "KSTV_CHG.JSON";
    return p;
}

// A relative name means a file in the folder the host was started in, whichever folder
// is current now. The drawing must be a regular file: a folder is refused here, and a
// named pipe or a device would block the host when it is opened for reading.
int TakeDrawingPath(std::string& path, const char* which) {
    if (path.empty()) return FailWith(std::string("No ") + which + " drawing was named.");
    path = arxhostFullPath(path);
    std::string problem = arxhostRegularFileProblem(path);
    // A missing or unreadable file is left to the reading, which says so in its words.
    if (problem != "is a folder" && problem != "is not a regular file") return 1;
    return FailWith(std::string("Cannot read the ") + which + " drawing " + path + ": it " +
                    problem + ".");
}

bool FitsPathField(const std::string& path) { return arxhost::countCodePoints(path) < kPathField; }

// The request: (), (old new), or (drawing) compared with itself.
int TakeRequest(std::string& oldPath, std::string& newPath) {
    const resbuf* args = acedGetArgs();
    if (!args) {
        if (!ReadSettingString("LastOldFile", oldPath)) return Fail(kLocNewLastOldFile);
        if (!ReadSettingString("LastNewFile", newPath)) return Fail(kLocNewLastNewFile);
    } else {
        const resbuf* second = args->rbnext;
        if (args->restype != RTSTR || (second && (second->restype != RTSTR || second->rbnext)))
            return FailWith("Wrong arguments");
        oldPath = args->resval.rstring;
        newPath = second ? second->resval.rstring : oldPath;
    }
    if (!TakeDrawingPath(oldPath, "old") || !TakeDrawingPath(newPath, "new")) return 0;
    if (!FitsPathField(oldPath)) return FailWith("First parameter too long");
    if (!FitsPathField(newPath)) return FailWith("Second parameter too long");
    return 1;
}

int TempPrefix(std::string& prefix) {
    resbuf value{};
    if (acedGetVar("TEMPPREFIX", &value) != RTNORM || value.restype != RTSTR)
        return Fail(kLocNewTempPrefix);
    prefix = value.resval.rstring ? value.resval.rstring : "";
    std::free(value.resval.rstring);
    return 1;
}

// Where the job directory goes by the location type; a type outside 0 to 3 takes the
// rule of type 0.
int PlainJobDirectory(int locationType, std::string& plain) {
    CalcModuleState& state = CalcState();
    const DrawingPathParts oldParts = SplitDrawingPath(state.oldPath);
    switch (locationType) {
        case 1: {
            const DrawingPathParts newParts = SplitDrawingPath(state.newPath);
            plain = newParts.folder + newParts.name + ".CMP/";
            return 1;
        }
        case 2: {
            std::string prefix;
            if (!TempPrefix(prefix)) return 0;
            plain = AsFolder(prefix) + oldParts.name + ".CMP/";
            return 1;
        }
        case 3: {
            std::string folder;
            if (!ReadSettingString("OutputLocationDir", folder)) return Fail(kLocNewLocationDir);
            plain = AsFolder(folder) + oldParts.name + ".CMP/";
            return 1;
        }
        default:
            plain = oldParts.folder + oldParts.name + ".CMP/";
            return 1;
    }
}

// Whether anything of that name is there. Asked without making it current, which would
// change what the user's relative paths mean.
bool Exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// The plain job directory, or the first numbered one that does not exist
// yet, made fresh.
int MakeJobDirectory(const std::string& plain, std::string& jobDir) {
    jobDir = plain;
    if (Exists(plain)) {
        int maxdirs = 0;
        if (!ReadSettingInt("Maxdirs", maxdirs)) return Fail(kLocNewMaxdirs);
        std::string tried;
        bool found = false;
        for (int n = 1; n <= maxdirs && !found; ++n) {
            tried = NumberedJobDirectory(plain, n);
            found = !Exists(tried);
        }
        if (!found)
            return FailWith("Could not create output directory " + tried +
                            "\nToo many output directories already exist.\nPlease delete some, "
                            "then try again.");
        jobDir = tried;
    }
    const std::string cannotCreate =
        "Could not create output directory " + jobDir + ".\nCheck the preferences.";
    // The job's directory is remembered in LastDir, which holds no longer text: a job
    // whose results could not be found again is not started.
    if (arxhost::countCodePoints(jobDir) > static_cast<std::size_t>(kSettingTextMaxChars))
        return FailWith(cannotCreate + FileReason(jobDir, "the path is longer than the " +
                                                              std::to_string(kSettingTextMaxChars) +
                                                              " characters a setting can hold"));
    if (mkdir(jobDir.c_str(), 0777) != 0) return FailWith(cannotCreate + FileReason(jobDir, errno));
    return 1;
}

// Side databases, without document, read with other writers kept out; two DWG drawings
// are converted side by side.
int ReadDrawings() {
    CalcModuleState& state = CalcState();
    state.job.oldDb = std::make_unique<AcDbDatabase>(false, true);
    state.job.newDb = std::make_unique<AcDbDatabase>(false, true);
    const auto [oldStatus, newStatus] =
        arxhost::readDwgFiles(*state.job.oldDb, state.oldPath.c_str(), *state.job.newDb,
                              state.newPath.c_str(), _SH_DENYWR);
    if (oldStatus != Acad::eOk)
        return FailWith(
            "Reading old drawing failed.\nIf the file is open in AutoCAD please close it first.");
    if (newStatus != Acad::eOk)
        return FailWith(
            "Reading new drawing failed.\nIf the file is open in AutoCAD please close it first.");
    return 1;
}

// Only both signs together suggest that the drawings were given swapped.
void CheckDates(const AcDbDatabase& oldDb, const AcDbDatabase& newDb) {
    const AcDbDate oldDate = oldDb.tdupdate();
    const AcDbDate newDate = newDb.tdupdate();
    const bool oldIsLater = oldDate.julianDay() > newDate.julianDay() ||
                            (oldDate.julianDay() == newDate.julianDay() &&
                             oldDate.msecsPastMidnight() > newDate.msecsPastMidnight());
    if (oldIsLater && oldDb.handseed().value() > newDb.handseed().value())
        AddWarning(
            "The drawing dates (tdupdate) and entity counters (handseed) suggest that the old "
            "drawing may be NEWER than the new drawing.\nYou may want to retry the comparison "
            "with swapped parameters.\n\n");
}

// The table detail report starts with the two drawings.
int StartTableDetailReport(const std::string& path) {
    CalcModuleState& state = CalcState();
    state.job.tableDetail.reset(std::fopen(path.c_str(), "w"));
    if (!state.job.tableDetail)
        return FailWith("Cannot create Table Detail report " + path + "." +
                        FileReason(path, errno));
    std::fprintf(state.job.tableDetail.get(), "[GENERAL]\nOLD=%s\nNEW=%s\n", state.oldPath.c_str(),
                 state.newPath.c_str());
    return 1;
}

// The record stays open, held by the job, until the matching is done.
int OpenModelSpace(AcDbDatabase& db, OpenBlockRecord& record, int tableLocation,
                   int recordLocation) {
    AcDbBlockTable* table = nullptr;
    if (db.getBlockTable(table, AcDb::kForRead) != Acad::eOk) return Fail(tableLocation);
    AcDbBlockTableRecord* modelSpace = nullptr;
    const Acad::ErrorStatus status = table->getAt("*Model_Space", modelSpace, AcDb::kForRead);
    table->close();
    if (status != Acad::eOk) return Fail(recordLocation);
    record.reset(modelSpace);
    return 1;
}

// Warnings that say what the job found, or why it wrote no drawing.
// Answers whether difference drawings are to be written.
bool AddOutcomeWarnings(const CategoryLists& lists, bool tablesChanged) {
    if (lists.nad.isEmpty() && lists.odl.isEmpty() && lists.och.isEmpty()) {
        if (!tablesChanged)
            AddWarning("No differences were detected.\nOnly the reports were generated.\n\n");
        else if (lists.oun.isEmpty())
            AddWarning(
                "The drawings contain no entities but tables have changed.\nOnly the two reports "
                "were generated (no drawings).\n\n");
        else
            AddWarning(
                "No graphical differences were detected but tables have changed.\nOnly the two "
                "reports were generated (no drawings).\n\n");
        return false;
    }
    if (lists.nun.isEmpty() && lists.nch.length() < lists.nad.length() / 20)
        AddWarning(
            "The drawings are very different, they are probably unrelated.\nYou may get better "
            "results by comparing in Basic Mode.\n\n");
    return true;
}

// The job's work is done when LastDir is written. A store that another program keeps
// locked for longer than one write waits is given more time; if it stays locked the
// job still succeeds, with a warning that names its directory.
void RememberJobDirectory(const std::string& jobDir) {
    constexpr int kAttempts = 4;
    bool written = false;
    SetSettingsErrorHook([](std::string_view, int) {});
    for (int attempt = 0; attempt < kAttempts && !written; ++attempt)
        written = WriteSettingString("LastDir", jobDir) == 1;
    RouteSettingsFailures();
    if (!written)
        AddWarning(
            "The settings store could not be written: the results of this job are not "
            "the last results.\nThey are in " +
            jobDir + "\n\n");
}

int ReturnSuccess() {
    CalcModuleState& state = CalcState();
    resbuf* list = acutBuildList(RTLB, RTT, RTSTR, state.jobDir.c_str(), RTSTR,
                                 state.callMessage.c_str(), RTLE, 0);
    const int status = acedRetList(list);
    acutRelRb(list);
    if (status != RTNORM) return Fail(kLocNewReturnList);
    return 1;
}

}  // namespace

DrawingPathParts SplitDrawingPath(const std::string& path) {
    const auto slash = path.find_last_of('/');
    DrawingPathParts parts;
    parts.folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    parts.name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = parts.name.find_last_of('.');
    if (dot != std::string::npos) parts.name.resize(dot);
    return parts;
}

std::string NumberedJobDirectory(const std::string& plainJobDirectory, int number) {
    const std::string stem = plainJobDirectory.substr(0, plainJobDirectory.size() - 5);
    return stem + "_" + std::to_string(number) + ".CMP/";
}

bool NamesShapeFile(const std::string& fileName) {
    // ".Shx" and every other spelling: file names do not tell letters' case apart where
    // drawings are made.
    std::string lower = fileName;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower.find(".shx") != std::string::npos;
}

bool FindShapeFile(const std::string& fileName, std::string& failureText) {
    std::string name = fileName;
    if (!NamesShapeFile(name)) name += ".shx";
    // Room for 520 characters of up to four bytes each.
    char found[520 * 4];
    if (acedFindFile(name.c_str(), found, sizeof found) == RTNORM) return true;
    // Drawings made elsewhere name fonts with their folders there ("C:\Fonts\x.shx").
    const auto separator = name.find_last_of("/\\:");
    const std::string bare = separator == std::string::npos ? name : name.substr(separator + 1);
    failureText = "Shape file must be in AutoCAD's path:\n" + bare;
    return acedFindFile(bare.c_str(), found, sizeof found) == RTNORM;
}

namespace {

// What the look through the text styles found: a failing host call, or the message
// naming a missing file.
struct ShapeFileCheck {
    int failedLocation = 0;
    std::string missingText;
};

ShapeFileCheck FindMissingShapeFile(AcDbDatabase* database) {
    ShapeFileCheck check;
    AcDbTextStyleTable* rawTable = nullptr;
    if (!database || database->getSymbolTable(rawTable, AcDb::kForRead) != Acad::eOk) {
        check.failedLocation = kLocNewStyleTable;
        return check;
    }
    std::unique_ptr<AcDbTextStyleTable, ObjectCloser> table(rawTable);
    AcDbSymbolTableIterator* rawIterator = nullptr;
    if (table->newIterator(rawIterator) != Acad::eOk) {
        check.failedLocation = kLocNewStyleIterator;
        return check;
    }
    std::unique_ptr<AcDbSymbolTableIterator> iterator(rawIterator);
    for (; !iterator->done(); iterator->step()) {
        AcDbSymbolTableRecord* rawRecord = nullptr;
        if (iterator->getRecord(rawRecord, AcDb::kForRead) != Acad::eOk) {
            check.failedLocation = kLocNewStyleRecord;
            return check;
        }
        std::unique_ptr<AcDbSymbolTableRecord, ObjectCloser> record(rawRecord);
        const AcDbTextStyleTableRecord* style = AcDbTextStyleTableRecord::cast(rawRecord);
        if (!style) continue;
        const std::string font = style->fileName();
        const std::string bigFont = style->bigFontFileName();
        bool found = true;
        if (style->isShapeFile())
            found = FindShapeFile(font, check.missingText);
        else if (NamesShapeFile(font) && !bigFont.empty())
            found = FindShapeFile(bigFont, check.missingText);
        if (!found) return check;
        check.missingText.clear();
    }
    return check;
}

}  // namespace

int CheckShapeFiles(AcDbDatabase* database) {
    const ShapeFileCheck check = FindMissingShapeFile(database);
    if (check.failedLocation) return Fail(check.failedLocation);
    if (!check.missingText.empty()) return FailWith(check.missingText);
    return 1;
}

int WriteReadme() {
    ReportFile readme = std::move(CalcState().job.readme);
    if (!readme) return Fail(kLocNewReadme);
    std::fputs(kJobReadmeIntro, readme.get());
    for (const char* name : kJobReadmeNames) std::fprintf(readme.get(), "%s\n", name);
    const std::string failure = CloseWrittenFile(readme);
    if (!failure.empty())
        return FailWith("Error while writing readme file." +
                        FileReason(CalcState().jobDir + "README.TXT", failure));
    return 1;
}

// The job never writes over a file that was there before it.
int CheckNoOutputFileExists(const std::string& jobDir) {
    const OutputPaths p = MakeOutputPaths(jobDir);
    const std::string* const order[] = {&p.drawings.nad, &p.drawings.odl, &p.drawings.och,
                                        &p.drawings.nch, &p.drawings.oun, &p.drawings.nun,
                                        &p.summary,      &p.tableDetail,  &p.readme,
                                        &p.extents,      &p.changesCsv,   &p.changesJson};
    for (const std::string* path : order) {
        if (access(path->c_str(), W_OK) == 0)
            return FailWith(
                "Output file " + *path +
                " already exists. Possible solutions:\n* Delete the file manually.\n* Change the "
                "preferences to allow for automatic deletion of output files.\n    (if you have "
                "already done this, setting XLOADCTL to 0 and restarting AutoCAD may help).\n* "
                "Change the preferences to specify another output directory.");
    }
    return 1;
}

int CloseReports() {
    CalcModuleState& state = CalcState();
    struct Report {
        ReportFile& file;
        const char* name;
    };
    for (const Report& report : {Report{state.job.summary, "KSTV_SUM.TXT"},
                                 Report{state.job.tableDetail, "KSTV_TBL.TXT"}}) {
        const std::string failure = CloseWrittenFile(report.file);
        if (!failure.empty())
            return FailWith("Error while writing report file." +
                            FileReason(state.jobDir + report.name, failure));
    }
    return 1;
}

namespace {

// Releases what the job holds once it has unwound: the steps' own guards have closed
// their objects by then, so no object outlives its database.
class ReleaseWhenDone {
  public:
    explicit ReleaseWhenDone(JobResources& job) : job_(job) {}
    ~ReleaseWhenDone() { job_.Release(); }
    ReleaseWhenDone(const ReleaseWhenDone&) = delete;
    ReleaseWhenDone& operator=(const ReleaseWhenDone&) = delete;

  private:
    JobResources& job_;
};

}  // namespace

int RunCompareJob() {
    CalcModuleState& state = CalcState();
    JobResources& job = state.job;
    job.Release();
    const ReleaseWhenDone release(job);
    JobPhaseLog phases;
    state.jobDir.clear();
    state.tablesChanged = false;
    state.changes = {};
    state.pendingTables.clear();

    // The request and the settings every job reads.
    if (!TakeRequest(state.oldPath, state.newPath)) return 0;
    if (!ReadSettingDouble("LastPrecision", state.precision)) return Fail(kLocNewPrecision);
    if (!ReadSettingInt("CompareXdata", state.compareXdata)) return Fail(kLocNewCompareXdata);
    int locationType = 0;
    if (!ReadSettingInt("OutputLocationType", locationType)) return Fail(kLocNewLocationType);

    // A fresh job directory with none of the output files in it; a job that fails takes
    // away again what it made there.
    std::string plain;
    if (!PlainJobDirectory(locationType, plain)) return 0;
    if (!MakeJobDirectory(plain, state.jobDir)) return 0;
    const OutputPaths paths = MakeOutputPaths(state.jobDir);
    MadeJobDirectory madeDirectory;
    if (!CheckNoOutputFileExists(state.jobDir)) return 0;
    madeDirectory.made(state.jobDir, {paths.drawings.nad, paths.drawings.odl, paths.drawings.och,
                                      paths.drawings.nch, paths.drawings.oun, paths.drawings.nun,
                                      paths.summary, paths.tableDetail, paths.readme, paths.extents,
                                      paths.changesCsv, paths.changesJson});

    // Both drawings, checked.
    if (!ReadDrawings()) return 0;
    if (!CheckShapeFiles(job.newDb.get()) || !CheckShapeFiles(job.oldDb.get())) return 0;
    CheckDates(*job.oldDb, *job.newDb);
    AcDbObjectIdArray oldLockedLayers, newLockedLayers;
    if (!UnlockAllLayers(job.oldDb.get(), oldLockedLayers)) return 0;
    if (!UnlockAllLayers(job.newDb.get(), newLockedLayers)) return 0;
    phases.end("read");

    // The reports' first parts.
    if (!WriteSummaryHeader(paths.summary, paths.readme)) return 0;
    if (!WriteReadme()) return Fail(kLocNewReadme);
    if (!StartTableDetailReport(paths.tableDetail)) return 0;

    // Model space matched under the progress dialog, then the tables.
    if (!OpenModelSpace(*job.newDb, job.newModelSpace, kLocNewBlockTableNew,
                        kLocNewModelSpaceNew) ||
        !OpenModelSpace(*job.oldDb, job.oldModelSpace, kLocNewBlockTableOld, kLocNewModelSpaceOld))
        return 0;
    if (!CreateProgressDialog()) return Fail(kLocNewProgressDialog);
    StartProgress(job.newDb->approxNumObjects() + job.oldDb->approxNumObjects());
    CategoryLists lists;
    lists.describe = ChangeListWanted();
    state.classCounts.clear();
    if (!MatchEntities(job.oldModelSpace.get(), job.newModelSpace.get(), lists)) return 0;
    job.newModelSpace.reset();
    job.oldModelSpace.reset();
    WriteEntityTable("Modelspace");
    phases.end("match");
    if (lists.oun.isEmpty() && lists.och.isEmpty() && lists.nad.isEmpty() && lists.odl.isEmpty() &&
        lists.keep.isEmpty())
        AddWarning("Modelspace is empty.\n\n");
    bool tablesChanged = false;
    if (!CompareTablesAndVariables(tablesChanged)) return 0;
    phases.end("tables");
    ChangeListFiles changeListFiles(paths.changesCsv, paths.changesJson);
    if (lists.describe && !WriteChangeList(lists, changeListFiles)) return 0;
    phases.end("changes");

    // Extents, then the difference drawings when anything differs.
    ShowExtentsProgress();
    if (!WriteExtentsFile(paths.extents)) return 0;
    CloseProgressDialog();
    if (AddOutcomeWarnings(lists, tablesChanged) &&
        !WriteDifferenceDrawings(lists, oldLockedLayers, newLockedLayers, paths.drawings))
        return 0;
    phases.end("drawings");

    // Nothing of the job stays behind but its directory.
    if (!changeListFiles.finish() || !CloseReports()) return 0;
    job.newDb.reset();
    job.oldDb.reset();
    phases.end("release");
    RememberJobDirectory(state.jobDir);
    // Complete on disk and remembered: the job's results stay whatever the handing back.
    madeDirectory.keep();
    return ReturnSuccess();
}
