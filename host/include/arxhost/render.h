// Pictures of drawings: a walk over a drawing's model space that turns every entity into
// plan-view primitives (a display list), and back ends that write the list as SVG or PNG.
//
// The walk and the output are kept apart so that a window can paint the same display list:
//
//     arxhost::render::DisplayList list;
//     arxhost::render::walkModelSpace(db, list, {});
//     arxhost::render::View view = arxhost::render::fitView(list.extents(), 800, 600);
//     // ... paint list.primitives() through view
//
// or, for a file, in one call:
//
//     RenderOptions opt;
//     opt.width = 1600;
//     opt.height = 1200;
//     RenderReport report;
//     if (arxhostRenderDrawing(db, "plan.png", opt, &report) != Acad::eOk)
//         std::puts(report.message.c_str());
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "arxhost/acadstatus.h"
#include "arxhost/dbid.h"

class AcDbDatabase;

namespace arxhost::render {

struct Pt {
    double x = 0, y = 0;
};

// A colour of the display list: 0xRRGGBB, or one of the two flags below, which the back
// end resolves against the background it paints on.
using Rgb = std::uint32_t;
// Colour 7 (and ByBlock at the top level): white on a dark background, black on a light one.
inline constexpr Rgb kForeground = 0x1000000;
// The background itself (what a wipeout paints).
inline constexpr Rgb kBackground = 0x2000000;

enum class Background : std::uint8_t { Dark, Light };
// The 0xRRGGBB a display-list colour stands for on the given background.
Rgb resolveColor(Rgb c, Background bg);
Rgb backgroundRgb(Background bg);

// One line of text: `text` is UTF-8 without formatting codes. Text space has x along the
// baseline and y up, one unit being the cap height; `xAxis`/`yAxis` are the images of
// those unit vectors in the drawing, so width factor, obliquing, mirroring and block
// transforms are all in them. `advance` is the width of the line in text units.
// A display list keeps a copy of the text: the view handed to addText need only live for
// the call, the one text() gives until the list changes (and is followed by a NUL).
struct TextRun {
    std::string_view text;
    Pt origin, xAxis{1, 0}, yAxis{0, 1};
    double advance = 0;
};

enum class PrimitiveKind : std::uint8_t {
    Polyline,      // open or closed line strip, 1 px wide
    Polygon,       // filled area of one or more rings (even-odd), edges stroked too
    Ellipse,       // arc of center + u cos t + v sin t, t from t0 to t1 (u, v any conjugate pair)
    Dot,           // a point entity
    InfiniteLine,  // a ray (from its point) or a construction line (both ways), clipped to the view
    Text,
};

struct Primitive {
    PrimitiveKind kind;
    bool closed = false;  // Polyline: joins last to first; InfiniteLine: both ways
    Rgb color = kForeground;
    std::uint32_t first =
        0;  // index of the first point (Polyline, Polygon, Ellipse, Dot, InfiniteLine)
    std::uint32_t count =
        0;                  // Polyline/Polygon: number of points; Polygon: ring ends in ringEnds()
    std::uint32_t aux = 0;  // Polygon: first ring end; Text: run index; Ellipse: parameter index
    std::uint32_t auxCount = 0;  // Polygon: number of rings
    std::uint32_t dash = 0;      // Polyline, Ellipse: dash pattern (0: continuous)
};

struct Extents {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    bool empty() const { return minX > maxX || minY > maxY; }
    void add(Pt p);
};

namespace detail {
// Memory for the big arrays of a display list: from 2 MB on, directly mapped on whole,
// aligned huge pages where the system offers them (a million-entity drawing needs hundreds
// of MB, and touching them a small page at a time costs more than the walk that fills them).
void* allocateBig(std::size_t bytes);
void freeBig(void* p, std::size_t bytes) noexcept;
inline constexpr std::size_t kBigPage = 2u << 20;
// Moves the pages of one mapping (from allocateBig) to `to`, replacing what was mapped
// there; false when the system refuses (nothing moved then).
bool movePages(void* from, std::size_t bytes, void* to) noexcept;

// A growable array of plain values in such memory. Another array's values can be taken
// over by moving their pages instead of copying them (a gap of unused values before them
// keeps the pages aligned).
template <class T>
class BigArray {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    BigArray() = default;
    BigArray(const BigArray&) = delete;
    BigArray& operator=(const BigArray&) = delete;
    BigArray(BigArray&& o) noexcept { swap(o); }
    BigArray& operator=(BigArray&& o) noexcept {
        BigArray gone(std::move(o));
        swap(gone);
        return *this;
    }
    ~BigArray() {
        if (data_) freeBig(data_, cap_ * sizeof(T));
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }
    void reserve(std::size_t n) {
        if (n > cap_) regrow(n);
    }
    void push_back(const T& v) {
        if (size_ == cap_) regrow(size_ + 1);
        data_[size_++] = v;
    }
    void append(const T* first, std::size_t n) {
        if (size_ + n > cap_) regrow(size_ + n);
        if (n) std::memcpy(data_ + size_, first, n * sizeof(T));
        size_ += n;
    }
    // Takes `o`'s values after this array's own (leaving `o` empty) and returns the index
    // of the first of them: the old size, or past a gap when their pages were moved.
    std::size_t takeAppend(BigArray&& o) {
        std::size_t gap = (size_ * sizeof(T) + kBigPage - 1) / kBigPage * kBigPage;
        std::size_t theirs = o.cap_ * sizeof(T);
        if (kBigPage % sizeof(T) == 0 && theirs >= kBigPage && cap_ * sizeof(T) >= kBigPage &&
            gap + (theirs + kBigPage - 1) / kBigPage * kBigPage <= cap_ * sizeof(T) &&
            movePages(o.data_, theirs, reinterpret_cast<char*>(data_) + gap)) {
            std::size_t at = gap / sizeof(T);
            size_ = at + o.size_;
            o.data_ = nullptr;
            o.size_ = o.cap_ = 0;
            return at;
        }
        std::size_t at = size_;
        append(o.data_, o.size_);
        o = BigArray();
        return at;
    }

  private:
    void swap(BigArray& o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        std::swap(cap_, o.cap_);
    }
    void regrow(std::size_t need) {
        std::size_t cap = std::max(need, cap_ * 2);
        T* grown = static_cast<T*>(allocateBig(cap * sizeof(T)));
        if (size_) std::memcpy(grown, data_, size_ * sizeof(T));
        if (data_) freeBig(data_, cap_ * sizeof(T));
        data_ = grown;
        cap_ = cap;
    }
    T* data_ = nullptr;
    std::size_t size_ = 0, cap_ = 0;
};
}  // namespace detail

// Primitives in drawing order with their points in flat arrays. Ellipse points are center,
// u, v; its (t0, t1) pair lives in params(). Dot: one point; InfiniteLine: point and
// direction.
class DisplayList {
  public:
    // A linetype's dash pattern in drawing units: dashes positive, gaps negative, dots 0,
    // as linetype records give them. Returns the id that lines drawn with it carry.
    std::uint32_t addDashPattern(std::vector<double> lengths);
    std::span<const double> dashes(const Primitive& p) const;

    // Room for that many primitives, points, texts and bytes of text, so a big drawing is
    // not copied as it grows.
    void reserve(std::size_t primitives, std::size_t points, std::size_t texts = 0,
                 std::size_t textBytes = 0);
    // Takes another list's primitives after this list's own, with their dash patterns;
    // `other` is left empty (its memory moves over where it can instead of being copied).
    void append(DisplayList&& other);
    void addPolyline(Rgb c, std::span<const Pt> pts, bool closed, std::uint32_t dash = 0);
    // Rings are consecutive runs of `pts`; `ringSizes` gives their lengths.
    void addPolygon(Rgb c, std::span<const Pt> pts, std::span<const std::uint32_t> ringSizes);
    void addEllipse(Rgb c, Pt center, Pt u, Pt v, double t0, double t1, std::uint32_t dash = 0);
    void addDot(Rgb c, Pt p);
    void addInfiniteLine(Rgb c, Pt base, Pt dir, bool bothWays);
    void addText(Rgb c, TextRun run);

    std::span<const Primitive> primitives() const { return {prims_.data(), prims_.size()}; }
    std::span<const Pt> points(const Primitive& p) const;
    // Ring end offsets (relative to the primitive's first point) of a polygon.
    std::span<const std::uint32_t> ringEnds(const Primitive& p) const;
    std::pair<double, double> params(const Primitive& p) const {
        return {params_[p.aux].t0, params_[p.aux].t1};
    }
    TextRun text(const Primitive& p) const;
    std::size_t pointCount() const { return pts_.size(); }
    // Bounds of everything but infinite lines (whose base points count instead); kept up
    // to date as primitives are added.
    Extents extents() const { return all_; }
    // Bounds of one primitive (an infinite line: its base point).
    Extents bounds(const Primitive& p) const;

  private:
    detail::BigArray<Primitive> prims_;
    detail::BigArray<Pt> pts_;
    detail::BigArray<std::uint32_t> rings_;
    struct Params {
        double t0, t1;
    };
    detail::BigArray<Params> params_;
    // A text run as kept: its characters lie in chars_ (one array for all texts, not a
    // string each: a drawing has hundreds of thousands of them).
    struct StoredRun {
        std::size_t at;
        std::size_t size;
        Pt origin, xAxis, yAxis;
        double advance;
    };
    detail::BigArray<StoredRun> texts_;
    detail::BigArray<char> chars_;
    std::vector<std::vector<double>> dashes_;
    Extents all_;
    void grow(const Primitive& p);  // takes the new primitive into all_
};

// What the walk met: entity kinds it drew, and kinds it has no picture for (3D solids,
// proxies...), each with a count.
struct WalkStats {
    std::size_t entities = 0;
    std::map<std::string, std::size_t> skippedKinds;
    bool truncated = false;  // the point budget ran out (runaway nested arrays)
};

struct WalkOptions {
    // Upper bound on the points of the display list; the walk stops there.
    std::size_t maxPoints = 200'000'000;
    // A model space of at least this many entities (and no external references) is walked
    // in two halves side by side, each with half the point budget; the list is the same.
    std::size_t parallelFrom = 20'000;
};

// Adds the visible entities of the model space to `out`.
Acad::ErrorStatus walkModelSpace(AcDbDatabase* db, DisplayList& out, const WalkOptions& opt,
                                 WalkStats* stats = nullptr);

// The plan-view extents of each of the given entities of the model space, drawn on its own
// as the picture draws it; empty extents for one that draws nothing (invisible, on a
// frozen layer, erased). `out` gets one box per id, in their order.
Acad::ErrorStatus measureEntities(AcDbDatabase* db, std::span<const AcDbObjectId> ids,
                                  std::vector<Extents>& out);

// Drawing units to pixels: px = (x - x0) * scale, py = height - (y - y0) * scale.
struct View {
    double x0 = 0, y0 = 0, scale = 1;
    int width = 1, height = 1;
    Pt toPixel(Pt p) const { return {(p.x - x0) * scale, height - (p.y - y0) * scale}; }
};
// The view that shows the given area whole and centred, with a small margin.
View fitView(const Extents& area, int width, int height);

}  // namespace arxhost::render

struct RenderOptions {
    int width = 1024, height = 768;
    arxhost::render::Background background = arxhost::render::Background::Dark;
    // Without a window the view shows the drawing's extents.
    bool useWindow = false;
    double windowMinX = 0, windowMinY = 0, windowMaxX = 0, windowMaxY = 0;
    // The view the drawing was saved with (its active viewport), when it has one and no
    // window is given; the extents otherwise.
    bool useCurrentView = false;
};

struct RenderReport {
    std::string message;  // why the call failed
    arxhost::render::WalkStats stats;
    arxhost::render::View view;  // the view the picture shows
};

// Renders the model space to `outPath`; the format follows its extension (.svg or .png,
// any case). Errors: eNullObjectPointer (no database), eInvalidInput (bad size, window or
// extension), eFileAccessErr (cannot write); the report says why.
Acad::ErrorStatus arxhostRenderDrawing(AcDbDatabase* db, const char* outPath,
                                       const RenderOptions& options,
                                       RenderReport* report = nullptr);

// One file of arxhostRenderDrawingFiles: its path, and what arxhostRenderDrawing would
// have answered and reported for it.
struct RenderTarget {
    std::string path;
    Acad::ErrorStatus status = Acad::eOk;
    RenderReport report;
};

// The same picture into each target's file, from one walk of the model space (the walk
// of a large drawing costs more than writing its picture).
void arxhostRenderDrawingFiles(AcDbDatabase* db, std::span<RenderTarget> targets,
                               const RenderOptions& options);
