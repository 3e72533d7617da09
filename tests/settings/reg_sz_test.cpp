// UTF-8 <-> REG_SZ (UTF-16LE with its terminating zero) conversions.
#include "support.h"

namespace settings_test {
namespace {

using Bytes = std::vector<unsigned char>;

// Each row is checked in both directions. The zero terminator is always appended, so "" gives {0,
// 0}. Units are little-endian: € is U+20AC, stored as AC 20, and U+10000 becomes the pair D800
// DC00, stored as 00 D8 00 DC.
TEST(RegSz, ValidTextConvertsBothWays) {
    const struct {
        const char* utf8;
        Bytes utf16;
    } cases[] = {
        {"", {0, 0}},
        {"A", {'A', 0, 0, 0}},
        {"\xC3\xA9", {0xE9, 0x00, 0, 0}},                      // é, two UTF-8 bytes
        {"\xE2\x82\xAC", {0xAC, 0x20, 0, 0}},                  // €, three bytes
        {"\xEF\xBF\xBF", {0xFF, 0xFF, 0, 0}},                  // U+FFFF, last of the BMP
        {"\xF0\x90\x80\x80", {0x00, 0xD8, 0x00, 0xDC, 0, 0}},  // U+10000, first pair
        {"\xF4\x8F\xBF\xBF", {0xFF, 0xDB, 0xFF, 0xDF, 0, 0}},  // U+10FFFF, last pair
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(regSzFromUtf8(c.utf8), c.utf16);
        EXPECT_EQ(utf8FromRegSz(c.utf16.data(), static_cast<DWORD>(c.utf16.size())), c.utf8);
    }
}

// Only encoding is checked here. In every case each bad byte becomes one U+FFFD (FD FF): C0 AF
// gives two, ED A0 80 three, and F4 90 80 80 four.
TEST(RegSz, InvalidUtf8BecomesReplacementCharacters) {
    const struct {
        std::string utf8;
        Bytes utf16;
    } cases[] = {
        {"\xFF", {0xFD, 0xFF, 0, 0}},
        {"\xC0\xAF", {0xFD, 0xFF, 0xFD, 0xFF, 0, 0}},                  // overlong '/'
        {"\xED\xA0\x80", {0xFD, 0xFF, 0xFD, 0xFF, 0xFD, 0xFF, 0, 0}},  // encoded surrogate
        {"a\xE2\x82", {'a', 0, 0xFD, 0xFF, 0xFD, 0xFF, 0, 0}},         // cut short
        {"\xF4\x90\x80\x80", {0xFD, 0xFF, 0xFD, 0xFF, 0xFD, 0xFF, 0xFD, 0xFF, 0, 0}},  // > U+10FFFF
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        EXPECT_EQ(regSzFromUtf8(c.utf8), c.utf16);
    }
}

// Decoding stops at the first zero unit and also works without one. An odd trailing byte is
// dropped, and each unpaired surrogate becomes U+FFFD, which is EF BF BD in UTF-8.
TEST(RegSz, ReadingStopsAtTheFirstZeroAndSurvivesBrokenData) {
    const struct {
        const char* label;
        Bytes utf16;
        std::string utf8;
    } cases[] = {
        {"stops at zero", {'a', 0, 0, 0, 'b', 0}, "a"},
        {"no terminator", {'a', 0, 'b', 0}, "ab"},
        {"odd last byte", {'a', 0, 'b'}, "a"},
        {"lone high surrogate", {0x00, 0xD8, 'x', 0, 0, 0}, "\xEF\xBF\xBDx"},
        {"lone low surrogate", {0x00, 0xDC, 0, 0}, "\xEF\xBF\xBD"},
        {"high surrogate at the end", {'a', 0, 0x00, 0xD8}, "a\xEF\xBF\xBD"},
        {"empty", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(utf8FromRegSz(c.utf16.data(), static_cast<DWORD>(c.utf16.size())), c.utf8);
    }
    // Null data gives an empty string whatever size is passed.
    EXPECT_EQ(utf8FromRegSz(nullptr, 10), "");
}

}  // namespace
}  // namespace settings_test
