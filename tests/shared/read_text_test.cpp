// Reading texts: stored texts, the length limit counted in characters, defaults
// (the variable selection file beside the module) and failures.
#include <string>

#include "SH_registry.h"
#include "store_fixture.h"

namespace shared_test {
namespace {

using ReadText = SettingsStore;

// kModuleFolder ends in a slash, so this is "/opt/kstv/modules/variables.txt", the VarFile
// default.
const std::string kVarFileDefault = std::string(kModuleFolder) + "variables.txt";

// Joins piece times times; zero or a negative count gives the empty string.
std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST_F(ReadText, MissingTextsGetTheirDefaults) {
    for (const char* name : {"LastOldFile", "LastNewFile", "LastDir", "OutputLocationDir",
                             "LastPrecision", "VarFile"}) {
        SCOPED_TRACE(name);
        std::string text = "unchanged";
        ASSERT_EQ(ReadSettingString(name, text), 1);
        // VarFile is the only name in this list with a non-empty default; the other five default
        // to the empty text.
        const std::string expected = std::string(name) == "VarFile" ? kVarFileDefault : "";
        EXPECT_EQ(text, expected);
        DWORD type = REG_NONE;
        Bytes data;
        ASSERT_TRUE(getRaw(name, type, data));
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        // Each default is stored back as REG_SZ, in the form regSz gives for the expected text.
        EXPECT_EQ(data, regSz(expected));
    }
    EXPECT_TRUE(reports_.empty());
}

// A text stored under VarFile, and whether the read keeps it (true) or replaces it with the
// default (false).
struct StoredTextCase {
    const char* label;
    std::string stored;
    bool kept;
};

class ReadVarFile : public SettingsStore, public ::testing::WithParamInterface<StoredTextCase> {};

TEST_P(ReadVarFile, KeepsUsableTextsAndReplacesTooLongOnes) {
    putText("VarFile", GetParam().stored);
    std::string text;
    ASSERT_EQ(ReadSettingString("VarFile", text), 1);
    // Rejected texts, like missing ones, are replaced by the module-folder default both in the
    // result and in the store.
    const std::string expected = GetParam().kept ? GetParam().stored : kVarFileDefault;
    EXPECT_EQ(text, expected);
    DWORD type = REG_NONE;
    Bytes data;
    ASSERT_TRUE(getRaw("VarFile", type, data));
    EXPECT_EQ(data, regSz(expected));
    EXPECT_TRUE(reports_.empty());
}

// Characters are counted, so 511 characters that each need a surrogate pair still fit.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ReadVarFile,
    ::testing::Values(StoredTextCase{"Path", "/home/ana/vars/ä-selection.txt", true},
                      StoredTextCase{"Empty", "", true},
                      StoredTextCase{"Chars511", std::string(511, 'v'), true},
                      StoredTextCase{"Chars512", std::string(512, 'v'), false},
                      StoredTextCase{"Chars600", std::string(600, 'v'), false},
                      StoredTextCase{"Astral511", repeat("\xF0\x9F\x93\x90", 511), true},
                      StoredTextCase{"Astral512", repeat("\xF0\x9F\x93\x90", 512), false}),
    [](const auto& info) { return std::string(info.param.label); });

// A REG_DWORD under a text name is treated as unusable, not converted; the empty default is then
// stored as two bytes, the terminator alone.
TEST_F(ReadText, NumberStoredForATextIsReplacedByTheDefault) {
    putDword("LastDir", 5);
    std::string text = "unchanged";
    ASSERT_EQ(ReadSettingString("LastDir", text), 1);
    EXPECT_EQ(text, "");
    DWORD type = REG_NONE;
    Bytes data;
    ASSERT_TRUE(getRaw("LastDir", type, data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(data.size(), 2u);
}

TEST_F(ReadText, NameWithoutDefaultIsReturnedWhenStoredAndAnErrorWhenMissing) {
    putText("Elsewhere", "kept");
    std::string text;
    ASSERT_EQ(ReadSettingString("Elsewhere", text), 1);
    EXPECT_EQ(text, "kept");

    text = "unchanged";
    // Maxdirs has only a number default, so read as text it has no default: the result is 0, the
    // text is untouched, and nothing is stored.
    EXPECT_EQ(ReadSettingString("Maxdirs", text), 0);  // a whole-number name
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(reports_, (std::vector<Report>{{"SH_registry", kLocReadTextNoDefault}}));
    DWORD type = REG_NONE;
    Bytes data;
    EXPECT_FALSE(getRaw("Maxdirs", type, data));
}

// A module that never recorded its folder must not store a relative default path.
TEST_F(ReadText, VarFileDefaultNeedsTheModuleFolder) {
    // Clearing the module folder leaves VarFile without a default to build, so the read fails with
    // kLocReadTextNoModuleFolder.
    SetSettingsModuleFolder({});
    std::string text = "unchanged";
    EXPECT_EQ(ReadSettingString("VarFile", text), 0);
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(reports_, (std::vector<Report>{{"SH_registry", kLocReadTextNoModuleFolder}}));
    DWORD type = REG_NONE;
    Bytes data;
    EXPECT_FALSE(getRaw("VarFile", type, data));
}

}  // namespace
}  // namespace shared_test
