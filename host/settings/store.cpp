#include "settings/store.h"

#include <chrono>
#include <thread>

#include "settings/last_error.h"
#include "settings/location.h"

namespace arxhost::settings {

namespace {

// "AXRG" in the SQLite header marks the file as a settings store.
constexpr std::int64_t kApplicationId = 0x41585247;
constexpr std::int64_t kSchemaVersion = 1;
// Another process's write transaction is waited for this long before ERROR_BUSY.
constexpr int kBusyTimeoutMs = 8000;

constexpr const char* kSchema = R"sql(
PRAGMA application_id = 1096307271;
PRAGMA user_version = 1;
CREATE TABLE reg_key(
    id INTEGER PRIMARY KEY,
    parent INTEGER REFERENCES reg_key(id),
    name TEXT NOT NULL,
    fold TEXT NOT NULL,
    UNIQUE(parent, fold));
CREATE TABLE reg_value(
    key INTEGER NOT NULL REFERENCES reg_key(id),
    name TEXT NOT NULL,
    fold TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY(key, fold)) WITHOUT ROWID;
INSERT INTO reg_key(id, parent, name, fold) VALUES(1, NULL, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER');
)sql";
static_assert(kApplicationId == 1096307271 && kSchemaVersion == 1, "kSchema repeats these");

bool isBusy(int result) {
    return (result & 0xFF) == SQLITE_BUSY || (result & 0xFF) == SQLITE_LOCKED;
}

// Puts the file in WAL mode. The switch needs the file to itself and does not wait
// through the busy handler: while another process opens or closes the store it
// answers SQLITE_BUSY at once. So it is tried again for as long as any statement waits,
// and it is not tried at all when the file is in WAL mode already.
int setWalMode(sqlite3* db) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
        int result = SQLITE_OK;
        {
            Statement current(db, "PRAGMA journal_mode");
            result = current.step();
            if (result == SQLITE_ROW && current.columnText(0) == "wal") return SQLITE_OK;
        }
        if (result == SQLITE_ROW) {
            Statement wal(db, "PRAGMA journal_mode = WAL");
            result = wal.step();
            if (result == SQLITE_ROW) return SQLITE_OK;
        }
        if (!isBusy(result) || std::chrono::steady_clock::now() >= deadline) return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Reads the single integer a query returns.
int queryInt(sqlite3* db, const char* sql, std::int64_t& value) {
    Statement stmt(db, sql);
    const int result = stmt.step();
    if (result != SQLITE_ROW) return result == SQLITE_DONE ? SQLITE_CORRUPT : result;
    value = stmt.columnInt(0);
    return SQLITE_OK;
}

// What tells a store from other files: the application id and whether the file
// holds any tables at all.
int readHeader(sqlite3* db, std::int64_t& applicationId, std::int64_t& objects) {
    const int result = queryInt(db, "PRAGMA application_id", applicationId);
    if (result != SQLITE_OK) return result;
    return queryInt(db, "SELECT count(*) FROM sqlite_schema", objects);
}

LONG statusOf(int result, bool writing) {
    switch (result & 0xFF) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_ERROR:  // our statements are fixed: an error means a foreign schema
        case SQLITE_CONSTRAINT:
        case SQLITE_MISMATCH:
            return ERROR_BADDB;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return ERROR_BUSY;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return ERROR_ACCESS_DENIED;
        case SQLITE_FULL:
            return ERROR_DISK_FULL;
        case SQLITE_NOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case SQLITE_CANTOPEN:
            return ERROR_CANTOPEN;
        case SQLITE_TOOBIG:
            return ERROR_INVALID_PARAMETER;
        default:
            return writing ? ERROR_WRITE_FAULT : ERROR_READ_FAULT;
    }
}

}  // namespace

LONG Store::fail(int result, Access access, const char* what) {
    const char* detail = db_ ? sqlite3_errmsg(db_.get()) : sqlite3_errstr(result);
    setLastError(path_ + ": " + what + ": " + detail);
    return statusOf(result, access == Access::Write);
}

LONG Store::notAStore(const std::string& why) {
    setLastError(path_ + ": not a settings store (" + why + ")");
    return ERROR_BADDB;
}

LONG Store::open(const std::string& path, Store& out) {
    Store store;
    store.path_ = path;
    if (path.empty()) {
        setLastError("no settings store location: none was set and HOME is not set");
        return ERROR_PATH_NOT_FOUND;
    }
    std::string error;
    if (LONG status = prepareStoreFile(path, error); status != ERROR_SUCCESS) {
        setLastError(error);
        return status;
    }
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    store.db_.reset(raw);  // a failed open still returns a connection to close
    if (opened != SQLITE_OK) return store.fail(opened, Access::Read, "cannot open");
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    if (LONG status = store.validateOrCreate(); status != ERROR_SUCCESS) return status;
    out = std::move(store);
    return ERROR_SUCCESS;
}

LONG Store::validateOrCreate() {
    sqlite3* db = db_.get();
    std::int64_t applicationId = 0;
    std::int64_t objects = 0;
    {
        // One snapshot for both: another process creating the store in between
        // would otherwise make it look like a foreign database.
        Transaction snapshot(db, Transaction::Kind::Read);
        int result = snapshot.beginResult();
        if (result == SQLITE_OK) result = readHeader(db, applicationId, objects);
        if ((result & 0xFF) == SQLITE_NOTADB) return notAStore("not an SQLite database");
        if (result != SQLITE_OK) return fail(result, Access::Read, "cannot read");
    }
    if (applicationId == kApplicationId) {
        if (LONG status = checkSchema(); status != ERROR_SUCCESS) return status;
    } else if (applicationId == 0 && objects == 0) {
        if (LONG status = createSchema(); status != ERROR_SUCCESS) return status;
    } else {
        return notAStore("an SQLite database of another program");
    }
    // WAL lets readers go on while a writer commits and keeps a crash from tearing
    // the file. The mode is stored in the file; setting it again changes nothing.
    if (int walResult = setWalMode(db); walResult != SQLITE_OK)
        return fail(walResult, Access::Write, "cannot set the journal mode");
    return ERROR_SUCCESS;
}

LONG Store::checkSchema() {
    sqlite3* db = db_.get();
    std::int64_t version = 0;
    if (int result = queryInt(db, "PRAGMA user_version", version); result != SQLITE_OK)
        return fail(result, Access::Read, "cannot read");
    if (version != kSchemaVersion)
        return notAStore("schema version " + std::to_string(version) + ", expected " +
                         std::to_string(kSchemaVersion));
    // Preparing a statement that names every column checks the tables' shape.
    Statement keys(db, "SELECT id, parent, name, fold FROM reg_key WHERE id = 1");
    Statement values(db, "SELECT key, name, fold, type, data FROM reg_value LIMIT 0");
    if (keys.prepareResult() != SQLITE_OK || values.prepareResult() != SQLITE_OK)
        return notAStore("tables missing or of another shape");
    if (int result = keys.step(); result != SQLITE_ROW) {
        if (result == SQLITE_DONE) return notAStore("the HKEY_CURRENT_USER key is missing");
        return fail(result, Access::Read, "cannot read");
    }
    return ERROR_SUCCESS;
}

LONG Store::createSchema() {
    sqlite3* db = db_.get();
    Transaction transaction(db, Transaction::Kind::Write);
    if (transaction.beginResult() != SQLITE_OK)
        return fail(transaction.beginResult(), Access::Write, "cannot create the store");
    // Another process may have created the store while this one waited for the lock.
    std::int64_t applicationId = 0;
    std::int64_t objects = 0;
    int result = readHeader(db, applicationId, objects);
    if (result != SQLITE_OK) return fail(result, Access::Read, "cannot read");
    if (applicationId == kApplicationId) return checkSchema();
    if (applicationId != 0 || objects != 0)
        return notAStore("an SQLite database of another program");

    if (result = execute(db, kSchema); result != SQLITE_OK)
        return fail(result, Access::Write, "cannot create the store");
    if (result = transaction.commit(); result != SQLITE_OK)
        return fail(result, Access::Write, "cannot create the store");
    return ERROR_SUCCESS;
}

LONG Store::keyExists(std::int64_t id) {
    Statement stmt(db_.get(), "SELECT 1 FROM reg_key WHERE id = ?");
    stmt.bind(1, id);
    const int result = stmt.step();
    if (result == SQLITE_ROW) return ERROR_SUCCESS;
    if (result == SQLITE_DONE) {
        setLastError(path_ + ": the open key no longer exists");
        return ERROR_KEY_DELETED;
    }
    return fail(result, Access::Read, "cannot read");
}

LONG Store::walk(std::int64_t from, const std::vector<Name>& parts, bool create, std::int64_t& id,
                 int& created) {
    if (LONG status = keyExists(from); status != ERROR_SUCCESS) return status;
    sqlite3* db = db_.get();
    Statement lookup(db, "SELECT id FROM reg_key WHERE parent = ? AND fold = ?");
    Statement insert(db, "INSERT INTO reg_key(parent, name, fold) VALUES(?, ?, ?)");
    std::int64_t current = from;
    for (const Name& part : parts) {
        lookup.reset();
        lookup.bind(1, current);
        lookup.bind(2, part.fold);
        int result = lookup.step();
        if (result == SQLITE_ROW) {
            current = lookup.columnInt(0);
            continue;
        }
        if (result != SQLITE_DONE) return fail(result, Access::Read, "cannot read");
        if (!create) {
            setLastError(path_ + ": no key \"" + part.text + "\"");
            return ERROR_FILE_NOT_FOUND;
        }
        insert.reset();
        insert.bind(1, current);
        insert.bind(2, part.text);
        insert.bind(3, part.fold);
        if (result = insert.step(); result != SQLITE_DONE)
            return fail(result, Access::Write, "cannot create a key");
        current = sqlite3_last_insert_rowid(db);
        ++created;
    }
    id = current;
    return ERROR_SUCCESS;
}

LONG Store::findKey(std::int64_t from, const std::vector<Name>& parts, std::int64_t& id) {
    // One read transaction, so the whole path is seen in a single committed state.
    Transaction transaction(db_.get(), Transaction::Kind::Read);
    if (transaction.beginResult() != SQLITE_OK)
        return fail(transaction.beginResult(), Access::Read, "cannot read");
    int created = 0;
    return walk(from, parts, false, id, created);
}

LONG Store::createKey(std::int64_t from, const std::vector<Name>& parts, bool mayCreate,
                      std::int64_t& id, DWORD& disposition) {
    // Opening an existing key is the common case and needs no write lock.
    LONG status = findKey(from, parts, id);
    if (status == ERROR_SUCCESS) {
        disposition = REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    }
    if (status != ERROR_FILE_NOT_FOUND) return status;
    if (!mayCreate) {
        setLastError(path_ + ": the parent key was opened without KEY_CREATE_SUB_KEY");
        return ERROR_ACCESS_DENIED;
    }
    Transaction transaction(db_.get(), Transaction::Kind::Write);
    if (transaction.beginResult() != SQLITE_OK)
        return fail(transaction.beginResult(), Access::Write, "cannot write");
    int created = 0;
    if (status = walk(from, parts, true, id, created); status != ERROR_SUCCESS) return status;
    if (int result = transaction.commit(); result != SQLITE_OK)
        return fail(result, Access::Write, "cannot write");
    // Another process may have made the key in between: then it was opened, not made.
    disposition = created > 0 ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG Store::readValue(std::int64_t key, const Name& name, DWORD& type,
                      std::vector<unsigned char>& data) {
    // One statement tells a missing key from a missing value in the same snapshot.
    Statement stmt(db_.get(),
                   "SELECT v.type, v.data FROM reg_key k "
                   "LEFT JOIN reg_value v ON v.key = k.id AND v.fold = ? WHERE k.id = ?");
    stmt.bind(1, name.fold);
    stmt.bind(2, key);
    const int result = stmt.step();
    if (result == SQLITE_DONE) {
        setLastError(path_ + ": the open key no longer exists");
        return ERROR_KEY_DELETED;
    }
    if (result != SQLITE_ROW) return fail(result, Access::Read, "cannot read");
    if (sqlite3_column_type(stmt.get(), 0) == SQLITE_NULL) {
        setLastError(path_ + ": no value \"" + name.text + "\"");
        return ERROR_FILE_NOT_FOUND;
    }
    type = static_cast<DWORD>(stmt.columnInt(0));
    const std::span<const unsigned char> blob = stmt.columnBlob(1);
    data.assign(blob.begin(), blob.end());
    return ERROR_SUCCESS;
}

LONG Store::writeValue(std::int64_t key, const Name& name, DWORD type,
                       std::span<const unsigned char> data) {
    sqlite3* db = db_.get();
    Transaction transaction(db, Transaction::Kind::Write);
    if (transaction.beginResult() != SQLITE_OK)
        return fail(transaction.beginResult(), Access::Write, "cannot write");
    if (LONG status = keyExists(key); status != ERROR_SUCCESS) return status;
    // The name keeps the case it was first written with, as in the registry.
    Statement stmt(db,
                   "INSERT INTO reg_value(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?) "
                   "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, "
                   "data = excluded.data");
    stmt.bind(1, key);
    stmt.bind(2, name.text);
    stmt.bind(3, name.fold);
    stmt.bind(4, static_cast<std::int64_t>(type));
    stmt.bind(5, data);
    if (int result = stmt.step(); result != SQLITE_DONE)
        return fail(result, Access::Write, "cannot write");
    if (int result = transaction.commit(); result != SQLITE_OK)
        return fail(result, Access::Write, "cannot write");
    return ERROR_SUCCESS;
}

LONG Store::deleteValue(std::int64_t key, const Name& name) {
    sqlite3* db = db_.get();
    Transaction transaction(db, Transaction::Kind::Write);
    if (transaction.beginResult() != SQLITE_OK)
        return fail(transaction.beginResult(), Access::Write, "cannot write");
    if (LONG status = keyExists(key); status != ERROR_SUCCESS) return status;
    Statement stmt(db, "DELETE FROM reg_value WHERE key = ? AND fold = ?");
    stmt.bind(1, key);
    stmt.bind(2, name.fold);
    if (int result = stmt.step(); result != SQLITE_DONE)
        return fail(result, Access::Write, "cannot write");
    if (sqlite3_changes(db) == 0) {
        setLastError(path_ + ": no value \"" + name.text + "\"");
        return ERROR_FILE_NOT_FOUND;
    }
    if (int result = transaction.commit(); result != SQLITE_OK)
        return fail(result, Access::Write, "cannot write");
    return ERROR_SUCCESS;
}

}  // namespace arxhost::settings
