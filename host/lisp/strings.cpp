// String functions. Positions and lengths count characters of the UTF-8 text.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "interp.h"
#include "printer.h"
#include "reader.h"
#include "utf8.h"
#include "wcmatch.h"

namespace arxhost::lisp {
namespace {

// With no arguments the result is the empty string.
Value strcatFn(Interp& in, Args a) {
    std::string out;
    for (const Value& v : a) out += in.strArg(v);
    return makeString(std::move(out));
}

Value strlenFn(Interp& in, Args a) {
    std::size_t n = 0;
    // Counts characters, not bytes, over all arguments, so (strlen "ab" "c") is 3.
    for (const Value& v : a) n += countCodePoints(in.strArg(v));
    return Value::integer(static_cast<std::int32_t>(n));
}

[[noreturn]] void badValue(Interp& in, const char* what, const Value& v) {
    in.raise(std::string("bad argument value: ") + what + " " + toText(v, PrintStyle::Prin1));
}

Value substrFn(Interp& in, Args a) {
    const std::string& s = in.strArg(a[0]);
    std::int32_t start = in.intArg(a[1]);
    if (start < 1) badValue(in, "positive", a[1]);
    // start is a 1-based character index turned into a byte offset; for (substr "héllo" 2 2), from
    // is 1 and to is 1 plus the three bytes of "él", giving "él".
    std::size_t from = byteOffset(s, static_cast<std::size_t>(start) - 1);
    if (a.size() < 3 || a[2].isNil()) return makeString(s.substr(from));
    std::int32_t length = in.intArg(a[2]);
    if (length < 0) badValue(in, "non-negative", a[2]);
    std::size_t to =
        from + byteOffset(std::string_view(s).substr(from), static_cast<std::size_t>(length));
    return makeString(s.substr(from, to - from));
}

Value strcaseFn(Interp& in, Args a) {
    const std::string& s = in.strArg(a[0]);
    // Any non-nil second argument selects lower case; only ASCII letters change.
    bool lower = a.size() > 1 && !a[1].isNil();
    return makeString(lower ? lowerAscii(s) : upperAscii(s));
}

Value itoaFn(Interp& in, Args a) { return makeString(std::to_string(in.intArg(a[0]))); }

Value atoiFn(Interp& in, Args a) {
    const std::string& s = in.strArg(a[0]);
    // The result is cut to its low 32 bits, so "4294967297" gives 1; text without leading digits
    // gives 0.
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    return Value::integer(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
}

Value atofFn(Interp& in, Args a) {
    return Value::real(std::strtod(in.strArg(a[0]).c_str(), nullptr));
}

Value chrFn(Interp& in, Args a) {
    std::int32_t code = in.intArg(a[0]);
    if (code > 0x10FFFF) badValue(in, "character code", a[0]);
    std::string out;
    // Zero or a negative code gives the empty string.
    if (code > 0) appendUtf8(out, static_cast<std::uint32_t>(code));
    return makeString(std::move(out));
}

Value asciiFn(Interp& in, Args a) {
    const std::string& s = in.strArg(a[0]);
    // The empty string gives 0; otherwise the result is the first character's code point.
    if (s.empty()) return Value::integer(0);
    std::size_t pos = 0;
    return Value::integer(static_cast<std::int32_t>(nextCodePoint(s, pos)));
}

// Byte offset of the optional start argument (a character index).
std::size_t startOffset(Interp& in, Args a, std::size_t index, const std::string& s) {
    if (a.size() <= index || a[index].isNil()) return 0;
    std::int32_t start = in.intArg(a[index]);
    // Unlike substr, this start is a 0-based character index, and zero or less means the
    // beginning.
    return start <= 0 ? 0 : byteOffset(s, static_cast<std::size_t>(start));
}

Value stringSearchFn(Interp& in, Args a) {
    const std::string& pattern = in.strArg(a[0]);
    const std::string& s = in.strArg(a[1]);
    // The search runs on bytes and the byte position is turned back into a character count; for
    // "b" in "abcb" from start 2, the match is at 3.
    std::size_t at = s.find(pattern, startOffset(in, a, 2, s));
    if (at == std::string::npos) return Value();
    return Value::integer(
        static_cast<std::int32_t>(countCodePoints(std::string_view(s).substr(0, at))));
}

Value stringSubstFn(Interp& in, Args a) {
    const std::string& replacement = in.strArg(a[0]);
    const std::string& pattern = in.strArg(a[1]);
    std::string s = in.strArg(a[2]);
    std::size_t at = s.find(pattern, startOffset(in, a, 3, s));
    // Only the first match at or after the start is replaced.
    if (at != std::string::npos) s.replace(at, pattern.size(), replacement);
    return makeString(std::move(s));
}

Value prin1ToStringFn(Interp&, Args a) { return makeString(toText(a[0], PrintStyle::Prin1)); }
Value princToStringFn(Interp&, Args a) { return makeString(toText(a[0], PrintStyle::Princ)); }

Value readFn(Interp& in, Args a) {
    // No argument or nil gives nil, and text with no expression also gives nil; only the first
    // expression is read.
    if (a.empty() || a[0].isNil()) return Value();
    Reader reader(in.symbols(), in.strArg(a[0]));
    Value v;
    // Incomplete input is raised like any other read error.
    if (reader.next(v) == Reader::Status::Error) in.raise(reader.error());
    return v;
}

Value wcmatchFn(Interp& in, Args a) {
    return in.boolean(wcmatch(in.strArg(a[0]), in.strArg(a[1])));
}

std::vector<std::uint32_t> codePoints(std::string_view s) {
    std::vector<std::uint32_t> out;
    for (std::size_t pos = 0; pos < s.size();) out.push_back(nextCodePoint(s, pos));
    return out;
}

std::string fromCodePoints(const std::vector<std::uint32_t>& cps, std::size_t from,
                           std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) appendUtf8(out, cps[i]);
    return out;
}

// a[0] is the set of characters to strip and a[1] the string; both are compared by code point, so
// (vl-string-trim " x" "x ab x") gives "ab".
Value trim(Interp& in, Args a, bool left, bool right) {
    std::vector<std::uint32_t> set = codePoints(in.strArg(a[0]));
    std::vector<std::uint32_t> cps = codePoints(in.strArg(a[1]));
    auto inSet = [&](std::uint32_t c) {
        for (std::uint32_t s : set)
            if (s == c) return true;
        return false;
    };
    std::size_t from = 0, to = cps.size();
    while (left && from < to && inSet(cps[from])) ++from;
    while (right && to > from && inSet(cps[to - 1])) --to;
    return makeString(fromCodePoints(cps, from, to));
}
Value trimFn(Interp& in, Args a) { return trim(in, a, true, true); }
Value leftTrimFn(Interp& in, Args a) { return trim(in, a, true, false); }
Value rightTrimFn(Interp& in, Args a) { return trim(in, a, false, true); }

Value stringToListFn(Interp& in, Args a) {
    ListBuilder out;
    for (std::uint32_t c : codePoints(in.strArg(a[0])))
        out.push(Value::integer(static_cast<std::int32_t>(c)));
    return out.take();
}

Value listToStringFn(Interp& in, Args a) {
    in.listArg(a[0]);
    std::string out;
    for (const Value* p = &a[0]; p->isCons(); p = &consOf(*p)->cdr) {
        std::int32_t c = in.intArg(consOf(*p)->car);
        // Zero and codes above 0x10FFFF are rejected, so every element maps to one UTF-8
        // character.
        if (c <= 0 || c > 0x10FFFF) badValue(in, "character code", consOf(*p)->car);
        appendUtf8(out, static_cast<std::uint32_t>(c));
    }
    return makeString(std::move(out));
}

Value symbolNameFn(Interp& in, Args a) { return makeString(in.symArg(a[0])->name); }
Value symbolValueFn(Interp& in, Args a) { return in.symbolValue(in.symArg(a[0])); }

// Each row pairs a LISP name with the argument counts its function accepts.
const BuiltinDef kStrings[] = {
    {"STRCAT", 0, kAnyCount, strcatFn},
    {"STRLEN", 0, kAnyCount, strlenFn},
    {"SUBSTR", 2, 3, substrFn},
    {"STRCASE", 1, 2, strcaseFn},
    {"ITOA", 1, 1, itoaFn},
    {"ATOI", 1, 1, atoiFn},
    {"ATOF", 1, 1, atofFn},
    {"CHR", 1, 1, chrFn},
    {"ASCII", 1, 1, asciiFn},
    {"VL-STRING-SEARCH", 2, 3, stringSearchFn},
    {"VL-STRING-SUBST", 3, 4, stringSubstFn},
    {"VL-PRIN1-TO-STRING", 1, 1, prin1ToStringFn},
    {"VL-PRINC-TO-STRING", 1, 1, princToStringFn},
    {"READ", 0, 1, readFn},
    {"WCMATCH", 2, 2, wcmatchFn},
    {"VL-STRING-TRIM", 2, 2, trimFn},
    {"VL-STRING-LEFT-TRIM", 2, 2, leftTrimFn},
    {"VL-STRING-RIGHT-TRIM", 2, 2, rightTrimFn},
    {"VL-STRING->LIST", 1, 1, stringToListFn},
    {"VL-LIST->STRING", 1, 1, listToStringFn},
    {"VL-SYMBOL-NAME", 1, 1, symbolNameFn},
    {"VL-SYMBOL-VALUE", 1, 1, symbolValueFn},
};

}  // namespace

std::span<const BuiltinDef> stringBuiltins() { return kStrings; }

}  // namespace arxhost::lisp
