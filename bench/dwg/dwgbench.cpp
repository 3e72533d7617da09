// Times the reading of one DWG drawing in its two steps, for run_bench.sh:
//   kstv_dwgbench DRAWING.dwg   prints convert_seconds (the converter, from its start to
//                               its end), read_seconds (the host reading the converted
//                               DXF) and dxf_bytes
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "arxhost/db.h"
#include "db/db_impl.h"
#include "db/dwg_conversion.h"
#include "db/dxf_loader.h"

namespace {
double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kstv_dwgbench DRAWING.dwg\n");
        return 2;
    }
    const std::string path = argv[1];
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    const auto t0 = std::chrono::steady_clock::now();
    arxhost::dwg::DwgConversion conversion(path, static_cast<std::uintmax_t>(st.st_size));
    std::string dxf, error;
    if (!conversion.wait(dxf, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const auto t1 = std::chrono::steady_clock::now();
    AcDbDatabase db(false, true);
    const arxhost::dxf::ConvertedFrom from{path};
    if (arxhost::dxf::loadDxf(db.impl(), dxf, _SH_DENYNO, &from) != Acad::eOk) {
        std::fprintf(stderr, "%s\n", db.lastErrorMessage().c_str());
        return 1;
    }
    const auto t2 = std::chrono::steady_clock::now();
    struct stat converted {};
    ::stat(dxf.c_str(), &converted);
    std::printf("convert_seconds=%.4f\nread_seconds=%.4f\ndxf_bytes=%lld\n", seconds(t0, t1),
                seconds(t1, t2), static_cast<long long>(converted.st_size));
    return 0;
}
