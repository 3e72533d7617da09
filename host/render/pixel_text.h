// Small texts painted straight into a picture's pixels with cairo's own glyph images: a
// big drawing seen whole has hundreds of thousands of texts a pixel or two high, and cairo
// spends far more on compositing each than on its few pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "arxhost/render.h"

struct _cairo;
struct _cairo_scaled_font;
struct _cairo_surface;

namespace arxhost::render {

// Paints texts as cairo's show_text paints them on an image surface: the same glyphs
// (rendered once each by cairo, at the same scale), at the same whole-pixel places, added
// into one mask that is blended in with cairo's arithmetic.
class PixelText {
  public:
    // As PixelStrokes: `stride` in bytes; only rows `top` to `bottom` (excluded) are
    // painted.
    PixelText(unsigned char* pixels, int width, int height, int stride, int top, int bottom);
    ~PixelText();
    PixelText(const PixelText&) = delete;
    PixelText& operator=(const PixelText&) = delete;

    // Paints UTF-8 `text` (up to a NUL, as cairo reads it) in `rgb` as cairo shows it on
    // `cr` (a context of the picture, with its font and no transform of its own) from the
    // origin of `matrix` (xx yx xy yy x0 y0, as cairo_matrix_t) at font size `em`. False,
    // painting nothing, when cairo would paint it otherwise than this painter can tell
    // (then cairo paints it). `cr` is left as it was.
    bool show(_cairo* cr, const double (&matrix)[6], double em, std::string_view text, Rgb rgb);

    // Cap height in pixels up to which texts are painted here.
    static constexpr double kMaxCapPixels = 16;

  private:
    // The scaled font of texts shown with one linear part of a matrix (the translation
    // plays no part in it), and the inverse of such a matrix as cairo works it out.
    struct Face {
        _cairo_scaled_font* font = nullptr;  // null: cairo shows these texts
        double inverse[4] = {};              // xx yx xy yy
    };
    struct FaceKey {
        const void* face;
        double em, xx, yx, xy, yy;
        bool operator==(const FaceKey&) const = default;
    };
    struct FaceHash {
        std::size_t operator()(const FaceKey& k) const;
    };
    // The face of `matrix`, asked of cairo once.
    const Face& face(_cairo* cr, const double (&matrix)[6], double em);
    // Where cairo's current point is in user space after moving to the origin.
    static std::pair<double, double> userOrigin(const Face& f, const double (&matrix)[6]);
    struct Glyph {
        int dx = 0, dy = 0, width = 0, height = 0;  // its image, from its whole-pixel place
        std::vector<std::uint8_t> alpha;
    };
    struct Run {
        _cairo_scaled_font* font = nullptr;
        std::string text;
        bool paintable = true;  // every glyph's image is known
        std::vector<const Glyph*> glyphs;
        std::vector<std::pair<double, double>> advance;  // user space
    };
    // The image of a glyph of `font`, rendered by cairo into a scratch mask once.
    const Glyph* glyph(_cairo* cr, _cairo_scaled_font* font, unsigned long index);
    // The glyphs of a text in `font` and how far each moves on, laid out by cairo once.
    const Run& run(_cairo* cr, _cairo_scaled_font* font, std::string_view text);
    // The run of a text laid out before, or null.
    const Run* findRun(_cairo_scaled_font* font, std::string_view text, std::uint64_t hash) const;
    static std::uint64_t runHash(_cairo_scaled_font* font, std::string_view text);

    unsigned char* pixels_;
    int width_, height_, stride_, top_, bottom_;
    struct GlyphHash {
        std::size_t operator()(const std::pair<_cairo_scaled_font*, unsigned long>& k) const {
            return std::hash<const void*>()(k.first) * 31 + k.second;
        }
    };
    // Fonts are held (referenced) while their glyphs are kept, so a key is never reused.
    std::unordered_map<std::pair<_cairo_scaled_font*, unsigned long>, Glyph, GlyphHash> glyphs_;
    std::unordered_map<FaceKey, Face, FaceHash> faces_;
    // Runs are looked up for every text shown: a table of open addressing (a power of two
    // slots, at most half of them taken) finds one in a probe or two, with no node to chase.
    struct RunSlot {
        std::uint64_t hash = 0;
        const Run* run = nullptr;
    };
    std::vector<RunSlot> runSlots_;
    void place(const RunSlot& slot);
    std::vector<std::unique_ptr<Run>> runList_;
    struct Placed {
        const Glyph* g;
        int x, y;
    };
    std::vector<Placed> placed_;
    std::vector<_cairo_scaled_font*> held_;
    _cairo_surface* scratch_ = nullptr;
    std::vector<std::uint8_t> mask_;
};

}  // namespace arxhost::render
