// The precision: stored as text, read with a point or a decimal comma, and its
// default written back as an exponent text.
#include <cmath>
#include <limits>
#include <string>

#include "SH_registry.h"
#include "store_fixture.h"

namespace shared_test {
namespace {

using Precision = SettingsStore;

TEST_F(Precision, MissingValueBecomesTheDefaultStoredAsExponentText) {
    double value = -1;
    // A missing value reads as the default and returns 1. It is also written back as REG_SZ
    // "1.000000e-05".
    ASSERT_EQ(ReadSettingDouble("LastPrecision", value), 1);
    EXPECT_EQ(value, 1e-5);
    DWORD type = REG_NONE;
    Bytes data;
    ASSERT_TRUE(getRaw("LastPrecision", type, data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(data, regSz("1.000000e-05"));

    value = -1;
    ASSERT_EQ(ReadSettingDouble("LastPrecision", value), 1);
    EXPECT_EQ(value, 1e-5);
    // Neither read posts a report.
    EXPECT_TRUE(reports_.empty());
}

struct StoredCase {
    const char* label;
    std::string stored;
    double expected;
};

class PrecisionStored : public SettingsStore, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(PrecisionStored, ReadsTheStoredTextAndLeavesIt) {
    putText("LastPrecision", GetParam().stored);
    double value = -1;
    ASSERT_EQ(ReadSettingDouble("LastPrecision", value), 1);
    EXPECT_DOUBLE_EQ(value, GetParam().expected);
    DWORD type = REG_NONE;
    Bytes data;
    ASSERT_TRUE(getRaw("LastPrecision", type, data));
    // The stored text is left exactly as it was and is not rewritten in exponent form.
    EXPECT_EQ(data, regSz(GetParam().stored));
}

// "0,001" uses a decimal comma. "  2.5e-3mm" skips the leading blanks and ignores the trailing
// unit. "0" is accepted because it is not below zero.
INSTANTIATE_TEST_SUITE_P(Texts, PrecisionStored,
                         ::testing::Values(StoredCase{"DecimalComma", "0,001", 0.001},
                                           StoredCase{"BlanksAndUnit", "  2.5e-3mm", 0.0025},
                                           StoredCase{"Zero", "0", 0.0}),
                         [](const auto& info) { return std::string(info.param.label); });

// A precision below zero or not a finite number would make an entity differ from
// itself; such a text is no more usable than a missing one.
class PrecisionUnusable : public SettingsStore, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(PrecisionUnusable, IsReplacedByTheDefault) {
    putText("LastPrecision", GetParam().stored);
    double value = -1;
    ASSERT_EQ(ReadSettingDouble("LastPrecision", value), 1);
    EXPECT_EQ(value, 1e-5);
    DWORD type = REG_NONE;
    Bytes data;
    ASSERT_TRUE(getRaw("LastPrecision", type, data));
    // Unlike a usable text, an unusable one is overwritten with the default text.
    EXPECT_EQ(data, regSz("1.000000e-05"));
    EXPECT_TRUE(reports_.empty());
}

// "1e999" overflows to infinity, "0x10" is refused as hexadecimal, and "fine" has no number.
INSTANTIATE_TEST_SUITE_P(
    Texts, PrecisionUnusable,
    ::testing::Values(StoredCase{"Negative", "-1e-3", 0}, StoredCase{"NotANumber", "nan", 0},
                      StoredCase{"Infinite", "inf", 0}, StoredCase{"NegativeInfinite", "-inf", 0},
                      StoredCase{"TooLarge", "1e999", 0}, StoredCase{"Hexadecimal", "0x10", 0},
                      StoredCase{"NoNumber", "fine", 0}),
    [](const auto& info) { return std::string(info.param.label); });

// Only the exact name "LastPrecision" is accepted; a different name or different case returns 0.
// Each refusal posts one report with kLocReadDoubleName, leaves value alone, and creates no key.
TEST_F(Precision, OtherNameIsAnErrorAndLeavesTheStoreAlone) {
    double value = -1;
    EXPECT_EQ(ReadSettingDouble("LastDir", value), 0);
    EXPECT_EQ(ReadSettingDouble("lastprecision", value), 0);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(reports_, (std::vector<Report>{{"SH_registry", kLocReadDoubleName},
                                             {"SH_registry", kLocReadDoubleName}}));
    EXPECT_FALSE(keyExists());
}

TEST_F(Precision, WrittenNumbersUseTheExponentFormAndReadBack) {
    ASSERT_EQ(WriteSettingDouble("LastPrecision", 0.25), 1);
    DWORD type = REG_NONE;
    Bytes data;
    ASSERT_TRUE(getRaw("LastPrecision", type, data));
    // "%e" gives six decimals and a two-digit exponent: 0.25 becomes "2.500000e-01".
    EXPECT_EQ(data, regSz("2.500000e-01"));
    double value = -1;
    ASSERT_EQ(ReadSettingDouble("LastPrecision", value), 1);
    EXPECT_EQ(value, 0.25);

    // Narrower than ten characters: padded on the left as "%10e" does.
    ASSERT_EQ(WriteSettingDouble("Other", std::numeric_limits<double>::infinity()), 1);
    ASSERT_TRUE(getRaw("Other", type, data));
    // "inf" is 3 characters, so 7 spaces pad it to 10.
    EXPECT_EQ(data, regSz("       inf"));
}

struct ParseCase {
    const char* text;
    double expected;
};

class ParseDecimalCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseDecimalCases, TakesTheLongestNumberAfterBlanks) {
    // 7.0 is the fallback that comes back whenever no decimal number can be read.
    EXPECT_DOUBLE_EQ(ParseDecimal(GetParam().text, 7.0), GetParam().expected);
}

// Only the first comma acts as a decimal point, so "1,5,25" gives 1.5. A cut exponent is dropped,
// so "1e" gives 1. Hexadecimal falls back to 7 entirely rather than reading its leading 0.
INSTANTIATE_TEST_SUITE_P(Texts, ParseDecimalCases,
                         ::testing::Values(ParseCase{"", 7.0},              // fallback
                                           ParseCase{"   ", 7.0},           // no number
                                           ParseCase{"mm 3", 7.0},          // no number first
                                           ParseCase{"1,5,25", 1.5},        // only the first comma
                                           ParseCase{"-0,5", -0.5},         //
                                           ParseCase{"+2", 2.0},            //
                                           ParseCase{"\t\n 3.", 3.0},       //
                                           ParseCase{"1e", 1.0},            // cut exponent
                                           ParseCase{"--1", 7.0},           //
                                           ParseCase{"0x10", 7.0},          // not decimal
                                           ParseCase{"-0X1p3", 7.0},        //
                                           ParseCase{"1.000000e-05", 1e-5}  // as written
                                           ));

}  // namespace
}  // namespace shared_test
