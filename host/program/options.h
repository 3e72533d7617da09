// The host program's command-line options, kept in the order given.
#pragma once

#include <string>
#include <vector>

namespace arxhost::program {

struct Step {
    enum Kind { Load, Lisp, Eval, Command, Script, Open, Dialogs };
    Kind kind;
    std::string value;
};

struct Options {
    std::vector<Step> steps;
    std::string registry;
    bool batch = false;
    bool help = false;
    bool gui = false;  // the main window instead of the terminal command line
};

// false with the message in error for an unknown option or a missing value.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);
const char* usageText();

}  // namespace arxhost::program
