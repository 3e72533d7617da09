/*
 * Scans the dialog transcript line by line for records of the "Kestrovale error" box and returns
 * their texts, unescaped, in file order.
 */
#include "error_boxes.h"

#include <fstream>

namespace kstv::cli {

namespace {

// The transcript quotes texts with backslash escapes for quotes, backslashes, line
// breaks and tabs.
std::string unquoted(const std::string& quoted) {
    std::string out;
    // The first and last characters are the quotes, so they are skipped.
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        char c = quoted[i];
        // A backslash is treated as an escape only when a character other than the closing quote
        // follows it.
        if (c == '\\' && i + 2 < quoted.size()) {
            c = quoted[++i];
            c = c == 'n' ? '\n' : c == 't' ? '\t' : c;
        }
        out += c;
    }
    return out;
}

}  // namespace

std::vector<std::string> errorBoxesIn(const std::string& path) {
    static const std::string kPrefix = "message \"Kestrovale error\" error owner ";
    std::vector<std::string> boxes;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with(kPrefix)) continue;
        // The text begins two characters after the match, at its opening quote.
        const std::size_t text = line.find(": \"", kPrefix.size());
        if (text != std::string::npos) boxes.push_back(unquoted(line.substr(text + 2)));
    }
    return boxes;
}

}  // namespace kstv::cli
