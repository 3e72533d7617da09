// Thin lines painted straight into a picture's pixels. Cairo spends far more on setting up
// a stroke than on painting a few pixels, and a big drawing seen whole is almost all small
// strokes: these are painted here with cairo's look, the rest by cairo.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "arxhost/render.h"

namespace arxhost::render {

// Cairo's (and pixman's) blend of an opaque 0xFFRRGGBB colour over an xRGB pixel with
// 8-bit cover `a`: src * a / 255 + dst * (255 - a) / 255 for each byte, each product
// rounded as they round it, the four bytes at once in 16-bit lanes of a 64-bit word.
inline std::uint32_t blendOver(std::uint32_t src, std::uint32_t a, std::uint32_t dst) {
    constexpr std::uint64_t kLanes = 0x00FF00FF00FF00FFu;
    auto spread = [](std::uint32_t x) {
        return (x & 0x00FF00FFu) | (static_cast<std::uint64_t>(x & 0xFF00FF00u) << 24);
    };
    auto mul = [](std::uint64_t x, std::uint64_t m) {
        const std::uint64_t t = x * m + 0x0080008000800080u;
        return ((t + ((t >> 8) & kLanes)) >> 8) & kLanes;
    };
    std::uint64_t t = mul(spread(src), a) + mul(spread(dst), 255 - a);
    t |= 0x0100010001000100u - ((t >> 8) & kLanes);  // saturated at 255
    t &= kLanes;
    return static_cast<std::uint32_t>(t | (t >> 24));
}

// blendOver() of `n` pixels in a row, each with its own cover (0 leaves a pixel as it is,
// 255 puts `src`). Two pixels at a time where the processor has SSE2: the same integer
// arithmetic, so the same bytes.
void blendRow(std::uint32_t src, const std::uint8_t* cover, std::uint32_t* out, int n);

// The radius in pixels of the dot that shows a point entity.
inline constexpr double kDotRadius = 0.8;

// Paints 1 px lines with round caps and joins into 32-bit xRGB pixels the way cairo
// paints them: the outline of cairo's pen (a decagon at this width), each pixel covered
// by its exact area, blended with cairo's arithmetic. A pixel may differ from cairo's by
// a few levels: cairo samples 15 rows a pixel where this painter takes exact areas.
class PixelStrokes {
  public:
    // `stride` in bytes, as cairo gives it. Only rows `top` to `bottom` (excluded) are
    // painted: another painter may paint the others at the same time.
    PixelStrokes(unsigned char* pixels, int width, int height, int stride, int top, int bottom);

    // Paints the line through `px` (pixel coordinates of the whole picture) in `rgb`
    // (0xRRGGBB); a line wholly outside the rows painted is done at once. False,
    // painting nothing, when the line is not one this painter takes: it reaches the
    // picture's edge, is larger than a tile, turns right back, or has parts closer than a
    // line width that are not neighbours (areas that would be counted twice), unless it
    // is a convex polygon or a `convex` arc (an ellipse, whole, or an arc of it of at
    // most half a turn or with chords a line width long), whose outline keeps apart.
    bool stroke(std::span<const Pt> px, bool closed, bool convex, Rgb rgb);

    // Paints a dashed line as cairo dashes it: `dashes` are the lengths in pixels of its
    // dashes and gaps in turn, from the line's start; dashes that come near each other
    // or themselves as strokeOverlapping() paints a line. False, painting nothing, where
    // stroke() refuses for size or place, for a dash of no length and for a gap narrower
    // than the line.
    bool dashed(std::span<const Pt> px, bool closed, std::span<const double> dashes, Rgb rgb);

    // Paints a line stroke() refuses because its parts overlap (or turn right back) as
    // cairo paints any line: the union of its segments' outlines, sampled in rows as
    // cairo samples them; false, painting nothing, where stroke() refuses for its size or
    // place.
    bool strokeOverlapping(std::span<const Pt> px, bool closed, Rgb rgb);

    // Fills a polygon of one ring (pixel coordinates) as cairo fills it; false, painting
    // nothing, at the picture's edge, for a ring that crosses itself or of more than a
    // few corners.
    bool fill(std::span<const Pt> ring, Rgb rgb);

    // Paints a point entity's dot at `c` as cairo fills a circle of kDotRadius there;
    // false, painting nothing, at the picture's edge.
    bool dot(Pt c, Rgb rgb);

    // The largest side, in pixels, of a line this painter takes.
    static constexpr int kMaxSide = 256;

  private:
    // A path ready to paint, relative to the tile's corner (`simplified`: without the
    // points that hardly bend it).
    bool prepare(std::span<const Pt> px, bool closed, bool simplified);
    // Asks for the pixels of the tile's rows in the band ahead of the blend.
    void warmRows() const;
    // Leaves out points of the path that hardly bend it.
    void simplify(bool closed);
    // Adds the outline of the line through path_ to the cells; false, adding nothing, for
    // a line stroke() refuses.
    bool addLine(bool closed, bool convex);
    // Cuts path_ into its dashes (dashPoints_, each from its dashStarts_ on); false when
    // there is none or one dash goes all round a closed line.
    bool cutDashes(bool closed, std::span<const double> dashes);
    // Adds the capsules of a line's segments (the pen alone for one point) for
    // sampleUnion().
    void addCapsules(std::span<const Pt> line, bool closed);
    // Marks every row of the tile empty before edges are added.
    void startCells();
    // Clears the cells without painting.
    void discard();
    // An edge of the outline: into the cells, or kept for sampleUnion() while collecting_.
    void put(Pt a, Pt b);
    // Adds the cover of the union of the kept edges' shapes (non-zero winding) to the
    // cells, sampled in rows.
    void sampleUnion();
    // The outline of the whole line as one polygon (two loops when closed); false, adding
    // nothing, when the inner corner of a joint would not fit on its segments.
    // `loopSign` is that of convexSign().
    bool outline(bool closed, int loopSign);
    // 1 or -1 (the way it turns) for a closed path that is a convex polygon, else 0.
    int convexSign() const;
    // The polygon of a convex closed path shrunk by the pen, into ring_ (maybe empty).
    void shrunk(int loopSign);
    // An edge from the last point to `q`.
    void to(Pt q);
    // The pen's vertices strictly between the directions `from` and `from` turned by
    // `sweep` (radians, 0 to pi, the angle growing), around `c`.
    void fan(Pt c, Pt from, double sweep);
    // Adds one polygon edge's signed area to the cells of the rows it crosses.
    [[gnu::always_inline]] inline void edge(Pt a, Pt b);
    // Adds the signed area of an edge's piece within row y, from x to xNext, `d` high
    // (negative going up), to its cells.
    [[gnu::always_inline]] inline void cell(int y, double x, double xNext, double d);
    // The pen swept along a to b (both caps included), or the pen alone when a == b.
    void capsule(Pt a, Pt b);
    // The pen at `c` taken away once (where two neighbouring capsules overlap).
    void subtractPen(Pt c);
    // Turns the cells into coverage, blends it into the pixels and clears the cells.
    void blend(Rgb rgb);

    unsigned char* pixels_;
    int width_, height_, stride_;
    int top_, bottom_;
    int ox_ = 0, oy_ = 0, tileWidth_ = 0, tileHeight_ = 0;
    std::vector<Pt> path_;  // deduplicated points, tile coordinates
    struct Segment {
        Pt d;        // unit direction
        Pt n;        // the pen's offset to the left
        double len;  // length
    };
    std::vector<Segment> segs_;
    std::vector<std::pair<double, double>> turns_;  // sine and cosine of the turn at a point
    std::vector<double> reach_;
    std::vector<Pt> ring_, next_;
    // An edge over sample rows [first, end): x at the middle of the row it is at, and
    // how much x grows from one row to the next.
    struct SampledEdge {
        double x, step;
        int first, end, dir;
    };
    // One crossing the sample row being worked on, up to (not including) row `end`.
    struct ActiveEdge {
        double x, step;
        int end, dir;
    };
    bool collecting_ = false;
    std::vector<SampledEdge> sampled_;
    std::vector<ActiveEdge> active_;
    std::vector<Pt> dashPoints_;
    std::vector<std::size_t> dashStarts_;
    Pt last_;
    std::vector<float> cells_;          // kMaxSide + margins squared, zero between strokes
    std::vector<std::uint8_t> covers_;  // one row's covers on their way into the pixels
    std::vector<int> rowFirst_, rowLast_;
};

}  // namespace arxhost::render
