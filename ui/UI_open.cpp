// The two open-results commands, the many-drawings check, the open sequence with its
// status window, and the open dialog.
#include "UI_open.h"

#include <unistd.h>

#include <array>
#include <memory>

#include "SH_registry.h"
#include "UI_commands.h"
#include "UI_markup.h"
#include "UI_util.h"
#include "arxhost/aced.h"
#include "arxhost/docman.h"
#include "arxhost/resource_scope.h"

namespace {

// Failure locations of this file within the unit UI_open (1..99).
enum OpenLocation : int {
    kLocReadLastDir = 1,
    kLocReadAutoDel = 2,
    kLocGetDirSymbol = 3,
    kLocReadLastDirForOpen = 4,
    kLocReleaseDirSymbol = 5,
    kLocReadWarnMany = 6,
    kLocWriteWarnMany = 7,
    kLocManyDwgsDialog = 8,
    kLocReadShowOptions = 9,
    kLocOpenDialog = 10,
    kLocWriteShowOptions = 11,
    kLocBuildFailed = 12,
    kLocNoDocManager = 13,
};

// Documents open at once from which the many-drawings warning is shown.
constexpr int kManyDrawings = 5;

// Settings for the five open-dialog ticks in the order old, new, combined, summary, table;
// AskWhatToOpen pairs them by index with the dialog fields and with OpenChoices::fields(), so that
// order must hold in all three.
constexpr const char* kShowSettings[] = {"ShowOld", "ShowNew", "ShowCombined", "ShowSumRep",
                                         "ShowTblRep"};

constexpr int kOldBox = 1112;
constexpr int kNewBox = 1113;
constexpr int kCombinedBox = 1114;
constexpr int kDirectoryBox = 1116;
constexpr int kSummaryBox = 1118;
constexpr int kTableBox = 1119;
constexpr int kBrowseButton = 1050;
constexpr int kHelpButton = 1043;
constexpr int kDirectoryNote = 1129;

// The module's single status window in a function-local static: OpenStatusWindow replaces it,
// CloseStatusWindow destroys and empties it, and ShowStatus writes to it only while it exists.
std::unique_ptr<clsDialogStatus>& StatusWindow() {
    static std::unique_ptr<clsDialogStatus> window;
    return window;
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Example: /jobs/a becomes /jobs/a/, /jobs/a/ stays as it is, and an empty string becomes /.
std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

}  // namespace

// Shared by the open sequence and the markup code, which appends file names to it, so it is made
// to end in a slash before any document is built.
std::string& CurrentJobDir() {
    static std::string directory;
    return directory;
}

std::string& CurrentDocName() {
    static std::string name;
    return name;
}

// --- status window ------------------------------------------------------------------

void OpenStatusWindow() {
    UiModuleState& state = UiState();
    arxhost::ResourceScope resources(state.resources);
    auto window = std::make_unique<clsDialogStatus>(state.mainWindow);
    // Without a window the operation still runs; it just cannot be cancelled.
    state.cancelRequested = false;
    if (window->create()) window->showWindow(true);
    // Kept even when create failed: CloseStatusWindow still destroys and frees it, and ShowStatus
    // checks isWindow before using it.
    StatusWindow() = std::move(window);
}

void CloseStatusWindow() {
    std::unique_ptr<clsDialogStatus>& window = StatusWindow();
    if (!window) return;
    arxhost::ResourceScope resources(UiState().resources);
    window->destroyWindow();
    window.reset();
}

void ShowStatus(const std::string& text) {
    clsDialogStatus* window = StatusWindow().get();
    if (!window || !window->isWindow()) return;
    arxhost::ResourceScope resources(UiState().resources);
    const std::string& document = CurrentDocName();
    // Example: with document name N and status Binding the text is N, a line break, then Binding;
    // with no document name it is Binding alone.
    window->text = document.empty() ? text : document + "\n" + text;
    window->updateData(false);
    window->bringToForeground();
    window->redrawNow();
    // The work runs on the user-interface thread: this is where Cancel is served.
    arxhostPumpEvents();
}

// --- many drawings --------------------------------------------------------------------

void clsDialogManyDwgs::doDataExchange(arxhost::DataExchange& dx) {
    dx.text(1154, message);
    dx.check(1153, dontWarn);
}

bool CheckOpenDrawings() {
    AcApDocManager* documents = acDocManager;
    if (!documents) {
        ReportInternalError(kUnitUiOpen, kLocNoDocManager);
        return false;
    }
    const int count = documents->documentCount();
    int warn = 0;
    if (!ReadSettingInt("WarnManyDwgs", warn)) {
        ReportInternalError(kUnitUiOpen, kLocReadWarnMany);
        return false;
    }
    // Example: with four documents open there is no dialog; with five there is one, unless
    // WarnManyDwgs is 0.
    if (count < kManyDrawings || warn == 0) return true;
    UiModuleState& state = UiState();
    int answer = 0;
    int dontWarn = 0;
    {
        arxhost::ResourceScope resources(state.resources);
        clsDialogManyDwgs dialog(state.mainWindow);
        dialog.message = "AutoCAD has " + std::to_string(count) + " open drawings.";
        answer = dialog.doModal();
        dontWarn = dialog.dontWarn;
    }
    // -1 is an internal error; any other non-OK answer is the user declining, which ends the
    // command quietly.
    if (answer == -1) {
        ReportInternalError(kUnitUiOpen, kLocManyDwgsDialog);
        return false;
    }
    if (answer != IDOK) return false;
    // Saved only when the user goes on: a ticked box turns the warning off (0), an unticked one
    // keeps it on (1).
    if (!WriteSettingInt("WarnManyDwgs", dontWarn ? 0 : 1)) {
        ReportInternalError(kUnitUiOpen, kLocWriteWarnMany);
        return false;
    }
    return true;
}

// --- open dialog ----------------------------------------------------------------------

clsDialogOpen::clsDialogOpen(HWND owner) : Dialog(kDialogId, owner) {
    onClicked(kBrowseButton, [this] { Browse(); });
    onClicked(kHelpButton, [this] { onHelp(); });
    // Each edit of the directory rescans it; leaving the box only adds the trailing slash.
    onChanged(kDirectoryBox, [this] { DirectoryChanged(); });
    onKillFocus(kDirectoryBox, [this] { DirectoryLeft(); });
}

void clsDialogOpen::doDataExchange(arxhost::DataExchange& dx) {
    dx.check(kCombinedBox, combined);
    dx.text(kDirectoryBox, directory);
    dx.check(kNewBox, newDrawing);
    dx.check(kOldBox, old);
    dx.check(kSummaryBox, summary);
    dx.check(kTableBox, table);
    dx.text(kDirectoryNote, directoryNote);
}

// An invalid directory disables all five boxes without changing their ticks. Otherwise Old needs
// any of the three KSTV_O files, New any of the three KSTV_N files, and each report box its own
// text file.
void clsDialogOpen::ScanJobDir() {
    static constexpr std::array<int, 5> kBoxes = {kOldBox, kNewBox, kCombinedBox, kSummaryBox,
                                                  kTableBox};
    if (!Exists(directory)) {
        directoryNote = "Invalid directory";
        for (int box : kBoxes) enableItem(box, false);
        return;
    }
    const std::string dir = WithSlash(directory);
    auto has = [&dir](const char* name) { return Exists(dir + name); };
    const bool oun = has("KSTV_OUN.DWG"), och = has("KSTV_OCH.DWG"), odl = has("KSTV_ODL.DWG");
    const bool nun = has("KSTV_NUN.DWG"), nch = has("KSTV_NCH.DWG"), nad = has("KSTV_NAD.DWG");
    const bool sum = has("KSTV_SUM.TXT"), tbl = has("KSTV_TBL.TXT");
    // Bools add as 0 or 1: with KSTV_OUN.DWG, KSTV_NAD.DWG and KSTV_SUM.TXT present, the note says
    // 2 temporary drawing files and 1 report files.
    const int drawings = oun + och + odl + nun + nch + nad;
    const int reports = sum + tbl;
    directoryNote = "Directory has " + std::to_string(drawings) + " temporary drawing files and " +
                    std::to_string(reports) + " report files.";
    enableItem(kOldBox, oun || och || odl);
    enableItem(kNewBox, nun || nch || nad);
    // Changed entities of the new drawing alone make no combined drawing.
    enableItem(kCombinedBox, oun || och || odl || nun || nad);
    enableItem(kSummaryBox, sum);
    enableItem(kTableBox, tbl);
}

bool clsDialogOpen::onInitDialog() {
    // Scans the directory set before doModal, so the boxes match it when the dialog first appears.
    ScanJobDir();
    return Dialog::onInitDialog();
}

void clsDialogOpen::DirectoryChanged() {
    updateData(true);
    ScanJobDir();
    updateData(false);
}

void clsDialogOpen::DirectoryLeft() {
    updateData(true);
    // Example: leaving the box with /jobs/a makes it /jobs/a/, and an empty box becomes /.
    directory = WithSlash(directory);
    updateData(false);
}

void clsDialogOpen::Browse() {
    std::string folder;
    if (arxhostChooseFolder(arxhostForegroundWindow(),
                            "Kestrovale - Select directory with Compare Job.", folder) != RTNORM)
        return;
    // The ticks the user set so far are kept: only the directory changes.
    updateData(true);
    directory = WithSlash(folder);
    ScanJobDir();
    updateData(false);
    bringToForeground();
}

void clsDialogOpen::onHelp() {
    ShowHelpTopic("Kestrovale.chm::/kestrovale-documentation/command-reference/open-results.html");
}

void clsDialogOpen::onOK() {
    updateData(true);
    // An unknown directory keeps the dialog open with the user's entries as they are.
    if (!Exists(directory)) {
        ShowErrorBox("Invalid directory " + directory);
        return;
    }
    // A ticked box counts even when it is disabled.
    if (!old && !newDrawing && !combined && !summary && !table) {
        ShowErrorBox("You have selected nothing.");
        return;
    }
    endDialog(IDOK);
}

// --- the open sequence ----------------------------------------------------------------

namespace {

struct OpenChoices {
    int old = 0, newDrawing = 0, combined = 0, summary = 0, table = 0;
    // Lists the five ticks in kShowSettings order, so AskWhatToOpen can save them by index.
    std::array<int*, 5> fields() { return {&old, &newDrawing, &combined, &summary, &table}; }
};

// Runs the open dialog on CurrentJobDir(); false when nothing is to be opened.
bool AskWhatToOpen(bool rememberOptions, OpenChoices& choices) {
    UiModuleState& state = UiState();
    arxhost::ResourceScope resources(state.resources);
    clsDialogOpen dialog(state.mainWindow);
    dialog.directory = CurrentJobDir();
    // With rememberOptions the ticks start from the saved ShowOld to ShowTblRep settings and are
    // saved again after OK; without it the dialog's own initial values are used and nothing is
    // saved.
    if (rememberOptions) {
        std::array<int*, 5> boxes = {&dialog.old, &dialog.newDrawing, &dialog.combined,
                                     &dialog.summary, &dialog.table};
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (!ReadSettingInt(kShowSettings[i], *boxes[i])) {
                ReportInternalError(kUnitUiOpen, kLocReadShowOptions);
                return false;
            }
        }
    }
    const int answer = dialog.doModal();
    // -1 is reported as an error; Cancel just returns false.
    if (answer == -1) ReportInternalError(kUnitUiOpen, kLocOpenDialog);
    if (answer != IDOK) return false;
    choices.old = dialog.old;
    choices.newDrawing = dialog.newDrawing;
    choices.combined = dialog.combined;
    choices.summary = dialog.summary;
    choices.table = dialog.table;
    // The directory the user ended with, typed or browsed to, becomes the job directory for the
    // build.
    CurrentJobDir() = WithSlash(dialog.directory);
    if (rememberOptions) {
        std::array<int*, 5> chosen = choices.fields();
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            if (!WriteSettingInt(kShowSettings[i], *chosen[i])) {
                ReportInternalError(kUnitUiOpen, kLocWriteShowOptions);
                return false;
            }
        }
    }
    return true;
}

// Builds the chosen documents and shows the chosen reports; false when a document
// could not be built.
bool OpenChosen(const OpenChoices& choices) {
    // Held by reference, so a cancel that happens during a build is seen at the next check.
    const bool& cancelled = UiState().cancelRequested;
    struct Document {
        int chosen;
        const char* name;
        const char* categories;
    };
    const Document documents[] = {{choices.old, kOldDocName, kOldCategories},
                                  {choices.newDrawing, kNewDocName, kNewCategories},
                                  {choices.combined, kCombinedDocName, kCombinedCategories}};
    bool first = true;
    // Cancel is checked only between documents: after the first entry, a set flag skips the
    // remaining documents and the reports, and the run still counts as success.
    for (const Document& document : documents) {
        if (!first && cancelled) return true;
        first = false;
        // Set for each entry, chosen or not; ShowStatus shows it while that document is built.
        CurrentDocName() = document.name;
        if (document.chosen && !BuildMarkupDocument(document.categories)) return false;
    }
    if (cancelled) return true;
    if (choices.summary) ShowTextFile(CurrentJobDir() + "KSTV_SUM.TXT");
    if (choices.table) ShowTextFile(CurrentJobDir() + "KSTV_TBL.TXT");
    return true;
}

}  // namespace

void OpenResults(bool rememberOptions) {
    if (IsSdiMode()) return;
    // Adds the trailing slash before the dialog starts from the directory.
    CurrentJobDir() = WithSlash(CurrentJobDir());
    OpenChoices choices;
    if (!AskWhatToOpen(rememberOptions, choices)) return;

    OpenStatusWindow();
    // The depth of the pushed-variable stack before this run; a greater depth below means XLOADCTL
    // has an entry to pop.
    const std::size_t savedVars = SysVarDepth();
    // XLOADCTL is pushed as 0 for the build; if the push fails, nothing is built and nothing is
    // reported here.
    if (PushSysVar("XLOADCTL", 0) && !OpenChosen(choices))
        ReportInternalError(kUnitUiOpen, kLocBuildFailed);
    // A push whose set failed left its entry: it is restored like any other.
    if (SysVarDepth() > savedVars) PopSysVar("XLOADCTL");
    // Closed after the variable is restored, whether the build succeeded, failed or was cancelled.
    CloseStatusWindow();
}

void CommandOpenNew() {
    BeginOperation();
    std::string lastJob;
    if (!ReadSettingString("LastDir", lastJob)) {
        ReportInternalError(kUnitUiOpen, kLocReadLastDir);
        return;
    }
    CurrentJobDir() = lastJob;
    OpenResults(true);
    // The job just calculated is what the clean-up may delete, never a folder the user
    // browsed to in the dialog (AddTempDir takes only a job's own directory).
    if (!lastJob.empty()) lastJob = WithSlash(lastJob);
    AddTempDir(lastJob);
    int autoDelete = 0;
    if (!ReadSettingInt("AutoDelFile", autoDelete)) {
        ReportInternalError(kUnitUiOpen, kLocReadAutoDel);
        return;
    }
    // Only the value 2 deletes the job's files right after the results are opened; any other value
    // leaves them in place.
    if (autoDelete == 2) DeleteJobFiles(lastJob, false);
}

void CommandOpenOpen() {
    BeginOperation();
    if (!CheckOpenDrawings()) return;
    resbuf* value = nullptr;
    if (acedGetSym("KSTV_Dir", &value) != RTNORM) {
        ReportInternalError(kUnitUiOpen, kLocGetDirSymbol);
        return;
    }
    // Only a marked-up drawing holds its job directory; any other value counts as none.
    if (value && value->restype == RTSTR && value->resval.rstring) {
        CurrentJobDir() = value->resval.rstring;
    } else if (!ReadSettingString("LastDir", CurrentJobDir())) {
        acutRelRb(value);
        ReportInternalError(kUnitUiOpen, kLocReadLastDirForOpen);
        return;
    }
    if (acutRelRb(value) != RTNORM) {
        ReportInternalError(kUnitUiOpen, kLocReleaseDirSymbol);
        return;
    }
    // Unlike CommandOpenNew, the ticks are neither read from nor saved to the settings, and no job
    // is handed to clean-up.
    OpenResults(false);
}
