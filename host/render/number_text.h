// Numbers as picture files write them, without iostreams or printf: byte for byte what
// std::to_chars (and so printf) writes, several times faster for the common values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace arxhost::render {

// Room the writers below may need at `out` (a double written in full, 309 digits).
inline constexpr std::size_t kNumberRoom = 340;

// Writes `v` with `decimals` (0-6) digits after the point, as std::to_chars(fixed,
// decimals) (printf "%.Nf") writes it, and returns the end. `trim` drops trailing zeros
// and a bare point ("1.50" as "1.5", "2.00" as "2").
char* writeFixed(char* out, double v, int decimals, bool trim);
// Writes `v` with at most `digits` (1-6) significant digits, as printf "%.Ng" does.
char* writeGeneral(char* out, double v, int digits);
// Writes "#rrggbb".
char* writeHexColor(char* out, std::uint32_t rgb);

// The same, appended to a string.
void appendFixed(std::string& out, double v, int decimals, bool trim);
void appendGeneral(std::string& out, double v, int digits);
void appendHexColor(std::string& out, std::uint32_t rgb);

}  // namespace arxhost::render
