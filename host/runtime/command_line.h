// Splitting command-line text into a command and its answers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace arxhost {

// Words separated by blanks (a blank is Enter at the command line); an answer that holds
// blanks is written in double quotes, "" inside quotes standing for one quote.
std::vector<std::string> splitCommandLine(std::string_view line);
// The command name without the "_" (untranslated) and "." (built-in) prefixes.
std::string_view stripCommandPrefixes(std::string_view name, bool* builtinOnly = nullptr);
std::string upperAscii(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace arxhost
