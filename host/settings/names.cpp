/*
 * Checks key-path parts and value names and gives each a folded form for lookups. A name must be
 * valid UTF-8 and within the registry's length in code points. Folding maps each code point to
 * upper case: ASCII directly, anything else through a private C.UTF-8 locale. If that locale
 * cannot be created, non-ASCII characters are left as they are.
 */
#include "settings/names.h"

#include <locale.h>
#include <wctype.h>

#include <cstring>
#include <string_view>

#include "settings/utf.h"

namespace arxhost::settings {

namespace {

// Limits of the registry, in characters.
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;

// A private locale keeps the case mapping independent of the program's setlocale.
class CaseLocale {
  public:
    // newlocale gives a null locale on failure, which upper and the destructor both check.
    CaseLocale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{})) {}
    ~CaseLocale() {
        if (locale_ != locale_t{}) freelocale(locale_);
    }
    CaseLocale(const CaseLocale&) = delete;
    CaseLocale& operator=(const CaseLocale&) = delete;

    char32_t upper(char32_t c) const {
        // ASCII is mapped without the locale, so "abc" folds to "ABC" even when the locale is
        // missing.
        if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
        if (locale_ == locale_t{}) return c;
        return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), locale_));
    }

  private:
    locale_t locale_;
};

const CaseLocale& caseLocale() {
    // Created once, on first use.
    static const CaseLocale locale;
    return locale;
}

// Counts one character per decode step, so the limits are in code points, not bytes.
std::size_t lengthInCharacters(std::string_view utf8) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        bool valid = true;
        decodeUtf8(utf8, pos, valid);
        ++count;
    }
    return count;
}

LONG makeName(std::string_view text, std::size_t maxLength, Name& out) {
    // Nothing is written to out when the name is refused.
    if (!isValidUtf8(text) || lengthInCharacters(text) > maxLength) return ERROR_INVALID_PARAMETER;
    out.text.assign(text);
    out.fold = foldCase(out.text);
    return ERROR_SUCCESS;
}

}  // namespace

std::string foldCase(const std::string& utf8) {
    const CaseLocale& locale = caseLocale();
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        bool valid = true;
        appendUtf8(out, locale.upper(decodeUtf8(utf8, pos, valid)));
    }
    return out;
}

LONG parseKeyPath(const char* path, std::vector<Name>& parts) {
    parts.clear();
    // Null and "" both give no parts, which names the parent key itself.
    if (path == nullptr) return ERROR_SUCCESS;
    std::string_view rest(path);
    if (rest.empty()) return ERROR_SUCCESS;
    if (rest.front() == '\\') return ERROR_BAD_PATHNAME;
    // Only one trailing backslash is dropped: in "A\\\\" the second one is left, ends in an empty
    // part and gives ERROR_BAD_PATHNAME.
    if (rest.back() == '\\') rest.remove_suffix(1);
    while (true) {
        const std::size_t cut = rest.find('\\');
        const std::string_view part = rest.substr(0, cut);
        if (part.empty()) return ERROR_BAD_PATHNAME;
        Name name;
        // On an error, the parts read before the bad one stay in parts.
        if (LONG status = makeName(part, kMaxKeyNameLength, name); status != ERROR_SUCCESS)
            return status;
        parts.push_back(std::move(name));
        if (cut == std::string_view::npos) return ERROR_SUCCESS;
        // Skips the part and its backslash.
        rest.remove_prefix(cut + 1);
    }
}

LONG parseValueName(const char* name, Name& out) {
    return makeName(name == nullptr ? std::string_view() : std::string_view(name),
                    kMaxValueNameLength, out);
}

}  // namespace arxhost::settings
