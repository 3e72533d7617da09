// Leaders with their arrowheads, multileaders (lines, arrowheads and text) and multilines.
#include <cmath>
#include <memory>

#include "arxhost/db.h"
#include "render/text_codes.h"
#include "render/text_metrics.h"
#include "render/walker.h"

namespace arxhost::render {

namespace {

// A closed filled arrowhead with its tip at `tip`, pointing away from `from`.
void arrowhead(const Ent& e, const Affine& a, V3 tip, V3 from, double size) {
    // Nothing is drawn for coincident points or for a size that is zero, negative or NaN. The head
    // is a triangle `size` long and size/3 wide, with its base centered on the line.
    V3 d = tip - from;
    double len = std::hypot(d.x, d.y);
    if (len < 1e-12 || !(size > 0)) return;
    V3 u = d * (1 / len), n{-u.y, u.x, 0};
    V3 back = tip - u * size;
    V3 tri[3] = {tip, back + n * (size / 6), back - n * (size / 6)};
    e.polygon(tri, a);
}

}  // namespace

// The vertices are every group 10 in order. When group 71 is nonzero or absent (default 1), an
// arrowhead goes at the first vertex, pointing away from the second, sized by e.env.dimSizes for
// group 3.
void drawLeader(const Ent& e) {
    std::vector<V3> pts;
    for (const Group& x : e.g.items())
        if (x.code == 10) pts.push_back(x.point);
    if (pts.size() < 2) return;
    e.polyline(pts, false, e.m);
    if (e.g.integer(71, 1) != 0)
        arrowhead(e, e.m, pts[0], pts[1], e.env.dimSizes(e.g.text(3)).arrow);
}

void drawMLeader(const Ent& e) {
    // The drawn state lives in the context data: leader lines between LEADER_LINE{ and
    // its closing 305, each leader's landing point and dogleg, and the text.
    const auto& items = e.g.items();
    // The environment's sizes apply until the context data supplies positive values.
    double arrow = e.env.arrowSize, textHeight = e.env.dimTextSize;
    std::string text;
    V3 textAt, textDir{1, 0, 0};
    bool inLeader = false, inLine = false, haveText = false;
    V3 landing, dogleg;
    double doglegLength = 0;
    std::vector<V3> line;
    std::vector<std::vector<V3>> leaderLines;
    for (const Group& x : items) {
        // Group 302 opens a leader: lines gathered for an earlier leader are dropped and the
        // dogleg length is reset.
        if (x.code == 302) {
            inLeader = true;
            leaderLines.clear();
            doglegLength = 0;
            continue;
        }
        if (x.code == 304 && x.text == "LEADER_LINE{") {
            inLine = true;
            line.clear();
            continue;
        }
        // A 305 closes a line only while one is open.
        if (x.code == 305 && inLine) {
            inLine = false;
            leaderLines.push_back(line);
            continue;
        }
        // Each line runs from its own vertices to the landing point, with its arrowhead at the
        // first vertex. landing and dogleg are not reset at 302, so a leader without its own 10 or
        // 11 reuses the previous values.
        if (x.code == 303 && inLeader) {
            inLeader = false;
            for (auto& l : leaderLines) {
                l.push_back(landing);
                e.polyline(l, false, e.m);
                if (l.size() >= 2) arrowhead(e, e.m, l[0], l[1], arrow);
            }
            // The dogleg is drawn only when its length is positive, from the landing point along
            // direction 11.
            if (doglegLength > 0) {
                V3 seg[2] = {landing, landing + dogleg.normalized() * doglegLength};
                e.polyline(seg, false, e.m);
            }
            continue;
        }
        // Inside a line only vertices count; other groups are skipped so they are not taken for
        // leader or text data.
        if (inLine) {
            if (x.code == 10) line.push_back(x.point);
            continue;
        }
        if (inLeader) {
            if (x.code == 10)
                landing = x.point;
            else if (x.code == 11)
                dogleg = x.point;
            else if (x.code == 40)
                doglegLength = x.real;
            continue;
        }
        switch (x.code) {
            case 140:
                if (x.real > 0) arrow = x.real;
                break;
            case 41:
                // A 41 that comes after the text is ignored, so only a height read before the 304
                // applies.
                if (x.real > 0 && !haveText) textHeight = x.real;
                break;
            // A 304 here is the text itself, since LEADER_LINE{ was already caught above.
            case 304:
                text = std::string(x.text);
                haveText = true;
                break;
            case 12:
                textAt = x.point;
                break;
            case 13:
                if (x.point.length() > 0) textDir = x.point.normalized();
                break;
            default:
                break;
        }
        // Groups after 301 are not read.
        if (x.code == 301) break;  // end of the context data
    }
    if (text.empty()) return;
    // up is textDir turned a quarter turn to the left in the XY plane.
    V3 up = V3{0, 0, 1}.cross(textDir).normalized();
    // The line pitch is 5/3 of the text height; height 2.5 gives lines about 4.1667 apart.
    double pitch = textHeight * 5.0 / 3.0;
    std::vector<std::string> lines = mtextLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Empty lines draw nothing but still take their place, because i keeps counting.
        if (lines[i].empty()) continue;
        std::string clean = sanitizeUtf8(lines[i]);
        TextRun run;
        run.text = clean;  // the display list keeps its own copy
        run.advance = e.env.metrics.advance(run.text);
        // The text location is the top left corner of the text.
        V3 origin = textAt - up * (textHeight + i * pitch);
        e.text(e.m, std::move(run), origin, textDir * textHeight, up * textHeight);
    }
}

// Each element becomes one polyline through every vertex, offset along that vertex's miter by the
// element's first 41 value.
void drawMLine(const Ent& e) {
    // Per vertex: 11 position, 12 segment direction, 13 miter direction, then for each
    // element 74 n and n 41 parameters (the first: distance along the miter) and 75 m
    // and m 42 fill parameters.
    const auto& items = e.g.items();
    long elements = e.g.integer(73);
    // Element counts outside 1 to 16 draw nothing.
    if (elements <= 0 || elements > 16) return;
    std::vector<std::vector<V3>> lines(static_cast<std::size_t>(elements));
    std::size_t i = 0;
    while (i < items.size()) {
        if (items[i].code != 11) {
            ++i;
            continue;
        }
        V3 vertex = items[i++].point, miter;
        // The segment direction is skipped; only the miter is needed for the offsets.
        if (i < items.size() && items[i].code == 12) ++i;
        if (i < items.size() && items[i].code == 13) miter = items[i++].point;
        for (long el = 0; el < elements && i < items.size(); ++el) {
            // An element that does not start with 74 ends this vertex, so the remaining element
            // lines get no point from it.
            if (items[i].code != 74) break;
            long n = items[i++].integer;
            double offset = 0;
            // All n parameters are consumed but only the first becomes the offset; with n equal to
            // 0 the offset stays 0.
            for (long k = 0; k < n && i < items.size() && items[i].code == 41; ++k, ++i)
                if (k == 0) offset = items[i].real;
            if (i < items.size() && items[i].code == 75) {
                long m = items[i++].integer;
                for (long k = 0; k < m && i < items.size() && items[i].code == 42; ++k) ++i;
            }
            lines[static_cast<std::size_t>(el)].push_back(vertex + miter * offset);
        }
    }
    // Bit 2 of group 71 closes every element line.
    bool closed = (e.g.integer(71) & 2) != 0;
    for (const auto& l : lines)
        if (l.size() >= 2) e.polyline(l, closed, e.m);
}

// Image and wipeout frames are drawn as their clip outline, mapped from pixel positions through
// the insertion point and the per-pixel vectors u and v.
void drawImageFrame(const Ent& e) {
    const Groups& g = e.g;
    V3 ins = g.point(10), u = g.point(11, {1, 0, 0}), v = g.point(12, {0, 1, 0});
    V3 size = g.point(13, {1, 1, 0});
    std::vector<V3> clip;
    for (const Group& x : g.items())
        if (x.code == 14) clip.push_back(x.point);
    bool clipped = g.integer(280) != 0 || g.type() == "WIPEOUT";
    // Without clipping, or with fewer than two clip vertices, the whole image is used: from -0.5
    // to size - 0.5, the outer edges of the corner pixels.
    if (!clipped || clip.size() < 2) clip = {{-0.5, -0.5, 0}, {size.x - 0.5, size.y - 0.5, 0}};
    // Two vertices are opposite corners of a rectangle and are expanded to its four corners.
    if (clip.size() == 2)
        clip = {clip[0], {clip[1].x, clip[0].y, 0}, clip[1], {clip[0].x, clip[1].y, 0}};
    // Clip vertices are pixel positions with y down from the image's top left corner.
    V3 origin = ins + u * 0.5 - v * 0.5;
    std::vector<V3> ring;
    // With this origin, pixel position (-0.5, -0.5) lands on ins + v * size.y (the top left) and
    // (size.x - 0.5, size.y - 0.5) on ins + u * size.x, so ins is the image's bottom left corner.
    for (V3 p : clip) ring.push_back(origin + u * p.x + v * (size.y - p.y));
    // A clip list that repeats its first vertex at the end loses the copy, since the outline is
    // closed anyway.
    if (ring.size() >= 2 && std::abs(ring.front().x - ring.back().x) < 1e-12 &&
        std::abs(ring.front().y - ring.back().y) < 1e-12)
        ring.pop_back();
    if (g.type() == "WIPEOUT") {
        // The wipeout is filled in the background color through a copy, so e keeps its own color.
        Ent wipe = e;
        wipe.color = kBackground;
        wipe.polygon(ring, e.m);
        return;
    }
    e.polyline(ring, true, e.m);
}

}  // namespace arxhost::render
