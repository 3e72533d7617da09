#include "settings/sqlite_handle.h"

namespace arxhost::settings {

Statement::Statement(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    prepared_ = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    stmt_.reset(stmt);
}

void Statement::reset() {
    sqlite3_reset(stmt_.get());
    sqlite3_clear_bindings(stmt_.get());
}

void Statement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_.get(), index, value);
}

void Statement::bind(int index, const std::string& text) {
    sqlite3_bind_text(stmt_.get(), index, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
}

void Statement::bind(int index, std::span<const unsigned char> blob) {
    // A zero-length blob must still be a blob, not NULL, or NOT NULL would reject it.
    if (blob.empty())
        sqlite3_bind_zeroblob(stmt_.get(), index, 0);
    else
        sqlite3_bind_blob64(stmt_.get(), index, blob.data(), blob.size(), SQLITE_TRANSIENT);
}

int Statement::step() { return stmt_ ? sqlite3_step(stmt_.get()) : prepared_; }

std::int64_t Statement::columnInt(int column) const {
    return sqlite3_column_int64(stmt_.get(), column);
}

std::string Statement::columnText(int column) const {
    const auto* text = sqlite3_column_text(stmt_.get(), column);
    const int size = sqlite3_column_bytes(stmt_.get(), column);
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text), size);
}

std::span<const unsigned char> Statement::columnBlob(int column) const {
    const auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_.get(), column));
    const int size = sqlite3_column_bytes(stmt_.get(), column);
    if (blob == nullptr) return {};
    return {blob, static_cast<std::size_t>(size)};
}

int execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

Transaction::Transaction(sqlite3* db, Kind kind)
    : db_(db),
      // A writer takes the write lock at once: a read lock upgraded later could not
      // wait for another writer and would fail with SQLITE_BUSY straight away.
      begun_(execute(db, kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN")),
      open_(begun_ == SQLITE_OK) {}

Transaction::~Transaction() {
    if (open_) execute(db_, "ROLLBACK");
}

int Transaction::commit() {
    const int result = execute(db_, "COMMIT");
    // A failed COMMIT leaves the transaction open; the destructor rolls it back.
    if (result == SQLITE_OK) open_ = false;
    return result;
}

}  // namespace arxhost::settings
