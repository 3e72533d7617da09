// Environments as the host uses them: per-document globals, shared plug-in
// functions, commands, files, and the host services behind LISP functions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lisp_test_support.h"

namespace {

using arxhost::ExternalReply;
using arxhost::LispEnvironment;
using arxhost::LispFunctionRegistry;
using arxhost::RbPtr;
using arxhost::StringLispHost;

// Only RTSHORT is read as rint; every other type is read as rlong, so only integers may be passed.
ExternalReply addInts(const resbuf* args) {
    int sum = 0;
    for (const resbuf* rb = args; rb; rb = rb->rbnext)
        sum += rb->restype == RTSHORT ? rb->resval.rint : rb->resval.rlong;
    // The list ends at the 0 terminator, and RbPtr takes ownership of the chain.
    return ExternalReply{RTNORM, RbPtr(acutBuildList(RTLONG, sum, 0)), {}};
}

TEST(LispCommands, DefunOfCFunctionTellsTheHostAndRunsAsACommand) {
    lisptest::Session s;
    s.eval("(defun c:Hello () (princ \"hi\") (princ)) (defun helper () 1)");
    // Only the c: function is reported, without its prefix and in upper case; helper is not.
    EXPECT_EQ(s.host.definedCommands, std::vector<std::string>{"HELLO"});
    // Command names are matched case-insensitively.
    EXPECT_TRUE(s.env.hasCommand("hello"));
    EXPECT_FALSE(s.env.hasCommand("helper"));
    arxhost::LispResult r = s.env.runCommand("HELLO");
    EXPECT_EQ(r.status, RTNORM);
    // The command's last form, (princ), gives an empty value text, while "hi" went to the host's
    // output.
    EXPECT_EQ(r.value, "");
    EXPECT_EQ(s.host.output, "hi");
    // runCommand adds the C: prefix before it looks the function up.
    EXPECT_EQ(s.env.runCommand("NOPE").error, "no function definition: C:NOPE");
}

TEST(LispEnvironments, KeepTheirOwnGlobalsAndShareExternalFunctions) {
    LispFunctionRegistry registry;
    StringLispHost hostA, hostB;
    LispEnvironment a(hostA, &registry), b(hostB, &registry);
    // The function is defined after both environments exist and is still found, so the registry is
    // consulted when a call is made.
    registry.define("ext-add", addInts);

    a.evaluate("(setq shared 1) (defun mine () 'a)");
    // A global set in one document stays nil in the other.
    EXPECT_EQ(b.evaluate("shared").value, "nil");
    EXPECT_EQ(b.evaluate("(mine)").error, "no function definition: MINE");

    EXPECT_EQ(a.evaluate("(ext-add 1 2 100000)").value, "100003");
    EXPECT_EQ(b.evaluate("(ext-add 5)").value, "5");
    // A registry function has the type EXRXSUBR.
    EXPECT_EQ(b.evaluate("(type ext-add)").value, "EXRXSUBR");

    // A LISP definition shadows the plug-in function in its own document only.
    b.evaluate("(defun ext-add (x) 'lisp)");
    EXPECT_EQ(b.evaluate("(ext-add 1)").value, "LISP");
    EXPECT_EQ(a.evaluate("(ext-add 1)").value, "1");

    // Unloading the module takes the function from every document at once.
    registry.undefine("EXT-ADD");
    // a has no LISP definition of its own, so after undefine nothing answers the call.
    EXPECT_EQ(a.evaluate("(ext-add 1)").error, "no function definition: EXT-ADD");

    StringLispHost hostC;
    registry.define("ext-add", addInts);
    LispEnvironment c(hostC);  // not given the registry
    // Without a registry pointer, functions defined in the registry are never seen.
    EXPECT_EQ(c.evaluate("(ext-add 1)").error, "no function definition: EXT-ADD");
}

TEST(LispEnvironments, ExternalFailuresBecomeLispErrors) {
    LispFunctionRegistry registry;
    StringLispHost host;
    LispEnvironment env(host, &registry);
    registry.define("fails", [](const resbuf*) {
        return ExternalReply{RTERROR, nullptr, "no drawing open"};
    });
    registry.define("cancels", [](const resbuf*) { return ExternalReply{RTCAN, nullptr, {}}; });
    registry.define("throws",
                    [](const resbuf*) -> ExternalReply { throw std::runtime_error("boom"); });
    // The reply's error text becomes the LISP error word for word.
    EXPECT_EQ(env.evaluate("(fails)").error, "no drawing open");
    // RTCAN with no text turns into "Function cancelled".
    EXPECT_EQ(env.evaluate("(cancels)").error, "Function cancelled");
    // A thrown exception is caught and reported with the upper-case function name in front.
    EXPECT_EQ(env.evaluate("(throws)").error, "THROWS: boom");
    // vl-catch-all-apply catches the failure, and the message comes back as a string.
    EXPECT_EQ(env.evaluate("(vl-catch-all-error-message (vl-catch-all-apply 'fails nil))").value,
              "\"no drawing open\"");
}

TEST(LispEnvironments, InvokeAndSymbolsTravelAsResultBuffers) {
    lisptest::Session s;
    s.eval("(defun sq (x) (* x x))");
    // invoke takes the function name as an RTSTR followed by its arguments.
    RbPtr call(acutBuildList(RTSTR, "sq", RTSHORT, 12, 0));
    RbPtr result;
    ASSERT_EQ(s.env.invoke(call.get(), result), RTNORM);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->restype, RTSHORT);
    // 12 times 12 is 144, returned as an RTSHORT.
    EXPECT_EQ(result->resval.rint, 144);
    RbPtr bad(acutBuildList(RTSTR, "sq", 0));
    // sq needs one argument; calling it without one gives RTERROR.
    EXPECT_EQ(s.env.invoke(bad.get(), result), RTERROR);

    RbPtr value(acutBuildList(RTSTR, "text", 0));
    EXPECT_EQ(s.env.putSymbol("myVar", value.get()), RTNORM);
    // myVar, myvar and MYVAR all name the same symbol.
    EXPECT_EQ(s.eval("myvar"), "\"text\"");
    RbPtr back;
    ASSERT_EQ(s.env.getSymbol("MYVAR", back), RTNORM);
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->resval.rstring, "text");
    // An unset symbol is RTNORM with an empty result, not an error.
    EXPECT_EQ(s.env.getSymbol("unset-variable", back), RTNORM);
    EXPECT_FALSE(back);
    EXPECT_EQ(s.env.getSymbol("sq", back), RTERROR);  // a function has no chain form
}

class LispFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("lisp_files_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        // Relative names given to load and findfile are searched in this folder.
        s.host.searchPath.push_back(dir_.string());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    void write(const std::string& name, const std::string& text) {
        // Binary mode writes the text exactly as given, with no newline conversion.
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }

    std::filesystem::path dir_;
    lisptest::Session s;
};

TEST_F(LispFiles, LoadFindsRelativeNamesAddsTheExtensionAndGivesTheLastValue) {
    // The ;| … |; block comment is skipped when the file is read.
    write("layer.lsp", ";| helpers |;\n(defun c:lay () 1)\n(setq loaded \"yes\")\n");
    // The .lsp extension is added, and load returns the last value the file produces.
    EXPECT_EQ(s.eval("(load \"layer\")"), "\"yes\"");
    EXPECT_EQ(s.host.definedCommands, std::vector<std::string>{"LAY"});
    EXPECT_EQ(s.eval("(findfile \"layer.lsp\")"), "\"" + (dir_ / "layer.lsp").string() + "\"");
    EXPECT_EQ(s.eval("(findfile \"missing.lsp\")"), "nil");
    // For a missing file, load returns its evaluated second argument instead of an error.
    EXPECT_EQ(s.eval("(load \"missing\" 'fallback)"), "FALLBACK");
    EXPECT_EQ(s.env.loadFile("layer.lsp").value, "\"yes\"");
}

TEST_F(LispFiles, ErrorsInALoadedFileStopItAndAreReported) {
    write("broken.lsp", "(setq before 1)\n(setq x (car 5))\n(setq after 1)\n");
    write("parens.lsp", "(setq p 1))\n");
    EXPECT_EQ(s.eval("(load \"broken\")"), "; error: bad argument type: consp 5");
    // Loading stops at the failing form: before was set, after never was.
    EXPECT_EQ(s.eval("(list before after)"), "(1 nil)");
    EXPECT_EQ(s.eval("(load \"parens\")"), "; error: extra right paren on input");
}

TEST(LispHostServices, SystemVariablesGoThroughTheHost) {
    lisptest::Session s;
    // The variable is kept in the host under its upper-case name, as a short.
    EXPECT_EQ(s.eval("(setvar \"osmode\" 5)"), "5");
    ASSERT_TRUE(s.host.variables.count("OSMODE"));
    EXPECT_EQ(s.host.variables["OSMODE"]->restype, RTSHORT);
    EXPECT_EQ(s.eval("(getvar \"OSMODE\")"), "5");
    // A two-number list is stored as RTPOINT and comes back from getvar as reals.
    EXPECT_EQ(s.eval("(setvar \"LIMMAX\" '(12 9.5))"), "(12 9.5)");
    EXPECT_EQ(s.host.variables["LIMMAX"]->restype, RTPOINT);
    EXPECT_EQ(s.eval("(getvar \"limmax\")"), "(12.0 9.5)");
    EXPECT_EQ(s.eval("(getvar \"NOSUCHVAR\")"), "nil");

    // rtos takes its defaults from the unit variables.
    s.eval("(setvar \"LUPREC\" 2)");
    // With LUPREC at 2, rtos without a precision gives 1.5 as "1.50".
    EXPECT_EQ(s.eval("(rtos 1.5)"), "\"1.50\"");
    s.eval("(setvar \"DIMZIN\" 8)");
    // With DIMZIN at 8, the trailing zeros of 1.5000 are dropped, leaving "1.5".
    EXPECT_EQ(s.eval("(rtos 1.5 2 4)"), "\"1.5\"");
}

TEST(LispHostServices, CommandPassesItsEvaluatedArguments) {
    lisptest::Session s;
    // '(0 0) becomes an RTPOINT, p with three numbers becomes an RT3DPOINT, "" an RTSTR and nil an
    // RTNIL; command itself returns nil.
    EXPECT_EQ(s.eval("(setq p '(1 1 0)) (command \"_.LINE\" '(0 0) p \"\" nil)"), "nil");
    ASSERT_EQ(s.host.commandsRun.size(), 1u);
    std::vector<int> types;
    for (const resbuf* rb = s.host.commandsRun[0].get(); rb; rb = rb->rbnext)
        types.push_back(rb->restype);
    EXPECT_EQ(types, (std::vector<int>{RTSTR, RTPOINT, RT3DPOINT, RTSTR, RTNIL}));
    // The third buffer holds p, whose second coordinate is 1.
    EXPECT_DOUBLE_EQ(s.host.commandsRun[0]->rbnext->rbnext->resval.rpoint[1], 1.0);
}

TEST(LispHostServices, UserInputAndAlerts) {
    lisptest::Session s;
    // Answers are used in order; once they run out, the second getfiled returns nil.
    s.host.answers = {"first answer", "/tmp/a.dwg"};
    EXPECT_EQ(s.eval("(getstring T \"Name: \")"), "\"first answer\"");
    // The prompt is written to the host's output.
    EXPECT_EQ(s.host.output, "Name: ");
    EXPECT_EQ(s.eval("(getfiled \"Open\" \"\" \"dwg\" 0)"), "\"/tmp/a.dwg\"");
    EXPECT_EQ(s.eval("(getfiled \"Open\" \"\" \"dwg\" 0)"), "nil");
    EXPECT_EQ(s.eval("(alert \"careful\")"), "nil");
    EXPECT_EQ(s.host.alerts, std::vector<std::string>{"careful"});
}

}  // namespace
