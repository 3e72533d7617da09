// The error boxes the modules showed during a run, read back from the dialog transcript:
// a marked-up drawing whose building failed is reported by one of them, never by a
// result.
#pragma once

#include <string>
#include <vector>

namespace kstv::cli {

// The texts of the "Kestrovale error" boxes recorded in the transcript at `path`.
std::vector<std::string> errorBoxesIn(const std::string& path);

}  // namespace kstv::cli
