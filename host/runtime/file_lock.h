// The advisory lock a document holds on its drawing file while it is open.
#pragma once

#include <string>

namespace arxhost {

class FileLock {
  public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;

    // Takes an exclusive lock without waiting; false with the reason when another
    // process (or another document of this one) holds the file.
    bool acquire(const std::string& path, std::string& error);
    void release();
    bool held() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

  private:
    int fd_ = -1;
    std::string path_;
};

// Whether some process holds an exclusive lock on the file (false when it is missing).
bool fileLockedElsewhere(const std::string& path);

}  // namespace arxhost
