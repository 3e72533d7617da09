/*
 * Formats group codes and values into an in-memory buffer and writes it to the file in large
 * chunks. Every value writer first emits its group code through code(), then reserves room,
 * formats in place and advances used_; reserve() flushes whenever the next piece would not fit.
 * Only the first failure is kept in error_, and once it is set, flushes stop touching the file but
 * keep counting bytes, so offset() stays consistent. placeholder() records where a value starts
 * and patch() rewrites it later, after the rest has been flushed. close() ends the sequence and
 * reports whether every step succeeded.
 */
#include "dxf_writer.h"

#include <cerrno>
#include <charconv>
#include <cstring>

namespace kstv::bench {
namespace {

// 4 MiB; reserve() grows it only for a single request larger than this.
constexpr std::size_t kBufferSize = 4u << 20;
// Longest formatted value: sign, 16 digits, point, exponent, plus slack.
constexpr std::size_t kMaxNumber = 40;

// Writes `value` at `p` and returns the end. Precision 16 keeps the last digit stable across
// platforms; "general" switches to an exponent only for very large or tiny values, which is
// where AutoCAD does too ("6.123233995736766E-17").
char* put_real(char* p, double value) {
    if (value == 0.0) value = 0.0;  // folds -0.0 so it prints as "0.0"
    char* begin = p;
    // Shortest round-trip form up to 16 digits: 1.5 gives "1.5", 3.0 gives "3", 1e-10 gives
    // "1e-10".
    p = std::to_chars(p, p + kMaxNumber, value, std::chars_format::general, 16).ptr;
    char* exp = nullptr;
    bool has_point = false;
    // One pass uppercases the exponent marker and notes whether a point and an exponent are
    // present.
    for (char* q = begin; q != p; ++q) {
        if (*q == '.') has_point = true;
        if (*q == 'e') {
            *q = 'E';
            exp = q;
        }
    }
    // Already complete: "12345.67890123457" or "6.1E-17" are returned as they stand.
    if (has_point) return p;
    // Integral value without exponent, e.g. "3" becomes "3.0".
    if (exp == nullptr) {
        *p++ = '.';
        *p++ = '0';
        return p;
    }
    // "1E-10" -> "1.0E-10"
    std::size_t tail = static_cast<std::size_t>(p - exp);
    // The exponent is shifted two places right; the callers' buffers leave room past kMaxNumber
    // for these two characters.
    std::memmove(exp + 2, exp, tail);
    exp[0] = '.';
    exp[1] = '0';
    return p + 2;
}

// Right-aligns `value` in `width` columns, as AutoCAD pads integers.
char* put_int(char* p, long value, int width) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    int len = static_cast<int>(end - digits);
    // Width is a minimum, never a truncation: value 5 at width 3 gives "  5", 12345 at width 3
    // gives "12345".
    for (int i = len; i < width; ++i) *p++ = ' ';
    std::memcpy(p, digits, static_cast<std::size_t>(len));
    return p + len;
}

}  // namespace

std::string format_real(double value) {
    // Same room real() reserves: the number plus the two inserted characters.
    char buf[kMaxNumber + 4];
    char* end = put_real(buf, value);
    return std::string(buf, end);
}

DxfWriter::DxfWriter(const std::string& path) : path_(path), buf_(kBufferSize) {
    file_.reset(std::fopen(path.c_str(), "wb"));
    // The writer stays usable after this; every later flush skips the file because ok() is false.
    if (!file_) fail("cannot open for writing", errno);
}

void DxfWriter::fail(const std::string& what, int err) {
    // Keeps the first error only; later failures are usually consequences of it.
    if (!error_.empty()) return;
    error_ = path_ + ": " + what;
    if (err != 0) error_ += std::string(": ") + std::strerror(err);
}

char* DxfWriter::reserve(std::size_t n) {
    // Flushing before growing keeps the buffered bytes ahead of the new ones.
    if (used_ + n > buf_.size()) flush();
    if (n > buf_.size()) buf_.resize(n);
    return buf_.data() + used_;
}

void DxfWriter::flush() {
    if (used_ == 0) return;
    // On failure the bytes are dropped but still counted, so offsets handed out earlier keep their
    // meaning.
    if (file_ && ok() && std::fwrite(buf_.data(), 1, used_, file_.get()) != used_)
        fail("write failed", errno);
    flushed_ += used_;
    used_ = 0;
}

void DxfWriter::put(std::string_view s) {
    char* p = reserve(s.size() + 1);
    std::memcpy(p, s.data(), s.size());
    p[s.size()] = '\n';
    used_ += s.size() + 1;
}

void DxfWriter::code(int c) {
    // Three right-aligned columns and a newline, e.g. code 0 gives "  0\n".
    char* p = reserve(8);
    char* end = put_int(p, c, 3);
    *end++ = '\n';
    used_ += static_cast<std::size_t>(end - p);
}

void DxfWriter::str(int c, std::string_view value) {
    code(c);
    put(value);
}

void DxfWriter::i16(int c, int value) {
    code(c);
    char* p = reserve(32);
    char* end = put_int(p, value, 6);
    *end++ = '\n';
    used_ += static_cast<std::size_t>(end - p);
}

void DxfWriter::i32(int c, long value) {
    code(c);
    char* p = reserve(32);
    char* end = put_int(p, value, 9);
    *end++ = '\n';
    used_ += static_cast<std::size_t>(end - p);
}

void DxfWriter::real(int c, double value) {
    code(c);
    char* p = reserve(kMaxNumber + 4);
    char* end = put_real(p, value);
    *end++ = '\n';
    used_ += static_cast<std::size_t>(end - p);
}

void DxfWriter::handle(int c, std::uint64_t value) {
    code(c);
    char* p = reserve(24);
    // Handles are bare uppercase hex, e.g. 42 gives "2A".
    char* end = std::to_chars(p, p + 20, value, 16).ptr;
    for (char* q = p; q != end; ++q) {
        if (*q >= 'a') *q = static_cast<char>(*q - 'a' + 'A');
    }
    *end++ = '\n';
    used_ += static_cast<std::size_t>(end - p);
}

void DxfWriter::xy(int c, Vec2 p) {
    real(c, p.x);
    real(c + 10, p.y);
}

void DxfWriter::xyz(int c, Vec2 p) { xyz(c, p.x, p.y, 0.0); }

void DxfWriter::xyz(int c, double x, double y, double z) {
    real(c, x);
    real(c + 10, y);
    real(c + 20, z);
}

std::uint64_t DxfWriter::placeholder(int c, std::size_t width) {
    code(c);
    // Read after the code, so the result points at the first zero of the value.
    std::uint64_t at = offset();
    // patch() must later write exactly `width` bytes, or the neighbouring lines would be damaged.
    put(std::string(width, '0'));
    return at;
}

void DxfWriter::patch(std::uint64_t at, std::string_view bytes) {
    // The bytes at `at` may still be buffered; flushing puts them on disk first.
    flush();
    if (!file_ || !ok()) return;
    // The current end is saved and restored so writing resumes after the last flushed byte.
    long back = std::ftell(file_.get());
    if (back < 0 || std::fseek(file_.get(), static_cast<long>(at), SEEK_SET) != 0 ||
        std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size() ||
        std::fseek(file_.get(), back, SEEK_SET) != 0) {
        fail("cannot rewrite earlier bytes", errno);
    }
}

bool DxfWriter::close() {
    flush();
    if (file_) {
        // Released first so the deleter does not close the stream a second time.
        std::FILE* f = file_.release();
        if (std::fclose(f) != 0) fail("close failed", errno);
    }
    return ok();
}

}  // namespace kstv::bench
