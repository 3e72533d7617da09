// The host's settings store, shaped like the Windows registry so that module code
// which keeps its settings under HKEY_CURRENT_USER reads the same here.
//
// Keys live in a per-user SQLite file (see arxhostRegistryPath). Key paths use
// backslashes ("Software\\Zentu\\Kestrovale\\R2013"); key and value names compare
// ignoring case and keep the case they were first written with. Names are UTF-8.
//
// Every call reads or writes the file directly: nothing is cached, so a read sees
// the latest write of any process. Each write is one transaction. An open key
// handle holds its own database connection until RegCloseKey; handles must not be
// used across fork().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

typedef std::uint32_t DWORD;
typedef std::int32_t LONG;
typedef LONG LSTATUS;
typedef unsigned char BYTE;
typedef DWORD REGSAM;

// An open key. Only the host creates these; callers compare and pass them on.
struct ArxhostRegKey;
typedef ArxhostRegKey* HKEY;
typedef HKEY* PHKEY;

// The current user's root key: always open, needs no RegCloseKey.
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))

// Status values.
enum : LONG {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,  // no such key or value
    ERROR_PATH_NOT_FOUND = 3,  // the store's location cannot be found or made
    ERROR_ACCESS_DENIED = 5,   // the key was opened without the needed right
    ERROR_INVALID_HANDLE = 6,  // not an open key (or closed already)
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_WRITE_FAULT = 29,  // the file could not be written
    ERROR_READ_FAULT = 30,   // the file could not be read
    ERROR_INVALID_PARAMETER = 87,
    ERROR_DISK_FULL = 112,
    ERROR_BAD_PATHNAME = 161,  // a key path starting with '\' or with an empty part
    ERROR_BUSY = 170,          // another process held the store locked too long
    ERROR_MORE_DATA = 234,     // the buffer is too small; *size holds the need
    ERROR_BADDB = 1009,        // the file is not a settings store
    ERROR_CANTOPEN = 1011,     // the file cannot be opened
    ERROR_KEY_DELETED = 1018,  // the open key no longer exists
};

// Value types. Data are stored as raw bytes with their type.
enum : DWORD {
    REG_NONE = 0,
    REG_SZ = 1,  // UTF-16LE text with its terminating zero (see regSzFromUtf8)
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,  // 4 bytes little-endian
    REG_MULTI_SZ = 7,
    REG_QWORD = 11,  // 8 bytes little-endian
};

// Access rights of a key handle (REGSAM).
enum : REGSAM {
    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_CREATE_SUB_KEY = 0x0004,
    KEY_ENUMERATE_SUB_KEYS = 0x0008,
    KEY_NOTIFY = 0x0010,
    KEY_CREATE_LINK = 0x0020,
    KEY_WOW64_64KEY = 0x0100,
    KEY_WOW64_32KEY = 0x0200,
    KEY_READ = 0x20019,
    KEY_WRITE = 0x20006,
    KEY_EXECUTE = 0x20019,
    KEY_ALL_ACCESS = 0xF003F,
};

// RegCreateKeyEx options and dispositions. Volatile keys are stored like others.
enum : DWORD {
    REG_OPTION_NON_VOLATILE = 0,
    REG_OPTION_VOLATILE = 1,
    REG_CREATED_NEW_KEY = 1,
    REG_OPENED_EXISTING_KEY = 2,
};

// Opens subKey below parent, creating it and any missing keys on the way.
// reserved, keyClass and security are ignored. disposition may be null.
LONG RegCreateKeyEx(HKEY parent, const char* subKey, DWORD reserved, char* keyClass, DWORD options,
                    REGSAM access, const void* security, HKEY* result, DWORD* disposition);
// Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist. A null or
// empty subKey opens parent again.
LONG RegOpenKeyEx(HKEY parent, const char* subKey, DWORD options, REGSAM access, HKEY* result);
LONG RegCloseKey(HKEY key);

// Reads a value (null or "" names the key's default value). With data null, only
// *size (and *type) are set. When *size is too small: ERROR_MORE_DATA and *size
// holds the size needed. type may be null; size may be null only when data is.
LONG RegQueryValueEx(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size);
LONG RegSetValueEx(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValue(HKEY key, const char* name);

// The same two calls with the reserved argument of the Windows form, so that code
// written for it compiles unchanged.
inline LONG RegQueryValueEx(HKEY key, const char* name, DWORD* /*reserved*/, DWORD* type,
                            BYTE* data, DWORD* size) {
    return RegQueryValueEx(key, name, type, data, size);
}
inline LONG RegSetValueEx(HKEY key, const char* name, DWORD /*reserved*/, DWORD type,
                          const BYTE* data, DWORD size) {
    return RegSetValueEx(key, name, type, data, size);
}

// REG_SZ data (UTF-16LE with its terminating zero) from UTF-8 text; invalid UTF-8
// becomes U+FFFD. The empty text gives 2 bytes.
std::vector<unsigned char> regSzFromUtf8(std::string_view text);
// UTF-8 text of REG_SZ data, up to the first zero character or the end of the data;
// unpaired surrogates become U+FFFD, an odd last byte is ignored.
std::string utf8FromRegSz(const unsigned char* data, DWORD size);

// Chooses the store file (the host program's --registry FILE); null or "" returns
// to the default. A relative path is made full against the current folder at this
// call. Keys opened before keep using the file they were opened in.
void arxhostSetRegistryPath(const char* path);
// The store file in use: the path set above, else $ARXHOST_REGISTRY, else
// $XDG_CONFIG_HOME/arxhost/registry.sqlite3, else $HOME/.config/arxhost/registry.sqlite3.
// Empty when none can be found.
std::string arxhostRegistryPath();
// Opens the store once (creating it when missing) to report early whether it is usable.
LONG arxhostRegistryCheck();
// What went wrong in this thread's last failed call, with the file's path; empty
// after a success.
std::string arxhostRegistryLastError();
// The fixed message of a status value.
const char* arxhostRegistryStatusText(LONG status);
