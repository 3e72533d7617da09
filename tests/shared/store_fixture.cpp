/*
 * Gives each test its own settings database in a fresh temporary folder, collects the store's
 * error reports in reports_, and offers raw reads and writes of the settings key so tests can
 * check the exact stored bytes. SetUp points the registry layer at the new file, then installs the
 * error hook and the module folder. TearDown clears the hook, the folder and the path before
 * deleting the directory, so no later test keeps a hook that captures this fixture. putRaw creates
 * the key when it is missing, while keyExists and getRaw only open it and so never create it.
 */
#include "store_fixture.h"

#include <stdlib.h>

#include <fstream>

#include "SH_registry.h"

namespace shared_test {

namespace {

// Closes a raw key handle the fixture opened.
class RawKey {
  public:
    // Owns one open key handle; copying is deleted so that the destructor closes each handle once.
    RawKey() = default;
    RawKey(const RawKey&) = delete;
    RawKey& operator=(const RawKey&) = delete;
    ~RawKey() {
        if (handle_ != nullptr) RegCloseKey(handle_);
    }
    HKEY get() const { return handle_; }
    // Hands the handle's address to an open or create call that fills it in; every caller here
    // uses it once, on a fresh RawKey.
    HKEY* out() { return &handle_; }

  private:
    HKEY handle_ = nullptr;
};

}  // namespace

void SettingsStore::SetUp() {
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must sit in a writable buffer;
    // the ASSERT ends SetUp early when the folder cannot be made.
    std::string pattern = std::filesystem::temp_directory_path() / "kstv-shared-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    file_ = dir_ / "registry.sqlite3";
    arxhostSetRegistryPath(file_.c_str());
    SetSettingsErrorHook(
        [this](std::string_view unit, int location) { reports_.emplace_back(unit, location); });
    SetSettingsModuleFolder(kModuleFolder);
}

void SettingsStore::TearDown() {
    SetSettingsErrorHook({});
    SetSettingsModuleFolder({});
    arxhostSetRegistryPath(nullptr);
    // This overload of remove_all sets an error code instead of throwing, so a folder that cannot
    // be removed does not fail TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

bool SettingsStore::keyExists() const {
    RawKey key;
    return RegOpenKeyEx(HKEY_CURRENT_USER, kSettingsKeyPath, 0, KEY_READ, key.out()) ==
           ERROR_SUCCESS;
}

void SettingsStore::putRaw(const std::string& name, DWORD type, const Bytes& data) {
    RawKey key;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kSettingsKeyPath, 0, nullptr,
                             REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.out(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueEx(key.get(), name.c_str(), type, data.data(), static_cast<DWORD>(data.size())),
        ERROR_SUCCESS);
}

void SettingsStore::putDword(const std::string& name, DWORD value) {
    putRaw(name, REG_DWORD, dwordBytes(value));
}

void SettingsStore::putText(const std::string& name, const std::string& text) {
    putRaw(name, REG_SZ, regSz(text));
}

bool SettingsStore::getRaw(const std::string& name, DWORD& type, Bytes& data) const {
    RawKey key;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kSettingsKeyPath, 0, KEY_READ, key.out()) !=
        ERROR_SUCCESS) {
        return false;
    }
    // The first query passes no buffer and only learns the type and size; the buffer is then sized
    // to match and the value is read a second time.
    DWORD size = 0;
    if (RegQueryValueEx(key.get(), name.c_str(), &type, nullptr, &size) != ERROR_SUCCESS) {
        return false;
    }
    data.assign(size, 0);
    return RegQueryValueEx(key.get(), name.c_str(), &type, data.data(), &size) == ERROR_SUCCESS;
}

void SettingsStore::breakStore() {
    // Truncating the file and writing plain text replaces the database with something that is not
    // one, so the store's next attempt to open it fails.
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out << "this is not a settings database, only a text that fills the first page\n";
}

// Little-endian order, low byte first: dwordBytes(252) is {252, 0, 0, 0} and
// dwordBytes(0xFFFFFFFF) is four 255 bytes.
Bytes dwordBytes(DWORD value) {
    return {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
            static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
}

Bytes regSz(const std::string& text) { return regSzFromUtf8(text); }

}  // namespace shared_test
