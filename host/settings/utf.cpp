#include "settings/utf.h"

namespace arxhost::settings {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

char32_t decodeUtf8(std::string_view text, std::size_t& pos, bool& valid) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        ++pos;
        valid = true;
        return lead;
    }
    // Length and smallest code point of each form; anything below the minimum is an
    // overlong encoding, which would let two spellings of one name compare unequal.
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    }
    bool ok = length != 0 && pos + length <= text.size();
    for (std::size_t i = 1; ok && i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        ok = isContinuation(byte);
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    ok = ok && codePoint >= minimum && codePoint <= 0x10FFFF &&
         !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
    valid = ok;
    if (!ok) {
        ++pos;
        return kReplacementChar;
    }
    pos += length;
    return codePoint;
}



}  // namespace arxhost::settings
