// Buffered writer of ASCII DXF group-code/value pairs, formatted as AutoCAD writes them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kstv::bench {

struct Vec2 {
    double x = 0.0;
    double y = 0.0;
};

class DxfWriter {
  public:
    // Opens `path` for writing; check ok() (and error()) before use.
    explicit DxfWriter(const std::string& path);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    void str(int code, std::string_view value);
    // 8- and 16-bit integers, right-aligned in six columns.
    void i16(int code, int value);
    // 32-bit integers, right-aligned in nine columns.
    void i32(int code, long value);
    // Doubles with at most 16 significant digits and always a decimal point.
    void real(int code, double value);
    void handle(int code, std::uint64_t value);
    // A 2D point on `code` and `code + 10`.
    void xy(int code, Vec2 p);
    // A 3D point with z = 0 on `code`, `code + 10` and `code + 20`.
    void xyz(int code, Vec2 p);
    void xyz(int code, double x, double y, double z);

    // Writes `code` and a value of `width` zeros; returns where the value starts, for patch().
    std::uint64_t placeholder(int code, std::size_t width);

    // Bytes handed to the writer so far, including those still buffered.
    std::uint64_t offset() const { return flushed_ + used_; }

    // Flushes the buffer and overwrites bytes already written at `at`, which lets a header value
    // that is only known at the end (the handle seed) be filled in afterwards.
    void patch(std::uint64_t at, std::string_view bytes);

    // Flushes and closes; returns false (with error()) if any write failed.
    bool close();

  private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    void code(int c);
    void put(std::string_view s);
    void newline();
    char* reserve(std::size_t n);
    void flush();
    void fail(const std::string& what, int err);

    std::unique_ptr<std::FILE, FileCloser> file_;
    std::string path_;
    std::vector<char> buf_;
    std::size_t used_ = 0;
    std::uint64_t flushed_ = 0;
    std::string error_;
};

// Formats `value` the way the writer does; exposed for the checks of the format.
std::string format_real(double value);

}  // namespace kstv::bench
