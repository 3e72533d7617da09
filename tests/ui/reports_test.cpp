// Report display: the viewer gets the report's path as one argument, an unreadable
// file or a viewer that does not start gives its message, and the report commands find
// the report through the drawing's job directory.
#include <gmock/gmock.h>

#include <fstream>

#include "UI_commands.h"
#include "UI_open.h"
#include "UI_reports.h"
#include "UI_util.h"
#include "arxhost/paths.h"
#include "arxhost/ui_services.h"
#include "ui_a_support.h"

namespace uitest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ReportsTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        start();
        useDirectState();
    }
    void setJobDir(const std::string& directory) {
        ASSERT_EQ(eval("(setq kstv_dir " + Quoted(directory) + ")"), Quoted(directory));
    }
};

TEST_F(ReportsTest, ViewerGetsThePathAsOneArgumentBlanksAndAll) {
    const std::string job = copyJob("job with blanks", {"KSTV_SUM.TXT"});
    EXPECT_EQ(ShowTextFile(job + "KSTV_SUM.TXT"), 1);
    EXPECT_THAT(recorded("viewer"),
                ElementsAre("viewer \"/bin/true\" " + Quoted(job + "KSTV_SUM.TXT")));
    EXPECT_THAT(recorded("message"), IsEmpty());
}

// A relative name reaches the viewer full, so a name starting with "-" is never taken
// for an option; it means the folder the host was started in.
TEST_F(ReportsTest, ViewerGetsAFullPathNeverAnOption) {
    const fs::path report = fs::path(arxhostStartFolder()) / "-kstv-report.txt";
    std::ofstream(report) << "report\n";
    EXPECT_EQ(ShowTextFile("-kstv-report.txt"), 1);
    fs::remove(report);
    EXPECT_THAT(recorded("viewer"), ElementsAre("viewer \"/bin/true\" " + Quoted(report.string())));
    EXPECT_THAT(recorded("message"), IsEmpty());
}

TEST_F(ReportsTest, UnreadableFileAndViewerThatDoesNotStartHaveTheirMessages) {
    const std::string job = copyJob("job", {"KSTV_SUM.TXT"});
    script("viewer \"/no/such/viewer\"");
    EXPECT_EQ(ShowTextFile(job + "KSTV_TBL.TXT"), 1);
    EXPECT_EQ(ShowTextFile(""), 1);
    EXPECT_EQ(ShowTextFile(job + "KSTV_SUM.TXT"), 1);

    EXPECT_THAT(recorded("message"),
                ElementsAre(ErrorBoxLine("File " + job + "KSTV_TBL.TXT is not available."),
                            ErrorBoxLine("File  is not available."),
                            ErrorBoxLine("Displaying " + job +
                                         "KSTV_SUM.TXT failed.\nEither Notepad or the report "
                                         "file is not available.")));
}

TEST_F(ReportsTest, CommandsShowTheReportsOfTheDrawingsJob) {
    const std::string job = copyJob("job");
    setJobDir(job);
    CommandReportSummary();
    CommandReportTables();
    EXPECT_THAT(recorded("viewer"),
                ElementsAre("viewer \"/bin/true\" " + Quoted(job + "KSTV_SUM.TXT"),
                            "viewer \"/bin/true\" " + Quoted(job + "KSTV_TBL.TXT")));
    EXPECT_THAT(recorded("message"), IsEmpty());
}

TEST_F(ReportsTest, DrawingWithoutJobDirectorySendsTheUserToOpen) {
    // A basic comparison's drawing, a drawing of someone else, and a job directory
    // that is no text: each of the two commands says it once.
    for (const char* value : {"nil", "42"}) {
        eval(std::string("(setq kstv_dir ") + value + ")");
        CommandReportSummary();
        CommandReportTables();
    }
    const std::string line =
        ErrorBoxLine(std::string(kReportNotLocatedMessage) + "\n\nOperation canceled.");
    EXPECT_THAT(recorded("message"), ElementsAre(line, line, line, line));
    EXPECT_THAT(recorded("viewer"), IsEmpty());
}

TEST_F(ReportsTest, DeletedJobDirectoryNamesTheFullPath) {
    setJobDir((dir / "gone.CMP").string() + "/");
    CommandReportSummary();
    EXPECT_THAT(recorded("message"),
                ElementsAre(ErrorBoxLine("File " + (dir / "gone.CMP").string() +
                                         "/KSTV_SUM.TXT is not available.")));
}

}  // namespace
}  // namespace uitest
