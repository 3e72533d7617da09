/*
 * Keeps the main window's geometry and dock and toolbar state as two binary values under a
 * per-user registry key. A scoped key object opens the key read-only to load and creates it with
 * full access to save. A failed open leaves a null handle, which both entry points check before
 * touching any value.
 */
#include "window_settings.h"

#include "arxhost/registry.h"

namespace arxhost::window {
namespace {

constexpr const char* kKey = "Software\\Arxhost\\Window";

// Closes the key on every way out.
class Key {
  public:
    explicit Key(bool create) {
        const LONG status = create ? RegCreateKeyEx(HKEY_CURRENT_USER, kKey, 0, nullptr, 0,
                                                    KEY_ALL_ACCESS, nullptr, &key_, nullptr)
                                   : RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key_);
        if (status != ERROR_SUCCESS) key_ = nullptr;
    }
    ~Key() {
        if (key_) RegCloseKey(key_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

QByteArray readBinary(HKEY key, const char* name) {
    DWORD type = 0, size = 0;
    // The first query only learns the type and size; a value of any other type reads as empty.
    if (RegQueryValueEx(key, name, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_BINARY)
        return {};
    QByteArray data(static_cast<qsizetype>(size), '\0');
    if (RegQueryValueEx(key, name, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
        return {};
    // The second query reports the bytes it actually wrote, so the array is cut to that count.
    data.resize(static_cast<qsizetype>(size));
    return data;
}

bool writeBinary(HKEY key, const char* name, const QByteArray& data) {
    return RegSetValueEx(key, name, REG_BINARY, reinterpret_cast<const BYTE*>(data.constData()),
                         static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

}  // namespace

WindowLayout loadWindowLayout() {
    WindowLayout layout;
    const Key key(false);
    if (!key.get()) return layout;
    layout.geometry = readBinary(key.get(), "Geometry");
    layout.state = readBinary(key.get(), "State");
    return layout;
}

bool saveWindowLayout(const WindowLayout& layout) {
    const Key key(true);
    return key.get() && writeBinary(key.get(), "Geometry", layout.geometry) &&
           writeBinary(key.get(), "State", layout.state);
}

}  // namespace arxhost::window
