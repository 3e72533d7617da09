// Printing to the host's output.
#include "interp.h"
#include "printer.h"

namespace arxhost::lisp {
namespace {

// A second argument is accepted only when nil; any other value is rejected as not a filep.
void checkNoFile(Interp& in, Args a) {
    // Writing to files is not offered; only the console takes output.
    if (a.size() > 1 && !a[1].isNil()) in.badType("filep", a[1]);
}

// With no argument nothing is printed and the blank symbol is returned; otherwise the argument
// itself is returned after printing.
Value princFn(Interp& in, Args a) {
    if (a.empty()) return Value(in.symbols().blank());
    checkNoFile(in, a);
    in.print(toText(a[0], PrintStyle::Princ));
    return a[0];
}

Value prin1Fn(Interp& in, Args a) {
    if (a.empty()) return Value(in.symbols().blank());
    checkNoFile(in, a);
    in.print(toText(a[0], PrintStyle::Prin1));
    return a[0];
}

Value printFn(Interp& in, Args a) {
    if (a.empty()) return Value(in.symbols().blank());
    checkNoFile(in, a);
    // PRINT puts a newline before the quoted form and a space after it.
    in.print("\n" + toText(a[0], PrintStyle::Prin1) + " ");
    return a[0];
}

// The text is printed as is, and the result is nil.
Value promptFn(Interp& in, Args a) {
    in.print(in.strArg(a[0]));
    return Value();
}

Value terpriFn(Interp& in, Args) {
    in.print("\n");
    return Value();
}

const BuiltinDef kOutput[] = {
    {"PRINC", 0, 2, princFn},   {"PRIN1", 0, 2, prin1Fn},   {"PRINT", 0, 2, printFn},
    {"PROMPT", 1, 1, promptFn}, {"TERPRI", 0, 0, terpriFn},
};

}  // namespace

std::span<const BuiltinDef> outputBuiltins() { return kOutput; }

}  // namespace arxhost::lisp
