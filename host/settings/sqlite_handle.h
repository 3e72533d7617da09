// Owning wrappers around SQLite connections and statements.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace arxhost::settings {

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

// A prepared statement; result codes are SQLite's.
class Statement {
  public:
    Statement(sqlite3* db, std::string_view sql);
    int prepareResult() const { return prepared_; }
    sqlite3_stmt* get() const { return stmt_.get(); }
    // Makes the statement ready to run again with new bindings.
    void reset();

    void bind(int index, std::int64_t value);
    void bind(int index, const std::string& text);
    void bind(int index, std::span<const unsigned char> blob);
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step();

    std::int64_t columnInt(int column) const;
    std::string columnText(int column) const;
    std::span<const unsigned char> columnBlob(int column) const;

  private:
    struct Finalizer {
        void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
    };
    std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
    int prepared_;
};

// Runs statements without results; returns SQLite's result code.
int execute(sqlite3* db, const char* sql);

// BEGIN on construction; rolled back on destruction unless committed.
class Transaction {
  public:
    enum class Kind { Read, Write };
    Transaction(sqlite3* db, Kind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    int beginResult() const { return begun_; }
    int commit();

  private:
    sqlite3* db_;
    int begun_;
    bool open_;
};

}  // namespace arxhost::settings
