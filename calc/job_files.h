// The job's files on disk: the reason a file could not be written, the closing of a
// written report with its check, and the removal of what a failed job made.
#pragma once

#include <string>
#include <vector>

#include "CL_job.h"

// The line a failure message ends with: "\n<path>: <the system's reason for the error>".
std::string FileReason(const std::string& path, int error);
std::string FileReason(const std::string& path, const std::string& reason);

// Flushes and closes the file; empty when every write reached the disk, otherwise the
// system's reason for the first failure seen (a write that failed earlier counts too).
std::string CloseWrittenFile(ReportFile& file);

// The job directory once the job has made it. Unless kept, it goes again when the job
// ends: the job's own output files first, then the directory itself when nothing else
// is left in it, so a retry takes the plain name again.
class MadeJobDirectory {
  public:
    MadeJobDirectory() = default;
    ~MadeJobDirectory();
    MadeJobDirectory(const MadeJobDirectory&) = delete;
    MadeJobDirectory& operator=(const MadeJobDirectory&) = delete;

    void made(std::string directory, std::vector<std::string> outputFiles);
    // The job succeeded: its directory and files stay.
    void keep();

  private:
    std::string directory_;
    std::vector<std::string> outputFiles_;
};
