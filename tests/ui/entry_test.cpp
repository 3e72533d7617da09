// The module as the host loads it: the load line, its LISP functions in every document,
// its commands, the small functions and commands of the entry, and the unload.
#include <dlfcn.h>
#include <gmock/gmock.h>

#include <fstream>

#include "arxhost/commands.h"
#include "arxhost/rxmodule.h"
#include "ui_a_support.h"

namespace uitest {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Each test starts a session and loads the module afresh, so registration and load output can be
// checked.
class EntryTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        start();
        ASSERT_TRUE(session->loadModule(ModulePath())) << takeOutput();
    }
};

TEST_F(EntryTest, LoadingPrintsTheLoadLineAndRegistersCommandsAndFunctions) {
    // The load line names the product and version, with a leading newline.
    EXPECT_EQ(takeOutput(), "\nLoaded ARX for Kestrovale 2015 version 7.10\n");
    for (const char* name : {"KSTV_UI_OPENNEW", "KSTV_UI_OPENOPEN", "KSTV_UI_PRF", "KSTV_UI_HLP",
                             "KSTV_UI_TIP", "KSTV_UI_ABT", "KSTV_UI_UPDATES", "KSTV_UI_RTD",
                             "KSTV_UI_RSM", "KSTV_UI_VIS", "KSTV_UI_FAST"}) {
        const AcEdCommand* command = acedRegCmds->lookupCmd(name, true);
        ASSERT_NE(command, nullptr) << name;
        // Every command is registered in the KSTV group, under its own name as local name, with
        // the session flag and no function code.
        EXPECT_STREQ(command->groupName(), "KSTV");
        EXPECT_STREQ(command->localName(), name);
        EXPECT_EQ(command->commandFlags(), ACRX_CMD_SESSION) << name;
        EXPECT_EQ(command->functionCode(), -1);
    }
    EXPECT_EQ(eval("(KSTV_UI_VRS)"), "\"7.10\"");
    // Documents opened later get the functions too.
    ASSERT_TRUE(session->newDocument());
    EXPECT_EQ(eval("(KSTV_UI_VRS)"), "\"7.10\"");
    EXPECT_EQ(eval("(KSTV_UI_XDATA)"), "T");
    EXPECT_THAT(recorded("message"), IsEmpty());
}

TEST_F(EntryTest, CompareXdataAnswersTForAnyValueButZero) {
    const struct {
        int stored;
        const char* answer;
    } cases[] = {{0, "nil"}, {1, "T"}, {7, "T"}};
    for (const auto& c : cases) {
        // Only a stored 0 gives nil; 1 and 7 both give T, so the setting is not compared with 1.
        writeInt("CompareXdata", c.stored);
        EXPECT_EQ(eval("(KSTV_UI_XDATA)"), c.answer) << c.stored;
    }
}

TEST_F(EntryTest, AlertShowsItsTextOrTheMissingParameterOnce) {
    const std::string missing =
        ErrorBoxLine("Missing string parameter for alert\n\nOperation canceled.");
    const struct {
        const char* call;
        const char* answer;
        std::string shown;
    } cases[] = {
        {"(KSTV_UI_ALERT \"Hello\")", "T", InfoBoxLine("Hello")},
        {"(KSTV_UI_ALERT \"100% done, %s left\" \"ignored\")", "T",
         InfoBoxLine("100% done, %s left")},
        {"(KSTV_UI_ALERT 42)", "nil", missing},
        {"(KSTV_UI_ALERT)", "nil", missing},
    };
    for (const auto& c : cases) {
        // An empty script before each call means each case's message list holds only what that
        // call showed.
        script("");
        EXPECT_EQ(eval(c.call), c.answer) << c.call;
        // The dispatcher's own internal error after a failed body stays hidden.
        EXPECT_THAT(recorded("message"), ElementsAre(c.shown)) << c.call;
    }
}

TEST_F(EntryTest, ACallThatIsNoFunctionOfTheTableIsAnInternalError) {
    // Outside a LISP call the host hands no function code over.
    void* handle = ::dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto entry = reinterpret_cast<ArxEntryPointFunc>(::dlsym(handle, "acrxEntryPoint"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(AcRx::kInvkSubrMsg, nullptr), AcRx::kRetOK);
    ::dlclose(handle);
    // The internal error is reported with its unit and location, in the escaped form the message
    // box line uses.
    EXPECT_THAT(recorded("message"), ElementsAre(AllOf(HasSubstr("File   \\t: UI_main\\n"),
                                                       HasSubstr("Line   \\t: 5\\n"))));
}

TEST_F(EntryTest, UnloadingSaysFarewellAndRemovesTheCommands) {
    takeOutput();
    // Unloading prints the farewell and unregisters the commands, so a lookup afterwards finds
    // nothing.
    ASSERT_TRUE(session->unloadModule("kstv_ui.arx"));
    EXPECT_EQ(takeOutput(), "\nThank you for using Kestrovale 2015\n");
    EXPECT_EQ(acedRegCmds->lookupCmd("KSTV_UI_OPENNEW"), nullptr);
}

TEST_F(EntryTest, NoFarewellWhenTheCleanUpCannotReadItsSetting) {
    takeOutput();
    // A settings store that is no store: every read fails.
    { std::ofstream(dir / "registry.sqlite3", std::ios::trunc) << "not a settings store"; }
    // The unload result is not checked; only the missing farewell and the single internal-error
    // message matter here.
    session->unloadModule("kstv_ui.arx");
    EXPECT_THAT(takeOutput(), Not(HasSubstr("Thank you")));
    EXPECT_THAT(recorded("message"), ElementsAre(HasSubstr("internal error")));
}

TEST_F(EntryTest, HelpAndTipsOpenTheHelpFileBesideTheModule) {
    // With the current folder set to the test folder, a help path resolved relative to it would
    // differ from the one beside the module.
    std::filesystem::current_path(dir);
    ASSERT_TRUE(session->runLine("KSTV_UI_HLP"));
    ASSERT_TRUE(session->runLine("KSTV_UI_TIP"));
    const std::string help = std::string(KSTV_MODULES_DIR) + "/Kestrovale.chm/";
    EXPECT_THAT(
        recorded("help"),
        ElementsAre("help \"/bin/true\" " + Quoted(help + "index.html"),
                    "help \"/bin/true\" " + Quoted(help + "kestrovale-documentation/support-2/"
                                                          "top-ten-user-tips.html")));
}

TEST_F(EntryTest, UpdatesOpensTheUpdatesPageWithModuleAndVersion) {
    ASSERT_TRUE(session->runLine("KSTV_UI_UPDATES"));
    // The updates address carries the module file name and the version as query parameters.
    EXPECT_THAT(recorded("browser"),
                ElementsAre("browser \"/bin/true\" "
                            "\"https://www.kestrovale.org/updates?p=kstv_ui.arx&v=7.10\""));
}

}  // namespace
}  // namespace uitest
