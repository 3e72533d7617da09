// Widths of text lines in the one font every back end draws with.
#pragma once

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

    // Advance width of one line of UTF-8 text, in cap heights.
    double advance(std::string_view utf8) const;
    // The font size (em) that gives a cap height of one.
    double emPerCapHeight() const { return emPerCap_; }

  private:
    struct Cairo;
    std::unique_ptr<Cairo> cairo_;
    double emPerCap_ = 1.0 / 0.729;
    // Drawings repeat their texts (attribute values, dimension texts): widths measured once.
    mutable std::unordered_map<std::string, double> widths_;
};

// Replaces bytes that are not well-formed UTF-8 with '?', so every writer gets valid text.
std::string sanitizeUtf8(std::string_view s);

}  // namespace arxhost::render
