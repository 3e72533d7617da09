// Erroneous expressions: the exact messages, the *error* handler, and the limits
// that keep bad input from crashing or hanging the host.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "lisp_test_support.h"

namespace {

// One erroneous input and the text expected after the "; error: " prefix; an input may hold
// several expressions, and only the one that fails produces the message.
struct Case {
    const char* expr;
    const char* message;
};

// gtest calls this to name each parameterised case, so a failure shows the LISP expression instead
// of a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.expr; }

class ErrorMessage : public ::testing::TestWithParam<Case> {};

// The message is checked twice: eval returns it without a newline, while the host's output
// receives the same line ending in "\n".
TEST_P(ErrorMessage, IsPrintedAfterTheErrorPrefix) {
    lisptest::Session s;
    EXPECT_EQ(s.eval(GetParam().expr), std::string("; error: ") + GetParam().message);
    EXPECT_EQ(s.host.output, std::string("; error: ") + GetParam().message + "\n");
}

// Reader errors such as "(+ 1 2" or "'(1 . )" come back the same way as runtime errors; in "(defun
// f2 (a) a) (f2)" the defun succeeds and only the call reports "too few arguments".
INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorMessage,
    ::testing::Values(
        Case{"(+ 1 \"a\")", "bad argument type: numberp: \"a\""},
        Case{"(< 1 \"a\")", "bad argument type: numberp: \"a\""},
        Case{"(foo)", "no function definition: FOO"},
        Case{"(defun f2 (a) a) (f2)", "too few arguments"},
        Case{"(defun f3 (a) a) (f3 1 2)", "too many arguments"}, Case{"(car)", "too few arguments"},
        Case{"(car 1 2)", "too many arguments"}, Case{"(if)", "too few arguments"},
        Case{"(if 1 2 3 4)", "too many arguments"}, Case{"(setq a)", "too few arguments"},
        Case{"(car 1)", "bad argument type: consp 1"},
        Case{"(strcat \"a\" 1)", "bad argument type: stringp 1"},
        Case{"(itoa 1.5)", "bad argument type: fixnump: 1.5"},
        Case{"(setq 1 2)", "bad argument type: symbolp 1"},
        Case{"(length 5)", "bad argument type: listp 5"},
        Case{"(length '(1 . 2))", "bad list: (1 . 2)"},
        Case{"(entdel \"x\")", "bad argument type: lentityp \"x\""},
        Case{"(/ 1 0)", "divide by zero"}, Case{"(/ 1.0 0)", "divide by zero"},
        Case{"(rem 1 0)", "divide by zero"},
        Case{"(sqrt -1)", "function undefined for argument: -1"},
        Case{"(log 0)", "function undefined for argument: 0"}, Case{"(1 2)", "bad function: 1"},
        Case{"(setq v 3) (v)", "bad function: 3"},
        Case{"(setq t nil)", "attempt to set a constant: T"}, Case{"(exit)", "quit / exit abort"},
        Case{"(+ 1 2", "malformed list on input"}, Case{"'", "malformed list on input"},
        Case{"(strcat \"abc)", "malformed string on input"},
        Case{"(+ 1 2))", "extra right paren on input"}, Case{"'(1 . )", "misplaced dot on input"},
        Case{"'(1 . 2 3)", "misplaced dot on input"},
        Case{"(read \"(1 2\")", "malformed list on input"},
        Case{"(load \"no-such-file\")", "LOAD failed: \"no-such-file\""},
        Case{"(defun deep (n) (deep n)) (deep 1)", "LISP stack overflow"},
        Case{"(entlast)", "entlast: not supported by this host"},
        Case{"(entget nil)", "bad argument type: lentityp nil"},
        Case{"(entmake '((0 . \"LINE\") (10 1 2)))", "entmake: not supported by this host"},
        Case{"(entmake '((8 . 1)))", "bad DXF group: (8 . 1)"},
        Case{"(tblsearch \"LAYER\" \"0\")", "tblsearch: not supported by this host"},
        Case{"(getstring)", "Function cancelled"}));

// Evaluation stops at (car 1), so the third expression never runs and a keeps the value 1 from the
// first.
TEST(LispErrors, EvaluationStopsAtTheFirstError) {
    lisptest::Session s;
    s.eval("(setq a 1) (car 1) (setq a 2)");
    EXPECT_EQ(s.eval("a"), "1");
}

// The complete (setq a 1) is evaluated before the reader reaches the unterminated second form, so
// a is 1 even though the whole input is reported as malformed.
TEST(LispErrors, ExpressionsBeforeAMalformedOneAreEvaluated) {
    lisptest::Session s;
    EXPECT_EQ(s.eval("(setq a 1) (setq a (+ a"), "; error: malformed list on input");
    EXPECT_EQ(s.eval("a"), "1");
}

// f binds x as a parameter (to 5) and y as a local; when (car x) fails, both bindings are undone,
// so x is GLOBAL again and y is unbound, printing as nil.
TEST(LispErrors, LocalsAreRestoredWhenAnErrorUnwinds) {
    lisptest::Session s;
    s.eval("(setq x 'global) (defun f (x / y) (setq y 1) (car x))");
    s.eval("(f 5)");
    EXPECT_EQ(s.eval("(list x y)"), "(GLOBAL nil)");
}

// With a user *error* defined, the default "; error:" line is not written; the handler receives
// the bare message as a string, whose inner quotes appear escaped when got is printed.
TEST(LispErrorHandler, UserHandlerGetsTheMessageInsteadOfThePrintedLine) {
    lisptest::Session s;
    s.eval("(defun *error* (msg) (setq got msg) (princ \"handled\"))");
    s.eval("(+ 1 \"a\")");
    EXPECT_EQ(s.host.output, "handled");
    EXPECT_EQ(s.eval("got"), "\"bad argument type: numberp: \\\"a\\\"\"");
}

// *error* and saved are locals of c:work, and the handler still runs while they are bound, so it
// sees saved as "restored"; once the command unwinds, its local handler is gone.
TEST(LispErrorHandler, LocalHandlerSeesTheLocalsOfTheFailingCommand) {
    lisptest::Session s;
    s.eval(
        "(defun c:work (/ *error* saved)"
        "  (setq saved \"restored\")"
        "  (defun *error* (msg) (setq seen (list saved msg)))"
        "  (/ 1 0))");
    s.eval("(c:work)");
    EXPECT_EQ(s.eval("seen"), "(\"restored\" \"divide by zero\")");
    // The handler was local to the command: the next error prints normally.
    EXPECT_EQ(s.eval("(car 1)"), "; error: bad argument type: consp 1");
    EXPECT_EQ(s.host.output, "; error: bad argument type: consp 1\n");
}

// The handler itself fails because car gets a string; eval still returns the original message, and
// the output holds only the handler's own error, printed once rather than handled again.
TEST(LispErrorHandler, AnErrorInsideTheHandlerIsPrintedAndDoesNotLoop) {
    lisptest::Session s;
    s.eval("(defun *error* (msg) (car msg))");
    EXPECT_EQ(s.eval("(/ 1 0)"), "; error: divide by zero");
    EXPECT_EQ(s.host.output, "; error: bad argument type: consp \"divide by zero\"\n");
}

// exit inside the handler ends error handling without printing a quit message, so the output is
// only what the handler printed.
TEST(LispErrorHandler, ExitInsideTheHandlerStopsQuietly) {
    lisptest::Session s;
    s.eval("(defun *error* (msg) (princ \"bye\") (exit))");
    EXPECT_EQ(s.eval("(/ 1 0)"), "; error: divide by zero");
    EXPECT_EQ(s.host.output, "bye");
}

// *error* bound to a string cannot be called, so the default message is printed as if no handler
// were set.
TEST(LispErrorHandler, AHandlerThatIsNotAFunctionLeavesTheDefaultMessage) {
    lisptest::Session s;
    s.eval("(setq *error* \"not a function\")");
    s.eval("(car 1)");
    EXPECT_EQ(s.host.output, "; error: bad argument type: consp 1\n");
}

// The handler must still run after the recursion limit is hit, so the stack has to be unwound
// before *error* is called.
TEST(LispErrorHandler, RunsAfterAStackOverflow) {
    lisptest::Session s;
    s.eval("(defun *error* (msg) (setq got msg)) (defun deep (n) (1+ (deep n)))");
    s.eval("(deep 1)");
    EXPECT_EQ(s.eval("got"), "\"LISP stack overflow\"");
}

// vl-catch-all-apply turns the exit into an error object instead of raising it, so *error* is
// never called and called stays unbound (nil).
TEST(LispErrorHandler, CatchAllApplyKeepsTheErrorFromTheHandler) {
    lisptest::Session s;
    s.eval("(defun *error* (msg) (setq called T))");
    EXPECT_EQ(s.eval("(vl-catch-all-error-message (vl-catch-all-apply 'exit nil))"),
              "\"quit / exit abort\"");
    EXPECT_EQ(s.eval("called"), "nil");
}

// Runs f on a thread with a stack of the given size.
template <typename F>
void onSmallStack(std::size_t bytes, F f) {
    // The attribute object carries the requested stack size into pthread_create.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    // A lambda with no captures converts to the plain function pointer pthread_create needs; it
    // recovers the callable from the void* argument.
    auto trampoline = [](void* arg) -> void* {
        (*static_cast<F*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, trampoline, &f), 0);
    // Joining before returning keeps f, and anything it captures by reference, alive for the whole
    // run of the thread.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// On a 1 MiB thread, 100000 nested calls must end in the LISP overflow message rather than a
// crash, and the same environment must still evaluate (deep 20) to 20 afterwards.
TEST(LispLimits, DeepRecursionFailsBeforeTheThreadsStackRunsOut) {
    std::string deep, shallow;
    onSmallStack(1024 * 1024, [&] {
        arxhost::StringLispHost host;
        arxhost::LispEnvironment env(host);
        env.evaluate("(defun deep (n) (if (> n 0) (1+ (deep (1- n))) 0))");
        deep = env.evaluate("(deep 100000)").error;
        shallow = env.evaluate("(deep 20)").value;
    });
    EXPECT_EQ(deep, "LISP stack overflow");
    EXPECT_EQ(shallow, "20");
}

// The environment is built with no function registry and a 256 KiB budget, so 5000 levels exceed
// the budget even on the larger main-thread stack.
TEST(LispLimits, ConfiguredStackBudgetIsHonoured) {
    arxhost::StringLispHost host;
    arxhost::LispLimits limits;
    limits.stackBytes = 256 * 1024;
    arxhost::LispEnvironment env(host, nullptr, limits);
    env.evaluate("(defun deep (n) (if (> n 0) (1+ (deep (1- n))) 0))");
    // Far below what the main thread's stack would allow.
    EXPECT_EQ(env.evaluate("(deep 5000)").error, "LISP stack overflow");
    EXPECT_EQ(env.evaluate("(deep 20)").value, "20");
}

// The nested list is 200000 levels of (list n); its printed form is "nil" (3 characters) plus two
// parentheses per level, 3 + 2 × 200000 = 400003; the final setq drops both structures, which must
// be freed without deep recursion.
TEST(LispLimits, HugeAndDeepDataIsBuiltPrintedAndFreedWithoutRecursion) {
    lisptest::Session s;
    EXPECT_EQ(s.eval("(setq l nil) (repeat 200000 (setq l (cons 1 l))) (length l)"), "200000");
    EXPECT_EQ(
        s.eval("(setq n nil) (repeat 200000 (setq n (list n))) (strlen (vl-prin1-to-string n))"),
        "400003");
    EXPECT_EQ(s.eval("(setq l nil n nil)"), "nil");
}

// A million open parentheses are reported as malformed; the 100000-deep quoted list is read fully,
// and its outer list has one element, so length is 1; an unclosed million-character string is
// reported as a malformed string.
TEST(LispLimits, DeeplyNestedOrUnterminatedInputIsReportedNotFollowed) {
    lisptest::Session s;
    std::string open(1000000, '(');
    EXPECT_EQ(s.eval(open), "; error: malformed list on input");
    std::string nested = "(quote " + std::string(100000, '(') + std::string(100000, ')') + ")";
    EXPECT_EQ(s.eval("(length " + nested + ")"), "1");
    EXPECT_EQ(s.eval("\"" + std::string(1000000, 'x')), "; error: malformed string on input");
}

// tick cancels on its 100th call; calls ends at exactly 100, so the loop notices the cancel before
// the next call to tick.
TEST(LispLimits, CancelStopsAnEndlessLoop) {
    arxhost::StringLispHost host;
    arxhost::LispFunctionRegistry registry;
    arxhost::LispEnvironment env(host, &registry);
    int calls = 0;
    registry.define("tick", [&](const resbuf*) {
        // Another thread would do this; the effect is the same.
        if (++calls == 100) env.cancel();
        return arxhost::ExternalReply{};
    });
    EXPECT_EQ(env.evaluate("(while t (tick))").error, "Function cancelled");
    EXPECT_EQ(calls, 100);
}

// checkInput only checks syntax without evaluating: "(+ 1 (2)" is Incomplete even though (2) would
// fail as a bad function, and only a surplus right paren makes input Malformed.
TEST(LispInputCheck, TellsCompleteFromIncompleteAndMalformed) {
    using arxhost::LispEnvironment;
    using arxhost::LispInput;
    EXPECT_EQ(LispEnvironment::checkInput("(+ 1 2) 'a"), LispInput::Complete);
    EXPECT_EQ(LispEnvironment::checkInput("(defun f ()\n (princ \"a"), LispInput::Incomplete);
    EXPECT_EQ(LispEnvironment::checkInput("(+ 1 (2)"), LispInput::Incomplete);
    EXPECT_EQ(LispEnvironment::checkInput("(+ 1 2))"), LispInput::Malformed);
}

}  // namespace
