/*
 * Keeps a process-wide table that maps handle numbers to shared OpenKey records, guarded by one
 * mutex. Numbers start at 0x1000 and only grow, so a closed handle's number is never handed out
 * again. KeyLease::acquire turns a handle into a usable key for one call: HKEY_CURRENT_USER gets a
 * fresh root-key connection of its own, and any other handle is looked up and its connection mutex
 * is held until the lease ends.
 */
#include "settings/handles.h"

#include <unordered_map>

#include "settings/last_error.h"

namespace arxhost::settings {

namespace {

class HandleTable {
  public:
    HKEY add(std::shared_ptr<OpenKey> key) {
        std::lock_guard lock(mutex_);
        std::uintptr_t number = next_++;
        // The number equal to HKEY_CURRENT_USER is skipped, so a table handle is never taken for
        // the root key.
        if (number == reinterpret_cast<std::uintptr_t>(HKEY_CURRENT_USER)) number = next_++;
        keys_.emplace(number, std::move(key));
        return reinterpret_cast<HKEY>(number);
    }

    std::shared_ptr<OpenKey> find(HKEY handle) {
        std::lock_guard lock(mutex_);
        const auto found = keys_.find(reinterpret_cast<std::uintptr_t>(handle));
        // The shared pointer returned keeps the key alive for a caller even if the handle is
        // removed meanwhile.
        return found == keys_.end() ? nullptr : found->second;
    }

    bool remove(HKEY handle) {
        std::shared_ptr<OpenKey> removed;  // released after the table lock
        std::lock_guard lock(mutex_);
        const auto found = keys_.find(reinterpret_cast<std::uintptr_t>(handle));
        if (found == keys_.end()) return false;
        removed = std::move(found->second);
        keys_.erase(found);
        return true;
    }

  private:
    std::mutex mutex_;
    std::uintptr_t next_ = 0x1000;
    std::unordered_map<std::uintptr_t, std::shared_ptr<OpenKey>> keys_;
};

HandleTable& table() {
    static HandleTable handles;
    return handles;
}

}  // namespace

HKEY addHandle(std::shared_ptr<OpenKey> key) { return table().add(std::move(key)); }
std::shared_ptr<OpenKey> findHandle(HKEY handle) { return table().find(handle); }
bool removeHandle(HKEY handle) { return table().remove(handle); }

LONG KeyLease::acquire(HKEY handle) {
    if (handle == HKEY_CURRENT_USER) {
        // This root key is not in the table and not shared, so it is not locked; it keeps the
        // OpenKey defaults of root id and full access.
        key_ = std::make_shared<OpenKey>();
        key_->storePath = arxhostRegistryPath();
        return Store::open(key_->storePath, key_->store);
    }
    key_ = findHandle(handle);
    if (!key_) {
        setLastError("not an open key handle");
        return ERROR_INVALID_HANDLE;
    }
    // The lock is held until the lease is destroyed, so calls on one handle take turns on its
    // connection.
    lock_ = std::unique_lock(key_->mutex);
    return ERROR_SUCCESS;
}

}  // namespace arxhost::settings
