// Arithmetic. Integers are 32-bit and wrap around on overflow; one real among
// the arguments makes the rest of the computation real.
#include <cmath>
#include <cstdint>

#include "interp.h"
#include "printer.h"

namespace arxhost::lisp {
namespace {

// Keeps the low 32 bits of a 64-bit result as a signed value: 2147483647 + 1 is computed as
// 2147483648 and wraps to -2147483648.
std::int32_t wrap(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

enum class Op { Add, Sub, Mul, Div, Rem };

// Folds left to right: an integer step stays integer until a real comes in.
Value fold(Interp& in, Args a, Op op) {
    // With no arguments every operator gives 0, including (*).
    if (a.empty()) return Value::integer(0);
    Value acc = a[0];
    in.numArg(acc);
    // A lone argument is negated only for -, with the negation done in 64 bits so -2147483648
    // wraps back to itself. For the other operators one argument comes back unchanged, so (/ 4) is
    // 4.
    if (a.size() == 1 && op == Op::Sub)
        return acc.isInt() ? Value::integer(wrap(-static_cast<std::int64_t>(acc.asInt())))
                           : Value::real(-acc.asReal());
    for (std::size_t i = 1; i < a.size(); ++i) {
        // Each argument is type-checked as a number before the integer or real branch is chosen.
        double y = in.numArg(a[i]);
        // When both are integers, the step runs in 64 bits and wraps. Division and remainder
        // truncate toward zero, so (/ -7 2) gives -3 and (REM -7 2) gives -1, and -2147483648
        // divided by -1 wraps to -2147483648.
        if (acc.isInt() && a[i].isInt()) {
            std::int64_t l = acc.asInt(), r = a[i].asInt();
            switch (op) {
                case Op::Add:
                    acc = Value::integer(wrap(l + r));
                    break;
                case Op::Sub:
                    acc = Value::integer(wrap(l - r));
                    break;
                case Op::Mul:
                    acc = Value::integer(wrap(l * r));
                    break;
                case Op::Div:
                    if (r == 0) in.raise("divide by zero");
                    acc = Value::integer(wrap(l / r));
                    break;
                case Op::Rem:
                    if (r == 0) in.raise("divide by zero");
                    acc = Value::integer(wrap(l % r));
                    break;
            }
            continue;
        }
        // Steps already taken stay integer, so (/ 1 2 1.0) first divides 1 by 2 to get 0 and then
        // gives 0.0.
        double x = acc.asNumber();
        switch (op) {
            case Op::Add:
                acc = Value::real(x + y);
                break;
            case Op::Sub:
                acc = Value::real(x - y);
                break;
            case Op::Mul:
                acc = Value::real(x * y);
                break;
            case Op::Div:
                if (y == 0.0) in.raise("divide by zero");
                acc = Value::real(x / y);
                break;
            case Op::Rem:
                if (y == 0.0) in.raise("divide by zero");
                // std::fmod keeps the sign of the dividend.
                acc = Value::real(std::fmod(x, y));
                break;
        }
    }
    return acc;
}

Value addFn(Interp& in, Args a) { return fold(in, a, Op::Add); }
Value subFn(Interp& in, Args a) { return fold(in, a, Op::Sub); }
Value mulFn(Interp& in, Args a) { return fold(in, a, Op::Mul); }
Value divFn(Interp& in, Args a) { return fold(in, a, Op::Div); }
Value remFn(Interp& in, Args a) { return fold(in, a, Op::Rem); }

// Adds delta in 64 bits for integers, so 1+ on 2147483647 wraps to -2147483648; reals simply shift
// by one.
Value step(Interp& in, const Value& v, int delta) {
    in.numArg(v);
    if (v.isInt()) return Value::integer(wrap(static_cast<std::int64_t>(v.asInt()) + delta));
    return Value::real(v.asReal() + delta);
}
Value incFn(Interp& in, Args a) { return step(in, a[0], 1); }
Value decFn(Interp& in, Args a) { return step(in, a[0], -1); }

Value absFn(Interp& in, Args a) {
    in.numArg(a[0]);
    // llabs works in 64 bits, so the magnitude of -2147483648 is 2147483648, which wrap turns back
    // into -2147483648.
    if (a[0].isInt()) return Value::integer(wrap(std::llabs(a[0].asInt())));
    return Value::real(std::fabs(a[0].asReal()));
}

// Compares every argument as a double and keeps the first of equal extremes. If any argument is
// real the winner is returned as a real, so (MAX 1 2.0 3) gives 3.0; otherwise the winning integer
// itself is returned.
Value extreme(Interp& in, Args a, bool wantMax) {
    if (a.empty()) return Value::integer(0);
    bool anyReal = false;
    double best = in.numArg(a[0]);
    std::size_t bestIndex = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        double v = in.numArg(a[i]);
        anyReal = anyReal || a[i].isReal();
        if (wantMax ? v > best : v < best) best = v, bestIndex = i;
    }
    return anyReal ? Value::real(best) : a[bestIndex];
}
Value maxFn(Interp& in, Args a) { return extreme(in, a, true); }
Value minFn(Interp& in, Args a) { return extreme(in, a, false); }

[[noreturn]] void undefinedFor(Interp& in, const Value& v) {
    in.raise("function undefined for argument: " + toText(v, PrintStyle::Prin1));
}

// Truncates toward zero, 2.7 to 2 and -2.7 to -2. An integer passes through unchanged, NaN raises,
// and infinities fall outside the range and stay real.
Value fixFn(Interp& in, Args a) {
    double v = in.numArg(a[0]);
    if (a[0].isInt()) return a[0];
    if (std::isnan(v)) undefinedFor(in, a[0]);
    double t = std::trunc(v);
    // Beyond the integer range the truncated value stays real.
    if (t < INT32_MIN || t > INT32_MAX) return Value::real(t);
    return Value::integer(static_cast<std::int32_t>(t));
}

Value floatFn(Interp& in, Args a) { return Value::real(in.numArg(a[0])); }

Value sqrtFn(Interp& in, Args a) {
    double v = in.numArg(a[0]);
    // Only negative inputs raise; -0.0 is not below zero and goes to std::sqrt.
    if (v < 0) undefinedFor(in, a[0]);
    return Value::real(std::sqrt(v));
}

Value expFn(Interp& in, Args a) { return Value::real(std::exp(in.numArg(a[0]))); }

Value logFn(Interp& in, Args a) {
    double v = in.numArg(a[0]);
    if (v <= 0) undefinedFor(in, a[0]);
    return Value::real(std::log(v));
}

Value sinFn(Interp& in, Args a) { return Value::real(std::sin(in.numArg(a[0]))); }
Value cosFn(Interp& in, Args a) { return Value::real(std::cos(in.numArg(a[0]))); }

Value atanFn(Interp& in, Args a) {
    double y = in.numArg(a[0]);
    // With two arguments, std::atan2 uses both signs to pick the quadrant.
    if (a.size() == 1) return Value::real(std::atan(y));
    return Value::real(std::atan2(y, in.numArg(a[1])));
}

Value exptFn(Interp& in, Args a) {
    double base = in.numArg(a[0]);
    double power = in.numArg(a[1]);
    // Two integers give an integer power. A negative exponent leaves a nonzero result only for
    // bases 1 and -1, since any larger magnitude gives a fraction below one that truncates to 0.
    // So (EXPT 2 -1) is 0, (EXPT -1 -3) is -1, and base 0 raises.
    if (a[0].isInt() && a[1].isInt()) {
        std::int64_t b = a[0].asInt();
        std::int32_t n = a[1].asInt();
        if (n < 0) {
            if (b == 0) in.raise("divide by zero");
            if (b == 1) return Value::integer(1);
            if (b == -1) return Value::integer(n % 2 == 0 ? 1 : -1);
            return Value::integer(0);
        }
        std::uint32_t result = 1, factor = static_cast<std::uint32_t>(b);
        // Square-and-multiply in unsigned 32-bit arithmetic, which wraps. For (EXPT 2 3), k is 3,
        // so result becomes 2 and factor 4; then k is 1, result becomes 8, and the loop ends.
        for (std::uint32_t k = static_cast<std::uint32_t>(n); k; k >>= 1) {
            if (k & 1) result *= factor;
            factor *= factor;
        }
        return Value::integer(static_cast<std::int32_t>(result));
    }
    // The real path raises for zero to a negative power and for any NaN result, such as a negative
    // base to a fractional power.
    if (base == 0.0 && power < 0) in.raise("divide by zero");
    double r = std::pow(base, power);
    if (std::isnan(r)) undefinedFor(in, a[0]);
    return Value::real(r);
}

Value bits(Interp& in, Args a, bool useAnd) {
    // LOGAND starts from all ones and LOGIOR from zero, so a single argument comes back as is;
    // with no arguments both give 0.
    std::uint32_t acc = useAnd ? 0xFFFFFFFFu : 0;
    if (a.empty()) return Value::integer(0);
    for (const Value& v : a) {
        auto x = static_cast<std::uint32_t>(in.intArg(v));
        acc = useAnd ? (acc & x) : (acc | x);
    }
    return Value::integer(static_cast<std::int32_t>(acc));
}
Value logandFn(Interp& in, Args a) { return bits(in, a, true); }
Value logiorFn(Interp& in, Args a) { return bits(in, a, false); }

Value lshFn(Interp& in, Args a) {
    if (a.empty()) return Value::integer(0);
    auto x = static_cast<std::uint32_t>(in.intArg(a[0]));
    std::int32_t n = a.size() > 1 ? in.intArg(a[1]) : 0;
    // Positive counts shift left and negative ones shift right on the unsigned value, filling with
    // zeros: (LSH -1 -28) gives 15. Counts of 32 or more either way give 0, and a missing count
    // leaves the value unchanged.
    if (n >= 32 || n <= -32) return Value::integer(0);
    x = n >= 0 ? x << n : x >> -n;
    return Value::integer(static_cast<std::int32_t>(x));
}

Value notBitsFn(Interp& in, Args a) { return Value::integer(~in.intArg(a[0])); }

Value numberpFn(Interp& in, Args a) { return in.boolean(a[0].isNumber()); }
// Compared as doubles, so 0, 0.0 and -0.0 all count as zero.
Value zeropFn(Interp& in, Args a) { return in.boolean(in.numArg(a[0]) == 0.0); }
Value minuspFn(Interp& in, Args a) { return in.boolean(in.numArg(a[0]) < 0.0); }

const BuiltinDef kMath[] = {
    {"+", 0, kAnyCount, addFn},
    {"-", 0, kAnyCount, subFn},
    {"*", 0, kAnyCount, mulFn},
    {"/", 0, kAnyCount, divFn},
    {"REM", 0, kAnyCount, remFn},
    {"1+", 1, 1, incFn},
    {"1-", 1, 1, decFn},
    {"ABS", 1, 1, absFn},
    {"MAX", 0, kAnyCount, maxFn},
    {"MIN", 0, kAnyCount, minFn},
    {"FIX", 1, 1, fixFn},
    {"FLOAT", 1, 1, floatFn},
    {"SQRT", 1, 1, sqrtFn},
    {"EXP", 1, 1, expFn},
    {"LOG", 1, 1, logFn},
    {"SIN", 1, 1, sinFn},
    {"COS", 1, 1, cosFn},
    {"ATAN", 1, 2, atanFn},
    {"EXPT", 2, 2, exptFn},
    {"LOGAND", 0, kAnyCount, logandFn},
    {"LOGIOR", 0, kAnyCount, logiorFn},
    {"LSH", 0, 2, lshFn},
    {"~", 1, 1, notBitsFn},
    {"NUMBERP", 1, 1, numberpFn},
    {"ZEROP", 1, 1, zeropFn},
    {"MINUSP", 1, 1, minuspFn},
};

}  // namespace

std::span<const BuiltinDef> mathBuiltins() { return kMath; }

}  // namespace arxhost::lisp
