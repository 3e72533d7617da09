// The about box: version, release date, pictures, the two links and their cursor.
#include <gmock/gmock.h>

#include <cstdlib>
#include <ctime>

#include "UI_about.h"
#include "UI_commands.h"
#include "UI_util.h"
#include "arxhost/dialog_frontend.h"
#include "arxhost/resource_scope.h"
#include "ui_a_support.h"

namespace uitest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;

// An environment variable set for one test and given back afterwards.
class ScopedEnv {
  public:
    // The earlier value is kept only if the variable was set; tzset makes the time functions pick
    // up a changed TZ.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        ::setenv(name, value, 1);
        ::tzset();
    }
    // Restores or removes the variable, then calls tzset again so later tests see the original
    // zone.
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
        ::tzset();
    }

  private:
    // Only the pointer is kept, so name must outlive the object; every caller here passes a string
    // literal.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

class AboutTest : public UiTest {
  protected:
    // start must run before useDirectState, as in the other UI fixtures that build on UiTest.
    void SetUp() override {
        UiTest::SetUp();
        start();
        useDirectState();
    }
};

TEST_F(AboutTest, ReleaseIsTheFirstOfMay2014AtMidnightLocalTime) {
    for (const char* zone : {"UTC", "Europe/Amsterdam", "America/New_York"}) {
        ScopedEnv tz("TZ", zone);
        const std::time_t release = ReleaseTime();
        std::tm local{};
        ASSERT_TRUE(::localtime_r(&release, &local));
        // tm_year counts from 1900 and tm_mon from 0, so 114 and 4 mean 2014 and May; midnight
        // must hold in every zone, so the release time is built in local time.
        EXPECT_EQ(local.tm_year, 114) << zone;
        EXPECT_EQ(local.tm_mon, 4) << zone;
        EXPECT_EQ(local.tm_mday, 1) << zone;
        EXPECT_EQ(local.tm_hour, 0) << zone;
        EXPECT_EQ(local.tm_min, 0) << zone;
    }
}

TEST_F(AboutTest, DateFollowsTheUsersLocaleAndFallsBackToThePlainOne) {
    ScopedEnv tz("TZ", "UTC");
    const std::time_t release = ReleaseTime();
    {
        ScopedEnv locale("LC_ALL", "C");
        // In the C locale the release date reads 05/01/14, month first with a two-digit year.
        EXPECT_EQ(FormatDate(release), "05/01/14");
    }
    {
        // A locale the system does not have.
        ScopedEnv locale("LC_ALL", "xx_YY.UTF-8");
        // An unavailable locale gives the same text as the C locale rather than failing.
        EXPECT_EQ(FormatDate(release), "05/01/14");
    }
}

TEST_F(AboutTest, ShowsVersionDatePicturesAndOpensTheLinksAsTheyRead) {
    ScopedEnv locale("LC_ALL", "C");
    // Dialog 106 clicks the mail link 1147 and the web link 1148, then asks for help, then closes
    // with OK.
    script("dialog 106\n  click 1147\n  click 1148\n  help\n  ok\nend");
    CommandAbout();
    const std::vector<std::string> shown = record();
    for (const char* line : {"dialog 106 \"About Kestrovale 2015\" shown", "  picture image 124",
                             "  picture image 137", "  static 1053 \"7.10\"",
                             "  static 1054 \"05/01/14\"", "dialog 106 ended OK"})
        EXPECT_THAT(shown, Contains(line));
    // Each link opens exactly the address it shows, in the order of the clicks.
    EXPECT_THAT(recorded("browser"),
                ElementsAre("browser \"/bin/true\" \"mailto:support@kestrovale.org\"",
                            "browser \"/bin/true\" \"https://www.kestrovale.org\""));
    EXPECT_THAT(recorded("help"),
                ElementsAre(EndsWith("command-reference/about-kestrovale.html\"")));
}

TEST_F(AboutTest, HandCursorOnlyOverTheLinksAndLinksLookLikeLinks) {
    // The scope keeps the UI's resources in reach while the dialog is created directly, outside
    // the command.
    arxhost::ResourceScope resources(UiState().resources);
    clsDialogAbout about(UiState().mainWindow);
    ASSERT_TRUE(about.create()) << about.lastError();
    HWND window = about.hwnd();
    for (int link : {clsDialogAbout::kMailLink, clsDialogAbout::kWebLink}) {
        ASSERT_NE(window->control(link)->cursor, nullptr) << link;
        EXPECT_THAT(arxhostCursorPath(window->control(link)->cursor), EndsWith("cursor-144.cur"));
    }
    // The labels showing version and date and the OK button keep the default cursor.
    for (int other : {1053, 1054, IDOK}) EXPECT_EQ(window->control(other)->cursor, nullptr);
    for (const CLabel* link : {&about.mailLink, &about.webLink}) {
        EXPECT_TRUE(link->clickable());
        EXPECT_TRUE(link->underlined());
        // Both links are drawn clickable, underlined and pure blue, Rgb{0, 0, 255}.
        EXPECT_EQ(link->color(), (arxhost::Rgb{0, 0, 255}));
    }
    about.destroyWindow();
}

TEST_F(AboutTest, LinkThatIsNotClickableOpensNothing) {
    arxhost::ResourceScope resources(UiState().resources);
    clsDialogAbout about(UiState().mainWindow);
    ASSERT_TRUE(about.create());
    about.showWindow(true);
    // Turning clickability off after the dialog is shown must stop the click from reaching the
    // browser.
    about.webLink.SetClickable(false);
    std::string error;
    ASSERT_TRUE(about.hwnd()->click(clsDialogAbout::kWebLink, error)) << error;
    EXPECT_THAT(recorded("browser"), ::testing::IsEmpty());
    about.destroyWindow();
}

}  // namespace
}  // namespace uitest
