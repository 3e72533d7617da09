#include "compare_text.h"

#include <locale.h>
#include <wctype.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "arxhost/utf8.h"

namespace {

// A private locale keeps the case mapping independent of the program's setlocale.
class UpperCase {
  public:
    UpperCase() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{})) {}
    ~UpperCase() {
        if (locale_ != locale_t{}) freelocale(locale_);
    }
    UpperCase(const UpperCase&) = delete;
    UpperCase& operator=(const UpperCase&) = delete;

    std::uint32_t operator()(std::uint32_t c) const {
        if (c < 0x80) return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
        if (locale_ == locale_t{}) return c;
        return static_cast<std::uint32_t>(towupper_l(static_cast<wint_t>(c), locale_));
    }

  private:
    locale_t locale_;
};

const UpperCase& Upper() {
    static const UpperCase upper;
    return upper;
}

unsigned char AsciiUpper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

// Character by character from a character boundary both texts share.
bool EqualCodePoints(std::string_view a, std::string_view b) {
    const UpperCase& upper = Upper();
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
        if (upper(arxhost::nextCodePoint(a, i)) != upper(arxhost::nextCodePoint(b, j)))
            return false;
    return i == a.size() && j == b.size();
}

}  // namespace

bool EqualNoCase(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    // Most texts are byte for byte the same or differ in ASCII letters only; those never
    // need decoding.
    std::size_t i = 0;
    for (;; ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x == y) {
            if (x == 0) return true;
            continue;
        }
        if (x < 0x80 && y < 0x80) {
            if (AsciiUpper(x) != AsciiUpper(y)) return false;
            continue;
        }
        break;
    }
    // A byte beyond ASCII differs; the bytes before it were alike, so the character it
    // belongs to starts at the same place in both texts.
    auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    while (i > 0 && (continuation(a[i]) || continuation(b[i]))) --i;
    return EqualCodePoints(std::string_view(a + i), std::string_view(b + i));
}
