// Text widths through cairo's font machinery, measured at a size where one em is one unit.
#include "render/text_metrics.h"

#include <cairo.h>

#include <string>

namespace arxhost::render {

// Owns the cairo context that measuring needs: a 1×1 A8 image surface, used only as a target, and
// the context drawing on it. The destructor releases the context before its surface.
struct TextMetrics::Cairo {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    ~Cairo() {
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
    }
};

// Every ASCII slot is set to -1 first, because glyph treats a negative entry as not measured yet.
// Printable ASCII (0x20–0x7F) is then measured here, so units can add those widths with no lookup
// or check; control characters stay -1 until first met.
TextMetrics::TextMetrics() : cairo_(std::make_unique<Cairo>()) {
    ascii_.fill(-1);
    cairo_->surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_->cr = cairo_create(cairo_->surface);
    cairo_select_font_face(cairo_->cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    // Measure at a large size so hinting does not round the widths.
    cairo_set_font_size(cairo_->cr, kMeasureSize);
    cairo_text_extents_t h;
    cairo_text_extents(cairo_->cr, "H", &h);
    // The height of "H" at the measuring size is the cap height in units, so measuring size over
    // that height is the em per cap height. For example, a height of 72.9 gives 100 / 72.9 ≈
    // 1.372. A height of 1 or less keeps the default 1/0.729.
    if (h.height > 1) emPerCap_ = kMeasureSize / h.height;
    for (char32_t c = 0x20; c < 0x80; ++c) {
        char one = static_cast<char>(c);
        ascii_[c] = measure({&one, 1});
    }
}

// Defaulted here, where Cairo is a complete type, because the unique_ptr holding it needs the full
// type to destroy it.
TextMetrics::~TextMetrics() = default;

double TextMetrics::measure(std::string_view oneChar) const {
    // The zeroed buffer takes at most seven bytes, so it stays NUL-terminated for cairo's C-string
    // call. A UTF-8 character is at most four bytes, so it always fits. A context in an error
    // state yields width 0 instead of whatever the extents hold.
    char buf[8] = {};
    oneChar.copy(buf, sizeof buf - 1);
    cairo_text_extents_t ext;
    cairo_text_extents(cairo_->cr, buf, &ext);
    return cairo_status(cairo_->cr) == CAIRO_STATUS_SUCCESS ? ext.x_advance : 0;
}

// Code points below 128 live in the fixed array and are measured on first use; the constructor has
// filled only the printable ones. Any other code point is measured once and remembered in others_,
// keyed by code point. Both caches are mutable, so a const measurer fills them as it goes.
double TextMetrics::glyph(char32_t c, std::string_view bytes) const {
    if (c < 128) {
        double& w = ascii_[c];
        if (w < 0) w = measure(bytes);
        return w;
    }
    auto it = others_.find(c);
    if (it != others_.end()) return it->second;
    double w = measure(bytes);
    others_.emplace(c, w);
    return w;
}

double TextMetrics::units(std::string_view s) const {
    // Summed in measuring units, as cairo sums a whole line, then scaled once.
    double units = 0;
    // Decodes UTF-8 by hand so that each character's width comes from a cache and cairo is not
    // asked again. For example, "é" is C3 A9: the lead byte gives n = 2 and c = 0x03, and the
    // continuation byte gives (0x03 << 6) | 0x29 = 0xE9.
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b >= 0x20 && b < 0x80) {
            // Printable ASCII: measured when the measurer was made.
            units += ascii_[b];
            ++i;
            continue;
        }
        if (b == 0) break;  // a C string ends there
        // The lead byte's top bits give the sequence length. A stray continuation byte (0x80–0xBF)
        // or a byte from 0xF8 up gives 0, which is rejected below.
        std::size_t n = b < 0x80         ? 1
                        : (b >> 5) == 6  ? 2
                        : (b >> 4) == 14 ? 3
                        : (b >> 3) == 30 ? 4
                                         : 0;
        char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        bool ok = n > 0 && i + n <= s.size();
        for (std::size_t k = 1; ok && k < n; ++k) {
            auto t = static_cast<unsigned char>(s[i + k]);
            ok = (t & 0xC0) == 0x80;
            c = (c << 6) | (t & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        ok = ok && !(n == 2 && c < 0x80) &&
             !(n == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) &&
             !(n == 4 && (c < 0x10000 || c > 0x10FFFF));
        // A rejected sequence counts as one '?' and moves on by a single byte, so the next byte is
        // tried as a fresh lead. The overlong pair C0 80 therefore counts as two '?'.
        if (!ok) {
            units += glyph(U'?', "?");
            ++i;
            continue;
        }
        units += glyph(c, s.substr(i, n));
        i += n;
    }
    return units;
}

// Produces text that a strict UTF-8 writer accepts. Well-formed sequences are copied byte for
// byte, each malformed byte becomes '?', and control bytes other than tab become a space; a NUL
// byte becomes a space too.
std::string sanitizeUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        // Printable ASCII, most of any text, is copied in runs.
        std::size_t run = i;
        while (run < s.size() && static_cast<unsigned char>(s[run] - 0x20) < 0x5F) ++run;
        if (run > i) {
            out.append(s.substr(i, run - i));
            i = run;
            continue;
        }
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80         ? 1
                        : (c >> 5) == 6  ? 2
                        : (c >> 4) == 14 ? 3
                        : (c >> 3) == 30 ? 4
                                         : 0;
        bool ok = n > 0 && i + n <= s.size();
        for (std::size_t k = 1; ok && k < n; ++k)
            ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        // Instead of decoding, the lead and second bytes are checked against the ranges of
        // well-formed UTF-8. C0 and C1 only start overlong pairs, E0 needs A0 or more, ED below A0
        // excludes surrogates, F0 needs 90 or more, and F4 below 90 keeps code points at or under
        // U+10FFFF. F5–F7 are rejected by the c <= 0xF4 test.
        if (ok && n == 2) ok = c >= 0xC2;
        if (ok && n == 3) {
            auto c1 = static_cast<unsigned char>(s[i + 1]);
            ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
        }
        if (ok && n == 4) {
            auto c1 = static_cast<unsigned char>(s[i + 1]);
            ok = c <= 0xF4 && !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
        }
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        if (n == 1 && c < 0x20 && c != '\t') {
            out += ' ';  // control characters have no place in a line of text
        } else {
            out.append(s.substr(i, n));
        }
        i += n;
    }
    return out;
}

}  // namespace arxhost::render
