// The compare job as the LISP layer meets it: the host program with the calculation
// module loaded, a throw-away settings store and temporary folder per test, and the
// printed values of the expressions it evaluated.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SH_registry.h"
#include "arxhost/registry.h"

extern char** environ;

namespace calc_test {

namespace fs = std::filesystem;

// A LISP string literal of the text.
inline std::string Lisp(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The printed form of a result list: (nil "" "text") or (T "dir" "text"), as the host
// prints strings (line breaks and tabs as \n and \t).
inline std::string Printed(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '"':
            case '\\':
                out += '\\';
                out += c;
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}
inline std::string Failure(const std::string& text) { return "(nil \"\" " + Printed(text) + ")"; }
inline std::string Success(const std::string& jobDir, const std::string& warnings) {
    return "(T " + Printed(jobDir) + " " + Printed(warnings) + ")";
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The names in a folder, sorted.
inline std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// How the host is started: as it is, or in a child that is held to a size limit for the
// files it writes (as `ulimit -f` does), or without the power to write where the folder's
// permissions forbid it (what running as root would otherwise give it).
struct HostLimits {
    long maxFileBytes = -1;  // none when negative
    bool honourPermissions = false;
};

struct HostRun {
    int status = -1;
    bool hung = false;  // stopped after kHostRunLimit: the host waited for something forever
    std::string out;    // what the host printed: one line per evaluated value
    std::string error;  // its error stream
    std::vector<std::string> values() const { return Lines(out); }
};

// Longer than any job of these tests takes on a busy machine; a host still running then
// is stopped, so a hang fails its test instead of the whole run.
inline constexpr int kHostRunLimitSeconds = 120;

// The child's side of a limited start: standard streams, folder, limits, then the host.
// Never returns; allocates nothing, as a child of fork should not.
[[noreturn]] inline void ExecLimited(char* const* argv, char* const* envp, const char* folder,
                                     const char* out, const char* err, const HostLimits& limits) {
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
        chdir(folder) != 0)
        _exit(126);
    if (limits.maxFileBytes >= 0) {
        const rlimit size{static_cast<rlim_t>(limits.maxFileBytes),
                          static_cast<rlim_t>(limits.maxFileBytes)};
        if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(126);
    }
    // Gone from the bounding set, the powers to pass over permissions are not given to the
    // host even when it runs as root; without the right to drop them nobody has them.
    if (limits.honourPermissions)
        for (int power : {1 /* DAC_OVERRIDE */, 2 /* DAC_READ_SEARCH */, 3 /* FOWNER */})
            prctl(PR_CAPBSET_DROP, power, 0, 0, 0);
    execve(argv[0], argv, envp);
    _exit(127);
}

class JobTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kstv-calc-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        temp = dir / "temp";
        support = dir / "support";
        fs::create_directories(temp);
        fs::create_directories(support);
        registry = dir / "registry.sqlite3";
        arxhostSetRegistryPath(registry.c_str());
        SetSettingsErrorHook([](std::string_view unit, int location) {
            ADD_FAILURE() << "settings store failed: " << unit << " " << location;
        });
    }

    void TearDown() override {
        SetSettingsErrorHook(nullptr);
        std::error_code error;
        fs::remove_all(dir, error);
    }

    // A fixture drawing copied into the test folder (under another name when given).
    std::string fixture(const std::string& name, const std::string& as = "") const {
        const fs::path target = dir / (as.empty() ? name : as);
        fs::create_directories(target.parent_path());
        fs::copy_file(fs::path(KSTV_FIXTURES_DIR) / "job" / name, target,
                      fs::copy_options::overwrite_existing);
        return target.string();
    }

    void setInt(const std::string& name, int value) { ASSERT_EQ(WriteSettingInt(name, value), 1); }
    void setText(const std::string& name, const std::string& value) {
        ASSERT_EQ(WriteSettingString(name, value), 1);
    }
    std::string text(const std::string& name) {
        std::string value;
        EXPECT_EQ(ReadSettingString(name, value), 1);
        return value;
    }

    // The host program in batch mode with the module loaded, then the steps (host
    // options such as --eval EXPR) in the test folder; `before` are options ahead of the
    // loading (--dialogs FILE).
    HostRun host(const std::vector<std::string>& steps, const std::vector<std::string>& before = {},
                 const HostLimits& limits = {}) {
        std::vector<std::string> args = {ARXHOST_PROGRAM, "--batch"};
        if (storeOption) {
            args.push_back("--registry");
            args.push_back(registry.string());
        }
        args.insert(args.end(), before.begin(), before.end());
        args.push_back("--load");
        args.push_back(std::string(KSTV_MODULES_DIR) + "/kstv_calc.arx");
        args.insert(args.end(), steps.begin(), steps.end());
        return spawn(args, limits);
    }

    // Each expression evaluated in turn in one run of the host.
    HostRun eval(const std::vector<std::string>& expressions,
                 const std::vector<std::string>& before = {}, const HostLimits& limits = {}) {
        std::vector<std::string> steps;
        for (const auto& e : expressions) {
            steps.push_back("--eval");
            steps.push_back(e);
        }
        return host(steps, before, limits);
    }

    // A dialog script in the test folder, for --dialogs.
    std::vector<std::string> dialogs(const std::string& script) const {
        const fs::path path = dir / "dialogs.txt";
        std::ofstream(path) << script;
        return {"--dialogs", path.string()};
    }

    // The printed value of one call of KSTV_CALC_NEW with the given LISP arguments.
    std::string calcNew(const std::string& arguments) {
        const HostRun run = eval({"(KSTV_CALC_NEW " + arguments + ")"});
        const auto values = run.values();
        EXPECT_EQ(values.size(), 1u) << run.out << run.error;
        return values.empty() ? std::string() : values.front();
    }
    std::string calcNew(const std::string& oldPath, const std::string& newPath) {
        return calcNew(Lisp(oldPath) + " " + Lisp(newPath));
    }

    fs::path dir, temp, support, registry;
    // Whether the host is told the store with --registry; variables NAME=VALUE added to
    // its environment.
    bool storeOption = true;
    std::vector<std::string> extraEnvironment;

  private:
    HostRun spawn(const std::vector<std::string>& args, const HostLimits& limits) const {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("TMPDIR=", 0) != 0 && entry.rfind("ARXHOST_SUPPORT=", 0) != 0 &&
                entry.rfind("ARXHOST_REGISTRY=", 0) != 0)
                env.push_back(entry);
        }
        env.push_back("TMPDIR=" + temp.string());
        env.push_back("ARXHOST_SUPPORT=" + support.string());
        env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
        std::vector<char*> argv, envp;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);

        HostRun run;
        const fs::path outPath = dir / ".host-out", errPath = dir / ".host-err";
        const bool limited = limits.maxFileBytes >= 0 || limits.honourPermissions;
        pid_t pid = 0;
        int started = 0;
        if (limited) {
            // Limits are set in a child of our own, between fork and exec.
            pid = fork();
            if (pid == 0)
                ExecLimited(argv.data(), envp.data(), dir.c_str(), outPath.c_str(), errPath.c_str(),
                            limits);
            started = pid < 0 ? errno : 0;
        } else {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
            posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
            started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
            posix_spawn_file_actions_destroy(&actions);
        }
        if (started != 0) {
            ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(started);
            return run;
        }
        int status = 0;
        for (int tenths = 0; waitpid(pid, &status, WNOHANG) == 0; ++tenths) {
            if (tenths == kHostRunLimitSeconds * 10) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                run.hung = true;
                ADD_FAILURE() << "the host did not end within " << kHostRunLimitSeconds << " s";
                break;
            }
            usleep(100000);
        }
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadFile(outPath);
        run.error = ReadFile(errPath);
        fs::remove(outPath);
        fs::remove(errPath);
        return run;
    }
};

}  // namespace calc_test
