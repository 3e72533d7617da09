// Reads one drawing and renders it to SVG and to PNG, timing each step, for run_bench.sh.
//   kstv_renderbench FILE OUTDIR [--size WxH]
// prints key=value lines: entities, read_/svg_/png_seconds (wall), the same as _cpu_seconds
// (user and system time of all threads), svg_bytes, png_bytes, rss_read_kb (peak after
// reading) and peak_rss_kb (peak of the whole run).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "arxhost/db.h"
#include "arxhost/render.h"

namespace {

struct Clock {
    std::chrono::steady_clock::time_point wall;
    double cpu;
};

Clock now() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    auto sec = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return {std::chrono::steady_clock::now(), sec(ru.ru_utime) + sec(ru.ru_stime)};
}

void report(const char* step, const Clock& a, const Clock& b) {
    std::printf("%s_seconds=%.4f\n", step, std::chrono::duration<double>(b.wall - a.wall).count());
    std::printf("%s_cpu_seconds=%.4f\n", step, b.cpu - a.cpu);
}

long peakRssKb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

bool render(AcDbDatabase& db, const std::string& out, const RenderOptions& opt, const char* step) {
    RenderReport rep;
    Clock a = now();
    if (arxhostRenderDrawing(&db, out.c_str(), opt, &rep) != Acad::eOk) {
        std::fprintf(stderr, "kstv_renderbench: %s\n", rep.message.c_str());
        return false;
    }
    Clock b = now();
    report(step, a, b);
    std::error_code ec;
    std::printf("%s_bytes=%ju\n", step,
                static_cast<std::uintmax_t>(std::filesystem::file_size(out, ec)));
    if (std::strcmp(step, "svg") == 0) std::printf("entities=%zu\n", rep.stats.entities);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    RenderOptions opt;
    bool sizeOk = true;
    if (argc == 5 && std::strcmp(argv[3], "--size") == 0)
        sizeOk = std::sscanf(argv[4], "%dx%d", &opt.width, &opt.height) == 2;
    if ((argc != 3 && argc != 5) || !sizeOk) {
        std::fprintf(stderr, "usage: kstv_renderbench FILE OUTDIR [--size WxH]\n");
        return 2;
    }
    std::string dir = argv[2];
    Clock a = now();
    AcDbDatabase db(false, true);
    if (db.readDwgFile(argv[1]) != Acad::eOk) {
        std::fprintf(stderr, "kstv_renderbench: %s\n", db.lastErrorMessage().c_str());
        return 1;
    }
    Clock b = now();
    report("read", a, b);
    std::printf("rss_read_kb=%ld\n", peakRssKb());
    if (!render(db, dir + "/picture.svg", opt, "svg")) return 1;
    if (!render(db, dir + "/picture.png", opt, "png")) return 1;
    std::printf("peak_rss_kb=%ld\n", peakRssKb());
    return 0;
}
