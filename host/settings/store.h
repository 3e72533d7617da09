// One connection to the settings file, and the key and value operations on it.
// Each operation is one SQLite transaction; nothing is kept between them but the
// connection, so every read sees the latest commit of any process.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "arxhost/registry.h"
#include "settings/names.h"
#include "settings/sqlite_handle.h"

namespace arxhost::settings {

// The row of HKEY_CURRENT_USER, parent of every top-level key.
inline constexpr std::int64_t kRootKeyId = 1;

class Store {
  public:
    // Opens the file, creating a new store when the file is missing or empty. A
    // file holding anything else than a store gives ERROR_BADDB and is left alone.
    static LONG open(const std::string& path, Store& out);

    // The key reached from `from` through `parts`; ERROR_FILE_NOT_FOUND if absent.
    LONG findKey(std::int64_t from, const std::vector<Name>& parts, std::int64_t& id);
    // As findKey, but creates the missing keys (when mayCreate, else ERROR_ACCESS_DENIED).
    LONG createKey(std::int64_t from, const std::vector<Name>& parts, bool mayCreate,
                   std::int64_t& id, DWORD& disposition);

    LONG readValue(std::int64_t key, const Name& name, DWORD& type,
                   std::vector<unsigned char>& data);
    LONG writeValue(std::int64_t key, const Name& name, DWORD type,
                    std::span<const unsigned char> data);
    LONG deleteValue(std::int64_t key, const Name& name);

  private:
    enum class Access { Read, Write };

    LONG validateOrCreate();
    LONG checkSchema();
    LONG createSchema();
    LONG keyExists(std::int64_t id);
    // Follows `parts` inside the caller's transaction; inserts the missing keys when
    // `create` and counts them in `created`.
    LONG walk(std::int64_t from, const std::vector<Name>& parts, bool create, std::int64_t& id,
              int& created);
    LONG fail(int result, Access access, const char* what);
    LONG notAStore(const std::string& why);

    Connection db_;
    std::string path_;
};

}  // namespace arxhost::settings
