// Text contents as stored to text as shown: control codes of single-line text and the
// formatting codes of multiline text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace arxhost::render {

// Single-line text: %%d %%p %%c become their symbols, %%nnn the character numbered nnn,
// %%u %%o %%k (underline, overline, strike toggles) vanish, \U+XXXX becomes its character.
std::string decodeTextCodes(std::string_view s);

// Multiline text: formatting codes stripped, stacked fractions written a/b, each
// paragraph (\P, line feed) a line of its own; the codes of single-line text apply too.
std::vector<std::string> mtextLines(std::string_view s);

// Appends the UTF-8 form of a code point (replacement character when out of range).
void appendUtf8(std::string& out, unsigned long cp);

}  // namespace arxhost::render
