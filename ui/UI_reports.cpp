// Report display: a text file opens in the user's viewer, started as a program of its
// own that the host does not wait for; the report commands find the file through the
// job directory the marked-up drawing remembers.
#include "UI_reports.h"

#include <unistd.h>

#include "UI_commands.h"
#include "UI_open.h"
#include "UI_util.h"
#include "arxhost/aced.h"
#include "arxhost/lisp.h"
#include "arxhost/paths.h"
#include "arxhost/ui_services.h"

namespace {

// Failure locations of the unit UI_reports.
enum ReportsLocation : int {
    kLocGetDirSymbol = 1,
    kLocReleaseDirSymbol = 2,
};

}  // namespace

int ShowTextFile(const std::string& name) {
    const std::string path = arxhostFullPath(name);
    if (::access(path.c_str(), R_OK) != 0) {
        ShowErrorBox("File " + path + " is not available.");
        return 1;
    }
    // The path is the viewer's one argument: blanks in it need no quoting.
    std::string error;
    if (!arxhost::openInViewer(path, error))
        ShowErrorBox("Displaying " + path +
                     " failed.\nEither Notepad or the report file is not available.");
    return 1;
}

int ShowDrawingReport(const std::string& fileName) {
    resbuf* value = nullptr;
    if (acedGetSym("KSTV_Dir", &value) != RTNORM) {
        ReportInternalError(kUnitUiReports, kLocGetDirSymbol);
        return 0;
    }
    arxhost::RbPtr owned(value);
    // Basic comparisons and drawings of others have no job directory; a value that is
    // no text is no job directory either.
    if (!value || value->restype != RTSTR || !value->resval.rstring) {
        ReportOnce(kReportNotLocatedMessage);
        return 0;
    }
    ShowTextFile(std::string(value->resval.rstring) + fileName);
    if (acutRelRb(owned.release()) != RTNORM) {
        ReportInternalError(kUnitUiReports, kLocReleaseDirSymbol);
        return 0;
    }
    return 1;
}

void CommandReportSummary() {
    BeginOperation();
    ShowDrawingReport("KSTV_SUM.TXT");
}

void CommandReportTables() {
    BeginOperation();
    ShowDrawingReport("KSTV_TBL.TXT");
}
