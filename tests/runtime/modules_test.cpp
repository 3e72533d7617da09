// Plug-in modules: the message protocol, their LISP functions in several documents, their
// commands, and modules that cannot be used.
#include <gmock/gmock.h>

#include "arxhost/aced.h"
#include "arxhost/commands.h"
#include "arxhost/docman.h"
#include "arxhost/rxmodule.h"
#include "runtime_test_support.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace arxhost::test {
namespace {

class ModulesTest : public SessionTest {};

TEST_F(ModulesTest, MessagesArriveInOrderAndFunctionsWorkInEveryDocument) {
    start();
    ASSERT_TRUE(session->loadModule(TESTMOD_PATH)) << output;
    EXPECT_EQ(eval("(testmod-sum 1 2 3)"), "6");
    ASSERT_TRUE(session->newDocument());
    EXPECT_EQ(eval("(testmod-sum 40 2)"), "42");
    EXPECT_EQ(eval("(testmod-echo 1 \"a\" '(2.5 b) nil)"), "(1 \"a\" (2.5 \"B\") nil)");
    EXPECT_TRUE(session->runLine("CLOSE"));
    EXPECT_EQ(eval("(testmod-sum 1)"), "1");  // back in Drawing1, which had them from the start
    EXPECT_TRUE(session->unloadModule("testmod.arx")) << output;
    EXPECT_THAT(moduleLog(),
                ElementsAre("init Drawing1.dwg", "invoke 1 Drawing1.dwg", "loaddwg Drawing2.dwg",
                            "invoke 1 Drawing2.dwg", "invoke 0 Drawing2.dwg",
                            "unloaddwg Drawing2.dwg", "invoke 1 Drawing1.dwg", "unload"));
    // Nothing of an unloaded module stays callable.
    EXPECT_THAT(eval("(testmod-sum 1)"), HasSubstr("no function definition: TESTMOD-SUM"));
    EXPECT_FALSE(session->runLine("TESTMOD_HELLO"));
}

TEST_F(ModulesTest, DocumentsOpenedBeforeTheModuleLackItsFunctions) {
    start();
    session->newDocument();  // Drawing2, current when the module loads
    ASSERT_TRUE(session->loadModule(TESTMOD_PATH));
    EXPECT_EQ(eval("(testmod-sum 2)"), "2");
    ASSERT_TRUE(session->runLine("(command \"CLOSE\")"));
    EXPECT_THAT(eval("(testmod-sum 2)"), HasSubstr("no function definition"));
}

TEST_F(ModulesTest, BridgeReachesTheDocumentsLispGlobals) {
    start();
    ASSERT_TRUE(session->loadModule(TESTMOD_PATH));
    eval("(setq testmod-in \"abc\") (defun testmod-callback (s) (strcat s \"!\"))");
    EXPECT_EQ(eval("(testmod-symbols)"), "\"abc!\"");
    EXPECT_EQ(eval("testmod-out"), "\"abc\"");
    // A function that hands no result answers nil.
    EXPECT_EQ(eval("(testmod-fail)"), "nil");
    // The module refusing its arguments fails the call.
    EXPECT_THAT(eval("(testmod-sum \"x\")"), HasSubstr("; error:"));
}

TEST_F(ModulesTest, CommandsRunInTheirContextWithTheirAnswers) {
    start();
    ASSERT_TRUE(session->loadModule(TESTMOD_PATH));
    EXPECT_TRUE(session->runLine("TESTMOD_HELLO \"Ada Lovelace\""));
    EXPECT_THAT(takeOutput(), HasSubstr("Hello, Ada Lovelace"));
    EXPECT_TRUE(session->runLine("_testmod_doc"));
    EXPECT_TRUE(session->runLine("(command \"TESTMOD_HELLO\" \"Bob\")"));
    EXPECT_THAT(moduleLog(),
                ElementsAre("init Drawing1.dwg", "command TESTMOD_HELLO Ada Lovelace app=1",
                            "command TESTMOD_DOC Drawing1.dwg app=0 lock=1",
                            "command TESTMOD_HELLO Bob app=1"));
}

TEST_F(ModulesTest, UnansweredPromptOfAModuleIsCancelledInBatchMode) {
    start();
    ASSERT_TRUE(session->loadModule(TESTMOD_PATH));
    EXPECT_FALSE(session->runLine("TESTMOD_HELLO"));
    EXPECT_THAT(takeOutput(), HasSubstr("No answer in batch mode to the prompt \"Your name:"));
    EXPECT_THAT(moduleLog().back(), "command TESTMOD_HELLO <cancelled> app=1");
}

TEST_F(ModulesTest, ModulesThatCannotBeUsedAreReportedAndTheHostGoesOn) {
    start();
    struct Case {
        std::string path, message;
    };
    const Case cases[] = {
        {(dir / "missing.arx").string(), "no such file"},
        {NOENTRY_PATH, "it has no entry point acrxEntryPoint"},
        {EXAMPLE_DRAWING, "Cannot load"},  // not a shared object at all
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(session->loadModule(c.path)) << c.path;
        EXPECT_THAT(takeOutput(), HasSubstr(c.message)) << c.path;
    }
    EXPECT_EQ(eval("(+ 1 2)"), "3");
}

TEST_F(ModulesTest, LockedModuleStaysUntilTheHostEnds) {
    ::setenv("TESTMOD_LOCKED", "1", 1);
    start();
    ASSERT_TRUE(session->loadModule(TESTMOD_PATH));
    EXPECT_TRUE(acrxDynamicLinker->isApplicationLocked("testmod.arx"));
    EXPECT_FALSE(session->runLine("ARXUNLOAD testmod"));
    EXPECT_THAT(takeOutput(), HasSubstr("it is locked"));
    session.reset();  // the host ends: the module gets kUnloadAppMsg all the same
    EXPECT_EQ(moduleLog().back(), "unload");
}

TEST_F(ModulesTest, ModuleFindsItsOwnFile) {
    start();
    // The test binary is no module; its own path comes back, as a module's would.
    std::string self = arxhostModuleFileName(reinterpret_cast<const void*>(&acedDefun));
    EXPECT_THAT(self, HasSubstr("libarxhost"));
    EXPECT_EQ(arxhostModuleFileName(nullptr), "");
    // acedDefun from outside any module has no module to call back.
    EXPECT_EQ(acedDefun("NOT-A-MODULE", 0), RTERROR);
}

}  // namespace
}  // namespace arxhost::test
