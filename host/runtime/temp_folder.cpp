#include "runtime/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace arxhost {
namespace {

// Only a real folder (not a link to one) of this user, closed to everyone else, is
// taken: in a folder that others can write, one of them could have made the name first.
bool IsPrivateFolder(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

}  // namespace

std::string privateFolderIn(const std::string& base) {
    const std::string fixed = base + "/arxhost-" + std::to_string(::geteuid());
    ::mkdir(fixed.c_str(), 0700);  // there already after the first session
    if (IsPrivateFolder(fixed)) return fixed;
    std::string fresh = fixed + "-XXXXXX";
    if (::mkdtemp(fresh.data()) != nullptr) return fresh;
    return {};
}

std::string userTempFolder() {
    const char* given = std::getenv("TMPDIR");
    std::string folder;
    if (given && *given) {
        folder = given;
    } else {
        // Made once per process: a fresh folder made because the fixed one was taken
        // stays this session's folder.
        static std::once_flag once;
        static std::string own;
        std::call_once(once, [] { own = privateFolderIn("/tmp"); });
        folder = own.empty() ? "/tmp/arxhost-" + std::to_string(::geteuid()) : own;
    }
    if (folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace arxhost
