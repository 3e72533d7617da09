// The byte-level steps of splitting an ASCII DXF block into groups, each taking many bytes
// at once: where the lines end, the group code of a short code line, and the shape of a
// short value. Line ends and value shapes have a vector form (SSE2, always there on
// x86-64) and a portable one that other machines use and the tests compare it with; the
// code is read by plain word arithmetic.
//
// The forms that read whole words may read up to kScanPadding bytes past the bytes they
// are given: the caller's buffer must own that much more memory, initialised.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace arxhost::dxf::scan {

inline constexpr std::size_t kScanPadding = 32;

// Writes the offset of every '\n' in [p, p + n) to out (room for n entries); answers how
// many there are. Reads only [p, p + n).
std::size_t lineEnds(const char* p, std::size_t n, std::uint32_t* out);
std::size_t lineEndsPortable(const char* p, std::size_t n, std::uint32_t* out);

// The group code of a code line of 1 to 4 bytes (without its line end) made of blanks
// (' ') followed by 1 to 4 digits, as "  0" or "1001"; false for any other line, which
// the caller parses the slow way. Reads 4 bytes at p.
bool shortCode(const char* p, std::size_t n, int& code);

// Bit i of each mask stands for byte i of a value of at most 32 bytes.
struct ValueShape {
    std::uint32_t blank = 0;     // ' ' or '\t'
    std::uint32_t fraction = 0;  // '.', 'e' or 'E'
    std::uint32_t other = 0;     // neither these nor a digit or a sign
};
ValueShape valueShapePortable(const char* p, std::size_t n);

// The vector forms of these two run once per value: they are inline.
#if defined(__SSE2__)

namespace detail {
constexpr std::uint32_t lowBits(std::size_t n) { return n >= 32 ? ~0u : (1u << n) - 1; }

// The shape of 16 bytes at p, as masks of their 16 bits.
[[gnu::always_inline]] inline ValueShape shape16(const char* p) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    auto eq = [&x](char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); };
    auto bits = [](__m128i m) { return static_cast<std::uint32_t>(_mm_movemask_epi8(m)); };
    // A digit is a byte whose distance from '0' is at most 9, unsigned.
    const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8('0'));
    const __m128i number = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d),
                                        _mm_or_si128(eq('-'), eq('+')));
    const __m128i blank = _mm_or_si128(eq(' '), eq('\t'));
    const __m128i fraction = _mm_or_si128(eq('.'), _mm_or_si128(eq('e'), eq('E')));
    ValueShape s;
    s.blank = bits(blank);
    s.fraction = bits(fraction);
    s.other = ~bits(_mm_or_si128(number, _mm_or_si128(blank, fraction))) & 0xFFFFu;
    return s;
}
}  // namespace detail

// The shape of the value [p, p + n), n at most 32. Always inlined: out of line, a call
// from the shared library would go through its procedure linkage table.
[[gnu::always_inline]] inline ValueShape valueShape(const char* p, std::size_t n) {
    ValueShape s = detail::shape16(p);
    if (n > 16) {
        const ValueShape high = detail::shape16(p + 16);
        s.blank |= high.blank << 16;
        s.fraction |= high.fraction << 16;
        s.other |= high.other << 16;
    }
    const std::uint32_t within = detail::lowBits(n);
    s.blank &= within;
    s.fraction &= within;
    s.other &= within;
    return s;
}

// True when the text [p, p + n) has no byte above 127 and no '\\' (reads whole blocks of 16
// from p, up to kScanPadding - 1 bytes past the end).
inline bool plainText(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i bad = _mm_or_si128(x, _mm_cmpeq_epi8(x, _mm_set1_epi8('\\')));
        const std::size_t left = n - i;
        if (static_cast<std::uint32_t>(_mm_movemask_epi8(bad)) &
            detail::lowBits(left < 16 ? left : 16))
            return false;
    }
    return true;
}

#else

inline ValueShape valueShape(const char* p, std::size_t n) { return valueShapePortable(p, n); }

// True when the text [p, p + n) has no byte above 127 and no '\\'.
inline bool plainText(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c >= 0x80 || c == '\\') return false;
    }
    return true;
}

#endif

}  // namespace arxhost::dxf::scan
