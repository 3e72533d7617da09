// KSTV_UI_NEW: the first step of every comparison. It answers the LISP layer -1
// (nothing to do), 0 (detailed comparison) or 1 (basic comparison).
#include "UI_new.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "SH_registry.h"
#include "UI_commands.h"
#include "UI_open.h"
#include "UI_util.h"
#include "arxhost/aced.h"
#include "arxhost/paths.h"
#include "arxhost/resource_scope.h"

namespace {

// Failure locations of the unit UI_new.
enum NewLocation : int {
    kLocReadOld = 1,
    kLocReadNew = 2,
    kLocReadType = 3,
    kLocDialog = 4,
    kLocWriteType = 5,
    kLocWriteOld = 6,
    kLocWriteNew = 7,
};

constexpr int kOldEdit = 1000;
constexpr int kNewEdit = 1001;
constexpr int kOldBrowse = 1003;
constexpr int kNewBrowse = 1004;
constexpr int kCopyOldName = 1005;
constexpr int kFirstTypeRadio = 1161;
constexpr int kHelpButton = 1043;
constexpr std::size_t kPathChars = 260;

constexpr const char* kHelpTopic =
    "Kestrovale.chm::/kestrovale-documentation/command-reference/new-compare-job.html";

}  // namespace

bool CanReadDrawing(const std::string& path) {
    // Looked at before it is opened: opening a named pipe waits for a writer.
    if (!arxhostRegularFileProblem(path).empty()) return false;
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) return false;
    struct stat status {};
    bool readable = ::fstat(file, &status) == 0 && S_ISREG(status.st_mode);
    // A document holds its drawing with an exclusive lock while it is open.
    if (readable && ::flock(file, LOCK_SH | LOCK_NB) != 0) readable = false;
    ::close(file);  // releases the shared lock with it
    return readable;
}

clsDialogNew::clsDialogNew(HWND owner) : Dialog(kDialogId, owner) {
    onClicked(kOldBrowse, [this] { Browse(oldPath, "Kestrovale - Select old drawing"); });
    onClicked(kNewBrowse, [this] { Browse(newPath, "Kestrovale - Select new drawing"); });
    onClicked(kCopyOldName, [this] { CopyOldName(); });
    onClicked(kHelpButton, [this] { onHelp(); });
}

void clsDialogNew::doDataExchange(arxhost::DataExchange& dx) {
    dx.text(kNewEdit, newPath, kPathChars);
    dx.text(kOldEdit, oldPath, kPathChars);
    dx.radio(kFirstTypeRadio, comparisonType);
}

void clsDialogNew::Browse(std::string& path, const char* title) {
    if (!updateData(true)) return;
    arxhost::ResourceScope resources(UiState().resources);
    resbuf chosen{};
    // Flag 4: a drawing by another extension is accepted too.
    if (acedGetFileD(title, path.c_str(), "DWG", 4, &chosen) != RTNORM) return;
    path = chosen.resval.rstring ? chosen.resval.rstring : "";
    std::free(chosen.resval.rstring);
    updateData(false);
}

void clsDialogNew::CopyOldName() {
    if (!updateData(true)) return;
    newPath = oldPath;
    updateData(false);
}

bool clsDialogNew::Readable(std::string& path) {
    if (path.empty()) {
        ShowErrorBox("Name both drawings to compare.");
        return false;
    }
    // Kept full: a relative name means the folder the host was started in.
    path = arxhostFullPath(path);
    if (CanReadDrawing(path)) return true;
    const std::string problem = arxhostRegularFileProblem(path);
    if (::access(path.c_str(), F_OK) != 0)
        ShowErrorBox("Cannot find " + path + ".");
    else if (problem == "is a folder" || problem == "is not a regular file")
        ShowErrorBox("Cannot open " + path + ": it " + problem + ".");
    else
        ShowErrorBox("Cannot open " + path +
                     ".\nIf the file is open in AutoCAD, close it before comparing.");
    return false;
}

void clsDialogNew::onOK() {
    if (!updateData(true)) return;
    // The new drawing is looked at only once the old one passes.
    if (!Readable(oldPath) || !Readable(newPath)) return;
    endDialog(IDOK);
}

void clsDialogNew::onHelp() { ShowHelpTopic(kHelpTopic); }

int RunNewJobDialog() {
    BeginOperation();
    if (IsSdiMode() || !CheckOpenDrawings()) {
        acedRetInt(-1);
        return 1;
    }
    UiModuleState& state = UiState();
    int result = 0;
    int comparisonType = -1;
    std::string oldPath, newPath;
    {
        arxhost::ResourceScope resources(state.resources);
        clsDialogNew dialog(state.mainWindow);
        if (!ReadSettingString("LastOldFile", dialog.oldPath)) {
            ReportInternalError(kUnitUiNew, kLocReadOld);
            return 0;
        }
        if (!ReadSettingString("LastNewFile", dialog.newPath)) {
            ReportInternalError(kUnitUiNew, kLocReadNew);
            return 0;
        }
        if (!ReadSettingInt("CompType", dialog.comparisonType)) {
            ReportInternalError(kUnitUiNew, kLocReadType);
            return 0;
        }
        result = dialog.doModal();
        comparisonType = dialog.comparisonType;
        oldPath = dialog.oldPath;
        newPath = dialog.newPath;
    }
    if (result == IDCANCEL) {
        acedRetInt(-1);
        return 1;
    }
    if (result != IDOK) {
        ReportInternalError(kUnitUiNew, kLocDialog);
        return 0;
    }
    // -1 too, when the dialog was left with neither kind chosen.
    if (!WriteSettingInt("CompType", comparisonType)) {
        ReportInternalError(kUnitUiNew, kLocWriteType);
        return 0;
    }
    if (!WriteSettingString("LastOldFile", oldPath)) {
        ReportInternalError(kUnitUiNew, kLocWriteOld);
        return 0;
    }
    if (!WriteSettingString("LastNewFile", newPath)) {
        ReportInternalError(kUnitUiNew, kLocWriteNew);
        return 0;
    }
    acedRetInt(comparisonType);
    return 1;
}
