// Files that are not a store are refused with ERROR_BADDB and left untouched.
#include <sqlite3.h>

#include <fstream>
#include <functional>

#include "support.h"

namespace settings_test {
namespace {

// Binary mode writes the bytes exactly as given.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Opens or creates the SQLite file at path and runs sql on it, reporting any failure as a test
// failure with SQLite's message.
void runSql(const std::filesystem::path& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

using StoreFile = TempStore;

// The four kinds are: not SQLite at all, SQLite without the store's application_id, that id with
// user_version 2, and that id with version 1 but missing tables. The error text names the file and
// the reason. The store also refuses writes and checks, and the file keeps the bytes it had
// before.
TEST_F(StoreFile, ForeignFilesAreRefusedAndNotOverwritten) {
    const struct {
        const char* label;
        std::function<void(const std::filesystem::path&)> make;
        std::string why;
    } cases[] = {
        {"garbage",
         [](const auto& path) { writeFile(path, std::string(8192, 'G') + "not a database"); },
         "not an SQLite database"},
        {"database of another program",
         [](const auto& path) { runSql(path, "CREATE TABLE drawings(name TEXT)"); },
         "another program"},
        {"newer store",
         [](const auto& path) {
             runSql(path,
                    "PRAGMA application_id = 1096307271; PRAGMA user_version = 2;"
                    "CREATE TABLE later(x)");
         },
         "schema version 2, expected 1"},
        {"store without its tables",
         [](const auto& path) {
             runSql(path,
                    "PRAGMA application_id = 1096307271; PRAGMA user_version = 1;"
                    "CREATE TABLE reg_key(id INTEGER PRIMARY KEY)");
         },
         "tables missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Removes the file so each case is built on a fresh one.
        std::filesystem::remove(file_);
        c.make(file_);
        const std::vector<unsigned char> before = readFile(file_);

        Key key;
        EXPECT_EQ(createKey("Software\\Zentu", key), ERROR_BADDB);
        EXPECT_EQ(key.get(), nullptr);
        const std::string error = arxhostRegistryLastError();
        EXPECT_NE(error.find(file_.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        // The root key and the check are refused too, not only creating a subkey.
        EXPECT_EQ(setDword(HKEY_CURRENT_USER, "Value", 1), ERROR_BADDB);
        EXPECT_EQ(arxhostRegistryCheck(), ERROR_BADDB);
        EXPECT_EQ(readFile(file_), before);
    }
}

// A zero-length file is accepted and set up as a new store, then used normally.
TEST_F(StoreFile, EmptyFileBecomesAStore) {
    writeFile(file_, "");
    EXPECT_EQ(arxhostRegistryCheck(), ERROR_SUCCESS);
    Key key;
    ASSERT_EQ(createKey("Software", key), ERROR_SUCCESS);
    EXPECT_EQ(setDword(key.get(), "Value", 1), ERROR_SUCCESS);
}

// The store's parent is a plain file, so the folder cannot be made. The result is
// ERROR_PATH_NOT_FOUND, and the message names the file in the way.
TEST_F(StoreFile, UnreachableLocationGivesPathNotFound) {
    writeFile(dir_ / "plain-file", "x");
    const std::string below = dir_ / "plain-file" / "registry.sqlite3";
    arxhostSetRegistryPath(below.c_str());
    EXPECT_EQ(arxhostRegistryCheck(), ERROR_PATH_NOT_FOUND);
    EXPECT_NE(arxhostRegistryLastError().find("plain-file"), std::string::npos);
}

}  // namespace
}  // namespace settings_test
