// Keys: creation and opening, paths that ignore case, bad paths, handles and rights.
#include <string>

#include "support.h"

namespace settings_test {
namespace {

using Keys = TempStore;

// The first create reports a new key and the second an existing one. Opening Software\Zentu
// afterwards shows that the missing keys along the path were created too.
TEST_F(Keys, CreateReportsNewThenExistingAndMakesTheKeysOnTheWay) {
    Key first;
    DWORD disposition = 0;
    ASSERT_EQ(createKey("Software\\Zentu\\Kestrovale\\R2013", first, KEY_ALL_ACCESS, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);

    Key again;
    ASSERT_EQ(createKey("Software\\Zentu\\Kestrovale\\R2013", again, KEY_ALL_ACCESS, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    // Each open hands out its own handle, even for the same key.
    EXPECT_NE(first.get(), again.get());

    Key middle;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Zentu", 0, KEY_READ, middle.out()),
              ERROR_SUCCESS);
}

// A failed open leaves the handle null and creates nothing. Even Software is still absent
// afterwards.
TEST_F(Keys, OpeningAMissingKeyFailsAndCreatesNothing) {
    Key key;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Missing", 0, KEY_READ, key.out()),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.get(), nullptr);
    Key software;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, software.out()),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(Keys, PathsIgnoreCaseAndSubkeysResolveBelowTheirParent) {
    Key zentu;
    ASSERT_EQ(createKey("Software\\Zentu", zentu), ERROR_SUCCESS);
    Key release;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(zentu.get(), "Kestrovale\\R2013", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, release.out(), &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ASSERT_EQ(setDword(release.get(), "Mode", 7), ERROR_SUCCESS);

    Key sameKey;
    // Each name is matched whatever its case, and a single trailing backslash is accepted.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\zentu\\KESTROVALE\\r2013\\", 0, KEY_READ,
                           sameKey.out()),
              ERROR_SUCCESS);
    DWORD value = 0;
    // Value names ignore case too: "mode" finds the "Mode" written above.
    ASSERT_EQ(queryDword(sameKey.get(), "mode", value), ERROR_SUCCESS);
    EXPECT_EQ(value, 7u);

    Key viaParent;
    // A relative path resolves below the given handle's key rather than the root.
    ASSERT_EQ(RegOpenKeyEx(zentu.get(), "kestrovale\\R2013", 0, KEY_READ, viaParent.out()),
              ERROR_SUCCESS);
    ASSERT_EQ(queryDword(viaParent.get(), "Mode", value), ERROR_SUCCESS);
    // Null and "" open the parent itself again.
    Key itself;
    ASSERT_EQ(RegOpenKeyEx(release.get(), nullptr, 0, KEY_READ, itself.out()), ERROR_SUCCESS);
    EXPECT_EQ(queryDword(itself.get(), "Mode", value), ERROR_SUCCESS);
}

// A leading backslash and an empty name between or after backslashes are bad paths. A byte that is
// not valid UTF-8 is an invalid parameter, and so is a 256-byte name, while 255 bytes pass. The
// last case is longer than 256 bytes overall yet succeeds, so the limit applies per name and not
// to the whole path.
TEST_F(Keys, BadPathsAreRefused) {
    const struct {
        std::string path;
        LONG status;
    } cases[] = {
        {"\\Software", ERROR_BAD_PATHNAME},
        {"Software\\\\Zentu", ERROR_BAD_PATHNAME},
        {"Software\\\\", ERROR_BAD_PATHNAME},
        {"Soft\xFFware", ERROR_INVALID_PARAMETER},
        {std::string(256, 'k'), ERROR_INVALID_PARAMETER},
        {std::string(255, 'k'), ERROR_SUCCESS},
        {"Ünïcödé\\" + std::string(255, 'x'), ERROR_SUCCESS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Key key;
        EXPECT_EQ(createKey(c.path.c_str(), key), c.status);
        // A handle is set exactly when the status is success.
        EXPECT_EQ(key.get() != nullptr, c.status == ERROR_SUCCESS);
    }
}

// A closed handle is refused on the second close and on any later use.
TEST_F(Keys, ClosedAndMadeUpHandlesAreRefused) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &handle, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(handle), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(handle), ERROR_INVALID_HANDLE);
    EXPECT_EQ(setDword(handle, "After", 1), ERROR_INVALID_HANDLE);

    const HKEY madeUp = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0xDEADBEEF));
    // An arbitrary value and null both fail the same way for query, delete, open and close, and
    // each failure leaves the same last-error text.
    for (HKEY bad : {madeUp, static_cast<HKEY>(nullptr)}) {
        DWORD size = 0;
        Key child;
        EXPECT_EQ(RegQueryValueEx(bad, "x", nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegDeleteValue(bad, "x"), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegOpenKeyEx(bad, "Sub", 0, KEY_READ, child.out()), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegCloseKey(bad), ERROR_INVALID_HANDLE);
        EXPECT_EQ(arxhostRegistryLastError(), "not an open key handle");
    }
    // Closing the predefined root succeeds, and a successful call clears the last error to empty.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(arxhostRegistryLastError(), "");
}

TEST_F(Keys, RightsOfTheHandleAreEnforced) {
    {
        Key setup;
        ASSERT_EQ(createKey("Software\\Locked", setup), ERROR_SUCCESS);
        ASSERT_EQ(setDword(setup.get(), "Value", 1), ERROR_SUCCESS);
    }
    Key reader;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Locked", 0, KEY_READ, reader.out()),
              ERROR_SUCCESS);
    DWORD value = 0;
    EXPECT_EQ(queryDword(reader.get(), "Value", value), ERROR_SUCCESS);
    // A KEY_READ handle refuses setting, deleting and creating subkeys alike.
    EXPECT_EQ(setDword(reader.get(), "Value", 2), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValue(reader.get(), "Value"), ERROR_ACCESS_DENIED);
    Key sub;
    EXPECT_EQ(RegCreateKeyEx(reader.get(), "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, sub.out(),
                             nullptr),
              ERROR_ACCESS_DENIED);

    Key writer;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Locked", 0, KEY_SET_VALUE, writer.out()),
              ERROR_SUCCESS);
    // KEY_SET_VALUE allows writes but not reads.
    EXPECT_EQ(queryDword(writer.get(), "Value", value), ERROR_ACCESS_DENIED);
    EXPECT_EQ(setDword(writer.get(), "Value", 3), ERROR_SUCCESS);
    // The reader's already open handle sees the writer's 3 at once.
    ASSERT_EQ(queryDword(reader.get(), "Value", value), ERROR_SUCCESS);
    EXPECT_EQ(value, 3u);
}

}  // namespace
}  // namespace settings_test
