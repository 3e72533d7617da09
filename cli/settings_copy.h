// The front end runs the host on a private copy of the user's settings store, so options
// given for one run never change the stored preferences.
#pragma once

#include <string>

namespace kstv::cli {

// Copies the store at `from` (when it exists) to `to` with SQLite's online backup, which
// also takes what is still in the store's write-ahead log. Empty text on success.
std::string copySettingsStore(const std::string& from, const std::string& to);

}  // namespace kstv::cli
