// Conversions between UTF-8 and the UTF-16LE bytes of REG_SZ data.
#include <cstddef>

#include "arxhost/registry.h"
#include "settings/utf.h"

using arxhost::settings::appendUtf8;
using arxhost::settings::decodeUtf8;
using arxhost::settings::kReplacementChar;

namespace {

void appendUnit(std::vector<unsigned char>& out, char32_t unit) {
    // Low byte first, as UTF-16LE stores each unit.
    out.push_back(static_cast<unsigned char>(unit & 0xFF));
    out.push_back(static_cast<unsigned char>(unit >> 8));
}

char32_t unitAt(const unsigned char* data, std::size_t index) {
    // Index counts 16-bit units; callers keep it below size / 2.
    return static_cast<char32_t>(data[2 * index] | (data[2 * index + 1] << 8));
}

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::vector<unsigned char> regSzFromUtf8(std::string_view text) {
    std::vector<unsigned char> out;
    out.reserve(2 * text.size() + 2);
    for (std::size_t pos = 0; pos < text.size();) {
        bool valid = true;
        const char32_t codePoint = decodeUtf8(text, pos, valid);
        // Code points above the BMP become a surrogate pair: U+1F600 has offset 0xF600, giving
        // 0xD83D then 0xDE00.
        if (codePoint >= 0x10000) {
            const char32_t offset = codePoint - 0x10000;
            appendUnit(out, 0xD800 + (offset >> 10));
            appendUnit(out, 0xDC00 + (offset & 0x3FF));
        } else {
            appendUnit(out, codePoint);
        }
    }
    // The terminating zero unit means empty text still yields two bytes, and every result has an
    // even length.
    appendUnit(out, 0);
    return out;
}

std::string utf8FromRegSz(const unsigned char* data, DWORD size) {
    std::string out;
    if (data == nullptr) return out;
    // An odd size leaves its last byte unread.
    const std::size_t units = size / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t unit = unitAt(data, i);
        // Reading stops at the first zero unit, and data without one is read up to size.
        if (unit == 0) break;
        // A pair is joined only when the next unit is inside the data and is a low surrogate.
        if (isHighSurrogate(unit) && i + 1 < units && isLowSurrogate(unitAt(data, i + 1))) {
            const char32_t low = unitAt(data, ++i);
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            // A lone high or low surrogate becomes kReplacementChar rather than being dropped.
            appendUtf8(out, kReplacementChar);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}
