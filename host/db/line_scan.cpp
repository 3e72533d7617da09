/*
 * Splits ASCII DXF text at the byte level. lineEnds lists newline offsets, valueShape marks the
 * blanks, fraction characters and other bytes of a short value in 32-bit masks, and shortCode
 * turns a short code line into its number by word arithmetic. With SSE2, lineEnds tests 64 bytes
 * per loop step; otherwise it uses the byte loop. The portable forms define the results the vector
 * forms must match.
 */
#include "db/line_scan.h"

#include <bit>
#include <cstring>

namespace arxhost::dxf::scan {

std::size_t lineEndsPortable(const char* p, std::size_t n, std::uint32_t* out) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] == '\n') out[k++] = static_cast<std::uint32_t>(i);
    return k;
}

// Only the first 32 bytes are classed. Digits, '-' and '+' set no bit in any mask, so "-1.5" has
// only fraction bit 2.
ValueShape valueShapePortable(const char* p, std::size_t n) {
    ValueShape s;
    for (std::size_t i = 0; i < n && i < 32; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        const std::uint32_t bit = 1u << i;
        if (c == ' ' || c == '\t')
            s.blank |= bit;
        else if (c == '.' || c == 'e' || c == 'E')
            s.fraction |= bit;
        else if (!((c >= '0' && c <= '9') || c == '-' || c == '+'))
            s.other |= bit;
    }
    return s;
}

#if defined(__SSE2__)

namespace {
inline std::uint32_t newlines(const char* p) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('\n'))));
}
}  // namespace

std::size_t lineEnds(const char* p, std::size_t n, std::uint32_t* out) {
    std::size_t k = 0, i = 0;
    // Sixty-four bytes give one mask; its set bits are taken lowest first.
    for (; i + 64 <= n; i += 64) {
        // Four 16-byte compares fill one 64-bit mask whose bit b stands for byte i + b; the loop
        // only runs while 64 bytes remain, so it never reads past p + n.
        std::uint64_t m = newlines(p + i) | static_cast<std::uint64_t>(newlines(p + i + 16)) << 16 |
                          static_cast<std::uint64_t>(newlines(p + i + 32)) << 32 |
                          static_cast<std::uint64_t>(newlines(p + i + 48)) << 48;
        while (m) {
            out[k++] =
                static_cast<std::uint32_t>(i + static_cast<std::size_t>(std::countr_zero(m)));
            // Clearing the lowest set bit moves on to the next newline, so offsets come out in
            // ascending order.
            m &= m - 1;
        }
    }
    // The last fewer than 64 bytes are checked one at a time.
    for (; i < n; ++i)
        if (p[i] == '\n') out[k++] = static_cast<std::uint32_t>(i);
    return k;
}

#else

std::size_t lineEnds(const char* p, std::size_t n, std::uint32_t* out) {
    return lineEndsPortable(p, n, out);
}

#endif

// For example, " 10" (n 3) becomes the word "  10" with the first byte lowest. Blanks are bytes
// 0-1 and digits bytes 2-3, d holds 0,0,1,0, pairs gives 0 in the low half and 10 in the high
// half, and the code is 0 * 100 + 10 = 10. For "1001" the halves are 10 and 1, giving 1001.
bool shortCode(const char* p, std::size_t n, int& code) {
    if (n == 0 || n > 4) return false;
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
    // The line right-aligned in four bytes, the first byte lowest; missing bytes are blanks.
    const unsigned shift = 8 * static_cast<unsigned>(4 - n);
    const auto x = static_cast<std::uint32_t>((static_cast<std::uint64_t>(w) << shift) |
                                              (0x20202020ull >> (32 - shift)));
    // Any byte above 127 rules the line out before the per-byte tests.
    if (x & 0x80808080u) return false;
    // Per byte, the top bit: a blank (exact zero test of x ^ blanks), a digit ('0' or more
    // and not ':' or more).
    const std::uint32_t t = x ^ 0x20202020u;
    const std::uint32_t blank = ~(((t & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | t) & 0x80808080u;
    const std::uint32_t atLeast0 = ((x | 0x80808080u) - 0x30303030u) & 0x80808080u;
    const std::uint32_t atLeastColon = (x + 0x46464646u) & 0x80808080u;
    const std::uint32_t digit = atLeast0 & ~atLeastColon;
    if ((blank | digit) != 0x80808080u || digit == 0) return false;
    // Since the first byte is lowest, a blank bit above the lowest digit bit means a blank comes
    // after a digit, as in "1 0".
    if (blank >= (digit & (~digit + 1))) return false;  // a blank after a digit
    // Blanks count as leading zeros.
    const std::uint32_t blankBytes = (blank >> 7) * 0xFFu;
    const std::uint32_t d = ((x & ~blankBytes) | (0x30303030u & blankBytes)) - 0x30303030u;
    const std::uint32_t pairs = (d & 0x00FF00FFu) * 10 + ((d >> 8) & 0x00FF00FFu);
    code = static_cast<int>((pairs & 0xFFFFu) * 100 + (pairs >> 16));
    return true;
}

}  // namespace arxhost::dxf::scan
