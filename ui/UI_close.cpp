// Temporary-file clean-up. Every removal is attempted and its result ignored: a file
// still held by the host is simply tried again later. Only a folder a compare job made
// is ever touched, and of it only the files the job and its opened results leave.
#include "UI_close.h"

#include <strings.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "SH_job_directory.h"
#include "SH_registry.h"
#include "UI_commands.h"
#include "UI_util.h"
#include "arxhost/docman.h"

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
constexpr std::array<const char*, 6> kReportFiles = {
    "KSTV_SUM.TXT", "KSTV_TBL.TXT", "KSTV_EXT.DAT", "KSTV_CHG.CSV", "KSTV_CHG.JSON", "README.TXT"};

bool EndsWithIgnoringCase(std::string_view name, std::string_view ending) {
    return name.size() >= ending.size() && ::strncasecmp(name.data() + name.size() - ending.size(),
                                                         ending.data(), ending.size()) == 0;
}

namespace fs = std::filesystem;

// The path as the file system resolves it, to compare two spellings of one place.
fs::path Resolved(const std::string& path) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(path, error);
    return error ? fs::path(path).lexically_normal() : resolved;
}

// Whether `path` is the folder `directory` or lies below it (compared by whole names, so
// "/a/job.CMP" does not contain "/a/job.CMPX").
bool LiesIn(const fs::path& path, const fs::path& directory) {
    const fs::path relative = path.lexically_relative(directory);
    return !relative.empty() && *relative.begin() != "..";
}

// Leaves the job directory when the process stands in it, so that the directory can
// be removed; the process then stands in the job directory's parent folder.
void LeaveDirectory(const std::string& directory) {
    std::error_code error;
    const fs::path current = fs::current_path(error);
    if (error) return;
    const fs::path job = Resolved(directory);
    if (LiesIn(Resolved(current.string()), job)) fs::current_path(job.parent_path(), error);
}

bool StartsWithReadme(const std::string& readmePath) {
    const std::string_view intro = kJobReadmeIntro;
    std::ifstream in(readmePath, std::ios::binary);
    std::string start(intro.size(), '\0');
    return in.read(start.data(), static_cast<std::streamsize>(start.size())) && start == intro;
}

// The files open documents hold in the directory: the clean-up leaves them (and with
// them the directory), since removing them would take the file from under the document.
std::vector<fs::path> HeldFiles(const fs::path& directory) {
    std::vector<fs::path> held;
    AcApDocManager* documents = acDocManager;
    if (!documents) return held;
    std::unique_ptr<AcApDocumentIterator> it(documents->newAcApDocumentIterator());
    for (; it && !it->done(); it->step()) {
        const char* name = it->document()->fileName();
        if (!name || !*name) continue;
        const fs::path file = Resolved(name);
        if (LiesIn(file, directory)) held.push_back(file);
    }
    return held;
}

bool IsHeld(const std::vector<fs::path>& held, const fs::path& file) {
    for (const fs::path& path : held)
        if (path == file) return true;
    return false;
}

}  // namespace

std::deque<std::string>& TempDirList() {
    static std::deque<std::string> directories;
    return directories;
}

bool IsJobDirectory(const std::string& directory) {
    // A full path of a folder named like the job's, that is neither the root nor home.
    if (directory.empty() || directory.front() != '/' || !directory.ends_with(".CMP/"))
        return false;
    const fs::path resolved = Resolved(directory);
    if (resolved == resolved.root_path()) return false;
    if (const char* home = std::getenv("HOME"); home && *home && resolved == Resolved(home))
        return false;
    std::error_code error;
    if (!fs::is_directory(directory, error)) return false;
    const std::string readme = directory + "README.TXT";
    return fs::is_regular_file(readme, error) && StartsWithReadme(readme);
}

void AddTempDir(const std::string& jobDirectory) {
    if (IsJobDirectory(jobDirectory)) TempDirList().push_front(jobDirectory);
}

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
    if (!IsJobDirectory(jobDirectory)) return 1;
    const std::vector<fs::path> held = HeldFiles(Resolved(jobDirectory));
    for (const char* file : kJobFiles) {
        const std::string path = jobDirectory + file;
        // Files only: a folder that happens to carry one of the names is no job file.
        if (!IsHeld(held, Resolved(path))) ::unlink(path.c_str());
        if (!final || !held.empty() || HoldsDrawing(jobDirectory)) continue;
        // No drawing is left: the reports go, and the directory once it is empty.
        for (const char* report : kReportFiles) ::unlink((jobDirectory + report).c_str());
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
