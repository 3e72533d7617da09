/*
 * Resolves relative paths against the folder the process started in, and says in a few words why a
 * path is not a usable regular file.
 */
#include "arxhost/paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string arxhostStartFolder() {
    // Taken at the first question, which the session asks as it starts.
    static const std::string folder = [] {
        std::error_code error;
        const fs::path current = fs::current_path(error);
        return error ? std::string("/") : current.string();
    }();
    return folder;
}

std::string arxhostFullPath(const std::string& path) {
    // An empty path stays empty rather than becoming the start folder.
    if (path.empty()) return path;
    const fs::path given(path);
    const fs::path full = given.is_absolute() ? given : fs::path(arxhostStartFolder()) / given;
    // lexically_normal drops "." and ".." by text alone, without following links: "a/../b.dwg"
    // gives START/b.dwg.
    return full.lexically_normal().string();
}

// Empty for a regular file, else a short reason.
std::string arxhostRegularFileProblem(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return errno == ENOENT ? "no such file" : std::strerror(errno);
    if (S_ISREG(status.st_mode)) return {};
    if (S_ISDIR(status.st_mode)) return "is a folder";
    return "is not a regular file";
}
