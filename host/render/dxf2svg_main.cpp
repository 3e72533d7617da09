// kstv_render: renders a drawing file to SVG or PNG from the command line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "arxhost/db.h"
#include "arxhost/render.h"

namespace {

// Prints the synopsis to stderr and returns 2, the exit code main uses for every argument error.
int usage() {
    std::fprintf(stderr,
                 "usage: kstv_render IN.dxf OUT.svg|OUT.png [--size WxH] [--light]\n"
                 "                   [--window X0,Y0,X1,Y1 | --current-view] [--verbose]\n");
    return 2;
}

// Accepts only "WxH" with nothing after the height; for example "800x600" sets 800 and 600, while
// "800x600px", "x600" or "0x600" return false and leave w and h untouched. Both sides must lie in
// 1 to 16384.
bool parseSize(const char* s, int& w, int& h) {
    char* end = nullptr;
    long a = std::strtol(s, &end, 10);
    if (end == s || (*end != 'x' && *end != 'X')) return false;
    const char* rest = end + 1;
    long b = std::strtol(rest, &end, 10);
    if (end == rest || *end) return false;
    if (a < 1 || b < 1 || a > 16384 || b > 16384) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

bool parseWindow(const char* s, RenderOptions& o) {
    double v[4];
    int n = 0;
    // %n records how many characters the four numbers used, so a nonzero s[n] rejects trailing
    // text such as a fifth value; the options change only on success.
    if (std::sscanf(s, "%lf,%lf,%lf,%lf%n", &v[0], &v[1], &v[2], &v[3], &n) != 4 || s[n])
        return false;
    o.useWindow = true;
    o.windowMinX = v[0];
    o.windowMinY = v[1];
    o.windowMaxX = v[2];
    o.windowMaxY = v[3];
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    RenderOptions opt;
    bool verbose = false;
    // Options start after the input (argv[1]) and output (argv[2]) paths. An unknown option, or
    // --size or --window given last with no value, falls through to usage.
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            // The pre-increment consumes the value, so the loop does not read it again as an
            // option.
            if (!parseSize(argv[++i], opt.width, opt.height)) {
                std::fprintf(stderr, "kstv_render: bad size '%s' (want WxH, 1 to 16384)\n",
                             argv[i]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--verbose") == 0) {
            verbose = true;
        } else if (std::strcmp(argv[i], "--current-view") == 0) {
            opt.useCurrentView = true;
        } else if (std::strcmp(argv[i], "--light") == 0) {
            opt.background = arxhost::render::Background::Light;
        } else if (std::strcmp(argv[i], "--window") == 0 && i + 1 < argc) {
            if (!parseWindow(argv[++i], opt)) {
                std::fprintf(stderr, "kstv_render: bad window '%s' (want X0,Y0,X1,Y1)\n", argv[i]);
                return 2;
            }
        } else {
            return usage();
        }
    }
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    Clock::time_point t0 = Clock::now();
    AcDbDatabase db(false, true);
    // A read failure prints the database's own message and exits 1, which keeps it apart from the
    // exit code 2 for bad arguments.
    if (db.readDwgFile(argv[1]) != Acad::eOk) {
        std::fprintf(stderr, "kstv_render: %s\n", db.lastErrorMessage().c_str());
        return 1;
    }
    // t1 splits the elapsed time into read and render phases for the --verbose line.
    Clock::time_point t1 = Clock::now();
    RenderReport report;
    if (arxhostRenderDrawing(&db, argv[2], opt, &report) != Acad::eOk) {
        std::fprintf(stderr, "kstv_render: %s\n", report.message.c_str());
        return 1;
    }
    if (verbose) {
        const arxhost::render::View& v = report.view;
        // The window's far corner is the view origin plus its pixel size over its scale; for
        // example x0 10, width 1000 and scale 4 give a right edge of 260.
        std::fprintf(stderr,
                     "kstv_render: %zu entities; window %g,%g,%g,%g; read %.2f s, render %.2f s\n",
                     report.stats.entities, v.x0, v.y0, v.x0 + v.width / v.scale,
                     v.y0 + v.height / v.scale, seconds(t0, t1), seconds(t1, Clock::now()));
    }
    // Skipped entity kinds and truncation are reported even without --verbose, and the exit code
    // is still 0.
    for (const auto& [kind, n] : report.stats.skippedKinds)
        std::fprintf(stderr, "kstv_render: not drawn: %zu %s\n", n, kind.c_str());
    if (report.stats.truncated)
        std::fprintf(stderr, "kstv_render: the drawing was cut short: too many points\n");
    return 0;
}
