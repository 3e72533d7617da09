// Code-point level UTF-8 reading and writing shared by the REG_SZ conversions and
// the case-insensitive name comparison.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "arxhost/utf8.h"

namespace arxhost::settings {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the code point at text[pos] and advances pos past it. A malformed
// sequence (overlong, surrogate, beyond U+10FFFF, cut short) yields
// kReplacementChar, sets valid to false and advances by one byte.
char32_t decodeUtf8(std::string_view text, std::size_t& pos, bool& valid);

using arxhost::appendUtf8;

using arxhost::isValidUtf8;

}  // namespace arxhost::settings
