// libFuzzer target for saving: any drawing the reader accepts is saved, and the saved
// file must read back and save again to the same bytes. A save that writes something
// its own reader refuses, or that loses or changes data on each pass, traps.
//
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DKSTV_FUZZ=ON -DKSTV_TESTS=OFF -DKSTV_BENCH=OFF
//   cmake --build build-fuzz --target fuzz_dxf_roundtrip
//   build-fuzz/host/db/fuzz_dxf_roundtrip tests/db/fuzz_corpus -max_len=65536
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "arxhost/db.h"

namespace {
// The reader takes a path: the input goes into an in-memory file.
int inputFile() {
    static int fd = ::memfd_create("fuzz.dxf", 0);
    return fd;
}

// Saving renames a temporary file in the target's folder, so the saves go to a real one.
const std::string& saveFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/kstv-fuzz-save-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return made ? std::string(made) : std::string();
    }();
    return folder;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int fd = inputFile();
    if (fd < 0 || saveFolder().empty() || ::ftruncate(fd, 0) != 0) return 0;
    if (size && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    const std::string input = "/proc/self/fd/" + std::to_string(fd);
    const std::string first = saveFolder() + "/first.dxf";
    const std::string second = saveFolder() + "/second.dxf";
    {
        AcDbDatabase db(false, true);
        if (db.readDwgFile(input.c_str(), _SH_DENYNO) != Acad::eOk) return 0;
        if (db.saveAs(first.c_str(), false) != Acad::eOk) {
            std::fprintf(stderr, "save failed: %s\n", db.lastErrorMessage().c_str());
            __builtin_trap();
        }
    }
    {
        AcDbDatabase db(false, true);
        if (db.readDwgFile(first.c_str(), _SH_DENYNO) != Acad::eOk) {
            std::fprintf(stderr, "saved file refused: %s\n", db.lastErrorMessage().c_str());
            __builtin_trap();
        }
        if (db.saveAs(second.c_str(), false) != Acad::eOk) __builtin_trap();
    }
    if (contents(first) != contents(second)) __builtin_trap();
    return 0;
}
