// The symbol-table step on the fixture pair of fixtures/tables/ (make_fixtures.py makes
// it: per collection an entry deleted, added, changed and unchanged, and one entry per
// property rule), on a real drawing compared with itself, and when it fails part-way.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "CL_main.h"
#include "fixtures/tables/table_step.h"

namespace tables_test {
namespace {

// The table sections as the fixture pair must give them, with unchanged entries listed:
// first pass in the old drawing's order, then the added entries.
const Sections kFixtureSections = {
    {"[BLOCKS]",
     {"KeptBlk=UNCHANGED", "GoneBlk=DELETED",
      "MovedBlk=CHANGED",     // a line's end moved by 1
      "NudgedBlk=UNCHANGED",  // moved by less than the precision
      "GrownBlk=CHANGED",     // a circle added
      "ArrowA=UNCHANGED",     // (*U1 and the external reference XrefBlk are skipped)
      "RebasedBlk=CHANGED",   // the base point moved: every reference moves
      "FreshBlk=ADDED"}},
    {"[DIMSTYLES]",
     {"Standard=UNCHANGED", "KeptDs=UNCHANGED", "GoneDs=DELETED",
      "ArrowSize=CHANGED",     // dimasz: real
      "TextAbove=CHANGED",     // dimtad: whole number
      "Separator=CHANGED",     // dimdsep: character
      "Suppressed=CHANGED",    // dimse1: flag
      "LineColour=CHANGED",    // dimclrd: colour index
      "Arrowhead=CHANGED",     // dimblk: no block against a block
      "PostCase=UNCHANGED",    // dimpost: text ignoring case
      "FracOnly=UNCHANGED",    // dimfrac is not compared for styles
      "TextStyleRef=CHANGED",  // dimtxsty: another text style
      "FreshDs=ADDED"}},
    {"[LAYERS]",
     {"0=UNCHANGED", "Defpoints=UNCHANGED",
      "Walls=UNCHANGED",  // WALLS in the new drawing
      "Kept=UNCHANGED", "Gone=DELETED",
      "Recoloured=CHANGED",    // colour index
      "Relined=CHANGED",       // linetype by name
      "Reweighted=CHANGED",    // line weight
      "TrueColour=UNCHANGED",  // true colours of one index
      "Frozen=UNCHANGED",      // the frozen state is not compared
      "Fresh=ADDED"}},
    {"[LINETYPES]",
     {"Continuous=UNCHANGED", "DASHED=UNCHANGED", "KeptLt=UNCHANGED", "GoneLt=DELETED",
      "Stretched=CHANGED",   // a dash's length
      "Described=CHANGED",   // the description
      "Tiny=UNCHANGED",      // dashes within the precision
      "TextCase=UNCHANGED",  // dash texts differing in case only
      "TextGone=CHANGED",    // a dash with a text against one without
      "FreshLt=ADDED"}},     // (BYLAYER and byblock are never listed)
    {"[MLINESTYLES]",
     {"Standard=UNCHANGED", "KeptMl=UNCHANGED", "GoneMl=DELETED",
      "Offsets=CHANGED",     // an element's offset
      "FillColour=CHANGED",  // the fill colour
      "Capped=CHANGED",      // a cap flag
      "Angles=CHANGED",      // the start angle
      "DescCase=UNCHANGED",  // descriptions differing in case only
      "FreshMl=ADDED"}},
    {"[TEXTSTYLES]",
     {"Standard=UNCHANGED", "KeptTs=UNCHANGED", "GoneTs=DELETED",
      "Widened=CHANGED",     // width factor
      "Slanted=CHANGED",     // obliquing angle
      "FontCase=UNCHANGED",  // font file names differing in case only
      "Bolded=CHANGED",      // the font's bold flag
      "FreshTs=ADDED"}},     // (the shape-file styles are never listed)
    {"[VARIABLES]", {";Not checked"}},
};

// The six cells of a row of the summary report's Tables section ("." for zero).
std::vector<std::string> RowCells(const std::string& summary, const std::string& label) {
    std::istringstream in(summary);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(label + " ", 0) != 0) continue;
        std::istringstream cells(line.substr(label.size()));
        std::vector<std::string> out;
        for (std::string cell; cells >> cell;) out.push_back(cell);
        return out;
    }
    return {};
}

using Row = std::vector<std::string>;  // Old DWG, Deleted, Added, Changed, Unchngd, New DWG

class FixturePair : public TableStep, public ::testing::WithParamInterface<int> {};

TEST_P(FixturePair, ListsEveryEntryWithItsVerdictAndCountsTheRows) {
    const bool listUnchanged = GetParam() != 0;
    setInt("ReportUnchanged", GetParam());
    openJob(kTableFixtures + "old.dxf", kTableFixtures + "new.dxf");
    showProgress();
    bool changed = false;
    ASSERT_EQ(run(changed), 1) << CalcState().callMessage;
    EXPECT_TRUE(changed);

    Sections expected = kFixtureSections;
    if (!listUnchanged) {
        for (auto& [name, lines] : expected)
            std::erase_if(lines, [](const std::string& l) { return l.ends_with("=UNCHANGED"); });
        expected[""] = {";Unchanged entries are not listed"};
    }
    Sections actual = SplitSections(detail);
    EXPECT_EQ(actual, expected) << detail;
    // The sections follow one another in this order, each after an empty line.
    EXPECT_NE(detail.find("\n[BLOCKS]\n"), std::string::npos);
    EXPECT_LT(detail.find("\n[BLOCKS]\n"), detail.find("\n[DIMSTYLES]\n"));
    EXPECT_LT(detail.find("\n[DIMSTYLES]\n"), detail.find("\n[LAYERS]\n"));
    EXPECT_LT(detail.find("\n[LAYERS]\n"), detail.find("\n[LINETYPES]\n"));
    EXPECT_LT(detail.find("\n[LINETYPES]\n"), detail.find("\n[MLINESTYLES]\n"));
    EXPECT_LT(detail.find("\n[MLINESTYLES]\n"), detail.find("\n[TEXTSTYLES]\n"));
    EXPECT_LT(detail.find("\n[TEXTSTYLES]\n"), detail.find("\n[VARIABLES]\n"));

    // Unchanged entries are counted whether they are listed or not.
    EXPECT_EQ(RowCells(summary, "Block definitions"), (Row{"7", "1", "1", "3", "3", "7"}));
    EXPECT_EQ(RowCells(summary, "Dimension styles"), (Row{"12", "1", "1", "7", "4", "12"}));
    EXPECT_EQ(RowCells(summary, "Layers"), (Row{"10", "1", "1", "3", "6", "10"}));
    EXPECT_EQ(RowCells(summary, "Linetypes"), (Row{"9", "1", "1", "3", "5", "9"}));
    EXPECT_EQ(RowCells(summary, "Multiline Styles"), (Row{"8", "1", "1", "4", "3", "8"}));
    EXPECT_EQ(RowCells(summary, "Text styles"), (Row{"7", "1", "1", "3", "3", "7"}));
    EXPECT_EQ(RowCells(summary, "Variables"), Row{}) << "no row without a variable file";
}

INSTANTIATE_TEST_SUITE_P(ReportUnchanged, FixturePair, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Listed" : "NotListed"; });

using XrefDefinitions = TableStep;

TEST_F(XrefDefinitions, AreErasedFromBothDrawingsAndMissingFromWhatIsSavedLater) {
    setInt("ReportUnchanged", 1);
    openJob(kTableFixtures + "old.dxf", kTableFixtures + "new.dxf");
    showProgress();
    bool changed = false;
    ASSERT_EQ(run(changed), 1) << CalcState().callMessage;

    for (AcDbDatabase* db : {CalcState().job.oldDb.get(), CalcState().job.newDb.get()}) {
        AcDbBlockTable* table = nullptr;
        ASSERT_EQ(db->getSymbolTable(table, AcDb::kForRead), Acad::eOk);
        EXPECT_FALSE(table->has("XrefBlk"));
        EXPECT_TRUE(table->has("KeptBlk"));
        table->close();
    }
    const std::string saved = (dir / "KSTV_NUN.DWG").string();
    ASSERT_EQ(CalcState().job.newDb->saveAs(saved.c_str()), Acad::eOk);
    auto reread = Read(saved);
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(reread->getSymbolTable(table, AcDb::kForRead), Acad::eOk);
    EXPECT_FALSE(table->has("XrefBlk"));
    table->close();
}

using RealDrawing = TableStep;

TEST_F(RealDrawing, ComparedWithItselfEveryEntryIsUnchanged) {
    const std::string sample = std::string(KSTV_SAMPLES_DIR) + "/libredwg/2013/gh109_1.dxf";
    if (!fs::exists(sample)) GTEST_SKIP() << "no shared sample " << sample;
    setInt("ReportUnchanged", 1);
    const fs::path varFile = fs::path(KSTV_EXAMPLES_DIR).parent_path() / "calc" / "variables.txt";
    setText("VarFile", varFile.string());
    openJob(sample, sample);
    showProgress();
    bool changed = true;
    ASSERT_EQ(run(changed), 1) << CalcState().callMessage;
    EXPECT_FALSE(changed);
    EXPECT_EQ(CalcState().callMessage, "");

    std::size_t entries = 0;
    for (const auto& [section, lines] : SplitSections(detail)) {
        if (section.empty()) continue;
        for (const std::string& line : lines) {
            EXPECT_TRUE(line.ends_with("=UNCHANGED")) << section << " " << line;
            ++entries;
        }
    }
    EXPECT_GT(entries, 40u) << detail;
    for (const char* label : {"Block definitions", "Dimension styles", "Layers", "Linetypes",
                              "Multiline Styles", "Text styles", "Variables"}) {
        Row row = RowCells(summary, label);
        ASSERT_EQ(row.size(), 6u) << label << "\n" << summary;
        EXPECT_EQ(row[1], ".") << label;
        EXPECT_EQ(row[2], ".") << label;
        EXPECT_EQ(row[3], ".") << label;
        EXPECT_EQ(row[0], row[4]) << label;
        EXPECT_EQ(row[5], row[4]) << label;
    }
}

using StepFailure = TableStep;

// Without a progress dialog the matching of a block definition reads the user's Cancel:
// the step stops there, hands the failure on, and lets go of what it held open.
TEST_F(StepFailure, AnAbortInABlockDefinitionStopsTheStep) {
    openJob(kTableFixtures + "old.dxf", kTableFixtures + "new.dxf");
    bool changed = false;
    EXPECT_EQ(run(changed), 0);
    EXPECT_TRUE(CalcState().resultReturned);
    EXPECT_EQ(CalcState().callMessage, "User requested abort.");
    const Sections sections = SplitSections(detail);
    EXPECT_EQ(sections.count("[BLOCKS]"), 1u);
    EXPECT_EQ(sections.count("[DIMSTYLES]"), 0u);
}

TEST_F(StepFailure, AMissingDrawingIsAnInternalErrorOfTheUnit) {
    openJob(Read(kTableFixtures + "old.dxf"), nullptr);
    bool changed = false;
    EXPECT_EQ(run(changed), 0);
    const std::string& message = CalcState().callMessage;
    EXPECT_NE(message.find("File   \t: CL_tables\n"), std::string::npos) << message;
    EXPECT_NE(message.find("Line   \t: 1102\n"), std::string::npos) << message;
}

}  // namespace
}  // namespace tables_test
