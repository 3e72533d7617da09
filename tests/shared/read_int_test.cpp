// Reading whole numbers: stored values, defaults written in place of missing or
// unusable ones, and names the store has no default for.
#include "SH_registry.h"
#include "store_fixture.h"

namespace shared_test {
namespace {

using ReadInt = SettingsStore;

// value starts at -7 so that a read which never wrote it would show; a successful read returns 1
// and reports nothing.
TEST_F(ReadInt, FirstReadOfAFreshAccountCreatesTheKeyAndStoresTheDefault) {
    ASSERT_FALSE(keyExists());
    int value = -7;
    ASSERT_EQ(ReadSettingInt("Maxdirs", value), 1);
    // 9 is the Maxdirs default, the same one the Defaults table below lists.
    EXPECT_EQ(value, 9);
    DWORD type = REG_NONE;
    Bytes data;
    ASSERT_TRUE(getRaw("Maxdirs", type, data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    // The default is written back as a four-byte REG_DWORD, so the next read finds a stored value.
    EXPECT_EQ(data, dwordBytes(9));
    EXPECT_TRUE(reports_.empty());
}

// One default-table row: a setting name and the whole number a read must give and store when the
// value is missing.
struct MissingCase {
    const char* name;
    int expected;
};

class ReadIntDefault : public SettingsStore, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(ReadIntDefault, MissingValueInAnExistingKeyGetsItsDefault) {
    putDword("SomethingElse", 1);  // the key exists, the value does not
    int value = -7;
    ASSERT_EQ(ReadSettingInt(GetParam().name, value), 1);
    EXPECT_EQ(value, GetParam().expected);
    DWORD type = REG_NONE;
    Bytes data;
    ASSERT_TRUE(getRaw(GetParam().name, type, data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    // The default is stored back under its own name; for ViewUnnColor, 254 becomes the bytes {254,
    // 0, 0, 0}.
    EXPECT_EQ(data, dwordBytes(static_cast<DWORD>(GetParam().expected)));
}

// Each row runs the test above once, with the key present but the named value absent.
INSTANTIATE_TEST_SUITE_P(
    Defaults, ReadIntDefault,
    ::testing::Values(MissingCase{"OutputLocationType", 2}, MissingCase{"Maxdirs", 9},
                      MissingCase{"CompareXdata", 1}, MissingCase{"ReportUnchanged", 0},
                      MissingCase{"CompType", 0}, MissingCase{"AutoDelFile", 1},
                      MissingCase{"ViewDelColor", 1}, MissingCase{"ViewChoColor", 6},
                      MissingCase{"ViewUnoColor", 252}, MissingCase{"ViewAddColor", 3},
                      MissingCase{"ViewChnColor", 2}, MissingCase{"ViewUnnColor", 254}));

// A value stored under a type other than REG_DWORD; label names the generated test, and type and
// data are written as given.
struct UnusableCase {
    const char* label;
    DWORD type;
    Bytes data;
};

class ReadIntUnusable : public SettingsStore, public ::testing::WithParamInterface<UnusableCase> {};

// The stored data are never interpreted: a text "6" must not become the colour 6.
TEST_P(ReadIntUnusable, IsReplacedByTheDefaultWithoutParsing) {
    // ViewUnoColor's default, 252, differs from the 6 each row holds, so any reading of the stored
    // bytes as a number would be caught.
    putRaw("ViewUnoColor", GetParam().type, GetParam().data);
    int value = -7;
    ASSERT_EQ(ReadSettingInt("ViewUnoColor", value), 1);
    EXPECT_EQ(value, 252);
    DWORD type = REG_NONE;
    Bytes data;
    ASSERT_TRUE(getRaw("ViewUnoColor", type, data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(data, dwordBytes(252));
    EXPECT_TRUE(reports_.empty());
}

// The REG_BINARY row has exactly the bytes of a DWORD 6 and the REG_QWORD row holds 6 in its low
// bytes; both are still replaced, so only the stored type decides.
INSTANTIATE_TEST_SUITE_P(
    StoredForms, ReadIntUnusable,
    ::testing::Values(UnusableCase{"TextOfANumber", REG_SZ, regSz("6")},
                      UnusableCase{"TextTooLongForTheQuery", REG_SZ, regSz("a longer text")},
                      UnusableCase{"BinaryOfFourBytes", REG_BINARY, dwordBytes(6)},
                      UnusableCase{"Qword", REG_QWORD, Bytes{6, 0, 0, 0, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ReadInt, StoredNumbersAreReturnedAsTheyAre) {
    // A stored 0 is a real value and must not be mistaken for a missing one.
    putDword("WarnManyDwgs", 0);
    putDword("CompType", 0xFFFFFFFFu);  // the new-job dialog left with neither choice
    int value = 7;
    ASSERT_EQ(ReadSettingInt("WarnManyDwgs", value), 1);
    EXPECT_EQ(value, 0);
    ASSERT_EQ(ReadSettingInt("CompType", value), 1);
    // The 32 stored bits are reinterpreted as a signed int, so 0xFFFFFFFF reads as -1 and is not
    // clamped.
    EXPECT_EQ(value, -1);
}

TEST_F(ReadInt, NameWithoutDefaultIsReturnedWhenStoredAndAnErrorWhenMissing) {
    putDword("NotInTheTable", 41);
    int value = -7;
    ASSERT_EQ(ReadSettingInt("NotInTheTable", value), 1);
    EXPECT_EQ(value, 41);
    EXPECT_TRUE(reports_.empty());

    value = -7;
    // With no stored value and no default the read returns 0, leaves value at -7, reports
    // kLocReadIntNoDefault once under "SH_registry", and writes nothing (checked below).
    EXPECT_EQ(ReadSettingInt("AlsoNotInTheTable", value), 0);
    EXPECT_EQ(value, -7);
    EXPECT_EQ(reports_, (std::vector<Report>{{"SH_registry", kLocReadIntNoDefault}}));
    DWORD type = REG_NONE;
    Bytes data;
    EXPECT_FALSE(getRaw("AlsoNotInTheTable", type, data));
}

// A table name in another case is another name: it has no default.
TEST_F(ReadInt, DefaultTableComparesNamesExactly) {
    int value = -7;
    EXPECT_EQ(ReadSettingInt("maxdirs", value), 0);
    EXPECT_EQ(reports_, (std::vector<Report>{{"SH_registry", kLocReadIntNoDefault}}));
}

// Only a name of the text table has a text default, and the other way round.
TEST_F(ReadInt, TextSettingHasNoNumberDefault) {
    int value = -7;
    // LastDir has only a text default, so as a whole number it counts as a name without a default.
    EXPECT_EQ(ReadSettingInt("LastDir", value), 0);
    EXPECT_EQ(reports_, (std::vector<Report>{{"SH_registry", kLocReadIntNoDefault}}));
}

}  // namespace
}  // namespace shared_test
