// Widths of text lines in the one font every back end draws with.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace arxhost::render {

// The family the pictures use for every text style (style fonts are not loaded).
inline constexpr const char* kFontFamily = "DejaVu Sans";

class TextMetrics {
  public:
    TextMetrics();
    ~TextMetrics();
    TextMetrics(const TextMetrics&) = delete;
    TextMetrics& operator=(const TextMetrics&) = delete;

    // Advance width of one line of UTF-8 text, in cap heights. The font is drawn without
    // kerning and with whole-unit advances at the measuring size, so a line is the sum of
    // its characters, each measured once; a byte that is not UTF-8 counts as '?'.
    double advance(std::string_view utf8) const { return capHeights(units(utf8)); }
    // The same in measuring units: whole numbers, so the width of a line is exactly the
    // sum of the widths of its pieces (word wrap adds words to a line this way).
    double units(std::string_view utf8) const;
    double capHeights(double units) const { return units / kMeasureSize * emPerCap_; }
    // The font size (em) that gives a cap height of one.
    double emPerCapHeight() const { return emPerCap_; }

  private:
    static constexpr double kMeasureSize = 100.0;
    // Advance of one character at the measuring size, from cairo the first time.
    double measure(std::string_view oneChar) const;
    double glyph(char32_t c, std::string_view bytes) const;

    struct Cairo;
    std::unique_ptr<Cairo> cairo_;
    double emPerCap_ = 1.0 / 0.729;
    mutable std::array<double, 128> ascii_;  // negative until measured
    mutable std::unordered_map<char32_t, double> others_;
};

// Replaces bytes that are not well-formed UTF-8 with '?', so every writer gets valid text.
std::string sanitizeUtf8(std::string_view s);

}  // namespace arxhost::render
