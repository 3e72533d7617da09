/*
 * Turns argv into an Options value in one left-to-right pass. Flag options set booleans, step
 * options append a Step in the order given, and --render expands into an Open step followed by an
 * SVGOUT or PNGOUT command step. Only arguments beginning with "--" are split at '=', so
 * '--eval=(+ 1 2)' and '--eval' '(+ 1 2)' give the same step. Parsing stops at the first error and
 * leaves a message in error; steps added before that point stay in options.
 */
#include "options.h"

#include <cstring>

namespace arxhost::program {

namespace {
// Maps an option name to the kind of step it produces.
struct Known {
    const char* name;
    Step::Kind kind;
};
// Searched linearly by parseOptions; a name not listed here, other than the flags and --registry,
// is rejected as unknown.
const Known kSteps[] = {
    {"--load", Step::Load},       {"--lisp", Step::Lisp},     {"--eval", Step::Eval},
    {"--command", Step::Command}, {"--script", Step::Script}, {"--open", Step::Open},
    {"--dialogs", Step::Dialogs},
};
}  // namespace

bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        // --name=value and --name value are the same.
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        if (arg == "--batch") {
            options.batch = true;
            continue;
        }
        if (arg == "--gui") {
            options.gui = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg == "--render") {
            // --render DRAWING OUT [--size WxH]: open, then SVGOUT or PNGOUT.
            if (i + 2 >= argc) {
                error = "option --render needs a drawing and a picture file";
                return false;
            }
            std::string drawing = argv[++i], out = argv[++i], size;
            // --size is taken only when it directly follows OUT and has a value after it;
            // otherwise the next pass sees it as an unknown option.
            if (i + 2 < argc && std::strcmp(argv[i + 1], "--size") == 0) {
                size = argv[i + 2];
                i += 2;
            }
            // The extension test is case sensitive, so OUT.PNG is refused.
            bool svg = out.size() >= 4 && out.compare(out.size() - 4, 4, ".svg") == 0;
            bool png = out.size() >= 4 && out.compare(out.size() - 4, 4, ".png") == 0;
            if (!svg && !png) {
                error = "option --render writes .svg or .png files, not " + out;
                return false;
            }
            std::string quoted;
            // Double quotes in the picture name are backslash-escaped so the path stays one quoted
            // argument of the command line.
            for (char c : out) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
            options.steps.push_back({Step::Open, drawing});
            options.steps.push_back({Step::Command, std::string(svg ? "SVGOUT" : "PNGOUT") + " \"" +
                                                        quoted + "\" " + (size.empty() ? std::string("\"\"") : size)});
            continue;
        }
        // --registry is the only value option that is not a step; when it is given more than once,
        // the last value wins.
        bool needsValue = arg == "--registry";
        const Known* step = nullptr;
        for (const Known& k : kSteps)
            if (arg == k.name) step = &k;
        if (!step && !needsValue) {
            error = "unknown option " + arg;
            return false;
        }
        // In the separated form the next argument is taken whatever it looks like, so '--eval
        // --batch' evaluates the text --batch.
        if (!hasValue) {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        if (step)
            options.steps.push_back({step->kind, value});
        else
            options.registry = value;
    }
    return true;
}

const char* usageText() {
    return "usage: arxhost [options]\n"
           "  --load FILE.arx    load a plug-in module\n"
           "  --lisp FILE.lsp    load a LISP file into every document, present and future\n"
           "  --eval EXPR        evaluate LISP in the current document and print the value\n"
           "  --command LINE     run one command line\n"
           "  --script FILE      run a file of command lines\n"
           "  --open DRAWING     open a drawing as a document\n"
           "  --registry FILE    use this settings store instead of the user's\n"
           "  --dialogs FILE     answer dialogs from this dialog script\n"
           "  --render DRAWING OUT.svg|OUT.png [--size WxH]\n"
           "                     open a drawing and write a picture of it\n"
           "  --batch            never wait for a person; end after the last step\n"
           "  --gui              open the host's main window (documents, command line,\n"
           "                     dialogs as windows); the other steps run in it\n"
           "Options run in the order given. Without --eval, --command or --script (and\n"
           "without --batch) the host is an interactive command line.\n";
}

}  // namespace arxhost::program
