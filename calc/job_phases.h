// Times the phases of a compare job for the benchmark. Only when the environment names a
// file in KSTV_JOB_PHASES; the file then gets one line "PHASE SECONDS" per phase that
// ended, written when the job ends, whichever way it ends.
#pragma once

#include <chrono>
#include <string>
#include <vector>

class JobPhaseLog {
  public:
    JobPhaseLog();
    ~JobPhaseLog();
    JobPhaseLog(const JobPhaseLog&) = delete;
    JobPhaseLog& operator=(const JobPhaseLog&) = delete;
    // Ends the phase running since the last mark (or since the job started).
    void end(const char* phase);

  private:
    std::string path_;
    std::chrono::steady_clock::time_point last_;
    std::vector<std::pair<const char*, double>> phases_;
};
