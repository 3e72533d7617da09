// The byte scans that split a DXF block: the vector forms answer as the portable ones and
// as a plain reading of the bytes does, whatever the length and wherever a block of 16 or
// 64 bytes ends, and never take a byte past the end they are given for one of the value.
#include "db/line_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace scan = arxhost::dxf::scan;

namespace {

// Random bytes from a small alphabet that holds every byte the scans look for.
std::string randomBytes(std::size_t n, unsigned seed) {
    static const char alphabet[] = " \t\n\r0123456789-+.eEx\\\x80\xff";
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
    std::string s(n, ' ');
    for (char& c : s) c = alphabet[pick(random)];
    return s;
}

std::vector<std::uint32_t> ends(const std::string& bytes, std::size_t n, bool portable) {
    std::vector<std::uint32_t> out(n + 1);
    const std::size_t k = portable ? scan::lineEndsPortable(bytes.data(), n, out.data())
                                   : scan::lineEnds(bytes.data(), n, out.data());
    out.resize(k);
    return out;
}

TEST(LineScan, LineEndsAreEveryNewlineBeforeTheEnd) {
    const std::string bytes = randomBytes(300, 1) + std::string(64, '\n');
    for (std::size_t n = 0; n <= 300; ++n) {
        std::vector<std::uint32_t> expected;
        for (std::size_t i = 0; i < n; ++i)
            if (bytes[i] == '\n') expected.push_back(static_cast<std::uint32_t>(i));
        EXPECT_EQ(ends(bytes, n, false), expected) << "length " << n;
        EXPECT_EQ(ends(bytes, n, true), expected) << "length " << n;
    }
    const std::string lines(200, '\n');
    EXPECT_EQ(ends(lines, 200, false).size(), 200u);
}

// Blanks, then one to four digits: the code; any other line is left to the slow parse.
TEST(LineScan, ShortCodeLinesAreExactlyBlanksThenDigits) {
    const std::string alphabet = " 0159/:\t+-a\x80";
    const auto expected = [](const std::string& line, int& code) {
        std::size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos) return false;
        code = 0;
        for (std::size_t i = at; i < line.size(); ++i) {
            if (line[i] < '0' || line[i] > '9') return false;
            code = code * 10 + (line[i] - '0');
        }
        return true;
    };
    std::size_t accepted = 0;
    for (std::size_t n = 1; n <= 4; ++n) {
        std::size_t count = 1;
        for (std::size_t i = 0; i < n; ++i) count *= alphabet.size();
        for (std::size_t k = 0; k < count; ++k) {
            std::string line;
            for (std::size_t i = 0, rest = k; i < n; ++i, rest /= alphabet.size())
                line += alphabet[rest % alphabet.size()];
            // A digit after the line must not count.
            const std::string buffer = line + "7777";
            int want = -1, got = -1;
            const bool ok = expected(line, want);
            ASSERT_EQ(scan::shortCode(buffer.data(), n, got), ok) << '"' << line << '"';
            if (ok) {
                EXPECT_EQ(got, want) << '"' << line << '"';
            }
            accepted += ok;
        }
    }
    EXPECT_GT(accepted, 100u);
    int code = -1;
    EXPECT_FALSE(scan::shortCode("12345", 5, code));
    EXPECT_FALSE(scan::shortCode("\n   ", 0, code));
}

TEST(LineScan, ValueShapesAgreeAndStopAtTheEnd) {
    for (unsigned seed = 0; seed < 400; ++seed) {
        const std::string bytes = randomBytes(64, seed);
        for (std::size_t n = 0; n <= 32; ++n) {
            const scan::ValueShape v = scan::valueShape(bytes.data(), n);
            const scan::ValueShape p = scan::valueShapePortable(bytes.data(), n);
            ASSERT_EQ(v.blank, p.blank) << seed << " " << n;
            ASSERT_EQ(v.fraction, p.fraction) << seed << " " << n;
            ASSERT_EQ(v.other, p.other) << seed << " " << n;
            ASSERT_EQ(static_cast<std::uint64_t>(v.blank | v.fraction | v.other) >> n, 0u);
        }
    }
    const scan::ValueShape s = scan::valueShapePortable(" -1.5e3\t9x\\\x80", 12);
    EXPECT_EQ(s.blank, 0b000010000001u);
    EXPECT_EQ(s.other, 0b111000000000u);
    EXPECT_EQ(s.fraction, 0b000101000u);
}

TEST(LineScan, PlainTextHasNoHighByteAndNoBackslashWithin) {
    for (const char special : {'\\', '\x80', '\xe9'}) {
        for (std::size_t n = 0; n <= 40; ++n) {
            std::string text(n + scan::kScanPadding, 'a');
            EXPECT_TRUE(scan::plainText(text.data(), n));
            text[n] = special;  // just past the end
            EXPECT_TRUE(scan::plainText(text.data(), n)) << n;
            for (std::size_t at = 0; at < n; ++at) {
                std::string marked(n + scan::kScanPadding, 'a');
                marked[at] = special;
                EXPECT_FALSE(scan::plainText(marked.data(), n)) << n << " " << at;
            }
        }
    }
}

}  // namespace
