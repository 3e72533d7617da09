// Expressions and the values the command line prints for them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lisp_test_support.h"

namespace {

// One expression and the exact text the command line prints for the value of its last form.
struct Case {
    const char* expr;
    const char* printed;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.expr; }

class PrintedValue : public ::testing::TestWithParam<Case> {};

// eval returns the printed form of the last value, so setup forms may come before the expression
// under test.
TEST_P(PrintedValue, MatchesTheCommandLine) {
    lisptest::Session s;
    EXPECT_EQ(s.eval(GetParam().expr), GetParam().printed);
}

// Integers are 32-bit and wrap: 2147483647 + 1 gives -2147483648 and 65536 × 65536 = 2^32 gives 0,
// while a literal outside that range reads as a real. Reals print with six significant digits
// (12345678.0 → 1.23457e+07). Division goes left to right in integers until a real appears: (/ 7 2
// 2.0) is 7/2 = 3, then 3/2.0 = 1.5.
INSTANTIATE_TEST_SUITE_P(
    Numbers, PrintedValue,
    ::testing::Values(
        Case{"(+ 1 2)", "3"}, Case{"(/ 1.0 3)", "0.333333"}, Case{"3.5", "3.5"},
        Case{"(* 1.0 100000)", "100000.0"}, Case{"1e6", "1.0e+06"}, Case{"0.00001", "1.0e-05"},
        Case{"(* 1.0 12345678)", "1.23457e+07"}, Case{"-.5", "-0.5"}, Case{"(/ 7 2)", "3"},
        Case{"(/ -7 2)", "-3"}, Case{"(/ 7 2 2.0)", "1.5"}, Case{"(+ 2147483647 1)", "-2147483648"},
        Case{"(* 65536 65536)", "0"}, Case{"(1+ 2147483647)", "-2147483648"},
        Case{"2147483648", "2.14748e+09"}, Case{"(- 5)", "-5"}, Case{"(+)", "0"}, Case{"(*)", "0"},
        Case{"(/ 4)", "4"}, Case{"(rem 7 2)", "1"}, Case{"(rem -7 2)", "-1"},
        Case{"(rem 7.5 2)", "1.5"}, Case{"(abs -3.5)", "3.5"}, Case{"(max 1 2.0)", "2.0"},
        Case{"(min 3 1 2)", "1"}, Case{"(fix 3.7)", "3"}, Case{"(fix -3.7)", "-3"},
        Case{"(float 3)", "3.0"}, Case{"(sqrt 16)", "4.0"}, Case{"(expt 2 10)", "1024"},
        Case{"(expt 2 -1)", "0"}, Case{"(expt 2.0 0.5)", "1.41421"}, Case{"(exp 0)", "1.0"},
        Case{"(log 1)", "0.0"}, Case{"(cos 0)", "1.0"}, Case{"(atan 1 1)", "0.785398"},
        Case{"(logand 12 10)", "8"}, Case{"(logior 12 10)", "14"}, Case{"(lsh 1 4)", "16"},
        Case{"(~ 0)", "-1"}, Case{"pi", "3.14159"}));

// = compares numbers across INT and REAL and also compares strings, and mixed types give nil
// rather than an error. /= in these cases is T for 10 20 10 20 but nil once a neighbouring pair is
// equal (20 20). equal with a fuzz value compares reals within that tolerance, also inside lists:
// 1.05 is within 0.1 of 1.0, but 1.2 is not.
INSTANTIATE_TEST_SUITE_P(
    Comparisons, PrintedValue,
    ::testing::Values(
        Case{"(= 1 1.0)", "T"}, Case{"(= \"a\" \"a\")", "T"}, Case{"(= 1 \"a\")", "nil"},
        Case{"(/= 10 20 10 20)", "T"}, Case{"(/= 10 20 10 20 20)", "nil"}, Case{"(< 1 2 3)", "T"},
        Case{"(< 1 3 2)", "nil"}, Case{"(<= 1 1 2)", "T"}, Case{"(> \"b\" \"a\")", "T"},
        Case{"(eq 'a 'A)", "T"}, Case{"(eq \"a\" \"a\")", "nil"},
        Case{"(equal '(1 (2 \"x\")) '(1 (2 \"x\")))", "T"}, Case{"(equal '(1 2) '(1 2 3))", "nil"},
        Case{"(equal 1 1.0)", "T"}, Case{"(equal 1.0 1.05 0.1)", "T"},
        Case{"(equal '(1.0 2.0) '(1.01 1.99) 0.1)", "T"}, Case{"(equal 1.0 1.2 0.1)", "nil"}));

// strlen and substr count UTF-8 characters, not bytes: "héllo" has length 5, and substr from
// position 2 for 3 characters gives "éll"; a start past the end gives "". chr 233 yields the
// two-byte é, and ascii reverses it. Escapes survive reading and printing, and "\101\n" is two
// characters. In wcmatch, a comma separates alternatives, # matches a digit, ~ negates, and a
// backquote makes * literal.
INSTANTIATE_TEST_SUITE_P(
    Strings, PrintedValue,
    ::testing::Values(
        Case{"(strcat \"ab\" \"cd\")", "\"abcd\""}, Case{"(strlen \"h\xc3\xa9llo\")", "5"},
        Case{"(substr \"h\xc3\xa9llo\" 2 3)", "\"\xc3\xa9ll\""},
        Case{"(substr \"hello\" 3)", "\"llo\""}, Case{"(substr \"hello\" 9)", "\"\""},
        Case{"(strcase \"Ab\")", "\"AB\""}, Case{"(strcase \"Ab\" T)", "\"ab\""},
        Case{"(itoa -12)", "\"-12\""}, Case{"(atoi \"42abc\")", "42"},
        Case{"(atof \"2.5\")", "2.5"}, Case{"(chr 65)", "\"A\""}, Case{"(chr 233)", "\"\xc3\xa9\""},
        Case{"(ascii \"\xc3\xa9\")", "233"},
        Case{"\"a\\tb\\\\\\\"\\e\\001\\n\"", "\"a\\tb\\\\\\\"\\e\\001\\n\""},
        Case{"(strlen \"\\101\\n\")", "2"}, Case{"(vl-string-search \"lo\" \"hello\")", "3"},
        Case{"(vl-string-search \"x\" \"hello\")", "nil"},
        Case{"(vl-string-subst \"L\" \"l\" \"hello\")", "\"heLlo\""},
        Case{"(vl-prin1-to-string \"a\")", "\"\\\"a\\\"\""},
        Case{"(vl-princ-to-string '(\"a\" 1))", "\"(a 1)\""},
        Case{"(read \"(a . b) c\")", "(A . B)"}, Case{"(read \"\")", "nil"},
        Case{"(vl-string-trim \" \" \"  a b  \")", "\"a b\""},
        Case{"(wcmatch \"Layer12\" \"Lay*#,X*\")", "T"},
        Case{"(wcmatch \"Layer1x\" \"Lay*#\")", "nil"}, Case{"(wcmatch \"abc\" \"~a*\")", "nil"},
        Case{"(wcmatch \"b\" \"[a-c]\")", "T"}, Case{"(wcmatch \"a*\" \"a`*\")", "T"}));

INSTANTIATE_TEST_SUITE_P(
    Units, PrintedValue,
    ::testing::Values(
        Case{"(rtos 3.14159 2 2)", "\"3.14\""}, Case{"(rtos -0.001 2 2)", "\"0.00\""},
        Case{"(rtos 17.5 1 4)", "\"1.7500E+01\""}, Case{"(rtos 17.5 3 2)", "\"1'-5.50\\\"\""},
        Case{"(rtos 17.5 4 2)", "\"1'-5 1/2\\\"\""}, Case{"(rtos 17.5 5 2)", "\"17 1/2\""},
        Case{"(rtos 0.25 5 3)", "\"1/4\""}, Case{"(distof \"17.5\" 2)", "17.5"},
        Case{"(distof \"1'-5 1/2\\\"\" 4)", "17.5"}, Case{"(distof \"17 1/2\" 5)", "17.5"},
        Case{"(distof \"abc\" 2)", "nil"}, Case{"(distof \"inf\" 2)", "nil"},
        Case{"(rtos 1e19 5 2)", "\"10000000000000000000\""}, Case{"(angtos pi 0 2)", "\"180.00\""},
        Case{"(angtos (/ pi 4) 1 4)", "\"45d0'0\\\"\""},
        Case{"(angtos (/ pi 2) 2 1)", "\"100.0g\""}, Case{"(angtos (- pi) 3 3)", "\"3.142r\""}));

// Symbols print in upper case, nil in lower case and T in upper. mapcar stops at the shortest list
// ((1 2) with (10 20 30) gives (11 22)). vl-sort keeps duplicates, and elements that compare equal
// stay in their original order, so (2 . B) stays before (2 . A). In these cases subst replaces
// only top-level matches, leaving (B) unchanged.
INSTANTIATE_TEST_SUITE_P(
    Lists, PrintedValue,
    ::testing::Values(
        Case{"(cons 1 2)", "(1 . 2)"}, Case{"(cons 1 '(2))", "(1 2)"},
        Case{"'(1 (2 3) . 4)", "(1 (2 3) . 4)"}, Case{"''a", "(QUOTE A)"},
        Case{"'(nil t)", "(nil T)"}, Case{"(cadr '(1 2 3))", "2"}, Case{"(caddr '(1 2 3))", "3"},
        Case{"(cddr '(1 2 3))", "(3)"}, Case{"(cdar '((1 . 2)))", "2"}, Case{"(car nil)", "nil"},
        Case{"(append '(1) '(2 3) nil '(4))", "(1 2 3 4)"}, Case{"(nth 1 '(a b))", "B"},
        Case{"(nth 5 '(a))", "nil"}, Case{"(length '(1 2 3))", "3"},
        Case{"(assoc 8 '((0 . \"LINE\") (8 . \"0\")))", "(8 . \"0\")"},
        Case{"(assoc \"b\" '((\"a\" 1) (\"b\" 2)))", "(\"b\" 2)"},
        Case{"(member 2 '(1 2 3))", "(2 3)"}, Case{"(reverse '(1 2 3))", "(3 2 1)"},
        Case{"(last '(1 2 3))", "3"}, Case{"(mapcar '+ '(1 2) '(10 20 30))", "(11 22)"},
        Case{"(mapcar '(lambda (x) (* x x)) '(1 2 3))", "(1 4 9)"},
        Case{"(mapcar (function (lambda (x) (1+ x))) '(1 2))", "(2 3)"},
        Case{"(apply 'max '(1 5 3))", "5"}, Case{"(apply '(lambda (a b) (- a b)) '(5 3))", "2"},
        Case{"(subst 'x 'b '(a b (b) b))", "(A X (B) X)"},
        Case{"(vl-remove 2 '(1 2 3 2))", "(1 3)"}, Case{"(vl-sort '(3 1 2 1) '<)", "(1 1 2 3)"},
        Case{"(vl-sort '((2 . b) (1 . a) (2 . a)) '(lambda (x y) (< (car x) (car y))))",
             "((1 . A) (2 . B) (2 . A))"},
        Case{"(vl-position 'c '(a b c))", "2"}, Case{"(vl-remove-if 'minusp '(1 -2 3))", "(1 3)"},
        Case{"(vl-some '= '(1 2) '(3 2))", "T"}, Case{"(vl-every 'numberp '(1 \"a\"))", "nil"},
        Case{"(vl-list* 1 2 3)", "(1 2 . 3)"}));

// type names each kind of value in upper case, and gives nil for nil; boundp is T for pi because
// it is predefined.
INSTANTIATE_TEST_SUITE_P(Predicates, PrintedValue,
                         ::testing::Values(Case{"(atom nil)", "T"}, Case{"(atom '(1))", "nil"},
                                           Case{"(listp nil)", "T"}, Case{"(numberp 1.5)", "T"},
                                           Case{"(zerop 0.0)", "T"}, Case{"(minusp -1)", "T"},
                                           Case{"(boundp 'nothing-here)", "nil"},
                                           Case{"(boundp 'pi)", "T"}, Case{"(type 1)", "INT"},
                                           Case{"(type 1.0)", "REAL"}, Case{"(type \"s\")", "STR"},
                                           Case{"(type 'a)", "SYM"}, Case{"(type '(1))", "LIST"},
                                           Case{"(type car)", "SUBR"},
                                           Case{"(type (lambda (x) x))", "USUBR"},
                                           Case{"(type nil)", "nil"}));

// Symbols are case-insensitive (Foo and foo are one variable). A cond clause with no body returns
// its test value (2). while sums 0 + 1 + 2 + 3 + 4 = 10. foreach and "/" locals restore the outer
// binding afterwards, and a local starts unbound, so h2 sees nil despite the global x of 5. and
// and or return T rather than the last value, and block comments ;| |; are skipped.
INSTANTIATE_TEST_SUITE_P(
    Forms, PrintedValue,
    ::testing::Values(
        Case{"(setq a 1 b (+ a 1))", "2"}, Case{"(setq Foo 3) foo", "3"}, Case{"(if nil 1 2)", "2"},
        Case{"(if nil 1)", "nil"}, Case{"(cond ((= 1 2) 'a) ((+ 1 1)))", "2"},
        Case{"(cond ((= 1 2) 'a))", "nil"},
        Case{"(setq i 0 s 0) (while (< i 5) (setq s (+ s i) i (1+ i))) s", "10"},
        Case{"(setq n 0) (repeat 3 (setq n (+ n 2)))", "6"},
        Case{"(setq s 0) (foreach x '(1 2 3) (setq s (+ s x)))", "6"},
        Case{"(setq x 'outer) (foreach x '(1 2) x) x", "OUTER"}, Case{"(and 1 nil)", "nil"},
        Case{"(and 1 2)", "T"}, Case{"(or nil 3)", "T"}, Case{"(not 1)", "nil"},
        Case{"(defun sq (x) (* x x))", "SQ"}, Case{"(defun sq (x) (* x x)) (sq 5)", "25"},
        Case{"(defun fact (n) (if (< n 2) 1 (* n (fact (1- n))))) (fact 10)", "3628800"},
        // Variables are bound dynamically: f sees g's parameter.
        Case{"(defun f () y) (defun g (y) (f)) (g 7)", "7"},
        Case{"(setq x 1) (defun h (/ x) (setq x 2)) (h) x", "1"},
        Case{"(defun h2 (/ x) x) (setq x 5) (h2)", "nil"},
        Case{"((lambda (a b) (+ a b)) 1 2)", "3"},
        Case{"(setq f '(lambda (a) (* 2 a))) (f 4)", "8"}, Case{"(eval '(+ 1 2))", "3"},
        Case{"(set 'q 5) q", "5"}, Case{"(princ)", ""},
        Case{"(+ 1 ;| a block\ncomment |; 2) ; the rest of the line", "3"},
        Case{"(vl-catch-all-apply '+ '(1 2))", "3"},
        Case{"(vl-catch-all-error-message (vl-catch-all-apply '/ '(1 0)))", "\"divide by zero\""},
        Case{"(vl-catch-all-error-p (vl-catch-all-apply 'car '(1)))", "T"},
        Case{"(vl-catch-all-error-p (vl-catch-all-apply '+ '(1 2)))", "nil"}));

// princ writes text raw, prin1 writes it quoted and escaped, print writes a newline before the
// value and a space after it, prompt writes raw text, and terpri writes a newline. princ of a list
// also drops the string quotes: (s 1.5).
TEST(LispOutput, PrincPrin1PrintAndPromptWriteToTheHost) {
    lisptest::Session s;
    s.eval(
        "(princ \"a\\tb\") (prin1 \"a\\tb\") (print 'x) (prompt \"p\") (terpri) (princ '(\"s\" "
        "1.5))");
    EXPECT_EQ(s.host.output, "a\tb\"a\\tb\"\nX p\n(s 1.5)");
}

// commandLine echoes each result on its own line after any output: princ writes hi, then its
// returned string is echoed quoted; the value of (princ) echoes as nothing at all.
TEST(LispOutput, CommandLineEchoesTheValueButNotTheBlankSymbol) {
    lisptest::Session s;
    s.env.commandLine("(princ \"hi\")");
    s.env.commandLine("(princ)");
    s.env.commandLine("(setq a '(1 \"x\"))");
    EXPECT_EQ(s.host.output, "hi\"hi\"\n(1 \"x\")\n");
}

// The printed address changes between runs, so only its hex form is matched, along with the kind
// and the upper-case name.
TEST(LispOutput, BuiltinAndUserFunctionsPrintTheirKindAndName) {
    lisptest::Session s;
    EXPECT_THAT(s.eval("car"), ::testing::MatchesRegex("#<SUBR @[0-9a-f]+ CAR>"));
    EXPECT_THAT(s.eval("(defun sq (x) (* x x)) sq"),
                ::testing::MatchesRegex("#<USUBR @[0-9a-f]+ SQ>"));
}

}  // namespace
