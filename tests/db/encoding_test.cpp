// Texts of drawings from every era arrive in memory as UTF-8.
#include <gtest/gtest.h>

#include "support.h"

using namespace kstv::test;

namespace {

// Each case pairs a drawing version, and a code page or none, with the raw bytes of one TEXT value
// and the UTF-8 string the database must return for them, both when first read and after a save
// and reread.
struct Case {
    const char* name;
    std::string version;
    std::string codePage;  // empty: no $DWGCODEPAGE
    std::string rawText;   // bytes of the TEXT value in the file
    std::string expected;  // UTF-8
};

// The \U+XXXX escapes become characters only in the older versions listed here. A malformed
// escape, or any escape in an AC1032 file, stays as written.
const Case kCases[] = {
    {"R12 in Windows-1252", "AC1009", "ANSI_1252", "Caf\xE9 \xB0", "Caf\xC3\xA9 \xC2\xB0"},
    {"R2000 in Windows-1251", "AC1015", "ANSI_1251", "\xCF\xF0\xE8", "\xD0\x9F\xD1\x80\xD0\xB8"},
    {"R2000 unicode escape", "AC1015", "ANSI_1252", "\\U+00E9t\\U+20AC", "\xC3\xA9t\xE2\x82\xAC"},
    {"R2000 malformed escape kept", "AC1015", "ANSI_1252", "\\U+12", "\\U+12"},
    {"R2000 already UTF-8 (written by a UTF-8 program)", "AC1015", "ANSI_1252", "\xC3\xA9", "\xC3\xA9"},
    {"R2007 UTF-8 kept", "AC1021", "ANSI_1252", "\xE2\x82\xAC", "\xE2\x82\xAC"},
    {"R2018 escapes stay formatting codes", "AC1032", "", "\\U+00E9", "\\U+00E9"},
    {"R2018 invalid UTF-8 read as Windows-1252", "AC1032", "", "\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
};

class Encodings : public ::testing::TestWithParam<Case> {};

TEST_P(Encodings, TextsBecomeUtf8) {
    const Case& c = GetParam();
    // The HEADER holds $ACADVER, and $DWGCODEPAGE only when the case names one. The single TEXT
    // entity then follows in its own ENTITIES section.
    std::string header = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n" + c.version + "\n";
    if (!c.codePage.empty()) header += "9\n$DWGCODEPAGE\n3\n" + c.codePage + "\n";
    header += "0\nENDSEC\n";
    std::string dxf = header + "0\nSECTION\n2\nENTITIES\n0\nTEXT\n5\n99\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n1\n" +
                      c.rawText + "\n0\nENDSEC\n0\nEOF\n";
    TempDir dir;
    auto db = readDxfText(dir, dxf);
    std::vector<AcDbObjectId> ms = modelSpace(*db);
    // The drawing holds exactly one entity, so ms[0] is the TEXT read from rawText.
    ASSERT_EQ(ms.size(), 1u);
    AcDbText* t = nullptr;
    ASSERT_EQ(acdbOpenObject(t, ms[0], AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(t->textString(), c.expected);
    t->close();
    // Saved as AC1027 the text is UTF-8 and reads back the same.
    std::string out = dir.path("saved.dxf");
    ASSERT_EQ(db->saveAs(out.c_str()), Acad::eOk);
    // A fresh database reads the saved file, so this second check goes through both the writer and
    // the reader rather than through the objects still held by db.
    AcDbDatabase again(false, true);
    ASSERT_EQ(again.readDwgFile(out.c_str()), Acad::eOk);
    ASSERT_EQ(acdbOpenObject(t, modelSpace(again).at(0), AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(t->textString(), c.expected);
    t->close();
}

// The instances are named by index because the case names hold spaces and punctuation, which gtest
// does not accept in parameter names.
INSTANTIATE_TEST_SUITE_P(Eras, Encodings, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::to_string(info.index); });

}  // namespace
