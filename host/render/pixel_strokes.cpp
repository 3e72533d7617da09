// Thin lines painted straight into the pixels, with the outline and blend cairo uses.
//
// A line of width 1 with round caps and joins covers the pen swept along it. Its outline
// (each side offset by the pen's radius; round the pen at the caps and on the outer side
// of a joint; on the inner side through the point where the offset sides meet) is one
// polygon, two loops for a closed line, whose area a signed-area rasteriser adds up
// exactly, cell by cell. Where an inner corner does not fit on its segments the line is
// the sum of one capsule per segment less the pen at each joint, where neighbours
// overlap. Lines whose other parts come closer than a line width would count their overlap
// twice: stroke() leaves them, and strokeOverlapping() takes the union of the capsules
// (non-zero winding) sampled in rows as cairo samples it. A dashed line is cut into its
// dashes, painted together as one line when they keep apart.
#include "render/pixel_strokes.h"

#include <algorithm>
#include <array>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "render/geom.h"

namespace arxhost::render {

namespace {

constexpr double kRadius = 0.5;
// Cairo's pen for a 1 px line at its default tolerance (0.1 px): ten vertices, the first
// on the x axis.
constexpr int kPenVertices = 10;
constexpr double kPenStep = 2 * kPi / kPenVertices;

const std::array<Pt, kPenVertices>& pen() {
    static const std::array<Pt, kPenVertices> vertices = [] {
        std::array<Pt, kPenVertices> v;
        for (int i = 0; i < kPenVertices; ++i)
            v[i] = {kRadius * std::cos(kPenStep * i), kRadius * std::sin(kPenStep * i)};
        return v;
    }();
    return vertices;
}

// Points of a line that stray less than this from a chord through their neighbours are
// left out: a curve drawn with many short segments is painted with fewer, longer ones
// (cairo flattens its own curves to 0.1 px).
constexpr double kSimplify = 0.05;

// Points closer than this are one point (cairo's fixed point has 1/256 px).
constexpr double kSamePoint = 1.0 / 512;

// What is left of a dash or gap below this ends it, as in cairo's dasher (half its
// fixed point's step).
constexpr double kDashError = 1.0 / 512;

// Cairo's scan converter samples a pixel in this many rows.
constexpr int kSampleRows = 15;

// The narrowest gap between dashes painted here: the round caps of the dashes either side
// of a narrower one would overlap.
constexpr double kMinGap = 2 * kRadius + 0.05;

// Whole numbers below and above x, for coordinates of a tile (small and not negative).
inline int floorInt(double x) {
    int i = static_cast<int>(x);
    return i - (x < i);
}
inline int ceilInt(double x) {
    int i = static_cast<int>(x);
    return i + (x > i);
}

// Inline: in simplify()'s loop the segment's part is worked out once for all points.
[[gnu::always_inline]] inline double squaredDistanceToSegment(Pt p, Pt a, Pt b) {
    double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
    double ex = p.x - a.x - t * dx, ey = p.y - a.y - t * dy;
    return ex * ex + ey * ey;
}

double cross(Pt o, Pt a, Pt b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

double squaredSegmentDistance(Pt a, Pt b, Pt c, Pt d) {
    double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return 0;  // they cross
    return std::min({squaredDistanceToSegment(a, c, d), squaredDistanceToSegment(b, c, d),
                     squaredDistanceToSegment(c, a, b), squaredDistanceToSegment(d, a, b)});
}

// The angle of a vector (as atan2, within 1e-5 rad: only which pen vertices lie beyond it
// depends on it).
double angleOf(double y, double x) {
    const double ax = std::abs(x), ay = std::abs(y);
    if (ax == 0 && ay == 0) return 0;
    const bool steep = ay > ax;
    const double t = steep ? ax / ay : ay / ax, t2 = t * t;
    // atan on [0, 1].
    double a =
        t * (0.99997726 +
             t2 * (-0.33262347 +
                   t2 * (0.19354346 + t2 * (-0.11643287 + t2 * (0.05265332 + t2 * -0.01172120)))));
    if (steep) a = kPi / 2 - a;
    if (x < 0) a = kPi - a;
    return y < 0 ? -a : a;
}

// The outline cairo fills for a circle of kDotRadius about the origin: the circle as two
// Bezier halves, each cut in two until its control points lie within the tolerance of
// its chord.
std::vector<Pt> dotOutline() {
    struct Bezier {
        Pt a, b, c, d;
    };
    constexpr double kTolerance = 0.1;
    std::vector<Pt> out;
    auto error = [](const Bezier& z) {
        auto off = [&](Pt p) {
            double dx = z.d.x - z.a.x, dy = z.d.y - z.a.y, v = dx * dx + dy * dy;
            double px = p.x - z.a.x, py = p.y - z.a.y, u = px * dx + py * dy;
            if (v > 0 && u >= v) {
                px -= dx;
                py -= dy;
            } else if (v > 0 && u > 0) {
                px -= u / v * dx;
                py -= u / v * dy;
            }
            return px * px + py * py;
        };
        return std::max(off(z.b), off(z.c));
    };
    auto mid = [](Pt p, Pt q) { return Pt{(p.x + q.x) / 2, (p.y + q.y) / 2}; };
    auto split = [&](auto& self, const Bezier& z) -> void {
        if (error(z) < kTolerance * kTolerance) {
            out.push_back(z.a);
            return;
        }
        Pt ab = mid(z.a, z.b), bc = mid(z.b, z.c), cd = mid(z.c, z.d);
        Pt abc = mid(ab, bc), bcd = mid(bc, cd), m = mid(abc, bcd);
        self(self, {z.a, ab, abc, m});
        self(self, {m, bcd, cd, z.d});
    };
    const double r = kDotRadius, h = 4.0 / 3.0 * std::tan(kPi / 4) * r;
    split(split, {{r, 0}, {r, h}, {-r, h}, {-r, 0}});
    split(split, {{-r, 0}, {-r, -h}, {r, -h}, {r, 0}});
    return out;
}

}  // namespace

PixelStrokes::PixelStrokes(unsigned char* pixels, int width, int height, int stride, int top,
                           int bottom)
    : pixels_(pixels),
      width_(width),
      height_(height),
      stride_(stride),
      top_(top),
      bottom_(bottom),
      cells_(static_cast<std::size_t>(kMaxSide + 4) * (kMaxSide + 4), 0.0f),
      covers_(kMaxSide + 8),  // a tile's row: at most kMaxSide + 5 cells
      rowFirst_(kMaxSide + 4),
      rowLast_(kMaxSide + 4) {}

bool PixelStrokes::prepare(std::span<const Pt> px, bool closed, bool simplified) {
    if (px.empty()) return false;
    double minX = px[0].x, maxX = minX, minY = px[0].y, maxY = minY;
    for (Pt p : px) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // The tile holds the pen around every point with a cell to spare on each side (the
    // rasteriser writes one cell right of an edge).
    if (maxX - minX > kMaxSide || maxY - minY > kMaxSide) return false;
    if (minX < -kMaxSide || minY < -kMaxSide || maxX > width_ + kMaxSide ||
        maxY > height_ + kMaxSide)
        return false;  // far off the picture (and past what an int holds)
    ox_ = static_cast<int>(std::floor(minX)) - 1;
    oy_ = static_cast<int>(std::floor(minY)) - 1;
    tileWidth_ = static_cast<int>(std::ceil(maxX)) - ox_ + 3;
    tileHeight_ = static_cast<int>(std::ceil(maxY)) - oy_ + 2;
    if (ox_ < 0 || oy_ < 0 || ox_ + tileWidth_ > width_ || oy_ + tileHeight_ > height_)
        return false;

    warmRows();
    path_.clear();
    for (Pt p : px) {
        Pt q{p.x - ox_, p.y - oy_};
        if (path_.empty() || std::abs(q.x - path_.back().x) >= kSamePoint ||
            std::abs(q.y - path_.back().y) >= kSamePoint)
            path_.push_back(q);
    }
    if (closed && path_.size() > 2 && std::abs(path_[0].x - path_.back().x) < kSamePoint &&
        std::abs(path_[0].y - path_.back().y) < kSamePoint)
        path_.pop_back();
    if (simplified) simplify(closed);
    return true;
}

void PixelStrokes::warmRows() const {
    // A big drawing seen whole puts its small lines all over the picture, so the pixels a
    // line is blended into are rarely in the cache: they are asked for now, and arrive
    // while its outline is worked out.
    constexpr int kMaxLines = 48;
    const int y0 = std::max(oy_, top_), y1 = std::min(oy_ + tileHeight_, bottom_);
    const int lines = (tileWidth_ * 4 + 127) / 64;
    if (y0 >= y1 || (y1 - y0) * lines > kMaxLines) return;
    for (int y = y0; y < y1; ++y) {
        const unsigned char* row = pixels_ + static_cast<std::size_t>(y) * stride_ + ox_ * 4;
        for (int k = 0; k < lines; ++k) __builtin_prefetch(row + k * 64, 1);
    }
}

void PixelStrokes::simplify(bool closed) {
    if (path_.size() < 3) return;
    if (closed) path_.push_back(path_[0]);
    // From each point kept, the furthest point whose chord passes within the tolerance of
    // every point between (a bounded run, so a long line costs linear time).
    constexpr std::size_t kMaxRun = 16;
    std::size_t kept = 1, anchor = 0;
    const std::size_t n = path_.size();
    while (anchor + 1 < n) {
        std::size_t end = anchor + 1;
        while (end + 1 < n && end + 1 - anchor <= kMaxRun) {
            bool near = true;
            for (std::size_t k = anchor + 1; k <= end && near; ++k)
                near = squaredDistanceToSegment(path_[k], path_[anchor], path_[end + 1]) <=
                       kSimplify * kSimplify;
            if (!near) break;
            ++end;
        }
        path_[kept++] = path_[end];
        anchor = end;
    }
    path_.resize(kept);
    if (closed) path_.pop_back();
}

bool PixelStrokes::stroke(std::span<const Pt> px, bool closed, bool convex, Rgb rgb) {
    if (!prepare(px, closed, true)) return false;
    if (oy_ + tileHeight_ <= top_ || oy_ >= bottom_) return true;
    startCells();
    if (!addLine(closed, convex)) return false;
    blend(rgb);
    return true;
}

bool PixelStrokes::addLine(bool closed, bool convex) {
    // Two points closed on themselves draw the same capsule as the open segment.
    if (path_.size() <= 2) closed = false;
    const std::size_t n = path_.size();
    const std::size_t segments = n == 1 ? 0 : closed ? n : n - 1;
    segs_.clear();
    for (std::size_t i = 0; i < segments; ++i) {
        Pt a = path_[i], b = path_[(i + 1) % n];
        double dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
        // A segment of no length has no direction: a small loop simplified to its ends,
        // which meet, is left to cairo.
        if (!(len > 0) || !std::isfinite(len)) return false;
        Pt d{dx / len, dy / len};
        segs_.push_back({d, {-d.y * kRadius, d.x * kRadius}, len});
    }
    // The turn at each joint: sine and cosine.
    turns_.assign(n, {0, 1});
    for (std::size_t j = closed ? 0 : 1; j < (closed ? n : n - 1); ++j) {
        const Pt in = segs_[(j + segments - 1) % segments].d, out = segs_[j].d;
        turns_[j] = {in.x * out.y - in.y * out.x, in.x * out.x + in.y * out.y};
    }
    const int loopSign = closed ? convexSign() : 0;
    // Parts that are not neighbours must stay a line width apart (as they do round a
    // convex polygon, whose inner side is the polygon shrunk, and along a convex arc, as
    // far as its outline goes).
    auto partsApart = [&] {
        if (segments <= 2) return true;
        if (segments > 64) return false;
        for (std::size_t i = 0; i < segments; ++i)
            for (std::size_t j = i + 2; j < segments; ++j) {
                if (closed && i == 0 && j == segments - 1) continue;
                if (squaredSegmentDistance(path_[i], path_[i + 1], path_[j], path_[(j + 1) % n]) <
                    4 * kRadius * kRadius)
                    return false;
            }
        return true;
    };
    const bool apart = convex || loopSign != 0 || partsApart();
    if (!apart) return false;

    if (segments == 0) {
        const Pt c = path_[0];
        last_ = {c.x + pen()[0].x, c.y + pen()[0].y};
        for (int i = 1; i <= kPenVertices; ++i) {
            const Pt& p = pen()[i % kPenVertices];
            to({c.x + p.x, c.y + p.y});
        }
    } else if (!outline(closed, loopSign)) {
        // Capsules overlap only in the pen at their joint when no turn is sharper than a
        // right angle (and in a sliver beside it, small next to a pixel), and parts that
        // are not neighbours stay apart.
        for (std::size_t j = closed ? 0 : 1; j < (closed ? n : n - 1); ++j) {
            const Pt in = segs_[(j + segments - 1) % segments].d, out = segs_[j].d;
            if (in.x * out.x + in.y * out.y < 0) return false;
        }
        if ((convex || loopSign != 0) && !partsApart()) return false;
        for (std::size_t i = 0; i < segments; ++i) capsule(path_[i], path_[(i + 1) % n]);
        for (std::size_t j = closed ? 0 : 1; j < (closed ? n : n - 1); ++j) subtractPen(path_[j]);
    }
    return true;
}

bool PixelStrokes::dashed(std::span<const Pt> px, bool closed, std::span<const double> dashes,
                          Rgb rgb) {
    // Every dash longer than nothing (cairo draws a dash of no length as a dot of its own
    // making) and every gap wider than the line, so that neighbouring dashes keep apart
    // where the line runs straight.
    if (dashes.empty() || dashes.size() % 2) return false;
    for (std::size_t i = 0; i < dashes.size(); ++i)
        if (!std::isfinite(dashes[i]) || !(dashes[i] > (i % 2 ? kMinGap : 0))) return false;
    if (!prepare(px, closed, true)) return false;
    if (oy_ + tileHeight_ <= top_ || oy_ >= bottom_) return true;
    if (!cutDashes(closed, dashes)) return false;

    // Dashes of one line are one shape to cairo (their union); painted one by one they
    // must not overlap.
    const std::size_t count = dashStarts_.size();
    auto dash = [&](std::size_t i) {
        const std::size_t end = i + 1 < count ? dashStarts_[i + 1] : dashPoints_.size();
        return std::span<const Pt>(dashPoints_.data() + dashStarts_[i], end - dashStarts_[i]);
    };
    constexpr std::size_t kMaxPairs = 1u << 14;
    const std::size_t segments = dashPoints_.size();
    if (segments * segments > kMaxPairs) return false;
    auto distance = [](std::span<const Pt> a, std::size_t i, std::span<const Pt> b, std::size_t j) {
        const Pt a1 = a[std::min(i + 1, a.size() - 1)], b1 = b[std::min(j + 1, b.size() - 1)];
        return squaredSegmentDistance(a[i], a1, b[j], b1);
    };
    auto apart = [&] {
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t j = i + 1; j < count; ++j) {
                const auto a = dash(i), b = dash(j);
                for (std::size_t u = 0; u + 1 < std::max<std::size_t>(a.size(), 2); ++u)
                    for (std::size_t v = 0; v + 1 < std::max<std::size_t>(b.size(), 2); ++v)
                        if (distance(a, u, b, v) < 4 * kRadius * kRadius) return false;
            }
        return true;
    };

    startCells();
    if (apart()) {
        bool painted = true;
        for (std::size_t i = 0; i < count && painted; ++i) {
            const auto d = dash(i);
            path_.assign(d.begin(), d.end());
            painted = addLine(false, false);
        }
        if (painted) {
            blend(rgb);
            return true;
        }
        discard();
        startCells();
    }
    // Dashes that come near each other or themselves (across a sharp turn, along a small
    // curve): their union, sampled as cairo samples it.
    sampled_.clear();
    collecting_ = true;
    for (std::size_t i = 0; i < count; ++i) addCapsules(dash(i), false);
    collecting_ = false;
    sampleUnion();
    blend(rgb);
    return true;
}

bool PixelStrokes::cutDashes(bool closed, std::span<const double> dashes) {
    // Along the line from its start, as cairo dashes a path: the first dash from the
    // start, each dash round the corners it spans. A closed line that ends in a dash
    // joins it to its first (which starts at the start).
    dashPoints_.clear();
    dashStarts_.clear();
    const std::size_t n = path_.size();
    if (n < 2) return false;
    auto add = [&](Pt q) {
        if (dashPoints_.size() > dashStarts_.back()) {
            const Pt last = dashPoints_.back();
            if (std::abs(q.x - last.x) < kSamePoint && std::abs(q.y - last.y) < kSamePoint) return;
        }
        dashPoints_.push_back(q);
    };
    std::size_t k = 0;
    double left = dashes[0];
    bool on = true;
    dashStarts_.push_back(0);
    add(path_[0]);
    const std::size_t segments = closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const Pt a = path_[i], b = path_[(i + 1) % n];
        const double dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
        // Step to the end of the dash or gap, or of the segment; a dash or gap that has
        // less than cairo's fixed-point error left ends there (so a dash may start right
        // at the end of the line: a dot).
        for (double remain = len; remain > 0;) {
            const double step = std::min(left, remain);
            remain -= step;
            left -= step;
            const double t = (len - remain) / len;
            const Pt q = remain > 0 ? Pt{a.x + dx * t, a.y + dy * t} : b;
            if (on) add(q);
            if (left < kDashError) {
                on = !on;
                k = (k + 1) % dashes.size();
                left += dashes[k];
                if (on) {
                    dashStarts_.push_back(dashPoints_.size());
                    add(q);
                }
            }
        }
    }
    if (!on) {
        // The last gap: no dash starts after it.
        if (dashPoints_.size() == dashStarts_.back()) dashStarts_.pop_back();
    } else if (closed) {
        // A dash running over the start: the first and the last are one.
        if (dashStarts_.size() == 1) return false;  // one dash all round: a loop of its own
        const std::size_t last = dashStarts_.back();
        const std::size_t firstEnd = dashStarts_[1];
        std::vector<Pt>& joined = next_;
        joined.assign(dashPoints_.begin() + last, dashPoints_.end());
        for (std::size_t i = 1; i < firstEnd; ++i) joined.push_back(dashPoints_[i]);
        dashPoints_.erase(dashPoints_.begin() + last, dashPoints_.end());
        dashPoints_.erase(dashPoints_.begin(), dashPoints_.begin() + firstEnd);
        dashStarts_.pop_back();
        dashStarts_.erase(dashStarts_.begin());
        for (std::size_t& s : dashStarts_) s -= firstEnd;
        dashStarts_.push_back(dashPoints_.size());
        dashPoints_.insert(dashPoints_.end(), joined.begin(), joined.end());
    }
    return !dashStarts_.empty();
}

bool PixelStrokes::strokeOverlapping(std::span<const Pt> px, bool closed, Rgb rgb) {
    if (!prepare(px, closed, true)) return false;
    if (oy_ + tileHeight_ <= top_ || oy_ >= bottom_) return true;
    // Every segment's capsule, the same way round: where they overlap the winding number
    // is more than one, and the union is what the rows sample.
    sampled_.clear();
    collecting_ = true;
    addCapsules(path_, closed);
    collecting_ = false;
    startCells();
    sampleUnion();
    blend(rgb);
    return true;
}

void PixelStrokes::addCapsules(std::span<const Pt> line, bool closed) {
    const std::size_t n = line.size();
    if (n <= 2) closed = false;
    const std::size_t segments = n <= 1 ? 0 : closed ? n : n - 1;
    if (n == 1) capsule(line[0], line[0]);
    for (std::size_t i = 0; i < segments; ++i) capsule(line[i], line[(i + 1) % n]);
}

void PixelStrokes::startCells() {
    std::fill(rowFirst_.begin(), rowFirst_.begin() + tileHeight_, tileWidth_);
    std::fill(rowLast_.begin(), rowLast_.begin() + tileHeight_, -1);
}

void PixelStrokes::put(Pt a, Pt b) {
    if (!collecting_) {
        edge(a, b);
        return;
    }
    // The sample rows the edge crosses: those whose middle lies from its top on to
    // before its bottom.
    const int dir = a.y < b.y ? 1 : -1;
    if (dir < 0) std::swap(a, b);
    const int first = ceilInt(a.y * kSampleRows - 0.5), end = ceilInt(b.y * kSampleRows - 0.5);
    if (first >= end) return;
    const double dxdy = (b.x - a.x) / (b.y - a.y);
    const double x = a.x + ((first + 0.5) / kSampleRows - a.y) * dxdy;
    sampled_.push_back({x, dxdy / kSampleRows, first, end, dir});
}

void PixelStrokes::sampleUnion() {
    std::sort(sampled_.begin(), sampled_.end(),
              [](const SampledEdge& a, const SampledEdge& b) { return a.first < b.first; });
    constexpr double kWeight = 1.0 / kSampleRows;
    // Adds a run of one sample row's cover from x0 to x1 into the cells of pixel row y,
    // as differences along the row (blend() sums them up).
    auto span = [&](int y, double x0, double x1) {
        float* row = &cells_[static_cast<std::size_t>(y) * tileWidth_];
        const int i0 = floorInt(x0), i1 = floorInt(x1);
        const double f0 = x0 - i0, f1 = x1 - i1;
        row[i0] += static_cast<float>(kWeight * (1 - f0));
        row[i0 + 1] += static_cast<float>(kWeight * f0);
        row[i1] -= static_cast<float>(kWeight * (1 - f1));
        row[i1 + 1] -= static_cast<float>(kWeight * f1);
        rowFirst_[y] = std::min(rowFirst_[y], i0);
        rowLast_[y] = std::max(rowLast_[y], i1 + 1);
    };
    // The edges crossing the current row, kept in order of x: from one row to the next
    // the order hardly changes. An edge leaves the list as soon as its last row is done,
    // in the pass that steps it on.
    active_.clear();
    std::size_t next = 0;
    for (int r = sampled_.empty() ? 0 : sampled_.front().first;
         next < sampled_.size() || !active_.empty(); ++r) {
        if (active_.empty()) r = std::max(r, sampled_[next].first);  // rows between shapes
        for (; next < sampled_.size() && sampled_[next].first <= r; ++next) {
            const SampledEdge& e = sampled_[next];
            active_.push_back({e.x, e.step, e.end, e.dir});
        }
        ActiveEdge* a = active_.data();
        const std::size_t n = active_.size();
        for (std::size_t k = 1; k < n; ++k) {
            if (!(a[k - 1].x > a[k].x)) continue;
            const ActiveEdge e = a[k];
            std::size_t at = k;
            do {
                a[at] = a[at - 1];
            } while (--at > 0 && a[at - 1].x > e.x);
            a[at] = e;
        }
        int winding = 0;
        double start = 0;
        std::size_t kept = 0;
        for (std::size_t k = 0; k < n; ++k) {
            ActiveEdge e = a[k];
            if (winding == 0) start = e.x;
            winding += e.dir;
            if (winding == 0 && e.x > start) span(r / kSampleRows, start, e.x);
            e.x += e.step;
            if (e.end > r + 1) a[kept++] = e;
        }
        active_.resize(kept);
    }
}

void PixelStrokes::discard() {
    for (int y = 0; y < tileHeight_; ++y) {
        if (rowLast_[y] < rowFirst_[y]) continue;
        float* row = &cells_[static_cast<std::size_t>(y) * tileWidth_];
        std::fill(row + rowFirst_[y], row + rowLast_[y] + 1, 0.0f);
    }
}

int PixelStrokes::convexSign() const {
    bool left = false, right = false;
    double total = 0;
    for (const auto& [sin, cos] : turns_) {
        left = left || sin > 1e-12;
        right = right || sin < -1e-12;
        // A turn right back is +pi or -pi by the sign of its zero; any other is known
        // well enough from angleOf() (the total is a whole number of turns).
        total += sin == 0 && cos < 0 ? std::atan2(sin, cos) : angleOf(sin, cos);
    }
    // One way round, once (a star turns one way too, but twice or more).
    if (left == right || std::abs(std::abs(total) - 2 * kPi) > 0.1) return 0;
    return left ? 1 : -1;
}

void PixelStrokes::shrunk(int loopSign) {
    // The polygon cut by each of its sides moved inwards by the pen's radius.
    ring_.assign(path_.begin(), path_.end());
    const std::size_t n = path_.size();
    for (std::size_t i = 0; i < n && !ring_.empty(); ++i) {
        const Pt a = path_[i];
        const Pt in{segs_[i].n.x * loopSign, segs_[i].n.y * loopSign};
        auto depth = [&](Pt q) {
            return (q.x - a.x) * in.x + (q.y - a.y) * in.y - kRadius * kRadius;
        };
        next_.clear();
        for (std::size_t k = 0; k < ring_.size(); ++k) {
            const Pt p = ring_[k], q = ring_[(k + 1) % ring_.size()];
            const double dp = depth(p), dq = depth(q);
            if (dp >= 0) next_.push_back(p);
            if ((dp >= 0) != (dq >= 0)) {
                const double t = dp / (dp - dq);
                next_.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
            }
        }
        ring_.swap(next_);
    }
}

bool PixelStrokes::fill(std::span<const Pt> ring, Rgb rgb) {
    if (!prepare(ring, true, false)) return false;
    if (oy_ + tileHeight_ <= top_ || oy_ >= bottom_) return true;
    const std::size_t n = path_.size();
    // A ring that crosses itself has parts of either sign, which cancel where a pixel
    // holds both.
    constexpr std::size_t kMaxCorners = 16;
    if (n < 3 || n > kMaxCorners) return false;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;
            const Pt a = path_[i], b = path_[i + 1], c = path_[j], d = path_[(j + 1) % n];
            const double d1 = cross(a, b, c), d2 = cross(a, b, d);
            const double d3 = cross(c, d, a), d4 = cross(c, d, b);
            if (((d1 >= 0) != (d2 >= 0) || d1 == 0 || d2 == 0) &&
                ((d3 >= 0) != (d4 >= 0) || d3 == 0 || d4 == 0))
                return false;
        }
    startCells();
    last_ = path_.back();
    for (Pt q : path_) to(q);
    blend(rgb);
    return true;
}

bool PixelStrokes::dot(Pt c, Rgb rgb) {
    static const std::vector<Pt> outline = dotOutline();
    if (!prepare(std::span<const Pt>(&c, 1), false, false)) return false;
    if (oy_ + tileHeight_ <= top_ || oy_ >= bottom_) return true;
    startCells();
    const Pt at = path_[0];
    last_ = {at.x + outline.back().x, at.y + outline.back().y};
    for (Pt q : outline) to({at.x + q.x, at.y + q.y});
    blend(rgb);
    return true;
}

void PixelStrokes::to(Pt q) {
    edge(last_, q);
    last_ = q;
}

void PixelStrokes::fan(Pt c, Pt from, double sweep) {
    const double alpha = angleOf(from.y, from.x);
    const int k0 = floorInt(alpha / kPenStep + kPenVertices) + 1 - kPenVertices;
    const int k1 = ceilInt((alpha + sweep) / kPenStep + kPenVertices) - 1 - kPenVertices;
    for (int k = k0; k <= k1; ++k) {
        const Pt& p = pen()[(k + 2 * kPenVertices) % kPenVertices];
        to({c.x + p.x, c.y + p.y});
    }
}

bool PixelStrokes::outline(bool closed, int loopSign) {
    const std::size_t n = path_.size(), segments = segs_.size();
    // How far the inner corner of each joint reaches back along the segments beside it;
    // the corners of a segment must fit on it.
    std::vector<double>& reach = reach_;
    reach.assign(n, 0.0);
    bool fits = true;
    for (std::size_t j = closed ? 0 : 1; j < (closed ? n : n - 1); ++j) {
        const auto [sin, cos] = turns_[j];
        // A line that turns back on itself has no inner corner.
        if (!(1 + cos > 1e-6)) return false;
        reach[j] = kRadius * std::abs(sin) / (1 + cos);
    }
    for (std::size_t i = 0; i < segments; ++i)
        fits = fits && reach[i] + reach[(i + 1) % n] <= segs_[i].len;
    if (!fits && loopSign == 0) return false;

    // Around the outline with the angle growing: forward along the right side (-n), round
    // the cap at the end, back along the left side (+n), round the cap at the start. At a
    // joint the outer side turns round the pen, the inner side takes the corner where the
    // two offset lines meet. A closed line has no caps: its two sides are loops.
    auto right = [&](std::size_t j) {
        const Segment& in = segs_[(j + segments - 1) % segments];
        const Segment& out = segs_[j % segments];
        const Pt p = path_[j % n];
        const auto [sin, cos] = turns_[j % n];
        if (sin > 0) {
            to({p.x - in.n.x, p.y - in.n.y});
            fan(p, {-in.n.x, -in.n.y}, angleOf(sin, cos));
            to({p.x - out.n.x, p.y - out.n.y});
        } else {
            to({p.x - (in.n.x + out.n.x) / (1 + cos), p.y - (in.n.y + out.n.y) / (1 + cos)});
        }
    };
    auto left = [&](std::size_t j) {
        const Segment& in = segs_[(j + segments - 1) % segments];
        const Segment& out = segs_[j % segments];
        const Pt p = path_[j % n];
        const auto [sin, cos] = turns_[j % n];
        if (sin < 0) {
            to({p.x + out.n.x, p.y + out.n.y});
            fan(p, out.n, angleOf(-sin, cos));
            to({p.x + in.n.x, p.y + in.n.y});
        } else {
            to({p.x + (in.n.x + out.n.x) / (1 + cos), p.y + (in.n.y + out.n.y) / (1 + cos)});
        }
    };
    if (closed) {
        const Pt p = path_[0];
        const Pt in = segs_[segments - 1].n, out = segs_[0].n;
        const auto [sin, cos] = turns_[0];
        // Each loop starts where its joint at the first point ends. A convex loop whose
        // corners do not fit has for its inner side what is left of the polygon shrunk
        // by the pen (maybe nothing).
        if (fits || loopSign > 0) {
            last_ = sin > 0
                        ? Pt{p.x - out.x, p.y - out.y}
                        : Pt{p.x - (in.x + out.x) / (1 + cos), p.y - (in.y + out.y) / (1 + cos)};
            for (std::size_t j = 1; j <= n; ++j) right(j);
        }
        if (fits || loopSign < 0) {
            last_ = sin < 0
                        ? Pt{p.x + in.x, p.y + in.y}
                        : Pt{p.x + (in.x + out.x) / (1 + cos), p.y + (in.y + out.y) / (1 + cos)};
            for (std::size_t j = n; j-- > 0;) left(j);
        }
        if (!fits) {
            shrunk(loopSign);
            if (loopSign > 0) std::reverse(ring_.begin(), ring_.end());
            if (!ring_.empty()) {
                last_ = ring_.back();
                for (Pt q : ring_) to(q);
            }
        }
        return true;
    }
    const Pt first = path_[0], end = path_[n - 1];
    const Pt n0 = segs_[0].n, nEnd = segs_[segments - 1].n;
    last_ = {first.x - n0.x, first.y - n0.y};
    const Pt start = last_;
    for (std::size_t j = 1; j + 1 < n; ++j) right(j);
    to({end.x - nEnd.x, end.y - nEnd.y});
    fan(end, {-nEnd.x, -nEnd.y}, kPi);
    to({end.x + nEnd.x, end.y + nEnd.y});
    for (std::size_t j = n - 1; j-- > 1;) left(j);
    to({first.x + n0.x, first.y + n0.y});
    fan(first, n0, kPi);
    to(start);
    return true;
}

void PixelStrokes::edge(Pt a, Pt b) {
    if (a.y == b.y) return;
    double dir = 1;
    if (a.y > b.y) {
        std::swap(a, b);
        dir = -1;
    }
    const double dxdy = (b.x - a.x) / (b.y - a.y);
    const int yEnd = ceilInt(b.y);
    int y = static_cast<int>(a.y);
    if (y + 1 == yEnd && a.y >= 0) {
        // Most edges (the pen's sides, short chords) lie within one row: the loop below
        // once, its clamps to the row's top and bottom falling away.
        cell(y, a.x, a.x + dxdy * (b.y - a.y), (b.y - a.y) * dir);
        return;
    }
    double x = a.x;
    for (; y < yEnd; ++y) {
        const double dy = std::min(y + 1.0, b.y) - std::max(static_cast<double>(y), a.y);
        const double xNext = x + dxdy * dy;
        cell(y, x, xNext, dy * dir);
        x = xNext;
    }
}

void PixelStrokes::cell(int y, double x, double xNext, double d) {
    const double x0 = std::min(x, xNext), x1 = std::max(x, xNext);
    const int x0i = floorInt(x0), x1i = ceilInt(x1);
    const double x0Floor = x0i, x1Ceil = x1i;
    float* row = &cells_[static_cast<std::size_t>(y) * tileWidth_];
    rowFirst_[y] = std::min(rowFirst_[y], x0i);
    rowLast_[y] = std::max(rowLast_[y], std::max(x1i, x0i + 1));
    if (x1i <= x0i + 1) {
        // Within one cell: the part right of the edge's mean x spills into the next.
        const double right = 0.5 * (x + xNext) - x0Floor;
        row[x0i] += static_cast<float>(d - d * right);
        row[x0i + 1] += static_cast<float>(d * right);
        return;
    }
    const double s = 1 / (x1 - x0);
    const double x0f = x0 - x0Floor;
    const double a0 = 0.5 * s * (1 - x0f) * (1 - x0f);
    const double x1f = x1 - x1Ceil + 1;
    const double am = 0.5 * s * x1f * x1f;
    row[x0i] += static_cast<float>(d * a0);
    if (x1i == x0i + 2) {
        row[x0i + 1] += static_cast<float>(d * (1 - a0 - am));
    } else {
        const double a1 = s * (1.5 - x0f);
        row[x0i + 1] += static_cast<float>(d * (a1 - a0));
        for (int xi = x0i + 2; xi < x1i - 1; ++xi) row[xi] += static_cast<float>(d * s);
        const double a2 = a1 + (x1i - x0i - 3) * s;
        row[x1i - 1] += static_cast<float>(d * (1 - a2 - am));
    }
    row[x1i] += static_cast<float>(d * am);
}

void PixelStrokes::capsule(Pt a, Pt b) {
    const auto& v = pen();
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
    if (len == 0) {
        for (int i = 0; i < kPenVertices; ++i) {
            Pt p = v[i], q = v[(i + 1) % kPenVertices];
            put({a.x + p.x, a.y + p.y}, {a.x + q.x, a.y + q.y});
        }
        return;
    }
    // Around the outline with the angle growing: the offset point left of a, the cap at a
    // (the pen's vertices strictly between the two offset points), the offset points right
    // of a and b, the cap at b.
    const Pt n{-dy / len * kRadius, dx / len * kRadius};
    Pt last{a.x + n.x, a.y + n.y};
    const Pt first = last;
    auto to = [&](Pt q) {
        put(last, q);
        last = q;
    };
    auto cap = [&](Pt c, double from) {
        const int k0 = static_cast<int>(std::floor(from / kPenStep)) + 1;
        const int k1 = static_cast<int>(std::ceil((from + kPi) / kPenStep)) - 1;
        for (int k = k0; k <= k1; ++k) {
            const Pt& p = v[((k % kPenVertices) + kPenVertices) % kPenVertices];
            to({c.x + p.x, c.y + p.y});
        }
    };
    const double theta = angleOf(n.y, n.x);
    cap(a, theta);
    to({a.x - n.x, a.y - n.y});
    to({b.x - n.x, b.y - n.y});
    cap(b, theta + kPi);
    to({b.x + n.x, b.y + n.y});
    to(first);
}

void PixelStrokes::subtractPen(Pt c) {
    const auto& v = pen();
    for (int i = 0; i < kPenVertices; ++i) {
        Pt p = v[(i + 1) % kPenVertices], q = v[i];  // the other way round: taken away
        edge({c.x + p.x, c.y + p.y}, {c.x + q.x, c.y + q.y});
    }
}

namespace {

// blendRow(), inline in the painters' own loop.
[[gnu::always_inline]] inline void blendCovers(std::uint32_t src, const std::uint8_t* cover,
                                               std::uint32_t* out, int n) {
    int x = 0;
#ifdef __SSE2__
    // Two pixels in eight 16-bit lanes; in each, src * a / 255 + dst * (255 - a) / 255 with
    // every product rounded as blendOver() rounds it (they fit in 16 bits), saturated at
    // 255 by the pack.
    const __m128i zero = _mm_setzero_si128();
    const __m128i s = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(src)), zero);
    const __m128i full = _mm_set1_epi16(255), half = _mm_set1_epi16(0x80);
    auto mul = [&](__m128i v, __m128i m) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(v, m), half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    for (; x + 2 <= n; x += 2) {
        const int a0 = cover[x], a1 = cover[x + 1];
        if ((a0 | a1) == 0) continue;
        if ((a0 & a1) == 255) {
            out[x] = out[x + 1] = src;
            continue;
        }
        const __m128i aa = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(a0)),
                                              _mm_set1_epi16(static_cast<short>(a1)));
        void* at = out + x;
        const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(static_cast<const __m128i*>(at)), zero);
        const __m128i sum = _mm_add_epi16(mul(s, aa), mul(d, _mm_sub_epi16(full, aa)));
        _mm_storel_epi64(static_cast<__m128i*>(at), _mm_packus_epi16(sum, zero));
    }
#endif
    for (; x < n; ++x) {
        const std::uint32_t a = cover[x];
        if (a == 255)
            out[x] = src;
        else if (a)
            out[x] = blendOver(src, a, out[x]);
    }
}

}  // namespace

void PixelStrokes::blend(Rgb rgb) {
    const std::uint32_t src = 0xFF000000u | (rgb & 0xFFFFFFu);
    for (int y = 0; y < tileHeight_; ++y) {
        if (rowLast_[y] < rowFirst_[y]) continue;
        float* row = &cells_[static_cast<std::size_t>(y) * tileWidth_];
        if (oy_ + y < top_ || oy_ + y >= bottom_) {
            std::fill(row + rowFirst_[y], row + rowLast_[y] + 1, 0.0f);
            continue;
        }
        auto* out = reinterpret_cast<std::uint32_t*>(pixels_ +
                                                     static_cast<std::size_t>(oy_ + y) * stride_) +
                    ox_;
        // The covers first (a running sum along the row), then the pixels, blended
        // together.
        const int first = rowFirst_[y], count = rowLast_[y] - first + 1;
        std::uint8_t* cover = covers_.data();
        double acc = 0;
        for (int i = 0; i < count; ++i) {
            acc += row[first + i];
            row[first + i] = 0;
            cover[i] = static_cast<std::uint8_t>(std::min(1.0, std::abs(acc)) * 255 + 0.5);
        }
        blendCovers(src, cover, out + first, count);
    }
}

void blendRow(std::uint32_t src, const std::uint8_t* cover, std::uint32_t* out, int n) {
    blendCovers(src, cover, out, n);
}

}  // namespace arxhost::render
