// Control and formatting codes of text contents.
#include "render/text_codes.h"

#include <cctype>
#include <cstdlib>

#include "arxhost/utf8.h"

namespace arxhost::render {

// Code points of 0 or above U+10FFFF are replaced with U+FFFD.
void appendUtf8(std::string& out, unsigned long cp) {
    arxhost::appendUtf8(out, cp == 0 || cp > 0x10FFFF ? 0xFFFDu : static_cast<std::uint32_t>(cp));
}

namespace {

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// \U+XXXX at s[i]; on success appends the character and advances i past it.
bool unicodeEscape(std::string_view s, std::size_t& i, std::string& out) {
    // Needs all seven characters: a backslash, U or u, '+' and exactly four hex digits. For
    // example, \U+00B0 appends a degree sign and moves i by 7.
    if (i + 7 > s.size()) return false;
    if (s[i] != '\\' || (s[i + 1] != 'U' && s[i + 1] != 'u') || s[i + 2] != '+') return false;
    for (std::size_t k = 3; k < 7; ++k)
        if (!isHex(s[i + k])) return false;
    appendUtf8(out, std::strtoul(std::string(s.substr(i + 3, 4)).c_str(), nullptr, 16));
    i += 7;
    return true;
}

// %%x at s[i]; on success appends what it stands for and advances i past it.
bool percentCode(std::string_view s, std::size_t& i, std::string& out) {
    // %%d, %%p and %%c give the degree, plus-minus and diameter signs, and %%% gives '%'. %%u, %%o
    // and %%k are dropped, and otherwise up to three digits give a decimal code point.
    if (i + 2 >= s.size() || s[i] != '%' || s[i + 1] != '%') return false;
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i + 2])));
    switch (c) {
        case 'd':
            appendUtf8(out, 0x00B0);
            break;
        case 'p':
            appendUtf8(out, 0x00B1);
            break;
        case 'c':
            appendUtf8(out, 0x2300);
            break;
        case '%':
            out += '%';
            break;
        case 'u':
        case 'o':
        case 'k':
            break;
        default: {
            std::size_t k = i + 2;
            while (k < s.size() && k < i + 5 && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
            // With no digit and no known letter this is not a code, so the caller copies the '%'
            // as plain text.
            if (k == i + 2) return false;
            appendUtf8(out,
                       std::strtoul(std::string(s.substr(i + 2, k - i - 2)).c_str(), nullptr, 10));
            i = k;
            return true;
        }
    }
    i += 3;
    return true;
}

// Where the run of characters from i that no code starts with ends (codes start with
// one of `starts`); such a run is copied whole.
std::size_t plainRun(std::string_view s, std::size_t i, std::string_view starts) {
    std::size_t k = s.find_first_of(starts, i);
    return k == std::string_view::npos ? s.size() : k;
}

}  // namespace

std::string decodeTextCodes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        // Plain spans are copied with one append each. At a '%' or '\' a code is tried, and if
        // none matches that single character is copied.
        std::size_t run = plainRun(s, i, "%\\");
        if (run > i) {
            out.append(s.substr(i, run - i));
            i = run;
            continue;
        }
        if (percentCode(s, i, out) || unicodeEscape(s, i, out)) continue;
        out += s[i++];
    }
    return out;
}

std::vector<std::string> mtextLines(std::string_view s) {
    // Starts with one empty line, so empty input gives a single empty line.
    std::vector<std::string> lines(1);
    auto skipTo = [&](std::size_t i, char end) {
        std::size_t k = s.find(end, i);
        return k == std::string_view::npos ? s.size() : k + 1;
    };
    for (std::size_t i = 0; i < s.size();) {
        std::string& line = lines.back();
        std::size_t run = plainRun(s, i, "{}\n^%\\");
        if (run > i) {
            line.append(s.substr(i, run - i));
            i = run;
            continue;
        }
        char c = s[i];
        // Bare braces that group formatting are dropped, while escaped braces are kept further
        // down.
        if (c == '{' || c == '}') {
            ++i;
            continue;
        }
        if (c == '\n') {
            lines.emplace_back();
            ++i;
            continue;
        }
        // A caret as the last character skips this branch and is copied as a plain character.
        if (c == '^' && i + 1 < s.size()) {
            // Caret codes: ^I tab, ^J line break, "^ " a caret.
            char n = s[i + 1];
            if (n == 'J')
                lines.emplace_back();
            else if (n == 'I')
                line += ' ';
            else if (n == ' ')
                line += '^';
            else if (n != 'M') {
                line += '^';
                line += n;
            }
            i += 2;
            continue;
        }
        if (percentCode(s, i, line)) continue;
        // A trailing backslash, or a '%' that starts no code, is copied as is.
        if (c != '\\' || i + 1 >= s.size()) {
            line += c;
            ++i;
            continue;
        }
        if (unicodeEscape(s, i, line)) continue;
        char code = s[i + 1];
        switch (code) {
            // \P, \N and \X each start a new line.
            case 'P':
            case 'N':
            case 'X':
                lines.emplace_back();
                i += 2;
                break;
            case '~':
                line += ' ';
                i += 2;
                break;
            case '\\':
            case '{':
            case '}':
                line += code;
                i += 2;
                break;
            // These two-character codes are dropped and leave no text.
            case 'L':
            case 'l':
            case 'O':
            case 'o':
            case 'K':
            case 'k':
                i += 2;
                break;
            case 'S': {
                // \Stop^bottom; \Stop/bottom; \Stop#bottom; - written top/bottom.
                std::size_t end = skipTo(i + 2, ';');
                std::string_view body = s.substr(i + 2, end - (i + 2));
                if (!body.empty() && body.back() == ';') body.remove_suffix(1);
                for (char b : body) line += (b == '^' || b == '#') ? '/' : b;
                i = end;
                break;
            }
            case 'A':
            case 'C':
            case 'c':
            case 'F':
            case 'f':
            case 'H':
            case 'h':
            case 'Q':
            case 'q':
            case 'T':
            case 't':
            case 'W':
            case 'w':
            case 'p':
                // Codes that take an argument are skipped through their ';', or to the end of the
                // text when it is missing.
                i = skipTo(i + 2, ';');
                break;
            // Any other escaped character is kept as itself, without the backslash.
            default:
                line += code;
                i += 2;
                break;
        }
    }
    return lines;
}

}  // namespace arxhost::render
