// The arxhost program as a user runs it: options in order, batch mode, exit status.
#include <gmock/gmock.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "runtime_test_support.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace arxhost::test {
namespace {

// `status` is the program's exit code, or -1 when popen failed or the process did not exit
// normally; `out` holds stdout and stderr together.
struct Outcome {
    int status;
    std::string out;
};

class ProgramTest : public SessionTest {
  protected:
    // `environment`: more NAME=VALUE settings for the program.
    Outcome run(const std::string& args, const std::string& input = "",
                const std::string& environment = "") {
        // Runs in the test folder so that relative names such as IN.dxf resolve there, and gives
        // the program a registry file of its own inside that folder.
        std::string cmd = "cd '" + dir.string() + "' && ";
        // printf '%b' turns the "\n" escapes in `input` into real line breaks, so one string can
        // feed several lines to the program.
        if (!input.empty()) cmd += "printf '%b' '" + input + "' | ";
        cmd += environment + std::string(" ARXHOST_REGISTRY='") + (dir / "reg.sqlite3").string() +
               "' '" + ARXHOST_PROGRAM + "' " + args + " 2>&1";
        // With no input, stdin is /dev/null, so any prompt reads end of input instead of waiting.
        if (input.empty()) cmd += " </dev/null";
        FILE* p = ::popen(cmd.c_str(), "r");
        Outcome r{-1, {}};
        if (!p) return r;
        std::array<char, 4096> buf;
        std::size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
        int st = ::pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return r;
    }
};

TEST_F(ProgramTest, EvalPrintsThePrintedForm) {
    // A string result is printed in its quoted form, followed by a newline.
    Outcome r = run("--batch --eval '(strcat \"a\" \"b\")'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\"ab\"\n");
}

TEST_F(ProgramTest, SaveAsMakesACopy) {
    copyExample("IN.dxf");
    Outcome r = run("--batch --open IN.dxf --command 'SAVEAS OUT.dxf'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir / "OUT.dxf"));
    // The copy opens again and says where it is.
    r = run("--batch --open OUT.dxf --eval '(getvar \"DWGNAME\")'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_THAT(r.out, HasSubstr("\"OUT.dxf\""));
}

TEST_F(ProgramTest, RenderWritesAPictureOfTheDrawing) {
    copyExample("IN.dxf");
    Outcome r = run("--batch --render IN.dxf plan.png --size 320x200");
    EXPECT_EQ(r.status, 0) << r.out;
    std::ifstream png(dir / "plan.png", std::ios::binary);
    std::string head(8, '\0');
    png.read(head.data(), 8);
    // These are the eight signature bytes every PNG file begins with.
    EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");
    r = run("--batch --render IN.dxf plan.svg");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir / "plan.svg"));
    r = run("--batch --render IN.dxf plan.jpg");
    // An unsupported output type gives status 2, the same status the cases below expect for a bad
    // option.
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.out, HasSubstr("writes .svg or .png files"));
}

TEST_F(ProgramTest, StepsRunInOrderAndFailuresSetTheStatus) {
    std::ofstream(dir / "start.lsp") << "(setq started \"yes\")\n(defun c:twice (/ n) "
                                        "(setq n 1) (princ (* 2 n)) (princ))\n";
    std::ofstream(dir / "steps.scr") << "(setq n 0)\n(repeat 3\n  (setq n (1+ n)))\n"
                                        "(princ n)\n";
    struct Case {
        std::string args;
        int status;
        std::string shows;
    };
    // Status 1 marks a failed step and status 2 a bad command line; a failed step does not stop
    // later ones, e.g. the missing .arx still lets (+ 1 1) print 2.
    const Case cases[] = {
        {"--batch --lisp start.lsp --eval started", 0, "\"yes\""},
        // Loaded into documents made later too.
        {"--batch --lisp start.lsp --command NEW --eval started", 0, "\"yes\""},
        {"--batch --script steps.scr", 0, "3"},
        {"--batch --script missing.scr --eval '(+ 1 1)'", 1, "Cannot read the script missing.scr"},
        {"--batch --load nothere.arx --eval '(+ 1 1)'", 1, "2"},
        {"--batch --eval '(car 1)'", 1, "; error: bad argument type: consp 1"},
        {"--batch --eval '(getstring \"Name: \")'", 1, "No answer in batch mode"},
        {"--batch --command 'NOSUCH'", 1, "Unknown command \"NOSUCH\""},
        {"--batch --open missing.dxf", 1, "Cannot open"},
        {"--bogus", 2, "unknown option --bogus"},
        {"--batch --eval", 2, "needs a value"},
        {std::string("--batch --load ") + TESTMOD_PATH + " --eval '(testmod-sum 2 3)'", 0, "5"},
    };
    for (const Case& c : cases) {
        Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_THAT(r.out, HasSubstr(c.shows)) << c.args;
    }
}

TEST_F(ProgramTest, InteractiveLinesAnswerPromptsAndQuitEnds) {
    std::ofstream(dir / "start.lsp") << "(defun c:twice (/ n) (setq n (atoi (getstring \"N: \"))) "
                                        "(princ (* 2 n)) (princ))\n";
    // "(+ 1" and " 2)" form one expression across two lines that prints 3; TWICE prompts "N: " and
    // 21 answers it, printing 42; QUIT ends the run, so "late" is never printed.
    Outcome r = run("--lisp start.lsp", "(+ 1\\n 2)\\nTWICE\\n21\\nQUIT\\n(princ \"late\")\\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_THAT(r.out, HasSubstr("3"));
    EXPECT_THAT(r.out, HasSubstr("42"));
    EXPECT_THAT(r.out, Not(HasSubstr("late")));
}

// The window is a plug-in: a run without a window loads none of its libraries, and the
// window still opens from the program.
TEST_F(ProgramTest, OnlyTheWindowLoadsQt) {
    // LD_DEBUG=files makes the glibc dynamic linker report every library it loads on stderr, which
    // is merged into `out`.
    Outcome r = run("--batch --eval '(+ 1 2)'", "", "LD_DEBUG=files");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_THAT(r.out, HasSubstr("libarxhost.so"));  // the dynamic linker did report
    EXPECT_THAT(r.out, Not(HasSubstr("libQt6")));
#ifdef ARXHOST_HAVE_WINDOW
    // The offscreen platform lets Qt open the window without a display; a failing --eval step then
    // gives status 1 here too.
    r = run("--gui --eval '(setq a 1)' --command QUIT", "", "QT_QPA_PLATFORM=offscreen");
    EXPECT_EQ(r.status, 0) << r.out;
    r = run("--gui --eval '(undefined-function)' --command QUIT", "", "QT_QPA_PLATFORM=offscreen");
    EXPECT_EQ(r.status, 1) << r.out;
#endif
}

}  // namespace
}  // namespace arxhost::test
