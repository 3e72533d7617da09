// The helpers: one error box per operation, the internal error text, the owners of the
// two message boxes, saved system variables, the SDI check, the status window's Cancel
// and help topics.
#include <gmock/gmock.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "UI_open.h"
#include "UI_util.h"
#include "arxhost/aced.h"
#include "arxhost/dialog_frontend.h"
#include "ui_a_support.h"

namespace uitest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Each test here starts the session first and then installs the directly built module state, so
// the helpers under test have a main window, resources and a settings hook.
class UtilTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        start();
        useDirectState();
    }
    int shortVar(const char* name) {
        resbuf value{};
        // The variable is read as a short through resval.rint whatever its result type is.
        EXPECT_EQ(acedGetVar(name, &value), RTNORM) << name;
        return value.resval.rint;
    }
    void setShortVar(const char* name, int number) {
        resbuf value{};
        value.restype = RTSHORT;
        // The number is stored as an RTSHORT, so values outside the short range are narrowed.
        value.resval.rint = static_cast<short>(number);
        ASSERT_EQ(acedSetVar(name, &value), RTNORM) << name;
    }
    // The text of the status window as the person sees it now.
    std::string statusText() {
        // Returns the text control of the first open window built from the status template; the
        // placeholder text lets a test assert that no status window is open.
        for (HWND window : arxhost::openWindows())
            if (window->templateId == clsDialogStatus::kDialogId)
                return window->control(clsDialogStatus::kTextId)->text;
        return "<no status window>";
    }
};

TEST_F(UtilTest, OnlyTheFirstFailureOfAnOperationIsShown) {
    // BeginOperation starts a new operation; within one operation only the first failure produces
    // a box, with "Operation canceled." appended, so the internal error and the third failure show
    // nothing.
    BeginOperation();
    ReportOnce("Cannot open old drawing for Read access.");
    ReportInternalError(kUnitUiOpen, 12);
    ReportOnce("a third failure");
    BeginOperation();
    ReportOnce("Missing string parameter for alert");

    EXPECT_THAT(recorded("message"),
                ElementsAre(ErrorBoxLine("Cannot open old drawing for Read access.\n\n"
                                         "Operation canceled."),
                            ErrorBoxLine("Missing string parameter for alert\n\n"
                                         "Operation canceled.")));
}

TEST_F(UtilTest, InternalErrorNamesUnitVersionAndLocation) {
    BeginOperation();
    // The internal error box lists unit name, version and line, each label padded and followed by
    // a tab, then asks the user to report it and cancels the operation.
    ReportInternalError(kUnitUiVisibility, 17);
    EXPECT_THAT(recorded("message"),
                ElementsAre(ErrorBoxLine("Kestrovale encountered an internal error.\n"
                                         "\n"
                                         "File   \t: UI_Visibility\n"
                                         "Version\t: 7.10\n"
                                         "Line   \t: 17\n"
                                         "Please contact support@kestrovale.org to get this "
                                         "error solved.\n"
                                         "\n"
                                         "Operation canceled.")));
}

TEST_F(UtilTest, ErrorBoxBelongsToMainWindowInfoBoxToTheWindowInFront) {
    // While the status window is open an info box belongs to it (dialog 145), while an error box
    // still belongs to the main window; once the window is closed, info boxes go back to the main
    // window.
    OpenStatusWindow();
    ShowErrorBox("100% wrong");
    ShowInfoBox("Command canceled.");
    CloseStatusWindow();
    ShowInfoBox("done");
    EXPECT_THAT(recorded("message"),
                ElementsAre(ErrorBoxLine("100% wrong"),
                            InfoBoxLine("Command canceled.", "dialog 145"), InfoBoxLine("done")));
}

TEST_F(UtilTest, SavedVariablesComeBackInReverseOrder) {
    setShortVar("XLOADCTL", 2);
    setShortVar("CMDECHO", 1);
    BeginOperation();
    // Each push sets the new value and keeps the old one on a stack; pops must name the top entry.
    ASSERT_TRUE(PushSysVar("XLOADCTL", 0));
    ASSERT_TRUE(PushSysVar("CMDECHO", 0));
    EXPECT_EQ(shortVar("XLOADCTL"), 0);
    EXPECT_EQ(shortVar("CMDECHO"), 0);

    // Not the top entry: refused, nothing restored, nothing taken off.
    EXPECT_FALSE(PopSysVar("XLOADCTL"));
    EXPECT_EQ(SysVarDepth(), 2u);
    EXPECT_EQ(shortVar("XLOADCTL"), 0);
    // The refused pop is reported as an internal error of UI_util; the record escapes the tab,
    // hence the \\t in the match.
    EXPECT_THAT(recorded("message"), ElementsAre(HasSubstr("File   \\t: UI_util")));

    EXPECT_TRUE(PopSysVar("CMDECHO"));
    EXPECT_TRUE(PopSysVar("XLOADCTL"));
    EXPECT_EQ(shortVar("CMDECHO"), 1);
    EXPECT_EQ(shortVar("XLOADCTL"), 2);
    EXPECT_EQ(SysVarDepth(), 0u);
}

TEST_F(UtilTest, AVariableThatAlreadyHasTheValueIsNotSet) {
    // DBMOD refuses every set, so only a push that sets nothing can succeed.
    const int modified = shortVar("DBMOD");
    BeginOperation();
    EXPECT_TRUE(PushSysVar("DBMOD", modified));
    EXPECT_TRUE(PopSysVar("DBMOD"));
    EXPECT_THAT(recorded("message"), IsEmpty());

    // A push whose set fails returns false but leaves its entry on the stack, so the later pop
    // still succeeds; this failure shows exactly one box.
    EXPECT_FALSE(PushSysVar("DBMOD", modified + 1));
    EXPECT_EQ(SysVarDepth(), 1u) << "the entry stays pushed";
    EXPECT_TRUE(PopSysVar("DBMOD"));
    EXPECT_EQ(recorded("message").size(), 1u);
}

TEST_F(UtilTest, UnknownVariableIsNotPushed) {
    BeginOperation();
    EXPECT_FALSE(PushSysVar("NO_SUCH_VARIABLE", 0));
    EXPECT_EQ(SysVarDepth(), 0u);
    // The unknown variable is reported as an internal error whose line field is 1.
    EXPECT_THAT(recorded("message"), ElementsAre(HasSubstr("Line   \\t: 1\\n")));
}

TEST_F(UtilTest, SdiModeRefusesWithItsMessage) {
    // IsSdiMode shows its refusal box only when SDI is set, so the first call records no message.
    EXPECT_FALSE(IsSdiMode());
    setShortVar("SDI", 1);
    EXPECT_TRUE(IsSdiMode());
    EXPECT_THAT(recorded("message"),
                ElementsAre(ErrorBoxLine("This command is not available in SDI mode.")));
}

TEST_F(UtilTest, StatusCancelStaysCancelledUntilTheNextWindow) {
    // The modeless status window, after one step, receives two clicks on control 2, its Cancel.
    script("modeless 145 after 1\n  click 2\n  click 2\n");
    OpenStatusWindow();
    CurrentDocName() = "Kestrovale - Old drawing.dwg";
    // The status text is the document name, a newline and the step; once Cancel is seen the window
    // shows "Canceling" instead.
    ShowStatus("Loading");
    EXPECT_TRUE(UiState().cancelRequested);
    EXPECT_EQ(statusText(), "Canceling");
    // Control 1152 is recorded twice: empty when the window opens, then with name and step.
    EXPECT_THAT(recorded("  static 1152"),
                ElementsAre("  static 1152 \"\"",  // shown before the first step
                            "  static 1152 \"Kestrovale - Old drawing.dwg\\nLoading\""));

    // Closing the window leaves no status window, and opening a new one clears cancelRequested.
    CloseStatusWindow();
    EXPECT_EQ(statusText(), "<no status window>");
    OpenStatusWindow();
    EXPECT_FALSE(UiState().cancelRequested);
}

TEST_F(UtilTest, StatusWithoutDocumentNameShowsTheStepAlone) {
    OpenStatusWindow();
    ShowStatus("Binding");
    EXPECT_EQ(statusText(), "Binding");
    // The status window is the last open window and keeps the focus while steps are shown.
    EXPECT_TRUE(arxhost::openWindows().back()->keepsFocus());
}

TEST_F(UtilTest, HelpTopicIsOpenedFromTheModuleFolder) {
    const std::string topic = "kestrovale-documentation/command-reference/open-results.html";
    // A topic of the form "file::/page" opens that page inside the folder named by the file in the
    // module folder, using the viewer from the script.
    ShowHelpTopic("Kestrovale.chm::/" + topic);
    // A page that does not exist records a failed help line and shows no message box.
    ShowHelpTopic("Kestrovale.chm::/no-such-page.html");
    const std::string help = (ResourcesDir() / "Kestrovale.chm").string();
    EXPECT_THAT(recorded("help"), ElementsAre("help \"/bin/true\" " + Quoted(help + "/" + topic),
                                              HasSubstr("failed: no help topic")));
    EXPECT_THAT(recorded("message"), IsEmpty()) << "help shows no message of its own";
}

// The help file is a folder of pages: every topic the module and its dialogs open is
// there, every link between pages leads to a page, and every page is linked.
TEST(HelpFile, TopicsAndLinksArePages) {
    const fs::path help = ResourcesDir() / "Kestrovale.chm";
    const std::string reference = "kestrovale-documentation/command-reference/";
    for (const std::string& topic :
         {std::string("index.html"), reference + "open-results.html",
          reference + "new-compare-job.html", reference + "visibility.html",
          reference + "preferences.html", reference + "about-kestrovale.html",
          std::string("kestrovale-documentation/support-2/top-ten-user-tips.html")})
        EXPECT_TRUE(fs::is_regular_file(help / topic)) << topic;

    // Captures each href target up to a quote or "#"; targets containing ":" and links made only
    // of a fragment do not match, so only relative links to pages are checked.
    const std::regex link("href=\"([^\"#:]+)[\"#]");
    std::set<fs::path> pages, linked;
    for (const auto& entry : fs::recursive_directory_iterator(help)) {
        if (entry.path().extension() != ".html") continue;
        // Canonical paths let one page reached by different relative paths count as the same page.
        pages.insert(fs::canonical(entry.path()));
        std::stringstream text;
        text << std::ifstream(entry.path()).rdbuf();
        const std::string html = text.str();
        for (std::sregex_iterator it(html.begin(), html.end(), link), end; it != end; ++it) {
            // A link is resolved against the folder of the page that contains it.
            const fs::path target = entry.path().parent_path() / (*it)[1].str();
            // The test stops at the first broken link, because fs::canonical on the next line
            // throws for a path that does not exist.
            ASSERT_TRUE(fs::exists(target)) << entry.path() << " links " << (*it)[1];
            linked.insert(fs::canonical(target));
        }
    }
    for (const fs::path& page : pages) {
        // The index page is the entry point and needs no link to it.
        if (page == fs::canonical(help / "index.html")) continue;
        EXPECT_TRUE(linked.count(page)) << page << " is linked from no page";
    }
}

}  // namespace
}  // namespace uitest
