// Control codes of single-line text and formatting codes of multiline text.
#include "render/text_codes.h"

#include <gtest/gtest.h>

#include "render/text_metrics.h"

namespace {

using arxhost::render::decodeTextCodes;
using arxhost::render::mtextLines;

// Each case pairs an input with its expansion. %%u and %%o vanish, %%% gives one percent sign, and
// %% followed by three decimal digits gives that character code ("%%065BC" becomes "ABC"). A code
// that is unknown or cut short is kept as written.
TEST(TextCodes, SingleLineCodesBecomeWhatTheyShow) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"45%%d", "45\xC2\xB0"},
        {"%%p0.5",
         "\xC2\xB1"
         "0.5"},
        {"%%C20",
         "\xE2\x8C\x80"
         "20"},
        {"%%uunder%%u and %%oover", "under and over"},
        {"100%%%", "100%"},
        {"%%065BC", "ABC"},
        {"\\U+00C4pfel", "\xC3\x84pfel"},
        {"50%", "50%"},        // a lone percent sign stays
        {"%%", "%%"},          // cut short: kept as written
        {"\\U+12", "\\U+12"},  // too few hex digits: kept
        {"%%z", "%%z"},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeTextCodes(c.in), c.out) << c.in;
}

TEST(TextCodes, MultilineFormattingIsStrippedAndParagraphsSplit) {
    struct Case {
        const char* in;
        std::vector<std::string> lines;
    } cases[] = {
        {"one\\Ptwo", {"one", "two"}},
        {"{\\fArial|b1|i0;Bold} text", {"Bold text"}},
        {"\\H2.5x;big\\H1;small", {"bigsmall"}},
        {"\\C1;red \\c16711680;true", {"red true"}},
        {"\\S1/2; and \\S3^4; and \\S5#6;", {"1/2 and 3/4 and 5/6"}},
        {"\\Lunder\\l \\Oover\\o \\Kstrike\\k", {"under over strike"}},
        {"a\\~b", {"a b"}},
        {"\\\\ \\{ \\}", {"\\ { }"}},
        {"\\A1;\\pxqc;\\Q15;\\T2;\\W0.8;x", {"x"}},
        {"a^Jb^Ic", {"a", "b c"}},
        {"line\nnext", {"line", "next"}},
        {"%%d\\U+00B0", {"\xC2\xB0\xC2\xB0"}},
        {"\\fArial", {""}},  // a code cut short swallows the rest, never more
        {"\\", {"\\"}},
    };
    for (const Case& c : cases) EXPECT_EQ(mtextLines(c.in), c.lines) << c.in;
}

}  // namespace

namespace {

// Each byte of an invalid sequence becomes one "?", so the cut-short, overlong and surrogate cases
// give one, two and three marks. A tab is kept, and other control characters become spaces.
TEST(TextCodes, MalformedUtf8IsReplacedSoPicturesStayValid) {
    using arxhost::render::sanitizeUtf8;
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x99\x82", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x99\x82"},
        {"a\xFF"
         "b",
         "a?b"},
        {"\xC3", "?"},                    // cut short
        {"\xC0\xAF", "??"},               // overlong
        {"\xED\xA0\x80", "???"},          // a surrogate
        {"tab\tbell\x07", "tab\tbell "},  // control characters become spaces
    };
    for (const Case& c : cases) EXPECT_EQ(sanitizeUtf8(c.in), c.out) << c.in;
}

}  // namespace
