// kstv_bench_dxflib: the baseline reader. Parses a DXF file with libdxflib into an adapter that
// keeps nothing, so the figure is the library's tokenising and dispatch cost alone.
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kstv_bench_dxflib FILE.dxf\n");
        return 2;
    }
    const std::string path = argv[1];
    // dxflib reports an unreadable file and an empty parse alike; check the file first so the
    // message says which.
    if (std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"),
                                                          &std::fclose);
        !f) {
        std::fprintf(stderr, "kstv_bench_dxflib: cannot open %s\n", path.c_str());
        return 1;
    }
    DL_CreationAdapter adapter;
    auto dxf = std::make_unique<DL_Dxf>();
    auto start = std::chrono::steady_clock::now();
    bool ok = dxf->in(path, &adapter);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
        std::fprintf(stderr, "kstv_bench_dxflib: dxflib could not read %s\n", path.c_str());
        return 1;
    }
    std::printf("read_seconds=%.6f\n", seconds);
    return 0;
}
