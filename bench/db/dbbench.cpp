// Times the host's reading (full model built) and saving of one drawing, for run_bench.sh.
//   kstv_dbbench read FILE        prints read_seconds and peak_rss_kb
//   kstv_dbbench save FILE OUT    also saves, and prints save_seconds
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "arxhost/db.h"

namespace {
double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}
long peakRssKb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}
}  // namespace

int main(int argc, char** argv) {
    bool save = argc == 4 && std::strcmp(argv[1], "save") == 0;
    if (!(argc == 3 && std::strcmp(argv[1], "read") == 0) && !save) {
        std::fprintf(stderr, "usage: kstv_dbbench read FILE | save FILE OUT\n");
        return 2;
    }
    auto t0 = std::chrono::steady_clock::now();
    AcDbDatabase db(false, true);
    if (db.readDwgFile(argv[2]) != Acad::eOk) {
        std::fprintf(stderr, "%s\n", db.lastErrorMessage().c_str());
        return 1;
    }
    auto t1 = std::chrono::steady_clock::now();
    std::printf("read_seconds=%.4f\n", seconds(t0, t1));
    std::printf("peak_rss_kb=%ld\n", peakRssKb());
    std::printf("objects=%ld\n", db.approxNumObjects());
    if (save) {
        auto t2 = std::chrono::steady_clock::now();
        if (db.saveAs(argv[3]) != Acad::eOk) {
            std::fprintf(stderr, "%s\n", db.lastErrorMessage().c_str());
            return 1;
        }
        auto t3 = std::chrono::steady_clock::now();
        std::printf("save_seconds=%.4f\n", seconds(t2, t3));
    }
    return 0;
}
