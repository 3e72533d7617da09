// The change list a job wrote (KSTV_CHG.JSON), read back and printed in a form like a
// difference listing: one line per entity ("-" erased, "+" added, "~" changed), indented
// lines per property when there are several, then the table entries and variables.
#pragma once

#include <string>

namespace kstv::cli {

// Reads the file whole; empty text on success, else what is wrong with it.
std::string readChangeListFile(const std::string& path, std::string& text);

// The listing of the JSON text; on a text that is not such a list, the error is set and
// the listing empty.
std::string changeListText(const std::string& json, std::string& error);

}  // namespace kstv::cli
