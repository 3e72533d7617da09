/*
 * Performs wild-card matching of text against a pattern. Both are decoded to code points, and the
 * pattern is split at commas into alternatives. Each alternative becomes a list of one-character
 * tests and stars, and matchTokens tries that list against the whole text. An alternative led by
 * '~' succeeds when it does not match, and the first alternative that succeeds makes the result
 * true.
 */
#include "wcmatch.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "utf8.h"

namespace arxhost::lisp {
namespace {

// Literal uses ch, Set uses ranges and negate, and the other types need only their type.
struct Token {
    enum Type { Literal, Digit, Alpha, Other, Any, Star, Set } type = Literal;
    std::uint32_t ch = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;  // for Set
    bool negate = false;
};

bool isDigit(std::uint32_t c) { return c >= '0' && c <= '9'; }
// Every code point above 127 counts as a letter, so 'é' matches '@'.
bool isAlpha(std::uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c > 127;
}

bool matchesOne(const Token& t, std::uint32_t c) {
    switch (t.type) {
        case Token::Literal:
            return c == t.ch;
        case Token::Digit:
            return isDigit(c);
        case Token::Alpha:
            return isAlpha(c);
        case Token::Other:
            return !isDigit(c) && !isAlpha(c);
        case Token::Any:
            return true;
        case Token::Set: {
            bool in = false;
            // Ranges are inclusive, and negate flips the outcome, so [~a-c] rejects 'b'.
            for (auto [lo, hi] : t.ranges) in = in || (c >= lo && c <= hi);
            return in != t.negate;
        }
        case Token::Star:
            // A star never consumes a single character here. matchTokens handles it.
            return false;
    }
    return false;
}

// Classic wild-card matching that backtracks only to the last star: O(n*m).
bool matchTokens(const std::vector<Token>& tokens, const std::vector<std::uint32_t>& text) {
    // SIZE_MAX in starP means no star has been seen yet. On a mismatch after a star, the star
    // absorbs one more character and matching resumes just after it. "*b" against "abb" retries
    // twice and succeeds.
    std::size_t t = 0, p = 0, starP = SIZE_MAX, starT = 0;
    while (t < text.size()) {
        if (p < tokens.size() && tokens[p].type == Token::Star) {
            starP = p++;
            starT = t;
        } else if (p < tokens.size() && matchesOne(tokens[p], text[t])) {
            ++p;
            ++t;
        } else if (starP != SIZE_MAX) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < tokens.size() && tokens[p].type == Token::Star) ++p;
    // An empty alternative matches only empty text.
    return p == tokens.size();
}

}  // namespace

bool wcmatch(std::string_view text, std::string_view pattern) {
    std::vector<std::uint32_t> chars;
    for (std::size_t pos = 0; pos < text.size();) chars.push_back(nextCodePoint(text, pos));
    std::vector<std::uint32_t> pat;
    for (std::size_t pos = 0; pos < pattern.size();) pat.push_back(nextCodePoint(pattern, pos));

    std::size_t i = 0;
    for (;;) {
        // One alternative up to the next unescaped comma outside brackets.
        bool negate = i < pat.size() && pat[i] == '~';
        if (negate) ++i;
        std::vector<Token> tokens;
        for (; i < pat.size() && pat[i] != ','; ++i) {
            std::uint32_t c = pat[i];
            Token tok;
            switch (c) {
                case '#':
                    tok.type = Token::Digit;
                    break;
                case '@':
                    tok.type = Token::Alpha;
                    break;
                case '.':
                    tok.type = Token::Other;
                    break;
                case '?':
                    tok.type = Token::Any;
                    break;
                case '*':
                    tok.type = Token::Star;
                    break;
                case '`':
                    // A backtick makes the next character a literal, even a comma or a special
                    // sign. A backtick at the very end is itself a literal.
                    tok.ch = i + 1 < pat.size() ? pat[++i] : '`';
                    break;
                case '[': {
                    tok.type = Token::Set;
                    ++i;
                    if (i < pat.size() && pat[i] == '~') tok.negate = true, ++i;
                    // A ']' right after the opening bracket is a member.
                    bool first = true;
                    // A bracket with no closing ']' takes the rest of the pattern, commas
                    // included.
                    for (; i < pat.size() && (pat[i] != ']' || first); ++i, first = false) {
                        std::uint32_t lo = pat[i];
                        if (lo == '`' && i + 1 < pat.size()) lo = pat[++i];
                        std::uint32_t hi = lo;
                        // A '-' just before ']' is a member, not a range, so "[a-]" holds 'a' and
                        // '-'.
                        if (i + 2 < pat.size() && pat[i + 1] == '-' && pat[i + 2] != ']') {
                            hi = pat[i + 2];
                            i += 2;
                        }
                        tok.ranges.emplace_back(lo, hi);
                    }
                    break;
                }
                default:
                    // Literals compare exact code points, so case matters.
                    tok.ch = c;
            }
            tokens.push_back(std::move(tok));
        }
        // An alternative led by '~' succeeds when it fails to match, so "~A*" is true for any text
        // not starting with 'A'.
        if (matchTokens(tokens, chars) != negate) return true;
        // No alternative succeeded.
        if (i >= pat.size()) return false;
        ++i;  // past the comma
    }
}

}  // namespace arxhost::lisp
