#include "report_picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>

#include "SH_registry.h"
#include "arxhost/color_index.h"
#include "arxhost/db.h"
#include "arxhost/render.h"

namespace kstv::cli {
namespace {

namespace render = arxhost::render;

// The categories of the combined drawing, unchanged first so that the changes lie on top.
struct CategorySource {
    const char* code;
    const char* drawing;
    const char* label;
    const char* colorSetting;
};
constexpr CategorySource kSources[] = {
    {"NUN", "KSTV_NUN.DWG", "New drawing: unchanged", "ViewUnnColor"},
    {"OCH", "KSTV_OCH.DWG", "Old drawing: changed", "ViewChoColor"},
    {"NCH", "KSTV_NCH.DWG", "New drawing: changed", "ViewChnColor"},
    {"ODL", "KSTV_ODL.DWG", "Old drawing: erased", "ViewDelColor"},
    {"NAD", "KSTV_NAD.DWG", "New drawing: added", "ViewAddColor"},
};

// The picture spans this many units along its longer side; one decimal keeps a
// millionth of the drawing apart.
constexpr double kPictureSize = 100000;

const char* CloudColorSetting(ChangeCategory category) {
    switch (category) {
        case ChangeCategory::Erased:
            return "ViewDelColor";
        case ChangeCategory::Added:
            return "ViewAddColor";
        case ChangeCategory::Changed:
            return "ViewChnColor";
    }
    return "ViewChnColor";
}

std::string Hex(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFFu);
    return text;
}

std::uint32_t SettingRgb(const char* setting) {
    int index = 7;
    ReadSettingInt(setting, index);
    const std::uint32_t rgb = arxhostColorIndexToRgb(index);
    return index == 7 ? 0xFFFFFFu : rgb;
}

// Text for the page: the five characters that matter in markup escaped.
void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
}

// Writes picture coordinates: at most one decimal, none when it is zero.
class PathWriter {
  public:
    PathWriter(std::string& out, const PictureFrame& frame) : out_(out), f_(frame) {}
    void number(double v) {
        char buffer[32];
        const double rounded = std::round(v * 10) / 10;
        auto [end, ec] =
            std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 1);
        if (ec != std::errc()) return;
        if (end - buffer >= 2 && end[-1] == '0' && end[-2] == '.') end -= 2;
        if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0') {
            buffer[0] = '0';
            end = buffer + 1;
        }
        out_.append(buffer, end);
    }
    void point(char command, render::Pt p) {
        out_ += command;
        number((p.x - f_.x0) * f_.scale);
        out_ += ' ';
        number((f_.y1 - p.y) * f_.scale);
    }

  private:
    std::string& out_;
    const PictureFrame& f_;
};

render::Pt At(render::Pt c, render::Pt u, render::Pt v, double t) {
    return {c.x + u.x * std::cos(t) + v.x * std::sin(t),
            c.y + u.y * std::cos(t) + v.y * std::sin(t)};
}

void AppendEllipse(PathWriter& w, std::string& d, const render::DisplayList& list,
                   const render::Primitive& p, const PictureFrame& f) {
    const auto pts = list.points(p);
    const render::Pt c = pts[0], u = pts[1], v = pts[2];
    auto [t0, t1] = list.params(p);
    if (t1 < t0) t1 += 2 * std::numbers::pi;
    const double ru = std::hypot(u.x, u.y), rv = std::hypot(v.x, v.y);
    const double cross = u.x * v.y - u.y * v.x;
    if (ru <= 0 || rv <= 0) return;
    // Conjugate half-axes that are not at right angles: a chain of short lines.
    if (std::fabs(u.x * v.x + u.y * v.y) > 1e-9 * ru * rv) {
        const int n = std::max(4, static_cast<int>((t1 - t0) / (2 * std::numbers::pi) * 64));
        for (int i = 0; i <= n; ++i) w.point(i ? 'L' : 'M', At(c, u, v, t0 + (t1 - t0) * i / n));
        return;
    }
    // Seen with y downwards, a turn that is anticlockwise in the drawing runs clockwise.
    const char* sweep = cross > 0 ? " 1 " : " 0 ";
    const double rotation = -std::atan2(u.y, u.x) * 180 / std::numbers::pi;
    auto arcTo = [&](double from, double to) {
        d += 'A';
        w.number(ru * f.scale);
        d += ' ';
        w.number(rv * f.scale);
        d += ' ';
        w.number(rotation);
        d += to - from > std::numbers::pi ? " 1" : " 0";
        d += sweep;
        const render::Pt e = At(c, u, v, to);
        w.number((e.x - f.x0) * f.scale);
        d += ' ';
        w.number((f.y1 - e.y) * f.scale);
    };
    w.point('M', At(c, u, v, t0));
    // A whole turn in two halves: one arc cannot end where it starts.
    if (t1 - t0 >= 2 * std::numbers::pi - 1e-9) {
        arcTo(t0, t0 + std::numbers::pi);
        arcTo(t0 + std::numbers::pi, t0 + 2 * std::numbers::pi);
    } else {
        arcTo(t0, t1);
    }
}

// A number of any size, with six significant digits.
void AppendGeneral(std::string& out, double v) {
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%.6g", v);
    if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
}

// One text run as an SVG text mapped by its axes: the cap height is one text unit.
void AppendText(std::string& out, const render::DisplayList& list, const render::Primitive& p,
                const PictureFrame& f) {
    const render::TextRun run = list.text(p);
    if (run.text.empty()) return;
    const double k = f.scale;
    out += "<text transform=\"matrix(";
    for (double v : {k * run.xAxis.x, -k * run.xAxis.y, -k * run.yAxis.x, k * run.yAxis.y,
                     (run.origin.x - f.x0) * k, (f.y1 - run.origin.y) * k}) {
        AppendGeneral(out, v);
        out += ' ';
    }
    out.back() = ')';
    out += '"';
    if (run.advance > 0) {
        out += " textLength=\"";
        AppendGeneral(out, run.advance);
        out += '"';
    }
    out += '>';
    AppendEscaped(out, run.text);
    out += "</text>";
}

// The strokes, fills and texts of one category.
void AppendCategory(std::string& svg, const render::DisplayList& list, const PictureFrame& f,
                    const PictureCategory& category) {
    std::string strokes, fills, texts;
    PathWriter ws(strokes, f), wf(fills, f);
    const render::Extents all = list.extents();
    const double reach = std::max(all.maxX - all.minX, all.maxY - all.minY);
    for (const render::Primitive& p : list.primitives()) {
        switch (p.kind) {
            case render::PrimitiveKind::Polyline: {
                const auto pts = list.points(p);
                for (std::size_t i = 0; i < pts.size(); ++i) ws.point(i ? 'L' : 'M', pts[i]);
                if (p.closed) strokes += 'Z';
                break;
            }
            case render::PrimitiveKind::Polygon: {
                const auto pts = list.points(p);
                std::uint32_t start = 0;
                for (std::uint32_t end : list.ringEnds(p)) {
                    for (std::uint32_t i = start; i < end && i < pts.size(); ++i)
                        wf.point(i == start ? 'M' : 'L', pts[i]);
                    fills += 'Z';
                    start = end;
                }
                break;
            }
            case render::PrimitiveKind::Ellipse:
                AppendEllipse(ws, strokes, list, p, f);
                break;
            case render::PrimitiveKind::Dot: {
                ws.point('M', list.points(p)[0]);
                strokes += "h0";
                break;
            }
            case render::PrimitiveKind::InfiniteLine: {
                // As far as the drawing reaches either way.
                const auto pts = list.points(p);
                const double len = std::hypot(pts[1].x, pts[1].y);
                if (len <= 0) break;
                const render::Pt dir{pts[1].x / len * reach, pts[1].y / len * reach};
                ws.point('M', p.closed ? render::Pt{pts[0].x - dir.x, pts[0].y - dir.y} : pts[0]);
                ws.point('L', {pts[0].x + dir.x, pts[0].y + dir.y});
                break;
            }
            case render::PrimitiveKind::Text:
                AppendText(texts, list, p, f);
                break;
        }
    }
    const std::string color = Hex(category.rgb);
    svg += "<g class=\"category\" id=\"category-" + category.code + "\" stroke=\"" + color +
           "\" fill=\"" + color + "\">";
    if (!fills.empty()) svg += "<path class=\"fill\" d=\"" + fills + "\"/>";
    if (!strokes.empty()) svg += "<path class=\"stroke\" d=\"" + strokes + "\"/>";
    // A font size that makes the cap height one text unit.
    if (!texts.empty()) svg += "<g class=\"text\" font-size=\"1.39\">" + texts + "</g>";
    svg += "</g>";
}

void AppendClouds(std::string& svg, const std::vector<RevisionCloud>& clouds,
                  const PictureFrame& f) {
    svg += "<g id=\"clouds\">";
    for (const RevisionCloud& cloud : clouds) {
        const std::string color = Hex(SettingRgb(CloudColorSetting(cloud.category)));
        svg += "<g class=\"cloud\" data-number=\"" + std::to_string(cloud.number) +
               "\" data-category=\"" + CategoryName(cloud.category) + "\" data-members=\"";
        for (std::size_t i = 0; i < cloud.numbers.size(); ++i)
            svg += (i ? " " : "") + std::to_string(cloud.numbers[i]);
        svg += "\" stroke=\"" + color + "\" fill=\"" + color + "\"><path class=\"stroke\" d=\"";
        PathWriter w(svg, f);
        bool first = true;
        for (const CloudArc& a : CloudArcs(cloud)) {
            const render::Pt from{a.cx + a.radius * std::cos(a.start),
                                  a.cy + a.radius * std::sin(a.start)};
            const render::Pt to{a.cx + a.radius * std::cos(a.end),
                                a.cy + a.radius * std::sin(a.end)};
            if (first) w.point('M', from);
            first = false;
            // Anticlockwise in the drawing, so clockwise as the page shows it.
            svg += 'A';
            w.number(a.radius * f.scale);
            svg += ' ';
            w.number(a.radius * f.scale);
            svg += " 0 0 1 ";
            w.number((to.x - f.x0) * f.scale);
            svg += ' ';
            w.number((f.y1 - to.y) * f.scale);
        }
        svg += "\"/><text class=\"cloud-number\" x=\"";
        w.number((cloud.labelX - f.x0) * f.scale);
        svg += "\" y=\"";
        w.number((f.y1 - cloud.labelY) * f.scale);
        svg += "\" font-size=\"";
        w.number(cloud.labelHeight * f.scale / 0.72);
        svg += "\">" + std::to_string(cloud.number) + "</text></g>";
    }
    svg += "</g>";
}

}  // namespace

std::string DrawReportPicture(const std::string& jobDir, const std::vector<RevisionCloud>& clouds,
                              ReportPicture& picture) {
    std::vector<std::unique_ptr<render::DisplayList>> lists;
    render::Extents all;
    for (const CategorySource& source : kSources) {
        PictureCategory category{source.code, source.label, SettingRgb(source.colorSetting), false};
        auto list = std::make_unique<render::DisplayList>();
        const std::string path = jobDir + source.drawing;
        if (std::filesystem::exists(path)) {
            AcDbDatabase db(false, true);
            if (db.readDwgFile(path.c_str(), _SH_DENYNO) != Acad::eOk)
                return path + ": cannot be read: " + db.lastErrorMessage();
            if (render::walkModelSpace(&db, *list, {}) != Acad::eOk)
                return path + ": cannot be drawn";
            category.present = true;
            const render::Extents e = list->extents();
            if (!e.empty()) {
                all.add({e.minX, e.minY});
                all.add({e.maxX, e.maxY});
            }
            picture.primitives += list->primitives().size();
        }
        picture.categories.push_back(category);
        lists.push_back(std::move(list));
    }
    for (const RevisionCloud& cloud : clouds) {
        all.add({cloud.box.x0, cloud.box.y0});
        all.add({cloud.box.x1, cloud.labelY + cloud.labelHeight});
    }
    if (all.empty()) all = {0, 0, 1, 1};
    const double size = std::max({all.maxX - all.minX, all.maxY - all.minY, 1e-9});
    // A margin of 2 % round what is drawn.
    const double margin = size * 0.02;
    PictureFrame& f = picture.frame;
    f.scale = kPictureSize / (size + 2 * margin);
    f.x0 = all.minX - margin;
    f.y1 = all.maxY + margin;
    f.width = (all.maxX - all.minX + 2 * margin) * f.scale;
    f.height = (all.maxY - all.minY + 2 * margin) * f.scale;

    std::string& svg = picture.svg;
    svg = "<svg id=\"picture\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ";
    PathWriter w(svg, f);
    w.number(f.width);
    svg += ' ';
    w.number(f.height);
    svg += "\" preserveAspectRatio=\"xMidYMid meet\">";
    for (std::size_t i = 0; i < lists.size(); ++i)
        if (picture.categories[i].present) AppendCategory(svg, *lists[i], f, picture.categories[i]);
    AppendClouds(svg, clouds, f);
    svg += "<g id=\"highlight\"></g></svg>";
    return {};
}

}  // namespace kstv::cli
