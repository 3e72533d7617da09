/*
 * Turns LISP source text into values, reading one top-level expression per call to Reader::next
 * without recursion: an explicit stack of OpenList records stands in for nested lists. Each step
 * looks at the next character. An opening parenthesis pushes a list that takes over any pending
 * quote marks, and a closing one pops and wraps it. Strings go through readString, and other
 * tokens go through atom, which tries parseNumber before interning a symbol. pos_ survives between
 * calls, so repeated next calls walk the text. Errors record a message and whether the text simply
 * ran out.
 */
#include "reader.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "utf8.h"

namespace arxhost::lisp {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
// A token ends at any of these, so "abc(d" reads as the symbol abc followed by a list; a dot is
// not a delimiter, so "1.5" stays one token.
bool isDelimiter(char c) {
    return isBlank(c) || c == '(' || c == ')' || c == '\'' || c == '"' || c == ';';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A list being read, with the quotes written before its opening parenthesis.
struct OpenList {
    ListBuilder items;
    // Quote marks read before the "(" are applied only when the list closes, so '(a b) quotes the
    // whole list and not its first element.
    int quotes = 0;
    bool dot = false;      // a "." was read, the tail comes next
    bool hasTail = false;  // the tail after "." was read
};

// Wraps once per quote mark; for x with quotes 2 the result is (QUOTE (QUOTE x)).
Value quoted(SymbolTable& symbols, Value v, int quotes) {
    for (; quotes > 0; --quotes) v = cons(Value(symbols.quote()), cons(std::move(v), Value()));
    return v;
}

}  // namespace

// The whole token must match sign, digits, optional fraction and optional exponent, or it is not a
// number and becomes a symbol.
bool parseNumber(std::string_view token, Value& out) {
    std::size_t i = 0, n = token.size();
    if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
    std::size_t intDigits = 0, fracDigits = 0;
    while (i < n && isDigit(token[i])) ++i, ++intDigits;
    bool isReal = false;
    if (i < n && token[i] == '.') {
        isReal = true;
        ++i;
        while (i < n && isDigit(token[i])) ++i, ++fracDigits;
    }
    // A lone "+", "-" or "." has no digits and falls through to a symbol.
    if (intDigits + fracDigits == 0) return false;
    if (i < n && (token[i] == 'e' || token[i] == 'E')) {
        isReal = true;
        ++i;
        if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < n && isDigit(token[i])) ++i, ++expDigits;
        // "1e" or "1e+" fails here and is read as a symbol.
        if (expDigits == 0) return false;
    }
    // Trailing characters, as in "12a", mean the token is not a number.
    if (i != n) return false;
    std::string text(token);
    // Only dot-free, exponent-free tokens are tried as integers; "3000000000" is outside 32 bits,
    // so it skips this branch and becomes the real 3e9.
    if (!isReal) {
        errno = 0;
        long long v = std::strtoll(text.c_str(), nullptr, 10);
        if (errno == 0 && v >= INT32_MIN && v <= INT32_MAX) {
            out = Value::integer(static_cast<std::int32_t>(v));
            return true;
        }
    }
    out = Value::real(std::strtod(text.c_str(), nullptr));
    return true;
}

void Reader::skipBlanks() {
    while (pos_ < text_.size()) {
        char c = text_[pos_];
        if (isBlank(c)) {
            ++pos_;
        } else if (c == ';') {
            // ";|" opens a block comment that ends at "|;"; if it is unclosed, the rest of the
            // text is skipped.
            if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '|') {
                std::size_t end = text_.find("|;", pos_ + 2);
                pos_ = end == std::string_view::npos ? text_.size() : end + 2;
            } else {
                std::size_t end = text_.find('\n', pos_);
                pos_ = end == std::string_view::npos ? text_.size() : end + 1;
            }
        } else {
            return;
        }
    }
}

// Always returns Error, so callers can write return fail(...).
Reader::Status Reader::fail(std::string message, bool incomplete) {
    error_ = std::move(message);
    incomplete_ = incomplete;
    return Status::Error;
}

// Reads a string whose opening quote is at pos_; false when it never closes.
bool Reader::readString(std::string& out) {
    ++pos_;
    while (pos_ < text_.size()) {
        char c = text_[pos_++];
        if (c == '"') return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash at the very end of the text leaves the string unterminated.
        if (pos_ >= text_.size()) return false;
        char e = text_[pos_++];
        switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'e':
                out += '\x1b';
                break;
            default:
                // Octal escapes take at most three digits: "\101" gives 1*64+0*8+1 = 65 and
                // appends "A"; the largest, "\777", is 511 and becomes two UTF-8 bytes.
                if (e >= '0' && e <= '7') {
                    std::uint32_t code = static_cast<std::uint32_t>(e - '0');
                    for (int k = 0;
                         k < 2 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7';
                         ++k)
                        code = code * 8 + static_cast<std::uint32_t>(text_[pos_++] - '0');
                    appendUtf8(out, code);
                } else {
                    out += e;  // \\ and \" and any other escaped character
                }
        }
    }
    return false;
}

Value Reader::atom(std::string_view token) {
    Value number;
    // Numbers are tried first, so "12" is an integer, never a symbol.
    if (parseNumber(token, number)) return number;
    // NIL in any letter case reads as the empty value rather than a symbol.
    if (token.size() == 3 && upperAscii(token) == "NIL") return Value();
    return Value(symbols_.intern(token));
}

Reader::Status Reader::next(Value& out) {
    // The open lists are local, so each call must finish one whole expression; running out of text
    // inside it is reported as incomplete.
    std::vector<OpenList> open;
    int quotes = 0;  // quotes waiting for the next expression
    for (;;) {
        skipBlanks();
        if (pos_ >= text_.size()) {
            // End is reported only when nothing is pending; a trailing "'" or an unclosed "("
            // counts as incomplete input.
            if (open.empty() && quotes == 0) return Status::End;
            return fail("malformed list on input", true);
        }
        char c = text_[pos_];
        Value item;
        if (c == '(') {
            ++pos_;
            open.emplace_back();
            open.back().quotes = quotes;
            quotes = 0;
            continue;
        }
        if (c == '\'') {
            ++pos_;
            ++quotes;
            continue;
        }
        if (c == ')') {
            ++pos_;
            // An unmatched ")" cannot be fixed by more text, so incomplete is false.
            if (open.empty()) return fail("extra right paren on input", false);
            // Rejects a quote with nothing after it, as in "(a ')".
            if (quotes != 0) return fail("malformed list on input", false);
            OpenList& list = open.back();
            // Rejects "(a .)", where a dot has no tail.
            if (list.dot && !list.hasTail) return fail("misplaced dot on input", false);
            item = quoted(symbols_, list.items.take(), list.quotes);
            open.pop_back();
        } else if (c == '"') {
            std::string s;
            if (!readString(s)) return fail("malformed string on input", true);
            item = quoted(symbols_, makeString(std::move(s)), quotes);
            quotes = 0;
        } else {
            std::size_t start = pos_;
            while (pos_ < text_.size() && !isDelimiter(text_[pos_])) ++pos_;
            std::string_view token = text_.substr(start, pos_ - start);
            if (token == ".") {
                // A dot needs an enclosing list with at least one item, no pending quote and no
                // earlier dot, so "(. a)" and "(a . b . c)" fail.
                if (open.empty() || quotes != 0 || open.back().items.empty() || open.back().dot)
                    return fail("misplaced dot on input", false);
                open.back().dot = true;
                continue;
            }
            item = quoted(symbols_, atom(token), quotes);
            quotes = 0;
        }
        // A finished top-level item is the result; pos_ stays just past it for the next call.
        if (open.empty()) {
            out = std::move(item);
            return Status::Value;
        }
        OpenList& list = open.back();
        // Anything after the tail, as in "(a . b c)", is rejected.
        if (list.hasTail) return fail("misplaced dot on input", false);
        if (list.dot) {
            list.items.setTail(std::move(item));
            list.hasTail = true;
        } else {
            list.items.push(std::move(item));
        }
    }
}

}  // namespace arxhost::lisp
