// Values: round trips of each type, the size protocol of RegQueryValueEx, deletion
// and names that ignore case.
#include <sqlite3.h>

#include <cstring>

#include "support.h"

namespace settings_test {
namespace {

// The fixture also creates or opens a key under HKEY_CURRENT_USER in the per-test store, so every
// test starts with an open handle in key_.
class Values : public TempStore {
  protected:
    void SetUp() override {
        TempStore::SetUp();
        // An ASSERT in SetUp skips the test body if the key cannot be made.
        ASSERT_EQ(createKey("Software\\Zentu\\Kestrovale\\R2013", key_), ERROR_SUCCESS);
    }
    Key key_;
};

struct RoundTrip {
    const char* label;
    DWORD type;
    std::vector<unsigned char> data;
    // expectedSize is the byte count both queries must report. For REG_SZ it includes the two-byte
    // terminator: "Layer0" is 6 units plus 1, or 14 bytes, and "" is the terminator alone, 2
    // bytes.
    DWORD expectedSize;
};

TEST_F(Values, EachTypeComesBackWithItsBytesTypeAndSize) {
    const std::vector<RoundTrip> cases = {
        {"dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}, 4},
        {"empty text", REG_SZ, regSzFromUtf8(""), 2},
        {"ascii text", REG_SZ, regSzFromUtf8("Layer0"), 14},
        // 7 characters of one UTF-16 unit each, then U+1D11E as a surrogate pair.
        {"non-ascii text", REG_SZ, regSzFromUtf8("Größe €\xF0\x9D\x84\x9E"), (9 + 1) * 2},
        {"binary with zeros", REG_BINARY, {0x00, 0xFF, 0x00, 0x01, 0x00}, 5},
        {"empty binary", REG_BINARY, {}, 0},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.label);
        // This checks the case table itself, so a wrong expectedSize fails here and not as a store
        // fault.
        ASSERT_EQ(c.data.size(), c.expectedSize);
        ASSERT_EQ(RegSetValueEx(key_.get(), c.label, c.type, c.data.data(),
                                static_cast<DWORD>(c.data.size())),
                  ERROR_SUCCESS);

        DWORD type = REG_NONE;
        // Any size that differs from every case will do here; the query must overwrite it.
        DWORD size = 12345;
        ASSERT_EQ(RegQueryValueEx(key_.get(), c.label, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.expectedSize);

        // The buffer is 8 bytes longer than needed and filled with 0xEE. The reported size must be
        // the stored length and not the buffer length, and resize drops the untouched tail.
        std::vector<unsigned char> back(c.expectedSize + 8, 0xEE);
        size = static_cast<DWORD>(back.size());
        ASSERT_EQ(RegQueryValueEx(key_.get(), c.label, &type, back.data(), &size), ERROR_SUCCESS);
        EXPECT_EQ(size, c.expectedSize);
        back.resize(size);
        EXPECT_EQ(back, c.data);
    }
    std::string text;
    // queryText decodes through utf8FromRegSz, so this closes the UTF-8 to UTF-16 round trip, the
    // surrogate pair included.
    ASSERT_EQ(queryText(key_.get(), "non-ascii text", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "Größe €\xF0\x9D\x84\x9E");
}

TEST_F(Values, TooSmallBufferGivesMoreDataWithTheNeededSize) {
    // 11 characters plus the terminator make 12 UTF-16 units, or 24 bytes, which is more than the
    // 8-byte buffer.
    ASSERT_EQ(setText(key_.get(), "Path", "C:\\Drawings"), ERROR_SUCCESS);  // 11 characters
    unsigned char buffer[8];
    std::memset(buffer, 0xEE, sizeof buffer);
    DWORD type = REG_NONE;
    DWORD size = sizeof buffer;
    // Even on ERROR_MORE_DATA the type and the needed size are filled in, so a caller can allocate
    // and retry.
    EXPECT_EQ(RegQueryValueEx(key_.get(), "Path", &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 24u);
    EXPECT_EQ(type, REG_SZ);

    std::vector<unsigned char> exact(24);
    // size still holds 24 from the failed call, which is exactly this buffer's length.
    EXPECT_EQ(RegQueryValueEx(key_.get(), "Path", &type, exact.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(utf8FromRegSz(exact.data(), size), "C:\\Drawings");
}

TEST_F(Values, MissingValueLeavesTheCallersOutputsAlone) {
    DWORD type = 77;
    DWORD size = 99;
    unsigned char buffer[4];
    // The sentinel values 77 and 99 must come back untouched after a not-found.
    EXPECT_EQ(RegQueryValueEx(key_.get(), "Nothing", &type, buffer, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(type, 77u);
    EXPECT_EQ(size, 99u);
}

TEST_F(Values, CallerSeesTheStoredTypeWhenItExpectsAnother) {
    ASSERT_EQ(setText(key_.get(), "Count", "12"), ERROR_SUCCESS);
    // A caller expecting a DWORD learns the real type and size, whatever its buffer.
    unsigned char buffer[4];
    DWORD type = REG_NONE;
    DWORD size = sizeof buffer;
    // "12" stored as REG_SZ is 3 units, or 6 bytes. That is more than 4, so the call fails instead
    // of handing text back as a number.
    EXPECT_EQ(RegQueryValueEx(key_.get(), "Count", &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 6u);
    DWORD value = 0;

    // Writing again under the same name replaces the type as well.
    ASSERT_EQ(setDword(key_.get(), "Count", 12), ERROR_SUCCESS);
    // queryDword accepts only a 4-byte REG_DWORD, so success shows the type was replaced too.
    EXPECT_EQ(queryDword(key_.get(), "Count", value), ERROR_SUCCESS);
    EXPECT_EQ(value, 12u);
}

TEST_F(Values, DeletedValueIsGoneAndDeletingAgainFails) {
    ASSERT_EQ(setDword(key_.get(), "Tolerance", 3), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key_.get(), "Tolerance"), ERROR_SUCCESS);
    DWORD value = 0;
    EXPECT_EQ(queryDword(key_.get(), "Tolerance", value), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(key_.get(), "Tolerance"), ERROR_FILE_NOT_FOUND);
}

TEST_F(Values, NamesIgnoreCaseAndKeepTheFirstSpelling) {
    ASSERT_EQ(setDword(key_.get(), "WindowPos", 1), ERROR_SUCCESS);
    // Only the case differs, so this overwrites the value first written as "WindowPos".
    ASSERT_EQ(setDword(key_.get(), "WINDOWPOS", 2), ERROR_SUCCESS);
    ASSERT_EQ(setDword(key_.get(), "Ärger", 3), ERROR_SUCCESS);
    DWORD value = 0;
    ASSERT_EQ(queryDword(key_.get(), "windowpos", value), ERROR_SUCCESS);
    EXPECT_EQ(value, 2u);
    // Case folding reaches the non-ASCII letter Ä as well.
    ASSERT_EQ(queryDword(key_.get(), "äRGER", value), ERROR_SUCCESS);
    EXPECT_EQ(value, 3u);

    // One value under the name: after one delete no spelling finds it.
    ASSERT_EQ(RegDeleteValue(key_.get(), "windowPOS"), ERROR_SUCCESS);
    EXPECT_EQ(queryDword(key_.get(), "WindowPos", value), ERROR_FILE_NOT_FOUND);

    ASSERT_EQ(setDword(key_.get(), "Spelled", 1), ERROR_SUCCESS);
    ASSERT_EQ(setDword(key_.get(), "SPELLED", 2), ERROR_SUCCESS);
    // Opens the store file read-only through SQLite to see the spelling actually kept in table
    // reg_value, which is keyed by the folded name.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name FROM reg_value WHERE fold = 'SPELLED'", -1, &stmt,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "Spelled");
    // A second row for the folded name would make this step return SQLITE_ROW.
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST_F(Values, DefaultValueAndRootKeyValuesWork) {
    // A null name and an empty name both reach the key's default value.
    ASSERT_EQ(setText(key_.get(), nullptr, "default"), ERROR_SUCCESS);
    std::string text;
    ASSERT_EQ(queryText(key_.get(), "", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "default");

    // The root handle holds values of its own, separate from those of key_.
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, "AtRoot", 5), ERROR_SUCCESS);
    DWORD value = 0;
    ASSERT_EQ(queryDword(HKEY_CURRENT_USER, "atroot", value), ERROR_SUCCESS);
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(queryDword(key_.get(), "AtRoot", value), ERROR_FILE_NOT_FOUND);
}

TEST_F(Values, BadArgumentsAreRefused) {
    const unsigned char three[3] = {1, 2, 3};
    EXPECT_EQ(RegSetValueEx(key_.get(), "D", REG_DWORD, three, 3), ERROR_INVALID_PARAMETER);
    // Null data with a nonzero size is refused.
    EXPECT_EQ(RegSetValueEx(key_.get(), "B", REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueEx(key_.get(), "\xC3\x28", REG_BINARY, three, 3), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(setDword(key_.get(), "Present", 1), ERROR_SUCCESS);
    unsigned char buffer[4];
    // A data buffer with no size pointer is refused, since its length would be unknown.
    EXPECT_EQ(RegQueryValueEx(key_.get(), "Present", nullptr, buffer, nullptr),
              ERROR_INVALID_PARAMETER);
    // Neither data nor size: only asks whether the value exists.
    EXPECT_EQ(RegQueryValueEx(key_.get(), "Present", nullptr, nullptr, nullptr), ERROR_SUCCESS);
}

TEST_F(Values, WindowsFormWithTheReservedArgumentWorks) {
    const DWORD value = 0x01020304;
    // The extra 0 is the reserved argument of the Windows signature; both call forms must reach
    // the same store.
    ASSERT_EQ(RegSetValueEx(key_.get(), "Legacy", 0, REG_DWORD,
                            reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
    DWORD back = 0;
    DWORD type = 0;
    DWORD size = sizeof back;
    ASSERT_EQ(RegQueryValueEx(key_.get(), "Legacy", nullptr, &type, reinterpret_cast<BYTE*>(&back),
                              &size),
              ERROR_SUCCESS);
    EXPECT_EQ(back, value);
}

}  // namespace
}  // namespace settings_test
