// The summary report driven directly on a filled job state: its header, the entity
// count table and the rows of the tables section.
#include "summary_report.h"

#include <gmock/gmock.h>
#include <stdlib.h>

#include <regex>

#include "CL_job.h"
#include "CL_new.h"
#include "job_test_support.h"

namespace calc_test {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// The rule line of the report, newline included; tests compare whole lines with it, so one dash
// more or less fails them.
constexpr const char* kDash =
    "----------------------------------------------------------------------------\n";

// Each test gets its own temporary folder with copies of the job fixtures old.dxf and new.dxf, a
// reset module state and both drawings read. The shared state from CalcState() therefore carries
// nothing over from an earlier test.
class SummaryReport : public ::testing::Test {
  protected:
    void SetUp() override {
        // The long date form of the C locale, whatever the machine's.
        setenv("LC_ALL", "C", 1);
        // mkdtemp replaces the trailing XXXXXX in place in the string's buffer, so after the call
        // pattern holds the created folder's path.
        std::string pattern = (fs::temp_directory_path() / "kstv-summary-XXXXXX").string();
        // A failed ASSERT here ends SetUp, and gtest then skips the test body.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // These are the values the header test expects: a precision of 1e-5 prints as "1E-05", and
        // compareXdata 1 as "Xdata was compared.".
        CalcModuleState& state = CalcState();
        state.callMessage.clear();
        state.resultReturned = false;
        state.precision = 1e-5;
        state.compareXdata = 1;
        state.classCounts.clear();
        state.tablesChanged = false;
        // The header names the drawing paths the state holds and the sizes of those files, so both
        // must point at the copies in this test's folder.
        state.oldPath = copy("old.dxf");
        state.newPath = copy("new.dxf");
        state.job.oldDb = read(state.oldPath);
        state.job.newDb = read(state.newPath);
    }

    void TearDown() override {
        // classCounts is cleared here as well as in SetUp, so no rows stay in the shared state
        // after the fixture ends.
        CalcState().job.Release();
        CalcState().classCounts.clear();
        std::error_code error;
        // The error_code overload reports a failed removal in error instead of throwing from
        // TearDown.
        fs::remove_all(dir, error);
    }

    std::string copy(const std::string& name) const {
        // With default options copy_file fails when the target exists; each fresh folder receives
        // each name once.
        fs::copy_file(fs::path(KSTV_FIXTURES_DIR) / "job" / name, dir / name);
        return (dir / name).string();
    }

    // Uses EXPECT rather than ASSERT, since a fatal assertion cannot return a value; a failed read
    // still yields the database.
    static std::unique_ptr<AcDbDatabase> read(const std::string& path) {
        auto db = std::make_unique<AcDbDatabase>(false, true);
        EXPECT_EQ(db->readDwgFile(path.c_str()), Acad::eOk) << path;
        return db;
    }

    // The summary report written so far; the file is closed.
    std::string summary() {
        CalcState().job.summary.reset();
        return ReadFile(dir / "KSTV_SUM.TXT");
    }
    // Mode "w" creates or empties the report, for tests that call the table writers without
    // writing a header first.
    void openSummary() {
        CalcState().job.summary.reset(std::fopen((dir / "KSTV_SUM.TXT").c_str(), "w"));
        ASSERT_TRUE(CalcState().job.summary);
    }
    // Returns 1 on success and 0 on failure, as the tests below check.
    int writeHeader() {
        return WriteSummaryHeader((dir / "KSTV_SUM.TXT").string(), (dir / "README.TXT").string());
    }
    std::string sizeOf(const std::string& path) const {
        return std::to_string(fs::file_size(path));
    }

    fs::path dir;
};

TEST_F(SummaryReport, TheHeaderNamesBothDrawingsWithTheirDatesAndSizes) {
    CalcModuleState& state = CalcState();
    ASSERT_EQ(writeHeader(), 1);
    const auto lines = Lines(summary());
    // Twelve lines: the title, the rule, the report date, three lines for each drawing, the
    // precision line and two empty lines.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "SUMMARY REPORT - Kestrovale 2015 v7.10 - Standard");
    EXPECT_EQ(lines[1] + "\n", kDash);
    // The date takes the C locale's long form, with the day of the month padded by a space, so
    // only its shape is checked and not its value.
    EXPECT_THAT(lines[2], MatchesRegex("Report date [A-Z][a-z][a-z] [A-Z][a-z][a-z] [ 1-3][0-9] "
                                       "[0-9][0-9]:[0-9][0-9]:[0-9][0-9] 2[0-9][0-9][0-9]"));
    const std::vector<std::string> rest(lines.begin() + 3, lines.end());
    EXPECT_THAT(rest, ElementsAre("Old drawing " + state.oldPath,
                                  "            Last modified (tdupdate) Sat May 30 06:00:00 2020",
                                  "            Size " + sizeOf(state.oldPath) + " bytes.",
                                  "New drawing " + state.newPath,
                                  "            Last modified (tdupdate) Mon Sep  7 18:00:00 2020",
                                  "            Size " + sizeOf(state.newPath) + " bytes.",
                                  "Precision for numbers: 1E-05. Xdata was compared.", "", ""));
    // The README is open for the job to write.
    EXPECT_TRUE(state.job.readme);
}

TEST_F(SummaryReport, OldDatesMoveTo1970AndTheXdataSwitchIsNamed) {
    CalcModuleState& state = CalcState();
    // 15 March 1965, 06:00.
    ASSERT_EQ(state.job.oldDb->setHeaderText("$TDUPDATE", "2438835.25"), Acad::eOk);
    // 0.001 prints without an exponent while 1e-5 printed as "1E-05", so both forms of the
    // precision line are covered.
    state.compareXdata = 0;
    state.precision = 0.001;
    ASSERT_EQ(writeHeader(), 1);
    const auto lines = Lines(summary());
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[4], "            Last modified (tdupdate) Sun Mar 15 06:00:00 1970");
    EXPECT_EQ(lines[9], "Precision for numbers: 0.001. No Xdata was compared.");
}

TEST_F(SummaryReport, AFileThatCannotBeReachedFailsTheCall) {
    struct Case {
        const char* what;
        std::string oldPath, newPath, summaryPath, readmePath;
        std::string message;
        bool summaryMade;
    };
    const std::string oldPath = CalcState().oldPath, newPath = CalcState().newPath;
    const std::string summaryPath = (dir / "KSTV_SUM.TXT").string();
    const std::string readmePath = (dir / "README.TXT").string();
    // The subfolder "nowhere" is never made, so a file in it can be neither read nor created.
    const std::string nowhere = (dir / "nowhere/file.txt").string();
    // A file that cannot be made is named, with the system's reason.
    const std::string missingFolder = "\n" + nowhere + ": No such file or directory";
    // Only the readme case leaves a summary file, because the summary report is opened before the
    // readme fails.
    const Case cases[] = {
        {"old", nowhere, newPath, summaryPath, readmePath, "Cannot access Old Drawing.", false},
        {"new", oldPath, nowhere, summaryPath, readmePath, "Cannot access New Drawing.", false},
        {"summary", oldPath, newPath, nowhere, readmePath,
         "Cannot open report file." + missingFolder, false},
        {"readme", oldPath, newPath, summaryPath, nowhere,
         "Cannot open readme file." + missingFolder, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CalcModuleState& state = CalcState();
        // Removes the previous case's report so the existence check reflects only this call.
        fs::remove(summaryPath);
        // The preset text must be replaced, not appended to, since none of the expected messages
        // contain it.
        state.callMessage = "Modelspace is empty.\n\n";
        state.resultReturned = false;
        state.oldPath = c.oldPath;
        state.newPath = c.newPath;
        // The databases are always read from the real copies; only the paths held in the state
        // vary by case.
        state.job.oldDb = read(oldPath);
        state.job.newDb = read(newPath);
        EXPECT_EQ(WriteSummaryHeader(c.summaryPath, c.readmePath), 0);
        EXPECT_EQ(state.callMessage, c.message);
        // resultReturned is set on failure as well.
        EXPECT_TRUE(state.resultReturned);
        // The failure closed the report files; the databases wait for the job's end.
        EXPECT_FALSE(state.job.summary || state.job.readme);
        // A drawing that cannot be reached stops the header before any file is made.
        EXPECT_EQ(fs::exists(summaryPath), c.summaryMade);
        EXPECT_FALSE(fs::exists(readmePath));
    }
}

TEST_F(SummaryReport, TheEntityTableListsEachClassInNameOrderWithTotals) {
    CalcModuleState& state = CalcState();
    // The parameters run added, erased, unchanged, changed, which is not the order of the report's
    // columns.
    const auto row = [](const char* name, int added, int erased, int unchanged, int changed) {
        ClassCountRow r;
        r.name = name;
        r.counts[kCountAdded] = added;
        r.counts[kCountErased] = erased;
        r.counts[kCountUnchanged] = unchanged;
        r.counts[kCountChanged] = changed;
        return r;
    };
    // The rows are given out of order and in mixed case, and come out sorted without regard to
    // case, with "arc" between "AcmeParametricDoorAssemblyItem" and "BlockReference".
    state.classCounts = {
        row("Xref", 1, 0, 0, 0),
        row("Line", 0, 3, 10, 2),
        row("Polyline (LW)", 4, 0, 0, 0),
        row("arc", 0, 0, 1234567, 0),
        row("Fcf (tolerance)", 0, 1, 0, 0),
        row("AcmeParametricDoorAssemblyItem", 0, 0, 0, 5),
        row("BlockReference", 2, 2, 2, 2),
    };
    openSummary();
    EXPECT_EQ(WriteEntityTable("Modelspace"), 1);
    // Old DWG is erased + changed + unchanged and New DWG is added + changed + unchanged, with
    // zero shown as "." (for Line, 3 + 2 + 10 = 15 and 2 + 10 = 12). The 30-character name
    // overruns the first column and pushes its numbers right instead of being cut. Each total adds
    // its column, e.g. Erased 2 + 1 + 3 = 6.
    EXPECT_EQ(summary(),
              std::string("Entities in Modelspace  Old DWG  Erased     Added  Changed  Unchngd  "
                          "New DWG\n") +
                  kDash +
                  "AcmeParametricDoorAssemblyItem        5        .        .        5        "
                  ".        5\n"
                  "arc                     1234567        .        .        .  1234567  1234567\n"
                  "BlockReference                6        2        2        2        2        6\n"
                  "Fcf (tolerance)               1        1        .        .        .        .\n"
                  "Line                         15        3        .        2       10       12\n"
                  "Polyline (LW)                 .        .        4        .        .        4\n"
                  "Xref                          .        .        1        .        .        1\n" +
                  kDash +
                  "Total                   1234594        6        7        9  1234579  1234595\n"
                  "\n\n");
}

// With no class rows the two rules meet and every total is ".".
TEST_F(SummaryReport, AnEmptyEntityTableStillHasItsTotal) {
    openSummary();
    WriteEntityTable("Modelspace");
    EXPECT_EQ(summary(),
              std::string("Entities in Modelspace  Old DWG  Erased     Added  Changed  Unchngd  "
                          "New DWG\n") +
                  kDash + kDash +
                  "Total                         .        .        .        .        .        .\n"
                  "\n\n");
}

TEST_F(SummaryReport, TableRowsCountAndMarkChangedTables) {
    CalcModuleState& state = CalcState();
    openSummary();
    WriteTablesHeader();
    // Unchanged entries alone do not set tablesChanged.
    WriteTableRow("Layers", 0, 0, 0, 7);
    EXPECT_FALSE(state.tablesChanged);
    // The arguments are added, changed, deleted, unchanged: 1, 2, 3, 4 gives Old 3 + 2 + 4 = 9 and
    // New 1 + 2 + 4 = 7.
    WriteTableRow("Text styles", 1, 2, 3, 4);
    EXPECT_TRUE(state.tablesChanged);
    // A row without differences never clears the flag.
    WriteTableRow("Linetypes", 0, 0, 0, 0);
    EXPECT_TRUE(state.tablesChanged);
    // The footer is a rule followed by three newlines.
    WriteTablesFooter();
    EXPECT_EQ(summary(),
              std::string("Tables                  Old DWG  Deleted    Added  Changed  Unchngd  "
                          "New DWG\n") +
                  kDash +
                  "Layers                        7        .        .        .        7        7\n"
                  "Text styles                   9        3        1        2        4        7\n"
                  "Linetypes                     .        .        .        .        .        .\n" +
                  kDash + "\n\n\n");
    // Any one of added, changed or deleted being non-zero sets the flag. It is cleared before each
    // row so the check sees that row alone.
    for (const auto& [added, changed, deleted] : {std::tuple{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}) {
        state.tablesChanged = false;
        WriteTableRow("Layers", added, changed, deleted, 0);
        EXPECT_TRUE(state.tablesChanged);
    }
}

}  // namespace
}  // namespace calc_test
