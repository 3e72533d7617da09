// Fixed-point formatting for the SVG writer. A picture of a big drawing holds tens of
// millions of numbers; std::to_chars with a precision is exact but slow, so the common
// case scales to an integer and prints its digits. Values that lie almost exactly half
// way between two outputs (where the scaled double may round the other way than the
// exact binary value would) and values out of the fast path's range go through
// std::to_chars itself.
#include "render/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace arxhost::render {

namespace {

constexpr double kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

char* slow(char* out, double v, std::chars_format f, int precision, bool trim) {
    char* end = std::to_chars(out, out + kNumberRoom, v, f, precision).ptr;
    if (trim && precision > 0) {
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
    }
    return end;
}

// The digits of `v` rounded to `decimals`, or false where the fast way could round
// differently from the exact value.
bool scaledDigits(double v, int decimals, std::uint64_t& n) {
    double scaled = std::abs(v) * kPow10[decimals];
    // Beyond 2^52 the scaled value has no fraction left to round.
    if (!(scaled < 4.0e15)) return false;
    auto whole = static_cast<std::uint64_t>(scaled);
    double frac = scaled - static_cast<double>(whole);
    // The product is off by at most half an ulp: close to a tie, the exact value decides.
    if (std::abs(frac - 0.5) <= 1e-9 * (1 + scaled)) return false;
    n = whole + (frac > 0.5 ? 1 : 0);
    return true;
}

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes v in decimal, two digits at a time from the end.
char* writeUnsigned(char* out, std::uint64_t v) {
    int len = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : v < 10000 ? 4 : v < 100000 ? 5 : 6;
    for (std::uint64_t t = 1000000; len < 20 && v >= t; t *= 10) ++len;
    char* p = out + len;
    while (v >= 100) {
        std::size_t r = static_cast<std::size_t>(v % 100) * 2;
        v /= 100;
        p -= 2;
        std::memcpy(p, kPairs + r, 2);
    }
    if (v >= 10) {
        std::memcpy(p - 2, kPairs + v * 2, 2);
    } else {
        p[-1] = static_cast<char>('0' + v);
    }
    return out + len;
}

// Writes n / 10^decimals.
char* writeDigits(char* out, bool negative, std::uint64_t n, int decimals, bool trim) {
    static constexpr std::uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    if (negative) *out++ = '-';
    if (decimals == 2) {
        // Pixel coordinates: the two decimals are one pair of digits.
        out = writeUnsigned(out, n / 100);
        auto part = static_cast<std::size_t>(n % 100);
        if (trim && part == 0) return out;
        *out++ = '.';
        if (trim && part % 10 == 0) {
            *out++ = static_cast<char>('0' + part / 10);
            return out;
        }
        std::memcpy(out, kPairs + part * 2, 2);
        return out + 2;
    }
    std::uint64_t whole = n / kScale[decimals];
    std::uint64_t part = n % kScale[decimals];
    out = writeUnsigned(out, whole);
    int digits = decimals;
    if (trim)
        while (digits > 0 && part % 10 == 0) {
            part /= 10;
            --digits;
        }
    if (digits == 0) return out;
    *out++ = '.';
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + part % 10);
        part /= 10;
    }
    return out + digits;
}

}  // namespace

char* writeFixed(char* out, double v, int decimals, bool trim) {
    if (decimals < 0) decimals = 0;
    if (decimals > 6) decimals = 6;
    std::uint64_t n;
    if (!scaledDigits(v, decimals, n))
        return slow(out, v, std::chars_format::fixed, decimals, trim);
    return writeDigits(out, std::signbit(v), n, decimals, trim);
}

char* writeGeneral(char* out, double v, int digits) {
    if (digits < 1) digits = 1;
    if (digits > 6) digits = 6;
    // %g: fixed notation with digits - 1 - X decimals when the exponent X of the rounded
    // value is in [-4, digits), trailing zeros removed.
    double a = std::abs(v);
    if (a == 0) {
        if (std::signbit(v)) *out++ = '-';
        *out++ = '0';
        return out;
    }
    if (a >= 1e-3 && a < kPow10[digits]) {
        int x = static_cast<int>(std::floor(std::log10(a)));
        int decimals = digits - 1 - x;
        std::uint64_t n;
        // Next to a power of ten log10 may be one off: the digits differ by one trailing
        // zero, which goes anyway. A value that rounds up to 10^digits is written as an
        // exponent, which the slow way does.
        if (decimals >= 0 && decimals <= 6 && scaledDigits(v, decimals, n) &&
            static_cast<double>(n) < kPow10[digits] * kPow10[decimals])
            return writeDigits(out, std::signbit(v), n, decimals, true);
    }
    return slow(out, v, std::chars_format::general, digits, false);
}

char* writeHexColor(char* out, std::uint32_t rgb) {
    static constexpr char kHex[] = "0123456789abcdef";
    *out++ = '#';
    for (int i = 0; i < 6; ++i) *out++ = kHex[(rgb >> (20 - 4 * i)) & 0xF];
    return out;
}

void appendFixed(std::string& out, double v, int decimals, bool trim) {
    char tmp[kNumberRoom];
    out.append(tmp, writeFixed(tmp, v, decimals, trim));
}

void appendGeneral(std::string& out, double v, int digits) {
    char tmp[kNumberRoom];
    out.append(tmp, writeGeneral(tmp, v, digits));
}

void appendHexColor(std::string& out, std::uint32_t rgb) {
    char tmp[8];
    out.append(tmp, writeHexColor(tmp, rgb));
}

}  // namespace arxhost::render
