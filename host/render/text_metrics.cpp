// Text widths through cairo's font machinery, measured at a size where one em is one unit.
#include "render/text_metrics.h"

#include <cairo.h>

#include <string>

namespace arxhost::render {

struct TextMetrics::Cairo {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    ~Cairo() {
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
    }
};

TextMetrics::TextMetrics() : cairo_(std::make_unique<Cairo>()) {
    cairo_->surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_->cr = cairo_create(cairo_->surface);
    cairo_select_font_face(cairo_->cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    // Measure at a large size so hinting does not round the widths.
    cairo_set_font_size(cairo_->cr, 100.0);
    cairo_text_extents_t h;
    cairo_text_extents(cairo_->cr, "H", &h);
    if (h.height > 1) emPerCap_ = 100.0 / h.height;
}

TextMetrics::~TextMetrics() = default;

double TextMetrics::advance(std::string_view utf8) const {
    if (utf8.empty()) return 0;
    std::string s(utf8);
    auto known = widths_.find(s);
    if (known != widths_.end()) return known->second;
    cairo_text_extents_t ext;
    cairo_text_extents(cairo_->cr, s.c_str(), &ext);
    double w = ext.x_advance / 100.0 * emPerCap_;
    if (widths_.size() > 200000) widths_.clear();  // bounded: a drawing of unique texts
    widths_.emplace(std::move(s), w);
    return w;
}

std::string sanitizeUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80         ? 1
                        : (c >> 5) == 6  ? 2
                        : (c >> 4) == 14 ? 3
                        : (c >> 3) == 30 ? 4
                                         : 0;
        bool ok = n > 0 && i + n <= s.size();
        for (std::size_t k = 1; ok && k < n; ++k)
            ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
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
