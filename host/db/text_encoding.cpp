/*
 * Turns text bytes from older drawings into UTF-8. hasHighBytes is a quick test for any non-ASCII
 * byte. CodePageDecoder maps a $DWGCODEPAGE name to an iconv encoding and converts through one
 * descriptor that it owns for its lifetime. decodeUnicodeEscapes expands \U+XXXX sequences. decode
 * resets the descriptor's state at the start of each call, so conversions do not depend on earlier
 * calls.
 */
#include "db/text_encoding.h"

#include "arxhost/utf8.h"

#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <map>

namespace arxhost::dxf {

using arxhost::appendUtf8;

// Bytes are ORed in eight at a time and then the leftover tail. Any byte with its top bit set
// leaves a bit in one of the 0x80 positions of acc, whatever its place in the word.
bool hasHighBytes(std::string_view s) {
    std::size_t i = 0, n = s.size();
    std::uint64_t acc = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        acc |= w;
    }
    for (; i < n; ++i) acc |= static_cast<unsigned char>(s[i]);
    return acc & 0x8080808080808080ULL;
}

namespace {
// The name is uppercased before lookup, so "ansi_1252" matches. Any name not in the table gives
// CP1252.
std::string iconvName(std::string_view cp) {
    static const std::map<std::string, std::string> names = {
        {"ANSI_874", "CP874"},   {"ANSI_932", "CP932"},   {"ANSI_936", "GBK"},
        {"ANSI_949", "CP949"},   {"ANSI_950", "BIG5"},    {"ANSI_1250", "CP1250"},
        {"ANSI_1251", "CP1251"}, {"ANSI_1252", "CP1252"}, {"ANSI_1253", "CP1253"},
        {"ANSI_1254", "CP1254"}, {"ANSI_1255", "CP1255"}, {"ANSI_1256", "CP1256"},
        {"ANSI_1257", "CP1257"}, {"ANSI_1258", "CP1258"}, {"DOS437", "CP437"},
        {"DOS850", "CP850"},     {"DOS852", "CP852"},     {"DOS855", "CP855"},
        {"DOS857", "CP857"},     {"DOS860", "CP860"},     {"DOS861", "CP861"},
        {"DOS863", "CP863"},     {"DOS864", "CP864"},     {"DOS865", "CP865"},
        {"DOS866", "CP866"},     {"DOS869", "CP869"},     {"DOS932", "CP932"},
        {"ISO8859-1", "ISO-8859-1"}, {"ISO8859-2", "ISO-8859-2"}, {"ISO8859-5", "ISO-8859-5"},
        {"ISO8859-7", "ISO-8859-7"}, {"ISO8859-9", "ISO-8859-9"},
    };
    std::string key;
    for (char c : cp) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto it = names.find(key);
    return it == names.end() ? "CP1252" : it->second;
}

}  // namespace

CodePageDecoder::CodePageDecoder(std::string_view dwgCodePage) {
    iconv_t cd = iconv_open("UTF-8", iconvName(dwgCodePage).c_str());
    // If iconv cannot open the mapped name, CP1252 is tried. If that fails too, cd_ keeps the
    // (iconv_t)-1 value that decode and the destructor test for.
    if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-8", "CP1252");
    cd_ = cd;
}

CodePageDecoder::~CodePageDecoder() {
    if (cd_ != reinterpret_cast<void*>(-1)) iconv_close(static_cast<iconv_t>(cd_));
}

void CodePageDecoder::decode(std::string_view in, std::string& out) {
    // With no descriptor, ASCII bytes pass through and each other byte becomes one U+FFFD.
    if (cd_ == reinterpret_cast<void*>(-1)) {
        for (char c : in) {
            auto b = static_cast<unsigned char>(c);
            if (b < 0x80) out += c; else appendUtf8(out, 0xFFFD);
        }
        return;
    }
    auto cd = static_cast<iconv_t>(cd_);
    // Resets shift state left over from an earlier call or an earlier error.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char buf[1024];
    // Output goes through a 1024-byte buffer that is flushed after every iconv call. E2BIG only
    // means the buffer filled, so the loop runs again from where src now points.
    while (srcLeft > 0) {
        char* dst = buf;
        std::size_t dstLeft = sizeof buf;
        std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, static_cast<std::size_t>(dst - buf));
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            // An unmapped or cut byte: mark it and go on after it.
            appendUtf8(out, 0xFFFD);
            // One input byte is skipped per error and the state reset, so a bad byte costs one
            // U+FFFD and the loop always moves forward.
            ++src;
            --srcLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

// Returns false without touching out when the text has no "\U+". out is cleared only once an
// escape is seen. For example, "A\U+00E9B" gives "AéB" and true. The result can still be false
// with out filled, when every escape was invalid.
bool decodeUnicodeEscapes(std::string_view in, std::string& out) {
    std::size_t p = in.find("\\U+");
    if (p == std::string_view::npos) return false;
    out.clear();
    std::size_t i = 0;
    bool any = false;
    while (p != std::string_view::npos) {
        out.append(in.substr(i, p - i));
        unsigned cp = 0;
        // Exactly four hex digits must follow; fewer bytes left in the text count as invalid.
        bool ok = p + 7 <= in.size();
        for (std::size_t k = 0; ok && k < 4; ++k) {
            char c = in[p + 3 + k];
            int d = (c >= '0' && c <= '9') ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (d < 0) ok = false; else cp = cp * 16 + static_cast<unsigned>(d);
        }
        // Surrogate values and zero are refused and left as text.
        if (ok && !(cp >= 0xD800 && cp <= 0xDFFF) && cp != 0) {
            appendUtf8(out, cp);
            i = p + 7;
            any = true;
        } else {
            // Only "\U+" is copied here; the bytes after it are copied by the next append, and the
            // search resumes after the "+".
            out.append(in.substr(p, 3));
            i = p + 3;
        }
        p = in.find("\\U+", i);
    }
    out.append(in.substr(i));
    return any;
}

}  // namespace arxhost::dxf
