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

// Writes n / 10^decimals: the digits go backwards into a scratch buffer, then across.
char* writeDigits(char* out, bool negative, std::uint64_t n, int decimals, bool trim) {
    char tmp[32];
    char* const end = tmp + sizeof tmp;
    char* p = end;
    bool keep = !trim;
    for (int i = 0; i < decimals; ++i) {
        auto d = static_cast<char>(n % 10);
        n /= 10;
        if (keep || d != 0) {
            *--p = static_cast<char>('0' + d);
            keep = true;
        }
    }
    if (p != end) *--p = '.';
    // Most whole parts fit 32 bits, where division by ten is cheaper.
    while (n > 0xFFFFFFFFu) {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    auto small = static_cast<std::uint32_t>(n);
    do {
        *--p = static_cast<char>('0' + small % 10);
        small /= 10;
    } while (small != 0);
    if (negative) *--p = '-';
    auto len = static_cast<std::size_t>(end - p);
    std::memcpy(out, p, len);
    return out + len;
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
