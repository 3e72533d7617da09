// Texts of older drawings: their code page and the \U+XXXX escapes, turned into UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "arxhost/utf8.h"

namespace arxhost::dxf {

using arxhost::isValidUtf8;

bool hasHighBytes(std::string_view s);

// Converts texts from a drawing's code page ($DWGCODEPAGE, e.g. "ANSI_1252") to UTF-8.
class CodePageDecoder {
public:
    explicit CodePageDecoder(std::string_view dwgCodePage = "ANSI_1252");
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;
    // Appends the UTF-8 form of `in` to `out`; bytes the code page does not map become U+FFFD.
    void decode(std::string_view in, std::string& out);

private:
    void* cd_;  // iconv_t
};

// Replaces every \U+XXXX escape by its character; false when there was none.
bool decodeUnicodeEscapes(std::string_view in, std::string& out);

}  // namespace arxhost::dxf
