/*
 * Converts between code points and UTF-8 bytes. appendUtf8 writes one code point. nextCodePoint
 * reads one and advances a byte position, and countCodePoints and byteOffset walk a string through
 * it, so all three count malformed bytes the same way. isValidUtf8 is a separate check that
 * rejects more than nextCodePoint does.
 */
#include "arxhost/utf8.h"

namespace arxhost {

void appendUtf8(std::string& out, std::uint32_t cp) {
    // Surrogates and values past U+10FFFF become U+FFFD, so every sequence written is well-formed.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;  // not a character
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // Example: U+00E9 gives 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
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
    // A byte that cannot start a sequence, or a lead whose continuation bytes would run past the
    // end, is returned as its own value and consumes one byte. A lone Latin-1 0xE9 therefore reads
    // as U+00E9.
    if (extra == 0 || pos + extra >= s.size()) {
        ++pos;
        return lead;
    }
    // The mask 0x3F >> extra keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four. Example: 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
    std::uint32_t cp = lead & (0x3F >> extra);
    for (std::size_t i = 1; i <= extra; ++i) {
        std::uint32_t b = byte(pos + i);
        // A broken continuation byte falls back to one-byte treatment, so the next call resumes at
        // the byte after the lead.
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
    // Each call advances pos by at least one byte, so the loop ends, and n counts the calls.
    for (std::size_t pos = 0; pos < s.size(); ++n) nextCodePoint(s, pos);
    return n;
}

std::size_t byteOffset(std::string_view s, std::size_t charIndex) {
    std::size_t pos = 0;
    // Stops early at the end of s, so a charIndex past the last character yields s.size().
    for (std::size_t i = 0; i < charIndex && pos < s.size(); ++i) nextCodePoint(s, pos);
    return pos;
}


bool isValidUtf8(std::string_view s) {
    std::size_t i = 0, n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (len == 0 || i + static_cast<std::size_t>(len) > n) return false;
        // 0xC0 and 0xC1 can only start overlong two-byte forms, and leads above 0xF4 start values
        // past U+10FFFF.
        if (c == 0xC0 || c == 0xC1 || c > 0xF4) return false;
        // Overlong three- and four-byte forms, surrogates, and values past U+10FFFF.
        auto second = static_cast<unsigned char>(s[i + 1]);
        // s[i + 1] is in range because len is at least 2 and i + len <= n was checked.
        if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) ||
            (c == 0xF0 && second < 0x90) || (c == 0xF4 && second > 0x8F))
            return false;
        for (int k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80)
                return false;
        i += static_cast<std::size_t>(len);
    }
    return true;
}

}  // namespace arxhost
