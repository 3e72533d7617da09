/*
 * Text helpers for the command line: splitting typed text into words, stripping command-name
 * prefixes, and the ASCII case folding used when commands are looked up.
 */
#include "runtime/command_line.h"

#include <cctype>

namespace arxhost {

// For example, ZOOM "my ""big"" file" W gives the words ZOOM, my "big" file and W. An unclosed
// quote runs to the end of the line, and "" gives an empty word, which acts as Enter.
std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            while (i < line.size()) {
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        word += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                word += line[i++];
            }
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

// Any run of leading "_" and "." is removed. A "." anywhere in that run sets builtinOnly, so
// "._LINE" and "_.LINE" both give LINE with the flag set.
std::string_view stripCommandPrefixes(std::string_view name, bool* builtinOnly) {
    if (builtinOnly) *builtinOnly = false;
    while (!name.empty() && (name.front() == '_' || name.front() == '.')) {
        if (name.front() == '.' && builtinOnly) *builtinOnly = true;
        name.remove_prefix(1);
    }
    return name;
}

std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // Strings of different lengths never match; after that, characters are compared after toupper.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace arxhost
