// libFuzzer target for the DXF reader: any bytes either read into a drawing whose group
// lists can all be walked, or fail with a reason; never a crash, hang or runaway memory.
//
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DKSTV_FUZZ=ON -DKSTV_TESTS=OFF -DKSTV_BENCH=OFF
//   cmake --build build-fuzz --target fuzz_dxf_reader
//   build-fuzz/host/db/fuzz_dxf_reader tests/db/fuzz_corpus -max_len=65536
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "arxhost/db.h"
#include "db/db_impl.h"

namespace {
// The reader takes a path: the input goes into an in-memory file.
int inputFile() {
    static int fd = ::memfd_create("fuzz.dxf", 0);
    return fd;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int fd = inputFile();
    if (fd < 0 || ::ftruncate(fd, 0) != 0) return 0;
    if (size && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    AcDbDatabase db(false, true);
    if (db.readDwgFile(path.c_str(), _SH_DENYNO) != Acad::eOk) {
        if (db.lastErrorMessage().empty()) __builtin_trap();  // a failure must say why
        return 0;
    }
    db.impl().stubs.forEach([](arxhost::db::ObjStub& s) {
        ads_name name;
        if (acdbGetAdsName(name, AcDbObjectId(&s)) != Acad::eOk) return;
        acutRelRb(acdbEntGet(name));
    });
    return 0;
}
