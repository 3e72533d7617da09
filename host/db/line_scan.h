// The byte-level steps of splitting an ASCII DXF block into groups, each taking many bytes
// at once: where the lines end, the group code of a short code line, and the shape of a
// short value. Each has a vector form (SSE2, always there on x86-64) and a portable one
// that other machines use and the tests compare it with.
//
// The forms that read whole words may read up to kScanPadding bytes past the bytes they
// are given: the caller's buffer must own that much more memory, initialised.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Bit i of each mask stands for byte i of a value of at most 32 bytes (read 32 at p).
struct ValueShape {
    std::uint32_t blank = 0;     // ' ' or '\t'
    std::uint32_t number = 0;    // a digit or a sign
    std::uint32_t fraction = 0;  // '.', 'e' or 'E'
    std::uint32_t special = 0;   // a byte above 127 or '\\'
};
ValueShape valueShape(const char* p, std::size_t n);
ValueShape valueShapePortable(const char* p, std::size_t n);

// True when the text [p, p + n) has no byte above 127 and no '\\' (reads whole blocks of 16
// from p, up to kScanPadding - 1 bytes past the end).
bool plainText(const char* p, std::size_t n);

}  // namespace arxhost::dxf::scan
