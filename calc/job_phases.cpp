/*
 * Keeps each phase's steady-clock duration since the previous mark in memory, and writes them only
 * from the destructor.
 */
#include "job_phases.h"

#include <cstdio>
#include <cstdlib>

JobPhaseLog::JobPhaseLog() : last_(std::chrono::steady_clock::now()) {
    if (const char* path = std::getenv("KSTV_JOB_PHASES")) path_ = path;
}

void JobPhaseLog::end(const char* phase) {
    if (path_.empty()) return;
    auto now = std::chrono::steady_clock::now();
    // Only the pointer is stored, so the phase name must outlive the log.
    phases_.emplace_back(phase, std::chrono::duration<double>(now - last_).count());
    last_ = now;
}

JobPhaseLog::~JobPhaseLog() {
    if (path_.empty()) return;
    if (std::FILE* f = std::fopen(path_.c_str(), "w")) {
        for (const auto& [phase, seconds] : phases_) std::fprintf(f, "%s %.4f\n", phase, seconds);
        std::fclose(f);
    }
}
