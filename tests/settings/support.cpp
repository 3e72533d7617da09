/*
 * Provides the helpers the settings tests share. TempStore gives each test a new temporary folder,
 * points the registry host at a store file inside it, and undoes both in TearDown. The value
 * helpers wrap RegSetValueEx and RegQueryValueEx for DWORD and text values. DWORDs are packed
 * least significant byte first, and text goes through regSzFromUtf8 and utf8FromRegSz. readFile
 * returns a file's raw bytes.
 */
#include "support.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>

namespace settings_test {

void TempStore::SetUp() {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must sit in a writable buffer
    // and end in exactly those six characters.
    std::string pattern = (std::filesystem::temp_directory_path() / "arxhost-settings-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    file_ = dir_ / "registry.sqlite3";
    // Only the path is set here; the store file itself appears later, on first use.
    arxhostSetRegistryPath(file_.c_str());
}

void TempStore::TearDown() {
    // Cleared before the folder goes, so no later test inherits a path into the deleted folder.
    arxhostSetRegistryPath(nullptr);
    std::error_code ignored;
    // The error_code overload turns a failed removal into an ignored code instead of an exception
    // thrown from TearDown.
    std::filesystem::remove_all(dir_, ignored);
}

LONG createKey(const char* path, Key& key, REGSAM access, DWORD* disposition) {
    return RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                          nullptr, key.out(), disposition);
}

LONG setDword(HKEY key, const char* name, DWORD value) {
    // Least significant byte first: 0x12345678 is stored as 78 56 34 12.
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return RegSetValueEx(key, name, REG_DWORD, bytes, sizeof bytes);
}

LONG queryDword(HKEY key, const char* name, DWORD& value) {
    unsigned char bytes[4] = {};
    DWORD type = REG_NONE;
    DWORD size = sizeof bytes;
    const LONG status = RegQueryValueEx(key, name, &type, bytes, &size);
    if (status != ERROR_SUCCESS) return status;
    // A value of another type or size is reported as ERROR_INVALID_PARAMETER, and value is left
    // unchanged.
    if (type != REG_DWORD || size != 4) return ERROR_INVALID_PARAMETER;
    // bytes[3] is widened to DWORD before the shift by 24, so a set high bit lands in an unsigned
    // value and not in int's sign bit.
    value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<DWORD>(bytes[3]) << 24;
    return ERROR_SUCCESS;
}

LONG setText(HKEY key, const char* name, std::string_view text) {
    const std::vector<unsigned char> data = regSzFromUtf8(text);
    return RegSetValueEx(key, name, REG_SZ, data.data(), static_cast<DWORD>(data.size()));
}

LONG queryText(HKEY key, const char* name, std::string& text) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    // With null data this first call only asks for the type and the byte count, which then sizes
    // the buffer.
    LONG status = RegQueryValueEx(key, name, &type, nullptr, &size);
    if (status != ERROR_SUCCESS) return status;
    if (type != REG_SZ) return ERROR_INVALID_PARAMETER;
    std::vector<unsigned char> data(size);
    status = RegQueryValueEx(key, name, &type, data.data(), &size);
    // text is assigned only on success, so a failing second call leaves the caller's string as it
    // was.
    if (status == ERROR_SUCCESS) text = utf8FromRegSz(data.data(), size);
    return status;
}

std::vector<unsigned char> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace settings_test
