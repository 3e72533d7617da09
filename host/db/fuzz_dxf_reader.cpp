// libFuzzer target for the DXF reader: any bytes either read into a drawing whose group
// lists can all be walked, or fail with a reason; never a crash, hang or runaway memory.
// The one-at-a-time group reader must hand out exactly the groups of the chains.
//
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DKSTV_FUZZ=ON -DKSTV_TESTS=OFF -DKSTV_BENCH=OFF
//   cmake --build build-fuzz --target fuzz_dxf_reader
//   build-fuzz/host/db/fuzz_dxf_reader tests/db/fuzz_corpus -max_len=65536
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "arxhost/db.h"
#include "db/db_impl.h"

namespace {
bool sameValue(const resbuf& a, const resbuf& b) {
    if (a.restype != b.restype) return false;
    switch (acutRbKind(a.restype)) {
        case RbKind::Point:
            return std::memcmp(a.resval.rpoint, b.resval.rpoint, sizeof a.resval.rpoint) == 0;
        case RbKind::Real:
            return std::memcmp(&a.resval.rreal, &b.resval.rreal, sizeof a.resval.rreal) == 0;
        case RbKind::Short:
            return a.resval.rint == b.resval.rint;
        case RbKind::Long:
            return a.resval.rlong == b.resval.rlong;
        case RbKind::Int64:
            return a.resval.mnInt64 == b.resval.mnInt64;
        case RbKind::Name:
            return a.resval.rlname[0] == b.resval.rlname[0] &&
                   a.resval.rlname[1] == b.resval.rlname[1];
        case RbKind::Binary:
            return a.resval.rbinary.clen == b.resval.rbinary.clen &&
                   std::memcmp(a.resval.rbinary.buf, b.resval.rbinary.buf,
                               static_cast<std::size_t>(a.resval.rbinary.clen)) == 0;
        case RbKind::Text:
        case RbKind::Handle:
            return (a.resval.rstring == nullptr) == (b.resval.rstring == nullptr) &&
                   (!a.resval.rstring || std::strcmp(a.resval.rstring, b.resval.rstring) == 0);
        case RbKind::None:
            return true;
    }
    return true;
}

// The reader against the chain acdbEntGet (and acdbEntGetX with every application) builds.
void checkReader(const ads_name name, bool withXdata) {
    resbuf all{};
    all.restype = RTSTR;
    char star[] = "*";
    all.resval.rstring = star;
    resbuf* chain = withXdata ? acdbEntGetX(name, &all) : acdbEntGet(name);
    AcDbEntityGroupReader reader(name, withXdata);
    if (reader.valid() != (chain != nullptr)) __builtin_trap();
    resbuf group;
    const resbuf* expected = chain;
    while (reader.next(group)) {
        if (!expected || group.rbnext || !sameValue(group, *expected)) __builtin_trap();
        expected = expected->rbnext;
    }
    if (expected) __builtin_trap();
    acutRelRb(chain);
}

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
        checkReader(name, false);
        checkReader(name, true);
    });
    return 0;
}
