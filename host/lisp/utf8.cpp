/*
 * Encodes code points as UTF-8 and walks UTF-8 text one code point at a time. Counting and
 * index-to-offset conversion both step through nextCodePoint, so they treat broken input the same
 * way it does: each stray or cut-off byte counts as one character.
 */
#include "utf8.h"

namespace arxhost::lisp {

// The branch is chosen by how many payload bits the code point needs, for example 0xE9 becomes the
// two bytes 0xC3 0xA9.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::uint32_t nextCodePoint(std::string_view s, std::size_t& pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    std::uint32_t lead = byte(pos);
    std::size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // A plain ASCII byte, a lone continuation byte or a sequence cut off by the end of the text
    // comes back as its own byte value and advances one.
    if (extra == 0 || pos + extra >= s.size()) {
        ++pos;
        return lead;
    }
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes.
    std::uint32_t cp = lead & (0x3F >> extra);
    for (std::size_t i = 1; i <= extra; ++i) {
        std::uint32_t b = byte(pos + i);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return lead;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    pos += extra + 1;
    return cp;
}

std::size_t countCodePoints(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < s.size(); ++n) nextCodePoint(s, pos);
    return n;
}

std::size_t byteOffset(std::string_view s, std::size_t charIndex) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < charIndex && pos < s.size(); ++i) nextCodePoint(s, pos);
    return pos;
}

}  // namespace arxhost::lisp
