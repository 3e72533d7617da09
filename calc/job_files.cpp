#include "job_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
constexpr const char* kUnknownReason = "the file could not be written whole";
}

std::string FileReason(const std::string& path, const std::string& reason) {
    return "\n" + path + ": " + reason;
}

std::string FileReason(const std::string& path, int error) {
    return FileReason(path, error ? std::strerror(error) : kUnknownReason);
}

std::string CloseWrittenFile(ReportFile& file) {
    std::FILE* stream = file.release();
    if (!stream) return {};
    // The error indicator keeps a failure of an earlier write, whose errno is gone; the
    // flush of what is still buffered usually fails again for the same reason.
    errno = 0;
    const bool flushed = std::fflush(stream) == 0;
    int error = flushed ? 0 : errno;
    const bool written = flushed && !std::ferror(stream);
    errno = 0;
    const bool closed = std::fclose(stream) == 0;
    if (!closed && written) error = errno;
    if (written && closed) return {};
    return error ? std::strerror(error) : kUnknownReason;
}

MadeJobDirectory::~MadeJobDirectory() {
    if (directory_.empty()) return;
    // Everything the job still holds is closed and released before its files go.
    CalcState().job.Release();
    for (const std::string& file : outputFiles_) std::remove(file.c_str());
    ::rmdir(directory_.c_str());
}

void MadeJobDirectory::made(std::string directory, std::vector<std::string> outputFiles) {
    directory_ = std::move(directory);
    outputFiles_ = std::move(outputFiles);
}

void MadeJobDirectory::keep() {
    directory_.clear();
    outputFiles_.clear();
}
