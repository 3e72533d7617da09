// libFuzzer target for the whole compare job: the input is split into an old and a new
// drawing, and the calculation module, loaded into a batch host as a user's host loads
// it, compares them (side databases, matching, tables, variables, difference drawings,
// reports). Whatever the bytes, the job either succeeds with its job directory written,
// or fails with a message and leaves nothing behind; it never crashes, hangs or changes
// the drawings it read.
//
// Input: OLD, the separator line, NEW. Without a separator the drawing is compared with
// itself. How to build and run it: docs/fuzzing.md.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "arxhost/dialogs.h"
#include "arxhost/registry.h"
#include "arxhost/session.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSeparator = "\n=KSTV=NEW=DRAWING=\n";

struct Harness {
    fs::path folder;  // private: the drawings, the job directories, the settings store
    std::string printed;
    std::unique_ptr<arxhost::Session> session;
};

// Never destroyed: at exit the thread's own storage is gone before static objects go,
// and a session's LISP values need it to be released. The process ends it instead.
Harness& TheHarness() {
    static Harness* harness = new Harness;
    return *harness;
}

[[noreturn]] void Finding(const char* what, const std::string& detail) {
    std::fprintf(stderr, "compare job fuzzer: %s\n%s\n", what, detail.c_str());
    __builtin_trap();
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) Finding("cannot write the input drawing", path.string());
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string LispString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The job directories the last job left in the folder.
int JobDirectories(const fs::path& folder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".CMP") ++count;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Harness& h = TheHarness();
    const char* base = std::getenv("KSTV_FUZZ_DIR");
    std::string pattern =
        ((base && *base) ? fs::path(base) : fs::temp_directory_path()) / "kstv-fuzz-job-XXXXXX";
    if (!mkdtemp(pattern.data())) Finding("cannot make the working folder", pattern);
    h.folder = pattern;
    // The job directory goes to the temporary folder by default: the drawings' folder.
    setenv("TMPDIR", h.folder.c_str(), 1);
    // An input that starts like a DWG would otherwise start the converter, a program of
    // its own and not what is fuzzed here: without it such input fails as it should.
    setenv("ARXHOST_DWG_CONVERTER", (h.folder / "no-converter.mjs").c_str(), 1);
    arxhostSetRegistryPath((h.folder / "settings.sqlite3").c_str());
    arxhostSetBatchMode(true);

    arxhost::SessionOptions options;
    options.batch = true;
    options.output = [](std::string_view text) { TheHarness().printed.append(text); };
    h.session = std::make_unique<arxhost::Session>(options);
    if (!h.session->loadModule(KSTV_MODULES_DIR "/kstv_calc.arx"))
        Finding("cannot load the calculation module", h.printed);
    std::atexit([] {
        std::error_code error;
        fs::remove_all(TheHarness().folder, error);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Harness& h = TheHarness();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find(kSeparator);
    const std::string_view oldBytes = input.substr(0, split);
    const std::string_view newBytes =
        split == std::string_view::npos ? oldBytes : input.substr(split + kSeparator.size());

    const fs::path oldPath = h.folder / "old.dxf";
    const fs::path newPath = h.folder / "new.dxf";
    WriteFile(oldPath, oldBytes);
    std::string call = "(KSTV_CALC_NEW " + LispString(oldPath.string());
    if (split != std::string_view::npos) {
        WriteFile(newPath, newBytes);
        call += " " + LispString(newPath.string());
    }
    call += ")";

    h.printed.clear();
    h.session->evalLisp(call);
    // The value is printed last, on a line of its own (line breaks in it are escaped);
    // what the job printed before it (the entity that stopped a comparison) is not part.
    std::string_view printed = h.printed;
    while (!printed.empty() && printed.back() == '\n') printed.remove_suffix(1);
    const std::size_t lastLine = printed.rfind('\n');
    const std::string result(lastLine == std::string_view::npos ? printed
                                                                : printed.substr(lastLine + 1));

    // The drawings the job read are the user's: they come out as they went in.
    if (ReadFile(oldPath) != oldBytes) Finding("the old drawing was changed", result);
    if (split != std::string_view::npos && ReadFile(newPath) != newBytes)
        Finding("the new drawing was changed", result);

    const int jobs = JobDirectories(h.folder);
    if (result.rfind("(T ", 0) == 0) {
        if (jobs != 1) Finding("a finished job did not leave one job directory", result);
        if (!fs::is_regular_file(h.folder / "old.CMP" / "KSTV_SUM.TXT"))
            Finding("a finished job wrote no summary report", result);
    } else if (result.rfind("(nil \"\" \"", 0) == 0) {
        // A failure says why and takes back what it made.
        if (result.rfind("(nil \"\" \"\")", 0) == 0) Finding("a failure without a message", result);
        if (jobs != 0) Finding("a failed job left its job directory behind", result);
    } else {
        Finding("the job returned neither a result nor a failure", result);
    }

    std::error_code error;
    for (const auto& entry : fs::directory_iterator(h.folder))
        if (entry.path().extension() == ".CMP") fs::remove_all(entry.path(), error);
    fs::remove(newPath, error);
    return 0;
}
