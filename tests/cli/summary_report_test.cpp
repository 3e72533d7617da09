// The front end reads its counts back from the job's summary report.
#include "summary_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

using kstv::cli::SummaryCounts;

// The fixture report gives entity totals, three per-kind rows and four table rows; a table with no
// removed, added or changed entry reports differs() as false, while one removed entry makes it
// true.
TEST(FrontEndSummary, ReadsTotalsKindsAndTables) {
    SummaryCounts c;
    ASSERT_EQ(kstv::cli::readSummaryReport(KSTV_FIXTURES_DIR "/KSTV_SUM.TXT", c), "");
    ASSERT_TRUE(c.haveEntities);
    EXPECT_EQ(c.entityTotal.removed, 4);
    EXPECT_EQ(c.entityTotal.added, 11);
    EXPECT_EQ(c.entityTotal.changed, 11);
    EXPECT_EQ(c.entityTotal.unchanged, 116);
    ASSERT_EQ(c.entities.size(), 3u);
    EXPECT_EQ(c.entities[1].name, "Polyline (LW)");  // a name with a blank, zero cells as "."
    EXPECT_EQ(c.entities[1].removed, 0);
    EXPECT_EQ(c.entities[2].name, "AVeryLongClassNameThatPushesCells");
    EXPECT_EQ(c.entities[2].changed, 1);
    ASSERT_EQ(c.tables.size(), 4u);
    EXPECT_EQ(c.tables[1].name, "Dimension styles");
    EXPECT_FALSE(c.tables[1].differs());
    EXPECT_TRUE(c.tables[2].differs());
    EXPECT_EQ(c.tables[2].removed, 1);
}

// A report cut after its title line gives an error naming the file, and a path that does not exist
// gives "cannot read" with that path, even with the same counts object reused.
TEST(FrontEndSummary, AReportWithoutItsEntityTableIsAnError) {
    std::string path = ::testing::TempDir() + "/cut_summary.txt";
    {
        std::ofstream out(path);
        out << "SUMMARY REPORT - Kestrovale 2015 v7.10 - Standard\n";
    }
    SummaryCounts c;
    EXPECT_EQ(kstv::cli::readSummaryReport(path, c), path + " holds no entity table");
    // The ".missing" path is never written, so the read fails before any parsing.
    EXPECT_EQ(kstv::cli::readSummaryReport(path + ".missing", c), "cannot read " + path + ".missing");
    std::remove(path.c_str());
}

}  // namespace
