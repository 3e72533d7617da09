/*
 * Holds a drawing file's advisory lock through a descriptor opened only for that lock, so the lock
 * lasts exactly as long as the descriptor stays open. acquire opens and locks before releasing any
 * earlier lock, so a failed attempt leaves the old lock in place. A move hands the descriptor over
 * and leaves the source at -1.
 */
#include "runtime/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace arxhost {

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

bool FileLock::acquire(const std::string& path, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        ::close(fd);
        error = e == EWOULDBLOCK ? path + ": the drawing is open in another program"
                                 : path + ": " + std::strerror(e);
        return false;
    }
    release();
    fd_ = fd;
    path_ = path;
    return true;
}

void FileLock::release() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor drops its lock
    fd_ = -1;
    path_.clear();
}

bool fileLockedElsewhere(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A shared probe fails with EWOULDBLOCK only against an exclusive holder; any other error, or
    // success, counts as not locked.
    bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

}  // namespace arxhost
