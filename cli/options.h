// The command line of the kestrovale front end.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kstv::cli {

struct CompareOptions {
    std::string oldPath, newPath;
    std::string outDir;                 // empty: where the settings put job directories
    bool basic = false;                 // overlay both drawings, no calculation
    std::optional<double> precision;    // this run only
    std::optional<bool> compareXdata;   // this run only
    bool pictures = true;
    int width = 1600, height = 1200;    // pictures
    bool lightBackground = false;
    bool verbose = false;               // show the host's own output
    bool list = false;                  // print the change list after the counts
    bool json = false;                  // print the change list's JSON, nothing else
    bool open = false;                  // open the report page in the user's viewer
    std::vector<std::string> supportDirs;  // searched for shape files, before the host's own
};

struct ParsedCommandLine {
    bool help = false;
    bool version = false;
    bool gui = false;                   // the host's window with both modules
    std::vector<std::string> drawings;  // opened in the window
    CompareOptions compare;
};

// Returns an empty text on success, else what is wrong.
std::string parseCommandLine(int argc, char** argv, ParsedCommandLine& out);
const char* usageText();

}  // namespace kstv::cli
