// The command stack: groups, lookup with the "_" and "." prefixes, removal, and running
// commands from the command line and from LISP.
#include <gmock/gmock.h>

#include "arxhost/commands.h"
#include "runtime_test_support.h"

using ::testing::HasSubstr;

namespace arxhost::test {
namespace {

// Records, in call order, which of the two command functions ran; commands take no arguments, so
// the record has to be global, and SetUp clears it before each test.
std::vector<std::string> g_ran;
void first() { g_ran.push_back("first"); }
void second() { g_ran.push_back("second"); }

class CommandStackTest : public SessionTest {
  protected:
    // The base setup runs first, then the record is cleared before start(), and the stack pointer
    // is read only after start(); the assertion ends the test early if no command stack is
    // available.
    void SetUp() override {
        SessionTest::SetUp();
        g_ran.clear();
        start();
        stack = acedRegCmds;
        ASSERT_NE(stack, nullptr);
    }
    AcEdCommandStack* stack = nullptr;
};

TEST_F(CommandStackTest, AddLookUpAndRemove) {
    EXPECT_EQ(stack->addCommand("G1", "DOIT", "MACHS", ACRX_CMD_MODAL, first), Acad::eOk);
    // The same group and command in lower case is refused as a duplicate, so both names are
    // compared without regard to case; an empty name or a null function is invalid input.
    EXPECT_EQ(stack->addCommand("g1", "doit", "x", ACRX_CMD_MODAL, second), Acad::eDuplicateKey);
    EXPECT_EQ(stack->addCommand("G1", "", "x", ACRX_CMD_MODAL, second), Acad::eInvalidInput);
    EXPECT_EQ(stack->addCommand("G1", "NOFN", "x", ACRX_CMD_MODAL, nullptr), Acad::eInvalidInput);

    struct Lookup {
        const char* name;
        bool globalOnly;
        bool found;
    };
    // "_" and "." in front of the global name still find DOIT, while "_MACHS" fails because the
    // prefix does not reach local names; MACHS is found only when the lookup is not limited to
    // global names, and "DOI" shows that a prefix of a name is no match.
    const Lookup lookups[] = {
        {"DOIT", false, true},    {"doit", false, true},  {"_DOIT", false, true},
        {".DOIT", false, true},   {"MACHS", false, true}, {"MACHS", true, false},
        {"_MACHS", false, false}, {"DOI", false, false},
    };
    for (const Lookup& l : lookups)
        EXPECT_EQ(stack->lookupCmd(l.name, l.globalOnly) != nullptr, l.found) << l.name;

    // A lower-case lookup returns the command with its group and local names as they were
    // registered.
    AcEdCommand* cmd = stack->lookupCmd("doit");
    ASSERT_NE(cmd, nullptr);
    EXPECT_STREQ(cmd->groupName(), "G1");
    EXPECT_STREQ(cmd->localName(), "MACHS");

    EXPECT_EQ(stack->removeCmd("G1", "NOPE"), Acad::eKeyNotFound);
    EXPECT_EQ(stack->removeGroup("NOPE"), Acad::eKeyNotFound);
    // The group is removed by a name in a different case, and its commands go with it.
    EXPECT_EQ(stack->removeGroup("g1"), Acad::eOk);
    EXPECT_EQ(stack->lookupCmd("DOIT"), nullptr);
}

// TWICE from the later group NEW runs second; QUIT from NEW runs first instead of quitting, and
// only ".QUIT" reaches the host's own command, so the record ends as second, first.
TEST_F(CommandStackTest, NewestGroupWinsAndDotReachesTheHostsOwn) {
    ASSERT_EQ(stack->addCommand("OLD", "TWICE", "TWICE", ACRX_CMD_MODAL, first), Acad::eOk);
    ASSERT_EQ(stack->addCommand("NEW", "TWICE", "TWICE", ACRX_CMD_MODAL, second), Acad::eOk);
    // A module's command named like a host command hides it, except behind ".".
    ASSERT_EQ(stack->addCommand("NEW", "QUIT", "QUIT", ACRX_CMD_SESSION, first), Acad::eOk);
    EXPECT_TRUE(session->runLine("TWICE"));
    EXPECT_TRUE(session->runLine("QUIT"));
    EXPECT_FALSE(session->quitRequested());
    EXPECT_TRUE(session->runLine(".QUIT"));
    EXPECT_TRUE(session->quitRequested());
    EXPECT_EQ(g_ran, (std::vector<std::string>{"second", "first"}));
}

TEST_F(CommandStackTest, OneLineRunsSeveralCommandsAndStopsAtAnUnknownOne) {
    stack->addCommand("G", "A1", "A1", ACRX_CMD_MODAL, first);
    stack->addCommand("G", "B2", "B2", ACRX_CMD_MODAL, second);
    // Each word on the line is run as a command in turn; on the second line B2 runs, NOSUCH stops
    // the line, and A1 never runs.
    EXPECT_TRUE(session->runLine("A1 B2 _A1"));
    EXPECT_FALSE(session->runLine("B2 NOSUCH A1"));
    EXPECT_THAT(takeOutput(), HasSubstr("Unknown command \"NOSUCH\""));
    EXPECT_EQ(g_ran, (std::vector<std::string>{"first", "second", "first", "second"}));
}

TEST_F(CommandStackTest, LispDefinedCommandsAndTheCommandFunction) {
    stack->addCommand("G", "A1", "A1", ACRX_CMD_MODAL, first);
    // Defining c:greet makes GREET a command, and (command "A1") inside it runs the registered A1.
    EXPECT_TRUE(session->evalLisp("(defun c:greet () (princ \"hi\") (command \"A1\") (princ))"));
    takeOutput();
    EXPECT_TRUE(session->runLine("GREET"));
    EXPECT_THAT(takeOutput(), HasSubstr("hi"));
    EXPECT_EQ(g_ran, std::vector<std::string>{"first"});
    // A command that runs out of answers inside (command ...) is cancelled, not left waiting.
    EXPECT_FALSE(session->evalLisp("(command \"SAVEAS\")"));
    EXPECT_THAT(takeOutput(), HasSubstr("given no answer"));
}

}  // namespace
}  // namespace arxhost::test
