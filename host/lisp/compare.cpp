// Comparison functions.
#include "compare.h"

#include <cmath>
#include <utility>
#include <vector>

#include "interp.h"

namespace arxhost::lisp {
namespace {

// Two integers are subtracted as long long and compared against fuzz directly. Any other pair of
// numbers compares as doubles, so with fuzz 0 the values 1 and 1.0 are equal. Strings compare by
// text and every other atom by identity.
bool atomsEqual(const Value& a, const Value& b, double fuzz) {
    if (a.isNumber() && b.isNumber()) {
        if (a.isInt() && b.isInt())
            return static_cast<double>(std::llabs(static_cast<long long>(a.asInt()) - b.asInt())) <=
                   fuzz;
        return std::fabs(a.asNumber() - b.asNumber()) <= fuzz;
    }
    if (a.isString() && b.isString()) return strText(a) == strText(b);
    return a.sameAs(b);
}

}  // namespace

// Walks both trees with an explicit stack of pending pairs, so the depth of the lists uses heap
// rather than the call stack. The car pair is pushed after the cdr pair so it is popped first,
// which compares elements left to right. The walk returns false at the first mismatch.
bool valuesEqual(const Value& a, const Value& b, double fuzz) {
    std::vector<std::pair<const Value*, const Value*>> todo{{&a, &b}};
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        if (x->isCons() && y->isCons()) {
            // Two references to one cons are equal without visiting their contents, which also
            // skips shared sublists.
            if (x->sameAs(*y)) continue;
            todo.emplace_back(&consOf(*x)->cdr, &consOf(*y)->cdr);
            todo.emplace_back(&consOf(*x)->car, &consOf(*y)->car);
        } else if (x->isCons() || y->isCons() || !atomsEqual(*x, *y, fuzz)) {
            return false;
        }
    }
    return true;
}

namespace {

// = on a pair: numbers by value, strings by content, anything else by identity.
bool sameValue(const Value& a, const Value& b) {
    // Unlike EQUAL there is no fuzz here: numbers must be exactly equal as doubles.
    if (a.isNumber() && b.isNumber()) return a.asNumber() == b.asNumber();
    if (a.isString() && b.isString()) return strText(a) == strText(b);
    return a.sameAs(b);
}

// Every argument is compared with the first, so (= 1 1.0 1) is T, and a single argument is always
// T.
Value equalsFn(Interp& in, Args a) {
    for (std::size_t i = 1; i < a.size(); ++i)
        if (!sameValue(a[0], a[i])) return Value();
    return in.boolean(true);
}

// Only neighbours are compared: (/= 1 2 1) is T because 1 differs from 2 and 2 differs from 1.
Value notEqualsFn(Interp& in, Args a) {
    for (std::size_t i = 1; i < a.size(); ++i)
        if (sameValue(a[i - 1], a[i])) return Value();
    return in.boolean(true);
}

// -1, 0 or 1; numbers with numbers, strings with strings.
int order(Interp& in, const Value& a, const Value& b) {
    if (a.isString() && b.isString()) {
        int c = strText(a).compare(strText(b));
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    // A string against a number: the string is the bad argument.
    if (a.isString()) in.badType("numberp:", a);
    if (b.isString()) in.badType("numberp:", b);
    double x = a.asNumber(), y = b.asNumber();
    return x < y ? -1 : x > y ? 1 : 0;
}

template <typename Pred>
Value chain(Interp& in, Args a, Pred pred) {
    // Every argument is type-checked before any pair is compared, so a bad argument is reported
    // even when an earlier pair already settles the answer.
    for (const Value& v : a)
        if (!v.isNumber() && !v.isString()) in.badType("numberp:", v);
    for (std::size_t i = 1; i < a.size(); ++i)
        if (!pred(order(in, a[i - 1], a[i]))) return Value();
    return in.boolean(true);
}

Value lessFn(Interp& in, Args a) {
    return chain(in, a, [](int c) { return c < 0; });
}
Value greaterFn(Interp& in, Args a) {
    return chain(in, a, [](int c) { return c > 0; });
}
Value lessEqFn(Interp& in, Args a) {
    return chain(in, a, [](int c) { return c <= 0; });
}
Value greaterEqFn(Interp& in, Args a) {
    return chain(in, a, [](int c) { return c >= 0; });
}

Value eqFn(Interp& in, Args a) { return in.boolean(a[0].sameAs(a[1])); }

Value equalFn(Interp& in, Args a) {
    // The absolute value is taken, so a fuzz of -0.1 acts like 0.1. Without a third argument the
    // comparison is exact.
    double fuzz = a.size() > 2 ? std::fabs(in.numArg(a[2])) : 0.0;
    return in.boolean(valuesEqual(a[0], a[1], fuzz));
}

// Fields are name, fewest and most arguments, then the function.
const BuiltinDef kCompare[] = {
    {"=", 1, kAnyCount, equalsFn},
    {"/=", 1, kAnyCount, notEqualsFn},
    {"<", 1, kAnyCount, lessFn},
    {">", 1, kAnyCount, greaterFn},
    {"<=", 1, kAnyCount, lessEqFn},
    {">=", 1, kAnyCount, greaterEqFn},
    {"EQ", 2, 2, eqFn},
    {"EQUAL", 2, 3, equalFn},
};

}  // namespace

std::span<const BuiltinDef> compareBuiltins() { return kCompare; }

}  // namespace arxhost::lisp
