// UTF-8 texts: the host's strings are UTF-8, and where a character count matters it
// counts code points, not bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace arxhost {

// Appends one code point; a surrogate or a value beyond U+10FFFF becomes U+FFFD.
void appendUtf8(std::string& out, std::uint32_t codePoint);
// Decodes the character at pos and moves pos past it; a stray byte reads as itself.
std::uint32_t nextCodePoint(std::string_view s, std::size_t& pos);
std::size_t countCodePoints(std::string_view s);
// Byte offset of the character with the given index (the size when past the end).
std::size_t byteOffset(std::string_view s, std::size_t charIndex);
// True when the bytes are well-formed UTF-8 (no overlong or cut sequences).
bool isValidUtf8(std::string_view s);

}  // namespace arxhost
