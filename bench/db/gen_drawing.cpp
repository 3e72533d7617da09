// kstv_gen_drawing: writes a reproducible AC1027 ASCII DXF drawing of a chosen size, the input
// of the reading and saving benchmarks.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

#include "drawing_model.h"

namespace kstv::bench {
namespace {

constexpr std::string_view kUsage =
    "usage: kstv_gen_drawing OUT.dxf [--entities N] [--seed S]\n"
    "  N: model space entities, default 1000000; S: random seed, default 1\n";

struct Options {
    std::string out;
    std::uint64_t entities = 1000000;
    std::uint64_t seed = 1;
    bool help = false;
};

// Unsigned parsing rejects a sign; requiring the whole text rejects "12x", and overflow fails with
// an error code.
bool parse_count(std::string_view text, std::uint64_t& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Returns an empty string on success, else the message for the user.
std::string parse(int argc, char** argv, Options& o) {
    // Arguments are read left to right; a repeated option keeps its last value.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Help wins immediately, before the output file is required.
        if (arg == "-h" || arg == "--help") {
            o.help = true;
            return {};
        }
        if (arg == "--entities" || arg == "--seed") {
            // The option is the last argument, so it has no value.
            if (i + 1 == argc) return std::string(arg) + " needs a value";
            std::string_view value = argv[++i];
            // Both options share one parse, differing only in the field they fill.
            std::uint64_t& target = arg == "--entities" ? o.entities : o.seed;
            if (!parse_count(value, target)) {
                return std::string(arg) + ": not a non-negative integer: " + std::string(value);
            }
        } else if (arg.starts_with("--")) {
            return "unknown option " + std::string(arg);
        } else if (o.out.empty()) {
            o.out = arg;
        } else {
            return "more than one output file";
        }
    }
    if (o.out.empty()) return "no output file";
    // The whole plan of kinds lives in memory; a billion entities would be a typing mistake.
    if (o.entities > 100000000) return "--entities: at most 100000000";
    return {};
}

std::string hex_handle(std::uint64_t value, int digits) {
    char buf[24];
    // Zero-padded to `digits` in uppercase: 42 at 5 digits gives "0002A".
    std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(value));
    return buf;
}

int run(const Options& o) {
    auto start = std::chrono::steady_clock::now();
    DxfWriter out(o.out);
    if (!out.ok()) {
        std::fprintf(stderr, "kstv_gen_drawing: %s\n", out.error().c_str());
        return 1;
    }
    // Everything below writes through `out`, the one writer of this run.
    Drawing d{.out = out, .seed = o.seed};
    d.kinds = plan_kinds(o.seed, static_cast<std::size_t>(o.entities));
    for (std::size_t i = 0; i < d.kinds.size(); ++i) {
        // Dimension indexes are gathered before any section, because BLOCKS comes before ENTITIES
        // and already needs each dimension's number and index.
        if (d.kinds[i] == Kind::kDimension) d.dimension_entities.push_back(i);
    }
    // Sections are written in file order; handles are drawn as they go, so reordering these calls
    // changes every later handle.
    write_header(d);
    write_classes(d);
    write_tables(d);
    write_blocks(d);
    write_entities(d);
    write_objects(d);
    out.str(0, "EOF");
    // Only now is the handle seed known: peek() is the first handle never given out.
    out.patch(d.handseed_at, hex_handle(d.handles.peek(), kHandSeedDigits));
    // Taken before close(), which leaves the count unchanged.
    std::uint64_t bytes = out.offset();
    if (!out.close()) {
        std::fprintf(stderr, "kstv_gen_drawing: %s\n", out.error().c_str());
        // A partial file is deleted rather than left as a broken input.
        std::remove(o.out.c_str());
        return 1;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("entities=%llu\nbytes=%llu\nlast_handle=%llX\nseconds=%.3f\n",
                static_cast<unsigned long long>(o.entities), static_cast<unsigned long long>(bytes),
                static_cast<unsigned long long>(d.handles.peek() - 1), seconds);
    return 0;
}

}  // namespace
}  // namespace kstv::bench

int main(int argc, char** argv) {
    kstv::bench::Options options;
    std::string problem = kstv::bench::parse(argc, argv, options);
    if (!problem.empty()) {
        // Bad arguments exit with 2 and the usage text on stderr; help goes to stdout with 0.
        std::fprintf(stderr, "kstv_gen_drawing: %s\n%s", problem.c_str(),
                     kstv::bench::kUsage.data());
        return 2;
    }
    if (options.help) {
        std::fputs(kstv::bench::kUsage.data(), stdout);
        return 0;
    }
    return kstv::bench::run(options);
}
