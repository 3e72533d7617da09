// Header variables: the selection file read word by word (header, comments, words of at
// most 30 characters, aliases, unknown words), and every comparison rule on the fixture
// pair of fixtures/tables/.
#include "header_variables.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/tables/table_step.h"
#include "header_variables_known.h"
#include "tables_common.h"

namespace tables_test {
namespace {

// The first word of the selection file must be this word. The cases show that it matches in any
// case, that a longer word such as this word plus "x" does not count, and that names may follow it
// on the same line.
const std::string kHeader = "ZentuKestrovaleVarfile2.0";
// Both messages are compared in full with the call message, the trailing blank line included.
const std::string kCannotOpen =
    "Cannot open variable file. Check your preferences.\nVariables are not checked.\n\n";
const std::string kNoHeader =
    "Variable file does not start with required header.\nVariables are not checked.\n\n";

class VariableStep : public TableStep {
  protected:
    // Unchanged variables are left out by default. Tests that expect UNCHANGED lines set
    // ReportUnchanged and also call SetReportUnchanged(1) after the drawings are opened.
    void SetUp() override {
        TableStep::SetUp();
        SetReportUnchanged(0);
    }

    // Two new drawings that differ in LTSCALE only.
    void openDrawings() {
        // Only the new drawing gets LTSCALE 2.0, so ltscale reads CHANGED and every other variable
        // UNCHANGED. A failed ASSERT here returns from this helper only, so openJob is not called
        // and the test itself goes on.
        auto oldDb = std::make_unique<AcDbDatabase>(true, true);
        auto newDb = std::make_unique<AcDbDatabase>(true, true);
        ASSERT_EQ(newDb->setHeaderText("$LTSCALE", "2.0"), Acad::eOk);
        openJob(std::move(oldDb), std::move(newDb));
    }

    // Binary mode keeps "\r\n" exactly as given. The temporary stream is closed at the end of its
    // statement, so the file is complete before the path is returned. Each call overwrites the
    // same file.
    std::string writeVarFile(const std::string& content) {
        const std::string path = (dir / "variables.txt").string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // The step alone, as the table step runs it after the text styles.
    int runVariables() {
        // The step returns 1 when it succeeds, even with a missing or headerless file, and 0 when
        // it fails.
        int result = CompareHeaderVariables();
        JobResources& job = CalcState().job;
        // The table detail and the summary are released before their files are read back.
        job.tableDetail.reset();
        job.summary.reset();
        detail = ReadText(dir / "KSTV_TBL.TXT");
        summary = ReadText(dir / "KSTV_SUM.TXT");
        return result;
    }

    // The map's operator[] yields an empty list when no [VARIABLES] section exists, so such output
    // compares equal to an expected {}.
    std::vector<std::string> variableLines() { return SplitSections(detail)["[VARIABLES]"]; }
};

struct FileCase {
    const char* label;
    std::optional<std::string> content;  // none: the file does not exist
    std::vector<std::string> lines;      // of [VARIABLES], with unchanged entries listed
    std::string warnings;
    // Empty means the summary file holds nothing at all. This differs from kZeroRow, which is a
    // row of dots.
    std::string row;  // the Variables row, empty when there is none
};

// The word is followed by a space before the line break. Tests pass "@" as the path, and it is
// replaced later.
std::string Unknown(const std::string& word, const std::string& path) {
    return "Skipped unknown variable " + word + " \nin variable selection file " + path + ".\n\n";
}

// Label padded to 22 columns, then six 9-character cells: the total, two cells always zero,
// changed, unchanged, and the total again. A zero prints as eight spaces and a dot. Row(1, 1)
// gives 2, ., ., 1, 1, 2.
std::string Row(int changed, int unchanged) {
    char line[128];
    auto cell = [](int n) {
        char text[16];
        if (n == 0)
            std::snprintf(text, sizeof text, "        .");
        else
            std::snprintf(text, sizeof text, "  %7d", n);
        return std::string(text);
    };
    std::snprintf(line, sizeof line, "%-22s", "Variables");
    return line + cell(changed + unchanged) + cell(0) + cell(0) + cell(changed) + cell(unchanged) +
           cell(changed + unchanged) + "\n";
}

// Expected when the header is valid but no known name follows. The table still gets its Variables
// row, all dots.
const std::string kZeroRow = Row(0, 0);
// Words are cut after 30 characters, so this word gives two unknown words of 30 and 5 characters.
const std::string kLong35 = "abcdefghijklmnopqrstuvwxyz123456789";  // 35 characters
// 62 bytes in 31 characters. The cut falls after 30 characters, at byte 60, which leaves a
// one-character second word.
const std::string kUmlauts31 = [] {
    std::string s;
    for (int i = 0; i < 31; ++i) s += "\xC3\xA4";  // ä, two bytes each
    return s;
}();

// "@" stands for the path of the variable file in the expected warnings.
const FileCase kFileCases[] = {
    {"Missing", std::nullopt, {}, kCannotOpen, ""},
    {"Empty", "", {}, kNoHeader, ""},
    {"NoHeader", "lunits\nltscale\n", {}, kNoHeader, ""},
    {"HeaderTooLong", kHeader + "x ltscale\n", {}, kNoHeader, ""},
    {"HeaderOnly", kHeader + "\n", {}, "", kZeroRow},
    {"LowerCaseHeaderAndNamesOnItsLine",
     "  zentukestrovalevarfile2.0 lunits ltscale\n",
     {"lunits=UNCHANGED", "ltscale=CHANGED"},
     "",
     Row(1, 1)},
    {"WordOf35Characters",
     kHeader + "\n" + kLong35 + "\n",
     {},
     Unknown(kLong35.substr(0, 30), "@") + Unknown(kLong35.substr(30), "@"),
     kZeroRow},
    {"CharactersNotBytes",
     kHeader + "\n" + kUmlauts31 + "\n",
     {},
     Unknown(kUmlauts31.substr(0, 60), "@") + Unknown("\xC3\xA4", "@"),
     kZeroRow},
    {"Comments",
     kHeader +
         "\n; ltscale is not read\nlunits ; ltscale neither\n;\nluprec   ;x\n"
         ";" +
         std::string(40, 'c') + " ltscale\nDIMSCALE\n",
     {"lunits=UNCHANGED", "luprec=UNCHANGED", "DIMSCALE=UNCHANGED"},
     "",
     Row(0, 3)},
    {"FiveUnknownWords",
     kHeader + "\nltscale one two three four five\n",
     {"ltscale=CHANGED"},
     Unknown("one", "@") + Unknown("two", "@") + Unknown("three", "@") +
         "Maximum reached. Additional unknown variables will not be reported.\n\n",
     Row(1, 0)},
    {"Aliases",
     kHeader + "\nlwdisplay TIME cmlstyle delobj pellipse proxygraphics\n",
     {"lineWeightDisplay=UNCHANGED", "usrtimer=UNCHANGED", "cmlstyleid=UNCHANGED",
      "delusedobj=UNCHANGED", "plineellipse=UNCHANGED", "saveproxygraphics=UNCHANGED"},
     "",
     Row(0, 6)},
    {"NameTwice",
     kHeader + "\nltscale\nlunits\nLTSCALE\n",
     {"ltscale=CHANGED", "lunits=UNCHANGED", "LTSCALE=CHANGED"},
     "",
     Row(2, 1)},
    {"NoFinalLineBreak",
     kHeader + "\nlunits\nltscale",
     {"lunits=UNCHANGED", "ltscale=CHANGED"},
     "",
     Row(1, 1)},
    {"WindowsLineBreaks",
     kHeader + "\r\nlunits\r\n;x\r\nltscale\r\n",
     {"lunits=UNCHANGED", "ltscale=CHANGED"},
     "",
     Row(1, 1)},
};

class SelectionFile : public VariableStep, public ::testing::WithParamInterface<FileCase> {};

// Each case runs the step on the two LTSCALE drawings, so the expected lines depend only on which
// names the file yields.
TEST_P(SelectionFile, IsReadWordByWord) {
    const FileCase& c = GetParam();
    setInt("ReportUnchanged", 1);
    // The Missing case keeps this path without writing a file to it.
    std::string path = (dir / "variables.txt").string();
    if (c.content) path = writeVarFile(*c.content);
    setText("VarFile", path);
    openDrawings();
    SetReportUnchanged(1);
    // Every case, including a missing or headerless file, expects success. Warnings go to the call
    // message rather than failing the step.
    ASSERT_EQ(runVariables(), 1) << CalcState().callMessage;

    EXPECT_EQ(variableLines(), c.lines) << detail;
    std::string warnings = c.warnings;
    // Each "@" is replaced by the actual path of the variable file.
    for (std::size_t at = warnings.find('@'); at != std::string::npos; at = warnings.find('@'))
        warnings.replace(at, 1, path);
    EXPECT_EQ(CalcState().callMessage, warnings);
    EXPECT_EQ(summary, c.row);
    EXPECT_FALSE(CalcState().resultReturned);
}

// The label becomes the test name, so labels must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SelectionFile, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.label); });

using NoSelectionFile = VariableStep;

// The full table step runs on old.dxf compared with itself, without writing VarFile. The section
// is then only ";Not checked", no warning is given, and nothing changed.
TEST_F(NoSelectionFile, AnEmptyPathIsNotCheckedAndEndsTheSectionAfterTheTextStyles) {
    setInt("ReportUnchanged", 1);
    openJob(kTableFixtures + "old.dxf", kTableFixtures + "old.dxf");
    showProgress();
    bool changed = true;
    ASSERT_EQ(run(changed), 1) << CalcState().callMessage;
    EXPECT_FALSE(changed);
    EXPECT_EQ(SplitSections(detail)["[VARIABLES]"], std::vector<std::string>{";Not checked"});
    EXPECT_EQ(CalcState().callMessage, "");
    const auto textStyles = summary.find("Text styles");
    ASSERT_NE(textStyles, std::string::npos) << summary;
    // Everything after the Text styles row is the closing line of 76 dashes and blank lines, so no
    // Variables row was written.
    const std::string after = summary.substr(summary.find('\n', textStyles) + 1);
    EXPECT_EQ(after, std::string(76, '-') + "\n\n\n\n");
}

TEST_F(NoSelectionFile, ASettingThatCannotBeReadFailsTheJob) {
    SetSettingsErrorHook(nullptr);  // the store reports to nobody here
    // The settings store is pointed at a plain text file, which is written before the drawings are
    // opened and the step runs.
    arxhostSetRegistryPath((dir / "not-a-store").c_str());
    std::ofstream(dir / "not-a-store") << "this is no settings database at all, only text\n";
    openDrawings();
    // Unlike a bad selection file, a setting that cannot be read makes the step return 0.
    EXPECT_EQ(runVariables(), 0);
    // The expected source file and line are fixed text. If the location the failing code reports
    // moves, these expectations must move with it.
    EXPECT_NE(CalcState().callMessage.find("File   \t: CL_tables\n"), std::string::npos);
    EXPECT_NE(CalcState().callMessage.find("Line   \t: 1801\n"), std::string::npos);
}

// One variable per comparison rule on the fixture pair (make_fixtures.py sets them).
using VariableRules = VariableStep;

// The comment after each name gives the fixture values. The last line holds three names on one
// line. The expected list shows that hyperlinkbase, projectname and cmlstyle are listed as
// getHyperlinkBase, getProjectName and cmlstyleid, and that case-only differences in clayer,
// dimpost and projectname read UNCHANGED.
TEST_F(VariableRules, CompareByTheKindOfTheirValue) {
    setInt("ReportUnchanged", 1);
    setText("VarFile", writeVarFile(kHeader + R"(
ltscale          ; real: 1 against 2
limmin           ; 2D point within the precision
limmax           ; 2D point: 12,9 against 20,9
insbase          ; 3D point: z 0 against 1
clayer           ; layer Walls against WALLS
celtype          ; linetypes neither drawing holds: Ghost against Phantom
tdcreate         ; the same date
tdupdate         ; one second apart
handseed         ; the new drawing has more handles
cecolor          ; colour index 256 against 1
dimdsep          ; character
orthomode        ; flag
lunits           ; whole number
dimpost          ; text: mm against MM
hyperlinkbase    ; none against one
projectname      ; Bridge against BRIDGE
cmlstyle         ; multiline style Standard against KeptMl
ucsname          ; no UCS in either
dimstyle dimtxsty dimblk
)"));
    openJob(kTableFixtures + "old.dxf", kTableFixtures + "new.dxf");
    SetReportUnchanged(1);
    ASSERT_EQ(runVariables(), 1) << CalcState().callMessage;
    const std::vector<std::string> expected = {
        "ltscale=CHANGED",    "limmin=UNCHANGED",         "limmax=CHANGED",
        "insbase=CHANGED",    "clayer=UNCHANGED",         "celtype=CHANGED",
        "tdcreate=UNCHANGED",
        "tdupdate=CHANGED",   "handseed=CHANGED",         "cecolor=CHANGED",
        "dimdsep=UNCHANGED",  "orthomode=CHANGED",        "lunits=CHANGED",
        "dimpost=UNCHANGED",  "getHyperlinkBase=CHANGED", "getProjectName=UNCHANGED",
        "cmlstyleid=CHANGED", "ucsname=UNCHANGED",        "dimstyle=UNCHANGED",
        "dimtxsty=UNCHANGED", "dimblk=UNCHANGED"};
    EXPECT_EQ(variableLines(), expected) << detail;
    // 11 CHANGED and 10 UNCHANGED among the 21 names listed.
    EXPECT_EQ(summary, Row(11, 10));
    EXPECT_EQ(CalcState().callMessage, "");
}

// With precision 1.0, ltscale values of 1 and 2 differ by exactly 1 and count as unchanged.
// Unchanged entries are not reported by default, so only tdupdate remains, one second apart.
TEST_F(VariableRules, ADateASecondApartChangesWhateverThePrecision) {
    CalcState().precision = 1.0;
    setText("VarFile", writeVarFile(kHeader + "\ntdupdate ltscale\n"));
    openJob(kTableFixtures + "old.dxf", kTableFixtures + "new.dxf");
    ASSERT_EQ(runVariables(), 1) << CalcState().callMessage;
    EXPECT_EQ(variableLines(), std::vector<std::string>{"tdupdate=CHANGED"}) << detail;
}

// Every name the selection file may use, as the drawing database's accessors are named.
TEST(KnownVariables, AreTheAccessorsOfTheDrawingDatabase) {
    const char* names[] = {"angdir",
                           "attreq",
                           "blipmode",
                           "delUsedObj",
                           "dimalt",
                           "dimaso",
                           "dimlim",
                           "dimsah",
                           "dimsd1",
                           "dimsd2",
                           "dimse1",
                           "dimse2",
                           "dimsho",
                           "dimsoxd",
                           "dimtih",
                           "dimtix",
                           "dimtofl",
                           "dimtoh",
                           "dimtol",
                           "dimupt",
                           "dispSilh",
                           "fillmode",
                           "hideText",
                           "intersectDisplay",
                           "limcheck",
                           "lineWeightDisplay",
                           "mirrtext",
                           "oleStartUp",
                           "orthomode",
                           "plineEllipse",
                           "plinegen",
                           "qtextmode",
                           "regenmode",
                           "skpoly",
                           "splframe",
                           "tilemode",
                           "usrtimer",
                           "visretain",
                           "xrefEditEnabled",
                           "worldview",
                           "attmode",
                           "aunits",
                           "auprec",
                           "cmljust",
                           "dimadec",
                           "dimaltd",
                           "dimalttd",
                           "dimalttz",
                           "dimaltu",
                           "dimaltz",
                           "dimaunit",
                           "dimatfit",
                           "dimazin",
                           "dimdec",
                           "dimfrac",
                           "dimjust",
                           "dimlunit",
                           "dimlwd",
                           "dimlwe",
                           "dimtad",
                           "dimtdec",
                           "dimtmove",
                           "dimtolj",
                           "dimtzin",
                           "dimzin",
                           "dragmode",
                           "haloGap",
                           "insunits",
                           "intersectColor",
                           "isolines",
                           "lunits",
                           "luprec",
                           "maxactvp",
                           "obscuredColor",
                           "obscuredLineType",
                           "pdmode",
                           "psltscale",
                           "saveproxygraphics",
                           "shadedge",
                           "shadedif",
                           "sortEnts",
                           "splinesegs",
                           "splinetype",
                           "surftab1",
                           "surftab2",
                           "surftype",
                           "surfu",
                           "surfv",
                           "treedepth",
                           "unitmode",
                           "useri1",
                           "useri2",
                           "useri3",
                           "useri4",
                           "useri5",
                           "measurement",
                           "celweight",
                           "dimdsep",
                           "angbase",
                           "celtscale",
                           "chamfera",
                           "chamferb",
                           "chamferc",
                           "chamferd",
                           "cmlscale",
                           "dimaltf",
                           "dimaltrnd",
                           "dimasz",
                           "dimcen",
                           "dimdle",
                           "dimdli",
                           "dimexe",
                           "dimexo",
                           "dimgap",
                           "dimlfac",
                           "dimrnd",
                           "dimscale",
                           "dimtfac",
                           "dimtm",
                           "dimtp",
                           "dimtsz",
                           "dimtvp",
                           "dimtxt",
                           "elevation",
                           "facetres",
                           "filletrad",
                           "ltscale",
                           "pdsize",
                           "plinewid",
                           "sketchinc",
                           "textsize",
                           "thickness",
                           "tracewid",
                           "userr1",
                           "userr2",
                           "userr3",
                           "userr4",
                           "userr5",
                           "cecolor",
                           "dimclrd",
                           "dimclre",
                           "dimclrt",
                           "limmax",
                           "limmin",
                           "extmax",
                           "extmin",
                           "insbase",
                           "ucsorg",
                           "ucsxdir",
                           "ucsydir",
                           "tdcreate",
                           "tducreate",
                           "tdindwg",
                           "tdupdate",
                           "tduupdate",
                           "tdusrtimer",
                           "celtype",
                           "clayer",
                           "dimstyle",
                           "dimtxsty",
                           "textstyle",
                           "ucsBase",
                           "ucsname",
                           "dimldrblk",
                           "dimblk",
                           "dimblk1",
                           "dimblk2",
                           "cmlstyleID",
                           "handseed",
                           "dimapost",
                           "dimpost",
                           "getHyperlinkBase",
                           "getProjectName"};
    // The array and the lookup table must both hold 173 entries, so adding a variable means
    // raising both numbers.
    EXPECT_EQ(std::size(names), 173u);
    EXPECT_EQ(KnownVariableCount(), 173u);
    for (const char* name : names) EXPECT_NE(FindKnownVariable(name), nullptr) << name;
    // The lookup ignores case, since the list holds "dimscale". Aliases such as lwdisplay and time
    // are not found here, although the selection file accepts them.
    EXPECT_NE(FindKnownVariable("DIMSCALE"), nullptr);
    EXPECT_EQ(FindKnownVariable("lwdisplay"), nullptr) << "an alias, not a name";
    EXPECT_EQ(FindKnownVariable("time"), nullptr);
}

}  // namespace
}  // namespace tables_test
