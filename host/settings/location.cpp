#include "settings/location.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

namespace {

std::mutex chosenPathMutex;
std::string chosenPath;  // set by arxhostSetRegistryPath, empty for the default

std::string nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

LONG statusOfErrno(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return ERROR_PATH_NOT_FOUND;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        default:
            return ERROR_CANTOPEN;
    }
}

LONG failure(int error, const std::string& what, const std::string& path, std::string& message) {
    message = what + " " + path + ": " + std::strerror(error);
    return statusOfErrno(error);
}

}  // namespace

namespace arxhost::settings {

LONG prepareStoreFile(const std::string& path, std::string& error) {
    // Each missing folder on the way down is created private to the user.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return failure(errno, "cannot create folder", folder, error);
    }
    // SQLite would create the file with the umask's mode; making it first keeps the
    // settings private, and its journal files take the same mode.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return failure(errno, "cannot open settings store", path, error);
    ::close(fd);
    return ERROR_SUCCESS;
}

}  // namespace arxhost::settings

void arxhostSetRegistryPath(const char* path) {
    std::string chosen = path == nullptr ? std::string() : std::string(path);
    // A relative name means the folder current now; opened later, after something made
    // another folder current, it would name another store.
    if (!chosen.empty() && !chosen.starts_with('/')) {
        std::error_code error;
        std::filesystem::path full = std::filesystem::absolute(chosen, error);
        if (!error) chosen = full.lexically_normal().string();
    }
    std::lock_guard lock(chosenPathMutex);
    chosenPath = std::move(chosen);
}

std::string arxhostRegistryPath() {
    {
        std::lock_guard lock(chosenPathMutex);
        if (!chosenPath.empty()) return chosenPath;
    }
    if (std::string env = nonEmptyEnv("ARXHOST_REGISTRY"); !env.empty()) return env;
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules say.
    if (std::string config = nonEmptyEnv("XDG_CONFIG_HOME"); config.starts_with('/'))
        return config + "/arxhost/registry.sqlite3";
    if (std::string home = nonEmptyEnv("HOME"); !home.empty())
        return home + "/.config/arxhost/registry.sqlite3";
    return std::string();
}
