// Single-line text, attributes and their definitions, multiline text, tolerance frames.
#include <algorithm>
#include <cmath>

#include "render/text_codes.h"
#include "render/text_metrics.h"
#include "render/walker.h"

namespace arxhost::render {

namespace {

// Depth of descenders below the baseline, in cap heights, for "bottom" alignment.
constexpr double kDescent = 0.32;

// Text-space axes of a line of text of the given height, width factor and obliquing.
struct LineFrame {
    V3 x, y;
};

// x runs along the baseline, height times width factor long. y is one height up plus the oblique
// slant along x. Backward flips both x parts, and upside-down flips the upward part. For rotation
// 0, height 2 and width factor 0.8: x = (1.6,0,0), y = (2*slant, 2, 0). Obliquing is clamped to 85
// so tan stays finite.
LineFrame frame(double rotation, double height, double widthFactor, double obliqueDeg,
                bool backward, bool upsideDown) {
    double c = std::cos(rotation), s = std::sin(rotation);
    double slant = std::tan(degrees(std::clamp(obliqueDeg, -85.0, 85.0)));
    double lx = height * widthFactor * (backward ? -1 : 1);
    double yx = height * slant * (backward ? -1 : 1), yy = height * (upsideDown ? -1 : 1);
    return {{lx * c, lx * s, 0}, {yx * c - yy * s, yx * s + yy * c, 0}};
}

void emitLine(const Ent& e, const Affine& a, std::string text, V3 anchor, const LineFrame& f,
              double hFraction, double baseline) {
    std::string clean = sanitizeUtf8(text);
    TextRun run;
    run.text = clean;  // the display list keeps its own copy
    run.advance = e.env.metrics.advance(run.text);
    // The text is shifted back by hFraction of its advance and down by baseline cap heights, so
    // 0.5 centres it on the anchor.
    V3 origin = anchor - f.x * (run.advance * hFraction) - f.y * baseline;
    e.text(a, std::move(run), origin, f.x, f.y);
}

}  // namespace

void drawText(const Ent& e) {
    const Groups& g = e.g;
    std::string_view type = g.type();
    bool isAttr = type == "ATTRIB" || type == "ATTDEF";
    // Bit 1 of an ATTRIB's 70 hides it. An ATTDEF shows its group 2 text, and other types show
    // group 1.
    if (type == "ATTRIB" && (g.integer(70) & 1)) return;  // invisible attribute
    std::string text = decodeTextCodes(type == "ATTDEF" ? g.text(2) : g.text(1));
    if (text.empty()) return;
    const TextStyle& st = e.env.style(g.text(7));
    // Height falls back from group 40 to the style's height if positive, then to env.textSize. A
    // non-positive or NaN value also ends at textSize.
    double h = g.real(40, st.height > 0 ? st.height : e.env.textSize);
    if (!(h > 0)) h = e.env.textSize;
    double wf = g.real(41, st.widthFactor);
    if (!(wf > 0)) wf = 1;
    double oblique = g.real(51, st.oblique);
    double rot = degrees(g.real(50));
    long gen = g.integer(71);
    long hj = g.integer(72);
    // Attributes keep vertical justification in 74, other text in 73.
    long vj = isAttr ? g.integer(74) : g.integer(73);
    V3 p10 = g.point(10), p11 = g.point(11, p10);
    Affine a = e.ocs();

    double adv = e.env.metrics.advance(sanitizeUtf8(text));
    // Aligned (3) scales the height and fit (5) the width factor, so the text spans p10 to p11.
    // With length 10, advance 5 and width factor 1, aligned gives height 2.
    if ((hj == 3 || hj == 5) && adv > 0) {
        // Aligned and fit text run from the first to the second point.
        V3 d = p11 - p10;
        double len = std::hypot(d.x, d.y);
        if (len > 1e-12) {
            rot = std::atan2(d.y, d.x);
            if (hj == 3)
                h = len / (adv * wf);
            else
                wf = len / (adv * h);
            emitLine(e, a, text, p10, frame(rot, h, wf, oblique, gen & 2, gen & 4), 0, 0);
            return;
        }
        // Coincident points fall back to left justification.
        hj = 0;
    }
    LineFrame f = frame(rot, h, wf, oblique, gen & 2, gen & 4);
    // Plain left/baseline text anchors at p10; every other justification anchors at p11.
    V3 anchor = (hj == 0 && vj == 0) ? p10 : p11;
    double hFraction = hj == 1 || hj == 4 ? 0.5 : hj == 2 ? 1.0 : 0.0;
    // Baseline in cap heights: bottom -kDescent, middle 0.5, top 1. Horizontal mode 4 forces 0.5
    // whatever vj is.
    double baseline = hj == 4 ? 0.5 : vj == 1 ? -kDescent : vj == 2 ? 0.5 : vj == 3 ? 1.0 : 0;
    emitLine(e, a, text, anchor, f, hFraction, baseline);
}

namespace {

// Greedy word wrap of one paragraph to `width` drawing units.
std::vector<std::string> wrap(const TextMetrics& m, const std::string& para, double width,
                              double height) {
    std::vector<std::string> out;
    // A non-positive or NaN width, or a paragraph that fits within 0.1%, stays as one line.
    if (!(width > 0) || m.advance(para) * height <= width * 1.001) {
        out.push_back(para);
        return out;
    }
    // The line so far is para[start, end); widths add up in measuring units.
    std::size_t start = 0, end = 0, i = 0;
    double lineUnits = 0, space = m.units(" ");
    while (i <= para.size()) {
        std::size_t sp = para.find(' ', i);
        if (sp == std::string::npos) sp = para.size();
        double word = m.units(std::string_view(para).substr(i, sp - i));
        // Words are split on single spaces. A word that does not fit starts a new line, and a
        // single word wider than the width keeps a line to itself.
        if (start == end) {
            start = i;
            lineUnits = word;
        } else if (m.capHeights(lineUnits + space + word) * height > width * 1.001) {
            out.push_back(para.substr(start, end - start));
            start = i;
            lineUnits = word;
        } else {
            lineUnits += space + word;
        }
        end = sp;
        // Past the last word sp = size, so i = size + 1 ends the loop.
        i = sp + 1;
    }
    out.push_back(para.substr(start, end - start));
    return out;
}

}  // namespace

void drawMText(const Ent& e) {
    const Groups& g = e.g;
    std::string contents;
    // Code 3 chunks come first, in order; the group 1 text ends the contents.
    for (const Group& x : g.items())
        if (x.code == 3) contents += x.text;
    contents += g.text(1);
    double h = g.real(40, e.env.textSize);
    if (!(h > 0)) h = e.env.textSize;
    double width = g.real(41);
    // Line pitch is 5/3 of the height times the spacing factor (44), clamped to 0.25..4.
    double pitch = h * 5.0 / 3.0 * std::clamp(g.real(44, 1), 0.25, 4.0);
    double wf = e.env.style(g.text(7)).widthFactor;
    long attach = std::clamp(g.integer(71, 1), 1L, 9L);
    // Attachment 1..9 maps to row (top, middle, bottom) and column (left, centre, right); 5 gives
    // row 1, column 1.
    int row = static_cast<int>((attach - 1) / 3), col = static_cast<int>((attach - 1) % 3);

    V3 normal = g.normal().normalized();
    V3 xdir;
    // A non-zero direction (11) wins; otherwise the rotation (50) is turned into a direction
    // through the OCS of the normal.
    if (const Group* d = g.find(11); d && d->point.length() > 1e-12) {
        xdir = d->point.normalized();
    } else {
        Affine o = Affine::ocs(normal);
        double r = degrees(g.real(50));
        xdir = o.applyVector({std::cos(r), std::sin(r), 0});
    }
    V3 ydir = normal.cross(xdir).normalized();

    std::vector<std::string> lines;
    for (const std::string& para : mtextLines(contents))
        for (std::string& l : wrap(e.env.metrics, sanitizeUtf8(para), width, h * wf))
            lines.push_back(std::move(l));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (lines.empty()) return;

    double total = h + (lines.size() - 1) * pitch;
    // The first baseline sits one height below the insertion point for top attachment, raised by
    // half or all of the block for middle or bottom. With h = 2, 3 lines and pitch 10/3, the block
    // is 8.67 high, and middle gives 2.33.
    double firstBaseline = row == 0 ? -h : row == 1 ? -h + total / 2 : -h + total;
    V3 ins = g.point(10);
    LineFrame f{xdir * (h * wf), ydir * h};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        V3 anchor = ins + ydir * (firstBaseline - i * pitch);
        // The directions are already in world space, so e.m is used instead of the OCS.
        emitLine(e, e.m, lines[i], anchor, f, col * 0.5, 0);
    }
}

void drawTolerance(const Ent& e) {
    // A feature control frame: rows split by line breaks, cells by %%v, each cell boxed.
    const Groups& g = e.g;
    double h = e.env.dimSizes(g.text(3)).text;
    V3 normal = g.normal().normalized();
    V3 xdir = g.point(11, {1, 0, 0}).normalized();
    V3 ydir = normal.cross(xdir).normalized();
    V3 ins = g.point(10);
    // Rows are twice the text height, with half a height of padding on each side of a cell's text.
    double rowHeight = 2 * h, pad = 0.5 * h;
    std::vector<std::string> rows = mtextLines(g.text(1));
    LineFrame f{xdir * h, ydir * h};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The insertion point is the middle of the first row's left edge.
        V3 rowMid = ins - ydir * (r * rowHeight);
        double x = 0;
        std::string_view rest = rows[r];
        while (true) {
            std::size_t sep = rest.find("%%v");
            std::string cell = sanitizeUtf8(rest.substr(0, sep));
            double w = e.env.metrics.advance(cell) * h + 2 * pad;
            // A trailing empty cell after the last separator is skipped. Empty cells between
            // separators draw nothing and take no width.
            if (!cell.empty() || sep != std::string_view::npos) {
                V3 bl = rowMid + xdir * x - ydir * (rowHeight / 2);
                V3 box[4] = {bl, bl + xdir * w, bl + xdir * w + ydir * rowHeight,
                             bl + ydir * rowHeight};
                if (!cell.empty()) {
                    e.polyline(box, true, e.m);
                    // The baseline sits half a height below the row middle, centring the cap
                    // height in the box.
                    emitLine(e, e.m, cell, rowMid + xdir * (x + pad) - ydir * (h / 2), f, 0, 0);
                }
                x += cell.empty() ? 0 : w;
            }
            if (sep == std::string_view::npos) break;
            rest = rest.substr(sep + 3);
        }
    }
}

}  // namespace arxhost::render
