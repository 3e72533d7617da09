// Several host processes on one store: concurrent writers lose nothing, a reader
// sees other processes' commits at once, and a writer killed mid-write leaves a
// consistent, usable store. The parent opens no connection before it forks: a
// connection must never be carried into a child.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "support.h"

namespace settings_test {
namespace {

constexpr const char* kRaceKey = "Software\\Zentu\\Race";

// A pipe used to signal between parent and child, one byte at a time.
class Pipe {
  public:
    Pipe() {
        if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool ok() const { return fds_[0] >= 0; }
    bool send() { return ::write(fds_[1], "x", 1) == 1; }
    bool wait() {
        char byte;
        return ::read(fds_[0], &byte, 1) == 1;
    }
    void closeRead() { closeFd(fds_[0]); }
    void closeWrite() { closeFd(fds_[1]); }

  private:
    static void closeFd(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int fds_[2] = {-1, -1};
};

// Runs body in a child process and returns its pid; the child never returns into
// the test framework.
template <typename Body>
pid_t spawn(Body body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    return pid;
}

// 0 when the child exited normally with status 0, else a nonzero code.
int reap(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// Exit code of a failed child, after telling why on stderr.
int childFailure(int code) {
    std::fprintf(stderr, "child %d: %s\n", static_cast<int>(::getpid()),
                 arxhostRegistryLastError().c_str());
    return code;
}

std::string valueName(int writer, int index) {
    return "w" + std::to_string(writer) + "-" + std::to_string(index);
}

using Processes = TempStore;

TEST_F(Processes, TwoWritersAtOnceLoseNoWrite) {
    constexpr int kWrites = 200;
    Pipe start;
    ASSERT_TRUE(start.ok());
    pid_t writers[2];
    for (int writer = 0; writer < 2; ++writer) {
        writers[writer] = spawn([&start, writer] {
            start.closeWrite();
            if (start.wait()) return 10;  // the parent closes the pipe to start both at once
            // Both also race to create the store file and the key.
            Key key;
            if (createKey(kRaceKey, key) != ERROR_SUCCESS) return childFailure(2);
            for (int i = 0; i < kWrites; ++i) {
                if (setDword(key.get(), valueName(writer, i).c_str(), i) != ERROR_SUCCESS)
                    return childFailure(3);
                if (setDword(key.get(), "Last", writer << 16 | i) != ERROR_SUCCESS)
                    return childFailure(4);
            }
            return 0;
        });
        ASSERT_GT(writers[writer], 0);
    }
    start.closeRead();
    start.closeWrite();
    EXPECT_EQ(reap(writers[0]), 0);
    EXPECT_EQ(reap(writers[1]), 0);

    Key key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kRaceKey, 0, KEY_READ, key.out()), ERROR_SUCCESS);
    int missing = 0;
    for (int writer = 0; writer < 2; ++writer) {
        for (int i = 0; i < kWrites; ++i) {
            DWORD value = 0;
            const LONG status = queryDword(key.get(), valueName(writer, i).c_str(), value);
            missing += status != ERROR_SUCCESS || value != static_cast<DWORD>(i);
        }
    }
    EXPECT_EQ(missing, 0);
    DWORD last = 0;
    ASSERT_EQ(queryDword(key.get(), "Last", last), ERROR_SUCCESS);
    EXPECT_EQ(last & 0xFFFF, static_cast<DWORD>(kWrites - 1));
}

// Opening the store puts it in WAL mode, which SQLite does not wait for while another
// process opens or closes the same file. Hosts started together, each opening and
// closing the store over and over on a fresh file, must all get every key they ask for.
TEST_F(Processes, HostsOpeningTheStoreTogetherAllGetIt) {
    constexpr int kRounds = 12, kHosts = 4, kOpens = 40;
    for (int round = 0; round < kRounds; ++round) {
        const std::string store = (dir_ / ("round" + std::to_string(round) + ".sqlite3")).string();
        arxhostSetRegistryPath(store.c_str());
        Pipe start;
        ASSERT_TRUE(start.ok());
        pid_t hosts[kHosts];
        for (int host = 0; host < kHosts; ++host) {
            hosts[host] = spawn([&start] {
                start.closeWrite();
                if (start.wait()) return 10;  // the parent closes the pipe to start all at once
                for (int i = 0; i < kOpens; ++i) {
                    Key key;
                    if (createKey(kRaceKey, key) != ERROR_SUCCESS) return childFailure(2);
                }
                return 0;
            });
            ASSERT_GT(hosts[host], 0);
        }
        start.closeRead();
        start.closeWrite();
        for (pid_t host : hosts) EXPECT_EQ(reap(host), 0) << "round " << round;
    }
}

TEST_F(Processes, OpenHandleSeesEachCommitOfAnotherProcess) {
    Pipe toChild;
    Pipe toParent;
    ASSERT_TRUE(toChild.ok() && toParent.ok());
    const pid_t child = spawn([&] {
        Key key;
        if (createKey(kRaceKey, key) != ERROR_SUCCESS) return childFailure(2);
        for (DWORD round = 1; round <= 3; ++round) {
            if (setDword(key.get(), "Step", round) != ERROR_SUCCESS) return childFailure(3);
            if (!toParent.send() || !toChild.wait()) return childFailure(4);
        }
        return 0;
    });
    ASSERT_GT(child, 0);
    ASSERT_TRUE(toParent.wait());
    Key key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kRaceKey, 0, KEY_READ, key.out()), ERROR_SUCCESS);
    for (DWORD round = 1; round <= 3; ++round) {
        if (round > 1) {
            ASSERT_TRUE(toParent.wait());
        }
        DWORD value = 0;
        EXPECT_EQ(queryDword(key.get(), "Step", value), ERROR_SUCCESS);
        EXPECT_EQ(value, round);
        ASSERT_TRUE(toChild.send());
    }
    EXPECT_EQ(reap(child), 0);
}

// The data the killed writer gives value `index`: size and bytes both vary.
std::vector<unsigned char> payload(int round, int index) {
    std::vector<unsigned char> data(16 * 1024 + index % 4096);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(round * 31 + index * 7 + i);
    return data;
}

bool integrityOk(const std::filesystem::path& file, std::string& report) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    sqlite3_stmt* stmt = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_step(stmt) == SQLITE_ROW;
    if (ok) report = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return ok && report == "ok";
}

TEST_F(Processes, WriterKilledMidRunLeavesAConsistentStore) {
    std::mt19937 random(12345);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Pipe progress;
        ASSERT_TRUE(progress.ok());
        const pid_t writer = spawn([&progress, round] {
            Key key;
            if (createKey(kRaceKey, key) != ERROR_SUCCESS) return childFailure(2);
            for (int i = 0;; ++i) {
                const std::vector<unsigned char> data = payload(round, i);
                const std::string name = "r" + std::to_string(round) + "-" + std::to_string(i);
                if (RegSetValueEx(key.get(), name.c_str(), REG_BINARY, data.data(),
                                  static_cast<DWORD>(data.size())) != ERROR_SUCCESS)
                    return childFailure(3);
                if (setDword(key.get(), ("count" + std::to_string(round)).c_str(), i + 1) !=
                    ERROR_SUCCESS)
                    return childFailure(4);
                if (i == 20) progress.send();
            }
        });
        ASSERT_GT(writer, 0);
        progress.closeWrite();
        ASSERT_TRUE(progress.wait());
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        ASSERT_EQ(::kill(writer, SIGKILL), 0);
        EXPECT_EQ(reap(writer), 1000 + SIGKILL);

        // The values form an unbroken run, each with the bytes written, and the
        // counter written after each value is at most one behind.
        Key key;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kRaceKey, 0, KEY_ALL_ACCESS, key.out()),
                  ERROR_SUCCESS);
        int present = 0;
        for (;; ++present) {
            const std::string name = "r" + std::to_string(round) + "-" + std::to_string(present);
            const std::vector<unsigned char> expected = payload(round, present);
            std::vector<unsigned char> data(expected.size() + 1);
            DWORD size = static_cast<DWORD>(data.size());
            const LONG status =
                RegQueryValueEx(key.get(), name.c_str(), nullptr, data.data(), &size);
            if (status == ERROR_FILE_NOT_FOUND) break;
            ASSERT_EQ(status, ERROR_SUCCESS);
            data.resize(size);
            ASSERT_EQ(data, expected) << name;
        }
        DWORD count = 0;
        ASSERT_EQ(queryDword(key.get(), ("count" + std::to_string(round)).c_str(), count),
                  ERROR_SUCCESS);
        EXPECT_GE(present, 21);
        EXPECT_TRUE(count == static_cast<DWORD>(present) ||
                    count + 1 == static_cast<DWORD>(present))
            << "count " << count << ", values " << present;

        // The killed writer's locks are gone: writing works at once.
        EXPECT_EQ(setDword(key.get(), "AfterKill", round), ERROR_SUCCESS);
        std::string report;
        EXPECT_TRUE(integrityOk(file_, report)) << report;
    }
}

}  // namespace
}  // namespace settings_test
