// The registry-shaped calls: argument checks and access rights here, storage in Store.
#include <cstring>

#include "arxhost/registry.h"
#include "settings/handles.h"
#include "settings/last_error.h"
#include "settings/names.h"

using namespace arxhost::settings;

namespace {

// Records the reason for the thread's last error and returns the status.
LONG invalidParameter(const char* why) {
    setLastError(why);
    return ERROR_INVALID_PARAMETER;
}

LONG accessDenied(const char* right) {
    setLastError(std::string("the key was opened without ") + right);
    return ERROR_ACCESS_DENIED;
}

// Where a new handle below `parent` starts: the store file, the key and whether
// keys may be created below it.
struct ParentKey {
    // File of the store the parent key lives in, which its new child handle connects to.
    std::string storePath;
    std::int64_t id = kRootKeyId;
    // Set from the parent handle's KEY_CREATE_SUB_KEY right; always true below HKEY_CURRENT_USER.
    bool mayCreate = true;
};

LONG findParent(HKEY parent, ParentKey& out) {
    // The root key resolves to the store path in use now, at root id with creation allowed.
    if (parent == HKEY_CURRENT_USER) {
        out.storePath = arxhostRegistryPath();
        return ERROR_SUCCESS;
    }
    // Only immutable fields are read, so the parent's connection is not locked.
    const std::shared_ptr<OpenKey> key = findHandle(parent);
    if (!key) {
        setLastError("not an open key handle");
        return ERROR_INVALID_HANDLE;
    }
    out.storePath = key->storePath;
    out.id = key->id;
    // The parent's right to create is passed to createKey below, not checked here.
    out.mayCreate = (key->access & KEY_CREATE_SUB_KEY) != 0;
    return ERROR_SUCCESS;
}

// Opens (or with `create`, creates) subKey below parent on a new connection.
LONG openKey(HKEY parent, const char* subKey, REGSAM access, bool create, HKEY* result,
             DWORD* disposition) {
    // Cleared first, so the text is about this call alone.
    clearLastError();
    if (result == nullptr) return invalidParameter("no place for the key handle");
    *result = nullptr;
    std::vector<Name> parts;
    // A bad path is refused before any handle or store is touched.
    if (LONG status = parseKeyPath(subKey, parts); status != ERROR_SUCCESS) {
        setLastError(std::string("bad key path \"") + (subKey ? subKey : "") + "\"");
        return status;
    }
    ParentKey from;
    if (LONG status = findParent(parent, from); status != ERROR_SUCCESS) return status;

    // Each handle has its own connection, opened here and kept until the handle is gone.
    auto key = std::make_shared<OpenKey>();
    key->storePath = from.storePath;
    key->access = access;
    if (LONG status = Store::open(key->storePath, key->store); status != ERROR_SUCCESS)
        return status;
    // Plain opens report an existing key; createKey may change it when it makes the key.
    DWORD made = REG_OPENED_EXISTING_KEY;
    const LONG status = create ? key->store.createKey(from.id, parts, from.mayCreate, key->id, made)
                               : key->store.findKey(from.id, parts, key->id);
    // On failure the key is never added to the table, and *result stays null.
    if (status != ERROR_SUCCESS) return status;
    *result = addHandle(std::move(key));
    // The disposition is written only on success, and only RegCreateKeyEx passes one.
    if (disposition != nullptr) *disposition = made;
    return ERROR_SUCCESS;
}

}  // namespace

// Reserved, class, options and security arguments are accepted and ignored.
LONG RegCreateKeyEx(HKEY parent, const char* subKey, DWORD /*reserved*/, char* /*keyClass*/,
                    DWORD /*options*/, REGSAM access, const void* /*security*/, HKEY* result,
                    DWORD* disposition) {
    return openKey(parent, subKey, access, true, result, disposition);
}

LONG RegOpenKeyEx(HKEY parent, const char* subKey, DWORD /*options*/, REGSAM access, HKEY* result) {
    return openKey(parent, subKey, access, false, result, nullptr);
}

LONG RegCloseKey(HKEY key) {
    clearLastError();
    // The root handle is never in the table, so closing it always succeeds.
    if (key == HKEY_CURRENT_USER || removeHandle(key)) return ERROR_SUCCESS;
    setLastError("not an open key handle");
    return ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size) {
    clearLastError();
    // A null data pointer is a size query; a buffer without a size is refused.
    if (data != nullptr && size == nullptr) return invalidParameter("a buffer without its size");
    KeyLease lease;
    if (LONG status = lease.acquire(key); status != ERROR_SUCCESS) return status;
    // Rights are checked after the lease, so a bad handle reports ERROR_INVALID_HANDLE before any
    // access error.
    if ((lease->access & KEY_QUERY_VALUE) == 0) return accessDenied("KEY_QUERY_VALUE");
    Name valueName;
    if (parseValueName(name, valueName) != ERROR_SUCCESS) return invalidParameter("bad value name");

    DWORD storedType = REG_NONE;
    std::vector<unsigned char> bytes;
    if (LONG status = lease->store.readValue(lease->id, valueName, storedType, bytes);
        status != ERROR_SUCCESS)
        return status;
    const auto needed = static_cast<DWORD>(bytes.size());
    if (type != nullptr) *type = storedType;
    // Size query: the needed size is reported and nothing is copied.
    if (data == nullptr) {
        if (size != nullptr) *size = needed;
        return ERROR_SUCCESS;
    }
    // A stored value of 10 bytes with *size 8 sets *size to 10 and returns ERROR_MORE_DATA,
    // leaving the buffer untouched.
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    // A zero-length value copies nothing.
    if (needed > 0) std::memcpy(data, bytes.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size) {
    clearLastError();
    // Null data is allowed only with size zero, for an empty value.
    if (data == nullptr && size > 0) return invalidParameter("no data for a non-zero size");
    // The fixed-width types are checked for size before the key is even looked up.
    if (type == REG_DWORD && size != 4) return invalidParameter("REG_DWORD data must be 4 bytes");
    if (type == REG_QWORD && size != 8) return invalidParameter("REG_QWORD data must be 8 bytes");
    KeyLease lease;
    if (LONG status = lease.acquire(key); status != ERROR_SUCCESS) return status;
    if ((lease->access & KEY_SET_VALUE) == 0) return accessDenied("KEY_SET_VALUE");
    Name valueName;
    if (parseValueName(name, valueName) != ERROR_SUCCESS) return invalidParameter("bad value name");
    // The bytes are handed to the store as they are; REG_SZ data is not checked here.
    return lease->store.writeValue(lease->id, valueName, type, {data, size});
}

LONG RegDeleteValue(HKEY key, const char* name) {
    clearLastError();
    KeyLease lease;
    if (LONG status = lease.acquire(key); status != ERROR_SUCCESS) return status;
    if ((lease->access & KEY_SET_VALUE) == 0) return accessDenied("KEY_SET_VALUE");
    Name valueName;
    if (parseValueName(name, valueName) != ERROR_SUCCESS) return invalidParameter("bad value name");
    // Deleting needs the same KEY_SET_VALUE right as writing.
    return lease->store.deleteValue(lease->id, valueName);
}

// Tries a connection to the store path in use and returns its status; the connection is dropped on
// return.
LONG arxhostRegistryCheck() {
    clearLastError();
    Store store;
    return Store::open(arxhostRegistryPath(), store);
}
