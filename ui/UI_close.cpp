// Temporary-file clean-up. Every removal is attempted and its result ignored: a file
// still held by the host is simply tried again later.
#include "UI_close.h"

#include <strings.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "SH_registry.h"
#include "UI_commands.h"
#include "UI_util.h"

namespace {

// Failure locations of the unit UI_close.
enum CloseLocation : int {
    kLocReadAutoDel = 1,
};

// The files a job and its opened results leave, in the order they are deleted.
constexpr std::array<const char*, 12> kJobFiles = {
    "KSTV_NAD.DWG",
    "KSTV_NCH.DWG",
    "KSTV_OCH.DWG",
    "KSTV_ODL.DWG",
    "KSTV_NUN.DWG",
    "KSTV_OUN.DWG",
    "Kestrovale - Old drawing.dwg",
    "Kestrovale - New drawing.dwg",
    "Kestrovale - Combined drawing.dwg",
    "Kestrovale - Old drawing.bak",
    "Kestrovale - New drawing.bak",
    "Kestrovale - Combined drawing.bak",
};

// Removed only together with the directory, once no drawing is left in it.
constexpr std::array<const char*, 4> kReportFiles = {"KSTV_SUM.TXT", "KSTV_TBL.TXT", "KSTV_EXT.DAT",
                                                     "README.TXT"};

bool EndsWithIgnoringCase(std::string_view name, std::string_view ending) {
    return name.size() >= ending.size() && ::strncasecmp(name.data() + name.size() - ending.size(),
                                                         ending.data(), ending.size()) == 0;
}

// Leaves the job directory when the process stands in it (or in a folder whose path
// starts like it), so that the directory can be removed.
void LeaveDirectory(const std::string& directory) {
    char current[4096];
    if (!::getcwd(current, sizeof current)) return;
    const std::size_t compared = directory.size() - 1;
    if (std::string_view(current).size() >= compared &&
        ::strncasecmp(current, directory.c_str(), compared) == 0) {
        if (::chdir("..") != 0) return;
    }
}

}  // namespace

std::deque<std::string>& TempDirList() {
    static std::deque<std::string> directories;
    return directories;
}

void AddTempDir(const std::string& jobDirectory) { TempDirList().push_front(jobDirectory); }

bool HoldsDrawing(const std::string& directory) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Drawings here are DXF files by either name.
        if (EndsWithIgnoringCase(name, ".dwg") || EndsWithIgnoringCase(name, ".dxf")) return true;
    }
    return false;
}

int DeleteJobFiles(const std::string& jobDirectory, bool final) {
    if (jobDirectory.empty()) return 1;
    for (const char* file : kJobFiles) {
        std::remove((jobDirectory + file).c_str());
        if (!final || HoldsDrawing(jobDirectory)) continue;
        // No drawing is left: the reports go, and the directory once it is empty.
        for (const char* report : kReportFiles) std::remove((jobDirectory + report).c_str());
        LeaveDirectory(jobDirectory);
        ::rmdir(jobDirectory.c_str());
    }
    return 1;
}

int CleanUpTempDirs() {
    int autoDelete = 0;
    if (!ReadSettingInt("AutoDelFile", autoDelete)) {
        ReportInternalError(kUnitUiClose, kLocReadAutoDel);
        return 0;
    }
    if (autoDelete != 1 && autoDelete != 2) return 1;
    std::deque<std::string>& directories = TempDirList();
    while (!directories.empty()) {
        const std::string directory = std::move(directories.front());
        directories.pop_front();
        DeleteJobFiles(directory, true);
    }
    return 1;
}
