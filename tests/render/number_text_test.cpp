// The SVG writer's number formatting must write what std::to_chars and printf write, tie
// cases and the ends of the fast path included: the golden pictures depend on it.
#include "render/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using arxhost::render::appendFixed;
using arxhost::render::appendGeneral;
using arxhost::render::appendHexColor;

// The reference for appendFixed; 400 bytes holds the fixed form of the largest double, 309 integer
// digits, with the 20 decimals the failure messages ask for.
std::string viaToChars(double v, int decimals, bool trim) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string s(buf, r.ptr);
    // Trimming removes trailing zeros then a bare point, e.g. 2.500 gives "2.5" and 3.000 gives
    // "3"; with 0 decimals nothing is trimmed, so "100" keeps its zeros.
    if (trim && decimals > 0) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

// The reference for appendGeneral: printf's %g with the given number of significant digits.
std::string viaPrintf(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

// Wraps appendFixed so it can be compared as a whole string; appendHexColor below shows the append
// functions add to what is already there.
std::string fixed(double v, int decimals, bool trim) {
    std::string s;
    appendFixed(s, v, decimals, trim);
    return s;
}

std::string general(double v, int digits) {
    std::string s;
    appendGeneral(s, v, digits);
    return s;
}

// Values where a fast formatter goes wrong: ties in decimal and binary, neighbours of
// ties, powers of ten and their neighbours, signed zeros, the ends of the fast range.
std::vector<double> hardValues() {
    std::vector<double> v = {0.0,
                             -0.0,
                             0.005,
                             -0.005,
                             0.015,
                             1.005,
                             2.675,
                             1.0e-7,
                             -1.0e-7,
                             0.125,
                             0.375,
                             -2.5,
                             0.5,
                             1.5,
                             999.995,
                             9999.5,
                             99995,
                             0.0009995,
                             1e-3,
                             1e12,
                             -1e12,
                             4.0e13,
                             4.5e15,
                             1e300,
                             -1e300,
                             5e-324,
                             123456.789,
                             0.045,
                             1.0000000000000002,
                             0.9999999999999999};
    // Powers of ten from 1e-6 to 1e15 with the next double toward zero and the next one up, and
    // the negative power.
    for (int e = -6; e <= 15; ++e) {
        double p = std::pow(10.0, e);
        v.push_back(p);
        v.push_back(std::nextafter(p, 0.0));
        v.push_back(std::nextafter(p, 1e300));
        v.push_back(-p);
    }
    // k + 0.5 units of every precision, and the doubles on either side.
    for (int d = 0; d <= 6; ++d)
        for (int k : {0, 1, 2, 7, 12, 99, 12345}) {
            // Values halfway between two numbers at d decimals, e.g. d = 2 and k = 7 give 0.075,
            // plus their neighbours and the negative.
            double t = (k + 0.5) / std::pow(10.0, d);
            v.push_back(t);
            v.push_back(std::nextafter(t, 0.0));
            v.push_back(std::nextafter(t, 1e300));
            v.push_back(-t);
        }
    return v;
}

TEST(NumberText, FixedWritesWhatToCharsWrites) {
    std::vector<double> values = hardValues();
    std::mt19937_64 rng(20240601);
    std::uniform_real_distribution<double> exponent(-8, 16), mantissa(-1, 1);
    // Random values up to 1e16 in magnitude, tested at 0 to 6 decimals with and without trimming.
    for (int i = 0; i < 200000; ++i)
        values.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
    // Pixel coordinates: hundredths that are ties once scaled.
    for (int i = -2000; i <= 2000; ++i) values.push_back(i / 1000.0 + 0.0005);
    for (double v : values)
        for (int decimals = 0; decimals <= 6; ++decimals)
            for (bool trim : {false, true})
                ASSERT_EQ(fixed(v, decimals, trim), viaToChars(v, decimals, trim))
                    << "v=" << viaToChars(v, 20, false) << " decimals=" << decimals
                    << " trim=" << trim;
}

TEST(NumberText, GeneralWritesWhatPrintfWrites) {
    std::vector<double> values = hardValues();
    std::mt19937_64 rng(77);
    std::uniform_real_distribution<double> exponent(-7, 8), mantissa(-1, 1);
    for (int i = 0; i < 200000; ++i)
        values.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
    // Infinities go only to the general test; printf writes them as "inf" and "-inf".
    values.push_back(std::numeric_limits<double>::infinity());
    values.push_back(-std::numeric_limits<double>::infinity());
    for (double v : values)
        for (int digits = 1; digits <= 6; ++digits)
            ASSERT_EQ(general(v, digits), viaPrintf(v, digits))
                << "v=" << viaToChars(v, 20, false) << " digits=" << digits;
}

TEST(NumberText, FixedKeepsNotANumberAndInfinityAsToCharsDoes) {
    double nan = std::numeric_limits<double>::quiet_NaN();
    double inf = std::numeric_limits<double>::infinity();
    // Trimming leaves these texts whole, since they end in neither '0' nor '.'.
    for (double v : {nan, inf, -inf}) EXPECT_EQ(fixed(v, 2, true), viaToChars(v, 2, true));
}

TEST(NumberText, HexColorsHaveSixLowerCaseDigits) {
    std::string s;
    appendHexColor(s, 0x0A0B0C);
    appendHexColor(s, 0xFFFFFF);
    appendHexColor(s, 0);
    // Each colour is written as '#' and six lowercase hex digits, zero-padded.
    EXPECT_EQ(s, "#0a0b0c#ffffff#000000");
}

}  // namespace
