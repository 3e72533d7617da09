// Writing: exact stored forms, names outside the default tables, and a store that
// cannot be opened.
#include <functional>
#include <string>

#include "SH_registry.h"
#include "store_fixture.h"

namespace shared_test {
namespace {

using Write = SettingsStore;

TEST_F(Write, EmptyTextIsStoredAsTwoBytesAndReadsBackEmpty) {
    // The empty text is stored as two zero bytes, and reading it back gives the empty string, not
    // a missing value.
    ASSERT_EQ(WriteSettingString("LastDir", ""), 1);
    DWORD type = REG_NONE;
    Bytes data;
    ASSERT_TRUE(getRaw("LastDir", type, data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(data, (Bytes{0, 0}));
    std::string text = "unchanged";
    ASSERT_EQ(ReadSettingString("LastDir", text), 1);
    EXPECT_EQ(text, "");
}

TEST_F(Write, ValuesReadBackAndAnyNameIsAccepted) {
    ASSERT_EQ(WriteSettingInt("ViewAddColor", 140), 1);
    // Writing is not limited to the default tables; -1 is stored as the REG_DWORD 0xFFFFFFFF,
    // checked below.
    ASSERT_EQ(WriteSettingInt("NoDefaultHere", -1), 1);
    // \xC3\xA4 is the UTF-8 encoding of ä, so this also checks that non-ASCII text round-trips
    // unchanged.
    ASSERT_EQ(WriteSettingString("LastDir", "/tmp/Zeichnung \xC3\xA4.CMP/"), 1);
    int value = 0;
    ASSERT_EQ(ReadSettingInt("ViewAddColor", value), 1);
    EXPECT_EQ(value, 140);
    ASSERT_EQ(ReadSettingInt("NoDefaultHere", value), 1);
    EXPECT_EQ(value, -1);
    std::string text;
    ASSERT_EQ(ReadSettingString("LastDir", text), 1);
    EXPECT_EQ(text, "/tmp/Zeichnung \xC3\xA4.CMP/");
    DWORD type = REG_NONE;
    Bytes data;
    ASSERT_TRUE(getRaw("NoDefaultHere", type, data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(data, dwordBytes(0xFFFFFFFFu));
    EXPECT_TRUE(reports_.empty());
}

// call runs one store operation and returns its result; locations lists, in order, every report
// that operation should make.
struct BrokenCase {
    const char* label;
    std::function<int()> call;
    std::vector<int> locations;
};

class BrokenStore : public SettingsStore, public ::testing::WithParamInterface<BrokenCase> {};

// Each failing step reports once, and a caller's failure adds its own report after it.
TEST_P(BrokenStore, EveryOperationFailsWithItsLocation) {
    breakStore();
    // A broken store must make each operation return 0 and produce exactly the reports listed for
    // it.
    EXPECT_EQ(GetParam().call(), 0);
    std::vector<Report> expected;
    for (int location : GetParam().locations) expected.emplace_back("SH_registry", location);
    EXPECT_EQ(reports_, expected);
}

// Returns -1 when the failed read still changed value, so the test's check for 0 also proves the
// output was left alone.
int readInt() {
    int value = 5;
    const int result = ReadSettingInt("Maxdirs", value);
    return value == 5 ? result : -1;
}

int readText() {
    std::string text = "unchanged";
    const int result = ReadSettingString("LastDir", text);
    return text == "unchanged" ? result : -1;
}

int readDouble() {
    double value = 5;
    const int result = ReadSettingDouble("LastPrecision", value);
    return value == 5 ? result : -1;
}

// The double read and write fail first in the text step and then add their own location, giving
// two reports in that order.
INSTANTIATE_TEST_SUITE_P(
    Operations, BrokenStore,
    ::testing::Values(
        BrokenCase{"ReadInt", readInt, {kLocReadIntOpen}},
        BrokenCase{"ReadText", readText, {kLocReadTextOpen}},
        BrokenCase{"ReadDouble", readDouble, {kLocReadTextOpen, kLocReadDoubleText}},
        BrokenCase{"WriteInt", [] { return WriteSettingInt("Maxdirs", 3); }, {kLocWriteIntOpen}},
        BrokenCase{
            "WriteText", [] { return WriteSettingString("LastDir", "x"); }, {kLocWriteTextOpen}},
        BrokenCase{"WriteDouble",
                   [] { return WriteSettingDouble("LastPrecision", 0.5); },
                   {kLocWriteTextOpen, kLocWriteDouble}}),
    [](const auto& info) { return std::string(info.param.label); });

// Without a hook the failures are still failures, and nothing crashes.
TEST_F(Write, FailuresWithoutAHookStillReturnZero) {
    // Clearing the hook means failures are no longer collected, yet both calls must still return
    // 0.
    SetSettingsErrorHook({});
    breakStore();
    EXPECT_EQ(WriteSettingInt("Maxdirs", 3), 0);
    int value = 0;
    EXPECT_EQ(ReadSettingInt("Maxdirs", value), 0);
}

}  // namespace
}  // namespace shared_test
