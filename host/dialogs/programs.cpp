// Starts the viewer, the browser and the help viewer with posix_spawn.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "arxhost/dialog_frontend.h"
#include "arxhost/paths.h"
#include "arxhost/ui_services.h"

extern char** environ;

namespace arxhost {
namespace {

const std::string kDefaultProgram = "xdg-open";

struct Programs {
    std::string viewer = kDefaultProgram;
    std::string browser = kDefaultProgram;
};

Programs& programs() {
    static Programs p;
    return p;
}

// Children are not waited for by the caller; collect the ones that have ended so
// they do not linger.
void reapEnded() {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

bool start(const char* what, const std::string& program, const std::string& argument,
           std::string& error) {
    reapEnded();
    std::vector<char> prog(program.begin(), program.end());
    prog.push_back('\0');
    std::vector<char> arg(argument.begin(), argument.end());
    arg.push_back('\0');
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, prog.data(), nullptr, nullptr, argv, environ);
    ProgramStart record{what, program, argument, {}};
    if (rc != 0) record.error = "cannot start " + program + ": " + std::strerror(rc);
    frontEnd().programStarted(record);
    error = record.error;
    return rc == 0;
}

}  // namespace

void setViewerProgram(const std::string& program) {
    programs().viewer = program.empty() ? kDefaultProgram : program;
}

void setBrowserProgram(const std::string& program) {
    programs().browser = program.empty() ? kDefaultProgram : program;
}

const std::string& viewerProgram() { return programs().viewer; }

const std::string& browserProgram() { return programs().browser; }

// A file is handed over by its full path: a relative one could start with "-" and be
// taken for an option, and would mean the program's folder, not the user's.
bool openInViewer(const std::string& path, std::string& error) {
    return start("viewer", programs().viewer, arxhostFullPath(path), error);
}

bool openInBrowser(const std::string& address, std::string& error) {
    return start("browser", programs().browser, address, error);
}

bool showHelpTopic(const std::string& fileAndTopic, std::string& error) {
    namespace fs = std::filesystem;
    const auto split = fileAndTopic.find("::");
    const std::string file = fileAndTopic.substr(0, split);
    std::string topic = split == std::string::npos ? std::string() : fileAndTopic.substr(split + 2);
    while (!topic.empty() && topic.front() == '/') topic.erase(topic.begin());
    std::error_code ec;
    const fs::path page = fs::path(arxhostFullPath(file)) / (topic.empty() ? "index.html" : topic);
    ProgramStart record{"help", browserProgram(), page.string(), {}};
    if (!fs::is_directory(file, ec)) {
        record.error = "no help file " + file;
    } else if (!fs::is_regular_file(page, ec)) {
        record.error = "no help topic " + page.string();
    }
    if (!record.error.empty()) {
        frontEnd().programStarted(record);
        error = record.error;
        return false;
    }
    return start("help", browserProgram(), page.string(), error);
}

}  // namespace arxhost
