// The display list: primitives in drawing order over flat point arrays, and their bounds.
#include <sys/mman.h>

#include <cmath>
#include <cstdint>
#include <new>

#include "arxhost/render.h"

namespace arxhost::render {

// Non-finite coordinates are skipped so that a single NaN or infinite point cannot spread into the
// bounds.
void Extents::add(Pt p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    if (p.x < minX) minX = p.x;
    if (p.y < minY) minY = p.y;
    if (p.x > maxX) maxX = p.x;
    if (p.y > maxY) maxY = p.y;
}

Rgb resolveColor(Rgb c, Background bg) {
    // Flag bits mark colors that follow the background. kForeground is white on Dark and black
    // otherwise, and kBackground is the background color itself. Any other value keeps only its
    // low 24 RGB bits.
    if (c & kForeground) return bg == Background::Dark ? 0xFFFFFF : 0x000000;
    if (c & kBackground) return backgroundRgb(bg);
    return c & 0xFFFFFF;
}

Rgb backgroundRgb(Background bg) { return bg == Background::Dark ? 0x212830 : 0xFFFFFF; }

namespace {
// Narrows sizes to the 32-bit index fields that primitives store.
std::uint32_t index32(std::size_t n) { return static_cast<std::uint32_t>(n); }
// 2 MiB, the huge page size that blocks are rounded and aligned to; smaller requests go to the
// ordinary heap.
constexpr std::size_t kBig = 2u << 20;
// Whole huge pages, aligned: an unaligned start or end would be backed by small pages.
std::size_t hugeRound(std::size_t bytes) { return (bytes + kBig - 1) / kBig * kBig; }
}  // namespace

namespace detail {

// Maps one extra huge page so that an aligned block of the rounded size always fits, then unmaps
// the slack before and after it. Example: a 3 MiB request rounds to 4 MiB and maps 6 MiB. If the
// mapping starts 0.5 MiB past a 2 MiB boundary, 1.5 MiB is trimmed at the front and 0.5 MiB at the
// back.
void* allocateBig(std::size_t bytes) {
    if (bytes < kBig) return ::operator new(bytes);
    std::size_t size = hugeRound(bytes);
    void* raw =
        ::mmap(nullptr, size + kBig, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Reported as bad_alloc so that callers see the same error as from operator new.
    if (raw == MAP_FAILED) throw std::bad_alloc();
    auto start = reinterpret_cast<std::uintptr_t>(raw);
    std::uintptr_t aligned = (start + kBig - 1) / kBig * kBig;
    if (aligned > start) ::munmap(raw, aligned - start);
    if (std::size_t tail = start + size + kBig - (aligned + size))
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* p = reinterpret_cast<void*>(aligned);
    ::madvise(p, size, MADV_HUGEPAGE);  // a hint: without huge pages the memory still works
    return p;
}

// Meant for blocks from allocateBig with the same byte count. MREMAP_FIXED moves the whole rounded
// mapping onto `to`, replacing whatever was mapped there; the result is false when the kernel
// refuses.
bool movePages(void* from, std::size_t bytes, void* to) noexcept {
    std::size_t size = hugeRound(bytes);
    return ::mremap(from, size, size, MREMAP_MAYMOVE | MREMAP_FIXED, to) != MAP_FAILED;
}

// The byte count must match the one passed to allocateBig, because it alone decides whether the
// block goes back to the heap or to munmap, and how much is unmapped.
void freeBig(void* p, std::size_t bytes) noexcept {
    if (bytes < kBig)
        ::operator delete(p);
    else
        ::munmap(p, hugeRound(bytes));
}

}  // namespace detail

void DisplayList::reserve(std::size_t primitives, std::size_t points, std::size_t texts,
                          std::size_t textBytes) {
    prims_.reserve(primitives);
    pts_.reserve(points);
    texts_.reserve(texts);
    chars_.reserve(textBytes);
}

void DisplayList::append(DisplayList&& o) {
    // The text and dash counts are read before anything is appended, because o's text and dash
    // indexes must be shifted by the counts this list had.
    auto texts = index32(texts_.size()), dashes = index32(dashes_.size());
    // Points, rings, parameters and characters move over (where they land is not known
    // before); primitives and text runs are copied with their indexes shifted.
    auto pts = index32(pts_.takeAppend(std::move(o.pts_)));
    auto rings = index32(rings_.takeAppend(std::move(o.rings_)));
    auto params = index32(params_.takeAppend(std::move(o.params_)));
    std::size_t chars = chars_.takeAppend(std::move(o.chars_));
    prims_.reserve(prims_.size() + o.prims_.size());
    // Each index is shifted into the merged arrays: `first` into points, and `aux` into rings,
    // parameters or text runs depending on the kind. Dash 0 means solid and stays 0. Other dash
    // ids are 1-based and shift by the old pattern count, so o's pattern 2 after 3 patterns here
    // becomes 5.
    for (Primitive p : o.prims_) {
        p.first += pts;
        if (p.kind == PrimitiveKind::Polygon) p.aux += rings;
        if (p.kind == PrimitiveKind::Ellipse) p.aux += params;
        if (p.kind == PrimitiveKind::Text) p.aux += texts;
        if (p.dash != 0) p.dash += dashes;
        prims_.push_back(p);
    }
    texts_.reserve(texts_.size() + o.texts_.size());
    for (StoredRun r : o.texts_) {
        r.at += chars;
        texts_.push_back(r);
    }
    for (auto& d : o.dashes_) dashes_.push_back(std::move(d));
    // Merging the two corners is enough, because o's extents are already the union of its
    // primitives; an empty o leaves the bounds unchanged.
    if (!o.all_.empty()) {
        all_.add({o.all_.minX, o.all_.minY});
        all_.add({o.all_.maxX, o.all_.maxY});
    }
    // Leaves o as a fresh empty list rather than in a moved-from state.
    o = DisplayList();
}

// Returns a 1-based id: the first pattern is 1, leaving 0 for solid lines.
std::uint32_t DisplayList::addDashPattern(std::vector<double> lengths) {
    dashes_.push_back(std::move(lengths));
    return index32(dashes_.size());
}

std::span<const double> DisplayList::dashes(const Primitive& p) const {
    // Ids out of range give an empty span, handled like 0 as no pattern.
    if (p.dash == 0 || p.dash > dashes_.size()) return {};
    return dashes_[p.dash - 1];
}

void DisplayList::addPolyline(Rgb c, std::span<const Pt> pts, bool closed, std::uint32_t dash) {
    // An empty point list adds no primitive.
    if (pts.empty()) return;
    prims_.push_back({PrimitiveKind::Polyline, closed, c, index32(pts_.size()), index32(pts.size()),
                      0, 0, dash});
    pts_.append(pts.data(), pts.size());
    grow(prims_.back());
}

void DisplayList::addPolygon(Rgb c, std::span<const Pt> pts,
                             std::span<const std::uint32_t> ringSizes) {
    if (pts.empty() || ringSizes.empty()) return;
    Primitive p{PrimitiveKind::Polygon,
                true,
                c,
                index32(pts_.size()),
                index32(pts.size()),
                index32(rings_.size()),
                index32(ringSizes.size())};
    // Ring sizes become cumulative end offsets counted from the polygon's first point; for
    // example, sizes 4 and 3 store ends 4 and 7.
    std::uint32_t end = 0;
    for (std::uint32_t n : ringSizes) {
        end += n;
        rings_.push_back(end);
    }
    prims_.push_back(p);
    pts_.append(pts.data(), pts.size());
    grow(p);
}

void DisplayList::addEllipse(Rgb c, Pt center, Pt u, Pt v, double t0, double t1,
                             std::uint32_t dash) {
    // Stores the center, u and v as three points and the start and end parameters in params_; the
    // curve is center + u cos t + v sin t.
    prims_.push_back({PrimitiveKind::Ellipse, false, c, index32(pts_.size()), 3,
                      index32(params_.size()), 0, dash});
    pts_.push_back(center);
    pts_.push_back(u);
    pts_.push_back(v);
    params_.push_back({t0, t1});
    grow(prims_.back());
}

void DisplayList::addDot(Rgb c, Pt p) {
    prims_.push_back({PrimitiveKind::Dot, false, c, index32(pts_.size()), 1, 0, 0});
    pts_.push_back(p);
    grow(prims_.back());
}

void DisplayList::addInfiniteLine(Rgb c, Pt base, Pt dir, bool bothWays) {
    // The closed flag carries bothWays here, and the second point is a direction, not a position.
    prims_.push_back({PrimitiveKind::InfiniteLine, bothWays, c, index32(pts_.size()), 2, 0, 0});
    pts_.push_back(base);
    pts_.push_back(dir);
    grow(prims_.back());
}

void DisplayList::addText(Rgb c, TextRun run) {
    // A text has no points; aux is the index of its stored run.
    prims_.push_back(
        {PrimitiveKind::Text, false, c, index32(pts_.size()), 0, index32(texts_.size()), 0});
    texts_.push_back(
        {chars_.size(), run.text.size(), run.origin, run.xAxis, run.yAxis, run.advance});
    chars_.append(run.text.data(), run.text.size());
    chars_.push_back('\0');  // so a text can go to C interfaces as it is
    grow(prims_.back());
}

// The returned view covers the characters without the trailing zero, since r.size is the length of
// the original text.
TextRun DisplayList::text(const Primitive& p) const {
    const StoredRun& r = texts_[p.aux];
    return {std::string_view(chars_.data() + r.at, r.size), r.origin, r.xAxis, r.yAxis, r.advance};
}

std::span<const Pt> DisplayList::points(const Primitive& p) const {
    return {pts_.data() + p.first, p.count};
}

std::span<const std::uint32_t> DisplayList::ringEnds(const Primitive& p) const {
    return {rings_.data() + p.aux, p.auxCount};
}

Extents DisplayList::bounds(const Primitive& p) const {
    Extents e;
    switch (p.kind) {
        case PrimitiveKind::Polyline:
        case PrimitiveKind::Polygon:
            for (Pt q : points(p)) e.add(q);
            break;
        case PrimitiveKind::Dot:
        case PrimitiveKind::InfiniteLine:
            // An infinite line is bounded by its base point only; its direction adds nothing.
            e.add(pts_[p.first]);
            break;
        case PrimitiveKind::Ellipse: {
            Pt c = pts_[p.first], u = pts_[p.first + 1], v = pts_[p.first + 2];
            auto [t0, t1] = params(p);
            // The points where x or y peak, plus the ends, bound the arc.
            auto at = [&](double t) {
                e.add({c.x + u.x * std::cos(t) + v.x * std::sin(t),
                       c.y + u.y * std::cos(t) + v.y * std::sin(t)});
            };
            at(t0);
            at(t1);
            // x peaks where -u.x sin t + v.x cos t is zero, which is at atan2(v.x, u.x) plus whole
            // multiples of pi; y peaks likewise. Multiples from -4 to 4 are tried, and only angles
            // strictly inside (t0, t1) are added.
            for (double base : {std::atan2(v.x, u.x), std::atan2(v.y, u.y)}) {
                for (int k = -4; k <= 4; ++k) {
                    double t = base + k * 3.14159265358979323846;
                    if (t > t0 && t < t1) at(t);
                }
            }
            break;
        }
        case PrimitiveKind::Text: {
            const StoredRun& r = texts_[p.aux];
            // A text box spans its advance along xAxis and runs from 0.3 below the baseline to 1.0
            // above it along yAxis; all four corners are added.
            for (double a : {0.0, r.advance})
                for (double b : {-0.3, 1.0})
                    e.add({r.origin.x + r.xAxis.x * a + r.yAxis.x * b,
                           r.origin.y + r.xAxis.y * a + r.yAxis.y * b});
            break;
        }
    }
    return e;
}

void DisplayList::grow(const Primitive& p) {
    Extents e = bounds(p);
    // A primitive with no finite point leaves the overall bounds unchanged.
    if (e.empty()) return;
    all_.add({e.minX, e.minY});
    all_.add({e.maxX, e.maxY});
}

View fitView(const Extents& area, int width, int height) {
    View v;
    // A zero or negative size is taken as 1 pixel, and empty extents as the unit square.
    v.width = width > 0 ? width : 1;
    v.height = height > 0 ? height : 1;
    Extents a = area;
    if (a.empty()) a = {0, 0, 1, 1};
    double dx = a.maxX - a.minX, dy = a.maxY - a.minY;
    double span = std::max(dx, dy);
    // A single point, or a line along one axis, still needs a nonzero span. A flat axis takes the
    // larger span; when both are zero the span is 1 or a millionth of |minX|, whichever is larger.
    if (!(span > 0)) span = std::max(1.0, std::abs(a.minX) * 1e-6);
    if (dx <= 0) dx = span;
    if (dy <= 0) dy = span;
    const double fill = 0.96;  // a margin so edge lines stay inside the picture
    // The tighter axis sets the scale. For example, 100 by 50 units in an 800 by 600 view gives
    // min(8, 12) times 0.96, which is 7.68 pixels per unit.
    v.scale = std::min(v.width / dx, v.height / dy) * fill;
    double cx = (a.minX + a.maxX) / 2, cy = (a.minY + a.maxY) / 2;
    // x0 and y0 are the drawing coordinates of the view's lower-left corner, chosen so the center
    // of the extents sits in the middle of the view.
    v.x0 = cx - v.width / 2.0 / v.scale;
    v.y0 = cy - v.height / 2.0 / v.scale;
    return v;
}

}  // namespace arxhost::render
