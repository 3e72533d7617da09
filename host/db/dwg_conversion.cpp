/*
 * Recognises DWG drawings by the release mark they open with, and turns readable ones into DXF by
 * running a separate node process on a converter script. dwgSignature sorts the first bytes
 * against the release table, and refusal turns a TooOld or Unknown result into the user's message.
 * A DwgConversion starts its child in the constructor, writing into a TempFolder it owns. wait()
 * later polls the child up to a deadline, then checks its status and output file. Start failures
 * are held in startError_, so every error surfaces through wait().
 */
#include "db/dwg_conversion.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

// The converter inherits this process's whole environment through this, PATH included.
extern char** environ;

namespace fs = std::filesystem;

namespace arxhost::dwg {

namespace {

struct Release {
    const char* version;
    const char* name;
    bool readable;
};

// Matched by prefix against the file's first bytes; no entry is a prefix of another, so order does
// not decide a match. For example, "AC1018" gives Readable, release "2004".
constexpr Release kReleases[] = {
    {"MC0.0", "1.0", false},   {"AC1.2", "1.2", false},      {"AC1.40", "1.40", false},
    {"AC1.50", "2.05", false}, {"AC2.10", "2.10", false},    {"AC1001", "2.2", false},
    {"AC1002", "2.5", false},  {"AC1003", "2.6", false},     {"AC1004", "R9", false},
    {"AC1006", "R10", false},  {"AC1009", "R11/R12", false}, {"AC1012", "R13", true},
    {"AC1014", "R14", true},   {"AC1015", "2000", true},     {"AC1018", "2004", true},
    {"AC1021", "2007", true},  {"AC1024", "2010", true},     {"AC1027", "2013", true},
    {"AC1032", "2018", true},
};

constexpr const char* kReadRange =
    "DWG drawings are read from release R13 (AC1012) to 2018 (AC1032)";

// The converter's messages end with the reason; node adds its stack and version.
std::string lastMeaningfulLine(const std::string& text) {
    // Trailing blanks and carriage returns are stripped, and stack-frame lines ("    at ") and the
    // final "Node.js v" line are passed over, so the last remaining line is kept.
    std::istringstream in(text);
    std::string line, last;
    while (std::getline(in, line)) {
        std::string_view v = line;
        while (!v.empty() && (v.back() == ' ' || v.back() == '\r')) v.remove_suffix(1);
        if (v.empty() || v.rfind("    at ", 0) == 0 || v.rfind("Node.js v", 0) == 0) continue;
        last.assign(v);
    }
    // The reason is cut to 400 characters plus "..." so a runaway log cannot swamp the error
    // message.
    if (last.size() > 400) last = last.substr(0, 400) + "...";
    return last;
}

// The time a conversion may take: generous beside the converter's pace (about 2 MB of
// DWG a second after a start-up of a second or two); $ARXHOST_DWG_TIMEOUT overrides.
int timeLimitSeconds(std::uintmax_t size) {
    if (const char* env = std::getenv("ARXHOST_DWG_TIMEOUT")) {
        // atoi gives 0 for text that is not a number, and any value of 0 or below falls back to
        // the size-based limit.
        const int s = std::atoi(env);
        if (s > 0) return s;
    }
    // One second per 100 KiB on top of 60: a 10 MiB file (10485760 bytes) gets 60 + 102 = 162 s.
    return 60 + static_cast<int>(size / (100 * 1024));
}

}  // namespace

DwgSignature dwgSignature(std::string_view head) {
    DwgSignature s;
    // Anything not opening with one of these prefixes is NotDwg, with version and release left
    // empty.
    const bool dwgLike = head.substr(0, 4) == "AC10" || head.substr(0, 4) == "AC1." ||
                         head.substr(0, 4) == "AC2." || head.substr(0, 5) == "MC0.0";
    if (!dwgLike) return s;
    for (const Release& r : kReleases) {
        if (head.substr(0, std::strlen(r.version)) != r.version) continue;
        s.kind = r.readable ? DwgKind::Readable : DwgKind::TooOld;
        s.version = r.version;
        s.release = r.name;
        return s;
    }
    // An unlisted mark keeps its first six bytes, with non-printable bytes removed so the message
    // can show them.
    s.version = std::string(head.substr(0, 6));
    s.version.erase(std::remove_if(s.version.begin(), s.version.end(),
                                   [](char c) { return c < 0x20 || c > 0x7e; }),
                    s.version.end());
    // An unknown release number below R13's is an old drawing all the same.
    const bool digits = s.version.size() == 6 &&
                        std::isdigit(static_cast<unsigned char>(s.version[4])) &&
                        std::isdigit(static_cast<unsigned char>(s.version[5]));
    // This is a plain string comparison: "AC1011" is TooOld, "AC1040" is Unknown, and "AC1.60" is
    // TooOld because '.' sorts before '0'.
    s.kind = digits && s.version < "AC1012" ? DwgKind::TooOld : DwgKind::Unknown;
    return s;
}

std::string refusal(const DwgSignature& s) {
    switch (s.kind) {
        case DwgKind::TooOld:
            return "this is a DWG drawing of release " +
                   (s.release.empty() ? "before R13" : s.release) + " (" + s.version + "); " +
                   kReadRange +
                   ". Save it in the CAD program that made it as DXF or as a later DWG release.";
        case DwgKind::Unknown:
            return "this file starts as a DWG drawing does, with the release mark \"" + s.version +
                   "\", which this host does not know; " + kReadRange + ".";
        // NotDwg and Readable both give an empty string, which callers take as no refusal.
        default:
            return "";
    }
}

TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    // TMPDIR is used only when it is set and not empty.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/arxhost-dwg-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
    // pattern.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes the folder readable by its owner only: the drawing stays private.
    if (::mkdtemp(name.data()))
        path_ = name.data();
    else
        error_ = errno;
}

TempFolder::~TempFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a removal that fails is left
    // silent.
    fs::remove_all(path_, ec);
}

Child::~Child() {
    if (running()) kill();
}

void Child::kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    // The blocking wait reaps the killed child so it does not stay a zombie; it is retried only
    // when a signal interrupted it.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Resetting the id makes running() false, so the destructor does not kill a second time.
    pid_ = -1;
}

bool Child::waitUntil(std::chrono::steady_clock::time_point deadline, int& status) {
    auto pause = std::chrono::milliseconds(2);
    for (;;) {
        // With WNOHANG the call returns 0 while the child still runs.
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            return true;
        }
        if (r < 0 && errno == ECHILD) {
            // Collected elsewhere (children ignored): it ended, with a status nobody has;
            // whether it wrote its file says how.
            pid_ = -1;
            // A status of 0 reads as a normal exit with code 0, so wait() goes on to check for the
            // DXF file.
            status = 0;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill();
            return false;
        }
        std::this_thread::sleep_for(pause);
        // The pauses double up to a ceiling: 2, 4, 8, 16, 32, then 50 ms between polls.
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

std::string converterScript() {
    if (const char* env = std::getenv("ARXHOST_DWG_CONVERTER"); env && *env) return env;
    // Beside the host library, in the build tree as where it is installed.
    Dl_info info{};
    // dladdr finds the shared object that holds this function; without it there is no path, and
    // the constructor's access check on the empty string fails.
    if (::dladdr(reinterpret_cast<void*>(&converterScript), &info) == 0 || !info.dli_fname)
        return {};
    std::error_code ec;
    const fs::path library = fs::absolute(info.dli_fname, ec);
    // For example, /usr/lib/libarxhost.so gives /usr/share/arxhost/dwg/dwg2dxf.mjs.
    return (library.parent_path() / ".." / "share" / "arxhost" / "dwg" / "dwg2dxf.mjs")
        .lexically_normal()
        .string();
}

DwgConversion::DwgConversion(const std::string& dwgPath, std::uintmax_t size)
    : dwgPath_(dwgPath), seconds_(timeLimitSeconds(size)) {
    const std::string script = converterScript();
    if (::access(script.c_str(), R_OK) != 0) {
        startError_ = "the DWG converter " + script +
                      " is not installed (tools/setup-debian.sh installs it where node 20 or "
                      "later can be had)";
        return;
    }
    if (folder_.path().empty()) {
        startError_ = "cannot make a temporary folder for the conversion: " +
                      std::string(std::strerror(folder_.error()));
        return;
    }
    const char* nodeEnv = std::getenv("ARXHOST_NODE");
    std::string node = nodeEnv && *nodeEnv ? nodeEnv : "node";
    std::error_code ec;
    std::string input = fs::absolute(dwgPath, ec).string();
    std::string output = folder_.path() + "/drawing.dxf";
    std::string log = folder_.path() + "/converter.log";
    std::string scriptArg = script;
    // argv takes non-const char pointers, hence the writable copies of node and the script path.
    char* argv[] = {node.data(), scriptArg.data(), input.data(), output.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Its messages go to a file rather than a pipe: a converter beside another one
    // never waits for its reader.
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // posix_spawnp searches PATH when node has no slash; it returns the error number itself rather
    // than setting errno.
    const int rc = ::posix_spawnp(&pid, node.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        startError_ = "cannot start " + node + " for the DWG converter: " + std::strerror(rc) +
                      (rc == ENOENT ? " (DWG drawings need node 20 or later)" : "");
        return;
    }
    child_.started(pid);
    // The deadline counts from the start, so time spent before wait() is called uses up the limit
    // too.
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds_);
}

std::string DwgConversion::fail(const std::string& why) const {
    return dwgPath_ + ": this DWG drawing could not be read: " + why;
}

std::string DwgConversion::converterMessage() const {
    std::ifstream in(folder_.path() + "/converter.log", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return lastMeaningfulLine(text.str());
}

// Checks run in a fixed order: start error, time limit, signal, non-zero exit (with the log's last
// line), then the output file.
bool DwgConversion::wait(std::string& dxfPath, std::string& error) {
    if (!startError_.empty()) {
        error = fail(startError_);
        return false;
    }
    int status = 0;
    if (!child_.waitUntil(deadline_, status)) {
        error = fail("the DWG converter did not finish within its time limit (" +
                     std::to_string(seconds_) + " s) and was stopped");
        return false;
    }
    if (WIFSIGNALED(status)) {
        error =
            fail("the DWG converter crashed (" + std::string(strsignal(WTERMSIG(status))) + ")");
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const std::string said = converterMessage();
        error = fail("the DWG converter failed" +
                     (said.empty() ? std::string(" without saying why") : ": " + said));
        return false;
    }
    dxfPath = folder_.path() + "/drawing.dxf";
    // A zero exit, or a child reaped elsewhere, still needs the DXF to exist before it counts as a
    // success.
    if (::access(dxfPath.c_str(), R_OK) != 0) {
        error = fail("the DWG converter ended without writing the DXF file");
        return false;
    }
    return true;
}

}  // namespace arxhost::dwg
