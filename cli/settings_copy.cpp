/*
 * Copies one SQLite database file into another with the backup API. The anonymous helper opens
 * each end into a unique_ptr that closes the handle, and copySettingsStore then runs the whole
 * backup in a single step, turning each failure into a message that names the file. A missing
 * source is not an error and leaves the target untouched.
 */
#include "settings_copy.h"

#include <sqlite3.h>

#include <filesystem>
#include <memory>

namespace kstv::cli {

namespace {
struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, Closer>;

// The handle is kept even when the open fails, because SQLite usually returns one that carries the
// error message; the Db owner closes it either way.
std::string open(const std::string& path, int flags, Db& db) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    db.reset(raw);
    if (rc != SQLITE_OK) return path + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    return {};
}
}  // namespace

std::string copySettingsStore(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (!std::filesystem::exists(from, ec)) return {};  // a fresh store starts with defaults
    Db source, target;
    if (auto e = open(from, SQLITE_OPEN_READONLY, source); !e.empty()) return e;
    if (auto e = open(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, target); !e.empty()) return e;
    sqlite3_backup* backup = sqlite3_backup_init(target.get(), "main", source.get(), "main");
    if (!backup) return to + ": " + sqlite3_errmsg(target.get());
    // A page count of -1 copies every page in one step, so SQLITE_DONE is the only success. The
    // backup is finished before rc is checked so that it is released on both paths.
    int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) return from + ": cannot copy the settings store: " + sqlite3_errstr(rc);
    return {};
}

}  // namespace kstv::cli
