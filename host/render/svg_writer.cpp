// SVG back end: one path per primitive, coordinates in pixels with two decimals.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "render/number_text.h"
#include "render/output.h"
#include "render/text_metrics.h"

namespace arxhost::render {

namespace {

// Deleter that lets a unique_ptr close the output file on every early return. A null handle is
// skipped.
struct FileCloser {
    void operator()(std::FILE* f) const noexcept {
        if (f) std::fclose(f);
    }
};

// A piece of the picture's text, numbers formatted straight into it; it grows as needed
// and is reused from one piece to the next.
class SvgOut {
  public:
    // Starts with a 1 MiB buffer. p_ is the write position and end_ is one past the capacity.
    SvgOut() : buf_(new char[kStart]), p_(buf_.get()), end_(p_ + kStart) {}
    void raw(std::string_view s) {
        room(s.size());
        std::memcpy(p_, s.data(), s.size());
        p_ += s.size();
    }
    void put(char c) {
        room(1);
        *p_++ = c;
    }
    // Reserves kNumberRoom before formatting, so number() writes with no bound check of its own.
    void num(double v, int decimals = 2) {
        room(kNumberRoom);
        number(v, decimals);
    }
    // A point, "12.5 7", after a path command letter when one is given ("L12.5 7").
    void pt(Pt p) {
        // Room for both numbers and the space between them is reserved at once, because the writes
        // that follow do not check again.
        room(2 * kNumberRoom + 1);
        number(p.x, 2);
        *p_++ = ' ';
        number(p.y, 2);
    }
    void pt(char command, Pt p) {
        put(command);
        pt(p);
    }
    void color(Rgb c) {
        room(8);
        // Only the low 24 bits of the colour are formatted.
        p_ = writeHexColor(p_, c & 0xFFFFFFu);
    }
    // The six numbers of a text transform as "%.4g %.4g %.4g %.4g %.2f %.2f".
    void matrix(const TextMatrix& m) {
        // Six numbers, each followed by at most one separator, bound the space. In SVG's matrix(a
        // b c d e f), e and f are the translation and get two decimals.
        room(6 * (kNumberRoom + 1));
        for (double x : {m.a, m.b, m.c, m.d}) {
            p_ = writeGeneral(p_, x, 4);
            *p_++ = ' ';
        }
        p_ = writeFixed(p_, m.e, 2, false);
        *p_++ = ' ';
        p_ = writeFixed(p_, m.f, 2, false);
    }
    // Only these four characters are replaced. Every other byte, including the bytes of UTF-8
    // sequences, is copied unchanged.
    void escaped(std::string_view s) {
        for (char c : s) {
            switch (c) {
                case '&':
                    raw("&amp;");
                    break;
                case '<':
                    raw("&lt;");
                    break;
                case '>':
                    raw("&gt;");
                    break;
                case '"':
                    raw("&quot;");
                    break;
                default:
                    put(c);
            }
        }
    }
    // The view is valid only until a later write grows the buffer or clear() is called.
    std::string_view text() const {
        return {buf_.get(), static_cast<std::size_t>(p_ - buf_.get())};
    }
    // Keeps the allocation, so later pieces reuse a buffer that has already grown.
    void clear() { p_ = buf_.get(); }

  private:
    static constexpr std::size_t kStart = 1u << 20;
    void number(double v, int decimals) {
        // kHalfUnit[d] is half a unit of the last printed digit, so decimals must lie in 0..4.
        static constexpr double kHalfUnit[] = {0.5, 0.05, 0.005, 0.0005, 0.00005};
        // NaN, infinities and magnitudes above 1e12 are written as 0, which keeps every number's
        // length bounded.
        if (!std::isfinite(v) || std::abs(v) > 1e12) v = 0;
        // For example, with 2 decimals -0.004 would print as "-0.00", so it becomes 0 first.
        if (std::abs(v) < kHalfUnit[decimals]) v = 0;  // no "-0"
        p_ = writeFixed(p_, v, decimals, true);
    }
    void room(std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) >= n) return;
        std::size_t used = static_cast<std::size_t>(p_ - buf_.get());
        std::size_t cap = static_cast<std::size_t>(end_ - buf_.get());
        while (cap - used < n) cap *= 2;
        std::unique_ptr<char[]> grown(new char[cap]);
        std::memcpy(grown.get(), buf_.get(), used);
        buf_ = std::move(grown);
        p_ = buf_.get() + used;
        end_ = buf_.get() + cap;
    }
    std::unique_ptr<char[]> buf_;
    char* p_;
    char* end_;
};

// Writes the curve c + u cos t + v sin t for t from t0 to t1, where u and v are conjugate
// semi-axes already in pixels.
void ellipsePath(SvgOut& o, Pt c, Pt u, Pt v, double t0, double t1) {
    // Axes of the image of the unit circle under [u v] (2 x 2 singular values).
    double E = (u.x + v.y) / 2, F = (u.x - v.y) / 2, G = (u.y + v.x) / 2, H = (u.y - v.x) / 2;
    // rx = Q + R is the larger semi-axis and ry = |Q - R| the smaller one. For example, u = (3,0)
    // and v = (0,2) give E = 2.5, F = 0.5 and G = H = 0, so rx = 3, ry = 2 and rot = 0.
    double Q = std::hypot(E, H), R = std::hypot(F, G);
    double rx = Q + R, ry = std::abs(Q - R);
    // The rotation is converted to degrees, as SVG arcs expect.
    double rot = (std::atan2(G, F) + std::atan2(H, E)) / 2 * 180 / 3.14159265358979323846;
    // The sign of the determinant sets the sweep flag, so the arc is drawn in the same turning
    // direction as increasing t.
    double det = u.x * v.y - u.y * v.x;
    auto at = [&](double t) {
        return Pt{c.x + u.x * std::cos(t) + v.x * std::sin(t),
                  c.y + u.y * std::cos(t) + v.y * std::sin(t)};
    };
    // When either semi-axis is under 0.05 px, SVG arc radii would be degenerate, so sampled
    // straight segments are written instead.
    if (ry < 0.05 || rx < 0.05) {
        // Seen edge-on, or smaller than a pixel: a line through the sampled points.
        auto pts = flattenEllipse(c, u, v, t0, t1, 16);
        o.pt('M', pts[0]);
        for (std::size_t i = 1; i < pts.size(); ++i) {
            o.pt('L', pts[i]);
        }
        return;
    }
    // Each arc spans at most 2 radians of t, which is under half the ellipse, so the large-arc
    // flag can stay 0. A full turn of 2π gives ceil(3.14) = 4 pieces.
    int pieces = std::max(1, static_cast<int>(std::ceil((t1 - t0) / 2.0)));
    // Every piece ends at a point computed from the parametric form, so consecutive arcs meet
    // exactly and the last ends at t1.
    o.pt('M', at(t0));
    for (int i = 1; i <= pieces; ++i) {
        o.put('A');
        o.num(rx);
        o.put(' ');
        o.num(ry);
        o.put(' ');
        o.num(rot);
        o.raw(det > 0 ? " 0 1 " : " 0 0 ");
        o.pt(at(t0 + (t1 - t0) * i / pieces));
    }
}

// Closes the stroke attribute's quote and opens stroke-dasharray, and the caller writes the
// closing quote. An empty pattern, meaning a solid line, adds nothing.
void dashAttribute(SvgOut& o, const DisplayList& list, const Primitive& p, const View& view) {
    std::vector<double> d = pixelDashes(list, p, view);
    if (d.empty()) return;
    o.raw("\" stroke-dasharray=\"");
    for (std::size_t i = 0; i < d.size(); ++i) {
        if (i) o.put(' ');
        o.num(d[i]);
    }
}

void primitive(SvgOut& o, const DisplayList& list, const Primitive& p, const View& view,
               Background bg, const TextMetrics& metrics) {
    Rgb c = resolveColor(p.color, bg);
    switch (p.kind) {
        case PrimitiveKind::Polyline: {
            auto pts = list.points(p);
            o.raw("<path stroke=\"");
            o.color(c);
            dashAttribute(o, list, p, view);
            o.raw("\" d=\"M");
            o.pt(view.toPixel(pts[0]));
            // A single point gets a zero-length "h0" segment, so the round line cap in the header
            // draws it as a dot.
            if (pts.size() == 1) {
                o.raw("h0");
            }
            for (std::size_t i = 1; i < pts.size(); ++i) {
                o.pt('L', view.toPixel(pts[i]));
            }
            if (p.closed) o.put('Z');
            o.raw("\"/>\n");
            break;
        }
        case PrimitiveKind::Polygon: {
            auto pts = list.points(p);
            o.raw("<path fill=\"");
            o.color(c);
            o.raw("\" stroke=\"");
            o.color(c);
            o.raw("\" fill-rule=\"evenodd\" d=\"");
            // Each ring runs from the previous end to the next entry of ringEnds and becomes one
            // subpath, so the evenodd rule cuts holes. Writing stops at the first end that does
            // not advance or that exceeds the point count.
            std::uint32_t start = 0;
            for (std::uint32_t end : list.ringEnds(p)) {
                if (end <= start || end > pts.size()) break;
                o.pt('M', view.toPixel(pts[start]));
                for (std::uint32_t i = start + 1; i < end; ++i) {
                    o.pt('L', view.toPixel(pts[i]));
                }
                o.put('Z');
                start = end;
            }
            o.raw("\"/>\n");
            break;
        }
        case PrimitiveKind::Ellipse: {
            auto pts = list.points(p);
            auto [t0, t1] = list.params(p);
            // The axis vectors are scaled to pixels and their y is negated to match the pixel axis
            // direction.
            Pt u{pts[1].x * view.scale, -pts[1].y * view.scale};
            Pt v{pts[2].x * view.scale, -pts[2].y * view.scale};
            o.raw("<path stroke=\"");
            o.color(c);
            dashAttribute(o, list, p, view);
            o.raw("\" d=\"");
            ellipsePath(o, view.toPixel(pts[0]), u, v, t0, t1);
            o.raw("\"/>\n");
            break;
        }
        case PrimitiveKind::Dot: {
            o.raw("<circle fill=\"");
            o.color(c);
            // A fixed 0.8 px radius is used whatever the view scale.
            o.raw("\" r=\"0.8\" cx=\"");
            Pt q = view.toPixel(list.points(p)[0]);
            o.num(q.x);
            o.raw("\" cy=\"");
            o.num(q.y);
            o.raw("\"/>\n");
            break;
        }
        case PrimitiveKind::InfiniteLine: {
            // The line is clipped to the view, and one that misses the picture writes nothing.
            auto seg = clipInfiniteLine(list, p, view);
            if (!seg) break;
            o.raw("<path stroke=\"");
            o.color(c);
            o.raw("\" d=\"M");
            o.pt(seg->first);
            o.pt('L', seg->second);
            o.raw("\"/>\n");
            break;
        }
        case PrimitiveKind::Text: {
            TextRun r = list.text(p);
            TextMatrix m = textMatrix(r, view);
            // Text is skipped when its cap height is under half a pixel or when its matrix is
            // singular or NaN, which the negated comparison also catches.
            if (m.capPixels < 0.5 || !(std::abs(m.a * m.d - m.b * m.c) > 1e-12)) break;
            o.raw("<text fill=\"");
            o.color(c);
            o.raw("\" font-size=\"");
            // font-size and textLength are in the text's own units, which the transform maps to
            // pixels. lengthAdjust stretches the glyphs to fill the measured advance.
            o.num(metrics.emPerCapHeight(), 4);
            o.raw("\" textLength=\"");
            o.num(r.advance, 4);
            o.raw("\" lengthAdjust=\"spacingAndGlyphs\" transform=\"matrix(");
            o.matrix(m);
            o.raw(")\">");
            o.escaped(r.text);
            o.raw("</text>\n");
            break;
        }
    }
}

}  // namespace

namespace {

// The primitives are formatted in pieces; with many of them two threads format alternate
// pieces side by side and write them to the file in turn, so the file is the same as one
// thread would write.
class PieceWriter {
  public:
    PieceWriter(std::FILE* f, std::size_t pieces) : file_(f), pieces_(pieces) {}
    // Formats every `step`-th piece from `first` on; false when the file could not be
    // written (or the other thread failed).
    template <class Format>
    bool run(std::size_t first, std::size_t step, Format&& format) {
        SvgOut o;
        try {
            // Formatting happens without the lock, so both threads format at the same time, and
            // only the file writes are serialized.
            for (std::size_t i = first; i < pieces_; i += step) {
                o.clear();
                format(o, i);
                std::unique_lock lock(m_);
                // Pieces reach the file strictly in index order. The thread holding piece i waits
                // until next_ equals i or the other thread has failed.
                turn_.wait(lock, [&] { return next_ == i || failed_; });
                if (failed_) return false;
                std::string_view t = o.text();
                // A short write sets failed_. next_ still advances and every waiter is woken, so
                // the other thread sees the failure and stops.
                if (std::fwrite(t.data(), 1, t.size(), file_) != t.size()) failed_ = true;
                ++next_;
                turn_.notify_all();
                if (failed_) return false;
            }
        } catch (...) {
            // An exception, such as a failed allocation while formatting, sets failed_ and wakes
            // the other thread so it does not wait forever, and is then rethrown.
            fail();
            throw;
        }
        return true;
    }
    void fail() {
        std::lock_guard lock(m_);
        failed_ = true;
        turn_.notify_all();
    }

  private:
    std::FILE* file_;
    std::size_t pieces_;
    std::mutex m_;
    std::condition_variable turn_;
    // Index of the next piece that may be written.
    std::size_t next_ = 0;
    bool failed_ = false;
};

// Pieces are the unit of alternation between the two threads: with two threads, even-numbered
// pieces go to the caller and odd-numbered ones to the worker.
constexpr std::size_t kPiece = 8192;  // primitives per piece

}  // namespace

bool writeSvg(const DisplayList& list, const View& view, Background bg, const TextMetrics& metrics,
              const std::string& path, std::string& error, std::size_t twoThreadsFrom) {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    if (!f) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    char head[512];
    int n = std::snprintf(head, sizeof head,
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                          "viewBox=\"0 0 %d %d\">\n"
                          "<rect width=\"%d\" height=\"%d\" fill=\"#%06x\"/>\n"
                          "<g fill=\"none\" stroke-width=\"1\" stroke-linecap=\"round\" "
                          "stroke-linejoin=\"round\" font-family=\"%s, sans-serif\">\n",
                          view.width, view.height, view.width, view.height, view.width, view.height,
                          backgroundRgb(bg), kFontFamily);
    bool ok =
        std::fwrite(head, 1, static_cast<std::size_t>(n), f.get()) == static_cast<std::size_t>(n);
    auto prims = list.primitives();
    // Rounds up. For example, 20000 primitives make 3 pieces, and 0 primitives make 0 pieces, so
    // only the header and tail are written.
    std::size_t pieces = (prims.size() + kPiece - 1) / kPiece;
    PieceWriter writer(f.get(), pieces);
    // Primitives this test rejects are not formatted.
    ShowTest shows(list, view);
    auto format = [&](SvgOut& o, std::size_t piece) {
        std::size_t end = std::min(prims.size(), (piece + 1) * kPiece);
        for (std::size_t i = piece * kPiece; i < end; ++i)
            if (shows(prims[i])) primitive(o, list, prims[i], view, bg, metrics);
    };
    // Two threads are used only when the header was written, there are at least twoThreadsFrom
    // primitives and the machine reports two or more hardware threads.
    if (ok && prims.size() >= twoThreadsFrom && std::thread::hardware_concurrency() >= 2) {
        bool second = true;
        {
            // The jthread joins at the end of this block, so second is read only after the worker
            // has finished.
            std::jthread worker([&] {
                try {
                    second = writer.run(1, 2, format);
                } catch (...) {
                    second = false;  // the formatting ran out of memory: the file is not whole
                }
            });
            ok = writer.run(0, 2, format);
        }
        ok = ok && second;
    } else if (ok) {
        ok = writer.run(0, 1, format);
    }
    const char tail[] = "</g>\n</svg>\n";
    ok = ok && std::fwrite(tail, 1, sizeof tail - 1, f.get()) == sizeof tail - 1;
    // The file is closed even after a failure, and release() keeps the deleter from closing it
    // again. A failing close, such as buffered data that cannot be flushed, also fails the result.
    ok = std::fclose(f.release()) == 0 && ok;
    if (!ok) error = "cannot write " + path + ": " + std::strerror(errno);
    return ok;
}

}  // namespace arxhost::render
