// Where the host looks for the files a drawing names (shape files, fonts, LISP files): the
// current folder, the drawing's folder, the support path and the host's own support
// folder, with names matched without regard to case as on the file system drawings are
// made on.
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "arxhost/registry.h"
#include "runtime/command_line.h"
#include "runtime/documents.h"
#include "runtime/services.h"

namespace fs = std::filesystem;

namespace arxhost {

namespace {

// The support path list as one string: the SupportPath text value under the user's
// Software\Arxhost key, else $ARXHOST_SUPPORT, else empty. A value whose type is not REG_SZ counts
// as absent.
std::string settingSupportPath() {
    std::string list;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Arxhost", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0, size = 0;
        if (RegQueryValueEx(key, "SupportPath", &type, nullptr, &size) == ERROR_SUCCESS &&
            type == REG_SZ) {
            // The value is asked for twice: first with no buffer to learn its size, then again to
            // fill a buffer of that size.
            std::vector<BYTE> data(size);
            if (RegQueryValueEx(key, "SupportPath", &type, data.data(), &size) == ERROR_SUCCESS)
                list = utf8FromRegSz(data.data(), size);
        }
        RegCloseKey(key);
    }
    if (list.empty()) {
        const char* env = std::getenv("ARXHOST_SUPPORT");
        if (env) list = env;
    }
    return list;
}

// The host library's own file, whichever program loaded it.
std::string hostLibraryPath() {
    Dl_info info{};
    // dladdr maps the address of a function in this library to the file it was loaded from; the
    // result is empty when that fails.
    if (dladdr(reinterpret_cast<void*>(&defaultSupportFolder), &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}

}  // namespace

std::string supportFolderBeside(std::string_view libraryPath) {
    if (libraryPath.empty()) return {};
    std::error_code ec;
    fs::path lib = fs::absolute(fs::path(libraryPath), ec);
    // The support folder sits beside the library's folder, so /opt/x/lib/libhost.so gives
    // /opt/x/share/arxhost/support; an empty library path gives an empty folder.
    return (lib.parent_path() / ".." / "share" / "arxhost" / "support").lexically_normal().string();
}

std::string defaultSupportFolder() {
    // Worked out once per process and kept afterwards.
    static const std::string folder = supportFolderBeside(hostLibraryPath());
    return folder;
}

std::vector<std::string> supportPath() {
    std::vector<std::string> folders;
    std::string part;
    // The appended ';' ends the last entry so the loop flushes it. Both ';' and ':' separate
    // entries, and empty entries are dropped, so "a;;b:c" yields a, b and c.
    for (char c : settingSupportPath() + ";") {
        if (c == ';' || c == ':') {
            if (!part.empty()) folders.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // Last, as a CAD installation's own support folder: a folder the user names wins.
    std::error_code ec;
    const std::string own = defaultSupportFolder();
    // Added only when it exists as a folder.
    if (!own.empty() && fs::is_directory(own, ec)) folders.push_back(own);
    return folders;
}

// Looks up `name` below `folder` (the current folder when empty), trying an exact match first.
// Otherwise it walks component by component: a component that exists as written is taken, else the
// first directory entry whose name matches without regard to case. A '..' is passed through
// untouched. Empty when a component has no match or the end is not a regular file.
std::string fileIgnoringCase(const std::string& folder, std::string_view name) {
    std::error_code ec;
    fs::path at = folder.empty() ? fs::path(".") : fs::path(folder);
    if (fs::is_regular_file(at / fs::path(name), ec)) return (at / fs::path(name)).string();
    for (const fs::path& part : fs::path(name).relative_path()) {
        const std::string wanted = part.string();
        if (wanted.empty() || wanted == ".") continue;
        if (wanted == "..") {
            at /= part;
            continue;
        }
        if (fs::exists(at / part, ec)) {
            at /= part;
            continue;
        }
        bool found = false;
        // Listing stops quietly on an error, which then counts as no match. When several entries
        // differ only in case, the first one the listing yields wins.
        for (fs::directory_iterator it(at, ec), end; !ec && it != end; it.increment(ec)) {
            if (equalsIgnoringCase(it->path().filename().string(), wanted)) {
                at = it->path();
                found = true;
                break;
            }
        }
        if (!found) return {};
    }
    return fs::is_regular_file(at, ec) ? at.string() : std::string();
}

// Searches the current folder, then the drawing's folder when a drawing path is given, then each
// support path folder in order. The first hit is stored as an absolute, normalised path; `path` is
// left alone on failure.
bool findSupportFileFor(std::string_view drawingPath, std::string_view name, std::string& path) {
    if (name.empty()) return false;
    std::error_code ec;
    auto usable = [&](const std::string& found) {
        if (found.empty()) return false;
        path = fs::absolute(found, ec).lexically_normal().string();
        return true;
    };
    fs::path given(name);
    // An absolute name is matched from the root, so its case may differ from the disk's too.
    if (given.is_absolute()) return usable(fileIgnoringCase("/", given.relative_path().string()));
    std::vector<std::string> folders{fs::current_path(ec).string()};
    if (!drawingPath.empty()) folders.push_back(fs::path(drawingPath).parent_path().string());
    for (std::string& f : supportPath()) folders.push_back(std::move(f));
    for (const std::string& folder : folders)
        if (usable(fileIgnoringCase(folder, name))) return true;
    return false;
}

// An untitled document has no folder of its own, so only the current folder and the support path
// are searched.
bool findSupportFile(DocumentImpl* doc, std::string_view name, std::string& path) {
    return findSupportFileFor(doc && doc->titled() ? doc->fileName() : std::string(), name, path);
}

}  // namespace arxhost
