/*
 * Turns the command line into a ParsedCommandLine and supplies the usage text. A help or version
 * word in first place ends parsing at once. After that the first word picks the command. gui
 * collects drawing paths and refuses options. compare walks the remaining arguments once, filling
 * CompareOptions from flags and their values and taking the first two bare words as the old and
 * new drawing; afterwards it refuses combinations a compare run cannot honour. Each failure comes
 * back as a message, with an empty text for success, and out may already be partly filled when a
 * message is returned.
 */
#include "options.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace kstv::cli {

// Lists each --option that the compare branch of parseCommandLine accepts, so a new option there
// needs its line here as well.
const char* usageText() {
    return "usage: kestrovale compare OLD NEW [options]\n"
           "       kestrovale gui [DRAWING...]\n"
           "\n"
           "gui opens the host's window with both modules and the LISP commands loaded,\n"
           "and the drawings given; its Kestrovale menu runs comparisons interactively.\n"
           "\n"
           "Compares two revisions of a drawing (DXF files) and writes marked-up drawings,\n"
           "their pictures and two reports into a job directory.\n"
           "\n"
           "options:\n"
           "  --out DIR          make the job directory in DIR (default: as the settings say)\n"
           "  --basic            overlay the whole old and new drawing in two colours only\n"
           "  --precision P      largest difference at which two numbers count as equal\n"
           "  --no-xdata         leave extended entity data out of the comparison\n"
           "  --xdata            take extended entity data into the comparison\n"
           "  --no-pictures      write no PNG and SVG pictures\n"
           "  --size WxH         size of the pictures in pixels (default 1600x1200)\n"
           "  --light            pictures on a light background (default dark)\n"
           "  --support DIR      also look for shape and font files in DIR (may be repeated)\n"
           "  --verbose          show what the host prints while it works\n"
           "  --list             print what changed after the counts, one line per entity\n"
           "  --json             print the change list as JSON and nothing else\n"
           "  --open             open the report page with your viewer\n"
           "\n"
           "Options apply to this run only; stored preferences are not changed.\n"
           "Exit status: 0 no differences, 1 differences found, 2 error.\n";
}

namespace {

// Splits at the first 'x' and requires each side to be digits from end to end: "1600x1200" gives
// 1600 and 1200, while "1600x", "x1200", "1x2x3", "0x100" and any side above 16384 are refused. w
// and h may already be changed when false comes back, which the caller answers with an error.
bool parseSize(std::string_view text, int& w, int& h) {
    auto x = text.find('x');
    if (x == std::string_view::npos) return false;
    auto a = std::from_chars(text.data(), text.data() + x, w);
    auto b = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
    return a.ec == std::errc() && a.ptr == text.data() + x && b.ec == std::errc() &&
           b.ptr == text.data() + text.size() && w > 0 && h > 0 && w <= 16384 && h <= 16384;
}

}  // namespace

std::string parseCommandLine(int argc, char** argv, ParsedCommandLine& out) {
    // argv[0] is the program path and is skipped.
    int i = 1;
    if (i < argc) {
        std::string_view first = argv[i];
        // Help and version are recognised here only as the very first word, and nothing else is
        // parsed after them; later, help is looked for again inside each command's arguments,
        // version is not.
        if (first == "-h" || first == "--help" || first == "help") {
            out.help = true;
            return {};
        }
        if (first == "--version") {
            out.version = true;
            return {};
        }
    }
    // No arguments at all is an error, not a request for help.
    if (i >= argc) return "no command given";
    if (std::string_view(argv[i]) == "gui") {
        out.gui = true;
        for (++i; i < argc; ++i) {
            std::string_view a = argv[i];
            if (a == "-h" || a == "--help") {
                out.help = true;
                return {};
            }
            // Only words beginning with "--" are refused; anything else, including a word with a
            // single dash, is taken as a drawing path.
            if (a.starts_with("--")) return "unknown option " + std::string(a);
            out.drawings.emplace_back(a);
        }
        return {};
    }
    if (std::string_view(argv[i]) != "compare") return "unknown command " + std::string(argv[i]);
    ++i;
    CompareOptions& o = out.compare;
    int positional = 0;
    for (; i < argc; ++i) {
        std::string_view a = argv[i];
        // Takes the following argument as the option's value and moves i past it; false when the
        // option is the last word. The value is taken as it stands, so in "--out --basic" the
        // folder is "--basic".
        auto value = [&](std::string& v) -> bool {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "-h" || a == "--help") {
            out.help = true;
            return {};
        } else if (a == "--out") {
            // An empty folder is refused so that an empty outDir keeps meaning the settings'
            // directory.
            if (!value(o.outDir) || o.outDir.empty()) return "--out needs a folder";
        } else if (a == "--basic") {
            o.basic = true;
        } else if (a == "--precision") {
            if (!value(v)) return "--precision needs a number";
            double p = 0;
            // The whole text must be read as a number: "0.5" and "0" pass, "0.5mm", "-1", "inf"
            // and "nan" are refused by one of the checks below.
            auto r = std::from_chars(v.data(), v.data() + v.size(), p);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !std::isfinite(p) || p < 0)
                return "--precision: not a number of zero or more: " + v;
            o.precision = p;
        } else if (a == "--no-xdata") {
            // The later of --xdata and --no-xdata wins; with neither, compareXdata stays unset.
            o.compareXdata = false;
        } else if (a == "--xdata") {
            o.compareXdata = true;
        } else if (a == "--no-pictures") {
            o.pictures = false;
        } else if (a == "--size") {
            if (!value(v) || !parseSize(v, o.width, o.height))
                return "--size needs WIDTHxHEIGHT in pixels, such as 1600x1200";
        } else if (a == "--light") {
            o.lightBackground = true;
        } else if (a == "--support") {
            if (!value(v) || v.empty()) return "--support needs a folder";
            // Each repetition appends, so folders are kept in the order given.
            o.supportDirs.push_back(v);
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--list") {
            o.list = true;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--open") {
            o.open = true;
        } else if (a.starts_with("--")) {
            return "unknown option " + std::string(a);
        } else if (positional == 0) {
            o.oldPath = a;
            ++positional;
        } else if (positional == 1) {
            o.newPath = a;
            ++positional;
        } else {
            return "too many drawings: " + std::string(a);
        }
    }
    // Checked after the whole walk, since the drawings may come last.
    if (positional < 2) return "compare needs an old and a new drawing";
    // These pairs are refused only once every argument has been read, so their order on the line
    // does not matter.
    if (o.list && o.json) return "--list and --json cannot be given together";
    if (o.basic && (o.list || o.json)) return "--basic makes no change list for --list or --json";
    if (o.basic && o.open) return "--basic makes no report page for --open";
    return {};
}

}  // namespace kstv::cli
