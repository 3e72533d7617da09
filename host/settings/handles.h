// Open key handles. A handle is a number looked up in a table, never a pointer
// that is followed, so a stale or made-up handle gives ERROR_INVALID_HANDLE.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "arxhost/registry.h"
#include "settings/store.h"

namespace arxhost::settings {

struct OpenKey {
    Store store;  // this handle's own connection
    std::string storePath;
    std::int64_t id = kRootKeyId;
    REGSAM access = KEY_ALL_ACCESS;
    std::mutex mutex;  // one call at a time on the connection
};

HKEY addHandle(std::shared_ptr<OpenKey> key);
// Null when the handle is not open.
std::shared_ptr<OpenKey> findHandle(HKEY handle);
// Forgets the handle; the connection closes once no call is using it any more.
bool removeHandle(HKEY handle);

// A key made usable for one call: an open handle, locked for this call, or the
// root key on a connection to the store in use, opened for this call alone.
class KeyLease {
  public:
    LONG acquire(HKEY handle);
    OpenKey& operator*() const { return *key_; }
    OpenKey* operator->() const { return key_.get(); }

  private:
    std::shared_ptr<OpenKey> key_;
    std::unique_lock<std::mutex> lock_;
};

}  // namespace arxhost::settings
