// Numbers as picture files write them, without iostreams or printf: byte for byte what
// std::to_chars (and so printf) writes, several times faster for the common values.
#pragma once

#include <cstdint>
#include <string>

namespace arxhost::render {

// Appends `v` with `decimals` (0-6) digits after the point, as
// std::to_chars(fixed, decimals) (printf "%.Nf") writes it. `trim` drops trailing zeros
// and a bare point ("1.50" as "1.5", "2.00" as "2").
void appendFixed(std::string& out, double v, int decimals, bool trim);
// Appends `v` with at most `digits` (1-6) significant digits, as printf "%.Ng" writes it.
void appendGeneral(std::string& out, double v, int digits);
// Appends "#rrggbb".
void appendHexColor(std::string& out, std::uint32_t rgb);

}  // namespace arxhost::render
