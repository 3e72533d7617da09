// SVG back end: one path per primitive, coordinates in pixels with two decimals.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "render/number_text.h"
#include "render/output.h"
#include "render/text_metrics.h"

namespace arxhost::render {

namespace {

class SvgOut {
  public:
    SvgOut() { buf_.reserve(kFlushAt + 4096); }
    void raw(std::string_view s) { buf_.append(s); }
    void num(double v, int decimals = 2) {
        static constexpr double kHalfUnit[] = {0.5, 0.05, 0.005, 0.0005, 0.00005};
        if (!std::isfinite(v) || std::abs(v) > 1e12) v = 0;
        if (std::abs(v) < kHalfUnit[decimals]) v = 0;  // no "-0"
        appendFixed(buf_, v, decimals, true);
    }
    void pt(Pt p) {
        num(p.x);
        buf_ += ' ';
        num(p.y);
    }
    void color(Rgb c) { appendHexColor(buf_, c & 0xFFFFFFu); }
    // The six numbers of a text transform as "%.4g %.4g %.4g %.4g %.2f %.2f".
    void matrix(const TextMatrix& m) {
        for (double x : {m.a, m.b, m.c, m.d}) {
            appendGeneral(buf_, x, 4);
            buf_ += ' ';
        }
        appendFixed(buf_, m.e, 2, false);
        buf_ += ' ';
        appendFixed(buf_, m.f, 2, false);
    }
    void escaped(std::string_view s) {
        for (char c : s) {
            switch (c) {
                case '&':
                    buf_ += "&amp;";
                    break;
                case '<':
                    buf_ += "&lt;";
                    break;
                case '>':
                    buf_ += "&gt;";
                    break;
                case '"':
                    buf_ += "&quot;";
                    break;
                default:
                    buf_ += c;
            }
        }
    }
    std::string& buffer() { return buf_; }
    // The buffer goes to the file in pieces of about this size.
    static constexpr std::size_t kFlushAt = 1u << 20;

  private:
    std::string buf_;
};

void ellipsePath(SvgOut& o, Pt c, Pt u, Pt v, double t0, double t1) {
    // Axes of the image of the unit circle under [u v] (2 x 2 singular values).
    double E = (u.x + v.y) / 2, F = (u.x - v.y) / 2, G = (u.y + v.x) / 2, H = (u.y - v.x) / 2;
    double Q = std::hypot(E, H), R = std::hypot(F, G);
    double rx = Q + R, ry = std::abs(Q - R);
    double rot = (std::atan2(G, F) + std::atan2(H, E)) / 2 * 180 / 3.14159265358979323846;
    double det = u.x * v.y - u.y * v.x;
    auto at = [&](double t) {
        return Pt{c.x + u.x * std::cos(t) + v.x * std::sin(t),
                  c.y + u.y * std::cos(t) + v.y * std::sin(t)};
    };
    if (ry < 0.05 || rx < 0.05) {
        // Seen edge-on, or smaller than a pixel: a line through the sampled points.
        auto pts = flattenEllipse(c, u, v, t0, t1, 16);
        o.raw("M");
        o.pt(pts[0]);
        for (std::size_t i = 1; i < pts.size(); ++i) {
            o.raw("L");
            o.pt(pts[i]);
        }
        return;
    }
    int pieces = std::max(1, static_cast<int>(std::ceil((t1 - t0) / 2.0)));
    o.raw("M");
    o.pt(at(t0));
    for (int i = 1; i <= pieces; ++i) {
        o.raw("A");
        o.num(rx);
        o.raw(" ");
        o.num(ry);
        o.raw(" ");
        o.num(rot);
        o.raw(det > 0 ? " 0 1 " : " 0 0 ");
        o.pt(at(t0 + (t1 - t0) * i / pieces));
    }
}

void dashAttribute(SvgOut& o, const DisplayList& list, const Primitive& p, const View& view) {
    std::vector<double> d = pixelDashes(list, p, view);
    if (d.empty()) return;
    o.raw("\" stroke-dasharray=\"");
    for (std::size_t i = 0; i < d.size(); ++i) {
        if (i) o.raw(" ");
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
            if (pts.size() == 1) {
                o.raw("h0");
            }
            for (std::size_t i = 1; i < pts.size(); ++i) {
                o.raw("L");
                o.pt(view.toPixel(pts[i]));
            }
            if (p.closed) o.raw("Z");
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
            std::uint32_t start = 0;
            for (std::uint32_t end : list.ringEnds(p)) {
                if (end <= start || end > pts.size()) break;
                o.raw("M");
                o.pt(view.toPixel(pts[start]));
                for (std::uint32_t i = start + 1; i < end; ++i) {
                    o.raw("L");
                    o.pt(view.toPixel(pts[i]));
                }
                o.raw("Z");
                start = end;
            }
            o.raw("\"/>\n");
            break;
        }
        case PrimitiveKind::Ellipse: {
            auto pts = list.points(p);
            auto [t0, t1] = list.params(p);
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
            o.raw("\" r=\"0.8\" cx=\"");
            Pt q = view.toPixel(list.points(p)[0]);
            o.num(q.x);
            o.raw("\" cy=\"");
            o.num(q.y);
            o.raw("\"/>\n");
            break;
        }
        case PrimitiveKind::InfiniteLine: {
            auto seg = clipInfiniteLine(list, p, view);
            if (!seg) break;
            o.raw("<path stroke=\"");
            o.color(c);
            o.raw("\" d=\"M");
            o.pt(seg->first);
            o.raw("L");
            o.pt(seg->second);
            o.raw("\"/>\n");
            break;
        }
        case PrimitiveKind::Text: {
            const TextRun& r = list.text(p);
            TextMatrix m = textMatrix(r, view);
            if (m.capPixels < 0.5 || !(std::abs(m.a * m.d - m.b * m.c) > 1e-12)) break;
            o.raw("<text fill=\"");
            o.color(c);
            o.raw("\" font-size=\"");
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

struct FileCloser {
    void operator()(std::FILE* f) const noexcept {
        if (f) std::fclose(f);
    }
};

}  // namespace

bool writeSvg(const DisplayList& list, const View& view, Background bg, const TextMetrics& metrics,
              const std::string& path, std::string& error) {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    if (!f) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    SvgOut o;
    char head[512];
    std::snprintf(head, sizeof head,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                  "viewBox=\"0 0 %d %d\">\n"
                  "<rect width=\"%d\" height=\"%d\" fill=\"#%06x\"/>\n"
                  "<g fill=\"none\" stroke-width=\"1\" stroke-linecap=\"round\" "
                  "stroke-linejoin=\"round\" font-family=\"%s, sans-serif\">\n",
                  view.width, view.height, view.width, view.height, view.width, view.height,
                  backgroundRgb(bg), kFontFamily);
    o.raw(head);
    bool ok = true;
    for (const Primitive& p : list.primitives()) {
        if (!mayShow(list, p, view)) continue;
        primitive(o, list, p, view, bg, metrics);
        if (o.buffer().size() > SvgOut::kFlushAt) {
            ok = ok &&
                 std::fwrite(o.buffer().data(), 1, o.buffer().size(), f.get()) == o.buffer().size();
            o.buffer().clear();
        }
    }
    o.raw("</g>\n</svg>\n");
    ok = ok && std::fwrite(o.buffer().data(), 1, o.buffer().size(), f.get()) == o.buffer().size();
    ok = std::fclose(f.release()) == 0 && ok;
    if (!ok) error = "cannot write " + path + ": " + std::strerror(errno);
    return ok;
}

}  // namespace arxhost::render
