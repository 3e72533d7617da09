/*
 * Draws a job's difference drawings and revision clouds into the compact JSON that the report page
 * paints. DrawReportPicture reads each category drawing that exists, walks its model space into a
 * display list, and joins all extents with the cloud areas into one frame. The frame's scale maps
 * the longer side plus a 2 % margin on each side to kPictureSize units, with y counted downwards
 * from the top. Each list then goes through a Painter, which turns primitives into integer
 * step-coded points, run lengths and text records per category. AppendClouds writes the cloud arcs
 * and labels in the same frame, with colours taken from stored setting indices.
 */
#include "report_picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <numbers>
#include <span>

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
// This order is the drawing order and also the order of picture.categories and so of the page's
// checkboxes.
constexpr CategorySource kSources[] = {
    {"NUN", "KSTV_NUN.DWG", "New drawing: unchanged", "ViewUnnColor"},
    {"OCH", "KSTV_OCH.DWG", "Old drawing: changed", "ViewChoColor"},
    {"NCH", "KSTV_NCH.DWG", "New drawing: changed", "ViewChnColor"},
    {"ODL", "KSTV_ODL.DWG", "Old drawing: erased", "ViewDelColor"},
    {"NAD", "KSTV_NAD.DWG", "New drawing: added", "ViewAddColor"},
};

// The picture spans this many units along its longer side: whole units keep a millionth
// of the drawing apart.
constexpr double kPictureSize = 1000000;

// Clouds reuse the category colour settings, a changed cloud taking the new drawing's changed
// colour; the last return covers a value outside the three cases.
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

// Eight characters hold exactly "#", six digits and the terminating zero.
std::string Hex(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFFu);
    return text;
}

// index starts at 7 and keeps that value unless ReadSettingInt sets another.
std::uint32_t SettingRgb(const char* setting) {
    int index = 7;
    ReadSettingInt(setting, index);
    // Colour 7 is drawn white on the page's dark picture.
    return index == 7 ? 0xFFFFFFu : arxhostColorIndexToRgb(index);
}

// Numbers for the page: at most `decimals` decimals, none when they are zero.
void AppendNumber(std::string& out, double v, int decimals = 1) {
    // Fixed notation at the given decimals, then trimmed: 12.500 becomes "12.5", 3.0 becomes "3".
    char buffer[48];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    // to_chars fails only when the text does not fit, as 1e60 in fixed form would not; such a
    // value is written as 0.
    if (ec != std::errc()) {
        out += '0';
        return;
    }
    char* last = end;
    while (last > buffer && last[-1] == '0' && std::find(buffer, last, '.') != last) --last;
    if (last > buffer && last[-1] == '.') --last;
    // Example: -0.04 at one decimal prints "-0.0", trimmed to "-0", and is written as 0.
    if (last - buffer == 2 && buffer[0] == '-' && buffer[1] == '0') {
        out += '0';
        return;
    }
    out.append(buffer, last);
}

// The arrays of one category as they fill.
struct CategoryArrays {
    // Comma-separated numbers without brackets, one set per category; AppendCategory wraps each in
    // its JSON array.
    std::string lines, runs, fills, fillRuns, texts;
};

// Holds references to the frame and the arrays, so both must outlive the painter; one painter
// serves one category.
class Painter {
  public:
    Painter(const PictureFrame& frame, CategoryArrays& out) : f_(frame), out_(out) {}

    void polyline(std::span<const render::Pt> pts, bool closed) {
        if (pts.empty()) return;
        points(out_.lines, lineCursor_, pts);
        // The run is the point count, negative for a closed outline: a closed triangle adds -3.
        run(out_.runs, static_cast<long>(pts.size()) * (closed ? -1 : 1));
    }
    void ring(std::span<const render::Pt> pts) {
        // Fewer than three points enclose nothing, so no fill is written.
        if (pts.size() < 3) return;
        points(out_.fills, fillCursor_, pts);
        run(out_.fillRuns, static_cast<long>(pts.size()));
    }
    // An elliptical arc as a chain of lines, finer the bigger it is in the picture.
    void ellipse(render::Pt c, render::Pt u, render::Pt v, double t0, double t1) {
        // An end angle below the start wraps once: t0 = 5, t1 = 1 becomes t1 of about 7.28, an arc
        // through angle 0.
        if (t1 < t0) t1 += 2 * std::numbers::pi;
        const double radius = std::max(std::hypot(u.x, u.y), std::hypot(v.x, v.y)) * f_.scale;
        const double turn = (t1 - t0) / (2 * std::numbers::pi);
        // Off the true curve by a few millionths of the picture at most.
        const int n = std::clamp(static_cast<int>(std::ceil(turn * std::sqrt(radius + 1))), 4, 64);
        // Reused for every ellipse; n segments need n + 1 points.
        points_.clear();
        for (int i = 0; i <= n; ++i) {
            const double t = t0 + (t1 - t0) * i / n;
            points_.push_back({c.x + u.x * std::cos(t) + v.x * std::sin(t),
                               c.y + u.y * std::cos(t) + v.y * std::sin(t)});
        }
        polyline(points_, false);
    }
    // Appends [four axis numbers, x, y, advance, "text"]: the axes scaled with their y parts'
    // signs turned for the downward y, the origin in whole picture units, and the advance unscaled
    // with up to three decimals.
    void text(const render::TextRun& r) {
        if (r.text.empty()) return;
        std::string& t = out_.texts;
        t += t.empty() ? "[" : ",[";
        const double k = f_.scale;
        char number[32];
        for (double v : {k * r.xAxis.x, -k * r.xAxis.y, -k * r.yAxis.x, k * r.yAxis.y}) {
            t.append(number,
                     static_cast<std::size_t>(std::snprintf(number, sizeof number, "%.4g,", v)));
        }
        AppendNumber(t, std::round((r.origin.x - f_.x0) * k), 0);
        t += ',';
        AppendNumber(t, std::round((f_.y1 - r.origin.y) * k), 0);
        t += ',';
        AppendNumber(t, r.advance, 3);
        t += ',';
        // Text that is not valid UTF-8 is given replacement characters instead of throwing, and
        // non-ASCII characters are kept as they are.
        t += nlohmann::json(std::string(r.text))
                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        t += ']';
    }

  private:
    // Whole picture units, each point as the step from the one before (the first from
    // the origin): neighbours lie near each other, and a short step is a short text.
    struct Cursor {
        long long x = 0, y = 0;
    };
    // Example: with scale 2, x0 = 0 and y1 = 10, points (1,9) and (2,9) become (2,2) and (4,2) and
    // are written as 2,2,2,0 from a cursor at the origin. The cursor carries across primitives, so
    // an array reads right only from its start; lines and fills keep their own cursors.
    void points(std::string& to, Cursor& last, std::span<const render::Pt> pts) {
        for (const render::Pt& p : pts) {
            const auto x = static_cast<long long>(std::llround((p.x - f_.x0) * f_.scale));
            const auto y = static_cast<long long>(std::llround((f_.y1 - p.y) * f_.scale));
            if (!to.empty()) to += ',';
            to += std::to_string(x - last.x);
            to += ',';
            to += std::to_string(y - last.y);
            last = {x, y};
        }
    }
    static void run(std::string& to, long n) {
        if (!to.empty()) to += ',';
        to += std::to_string(n);
    }
    const PictureFrame& f_;
    CategoryArrays& out_;
    Cursor lineCursor_, fillCursor_;
    std::vector<render::Pt> points_;
};

// reach is the longer side of this list's own extents, used to stretch infinite lines.
void PaintList(const render::DisplayList& list, Painter& painter) {
    const render::Extents all = list.extents();
    const double reach = std::max(all.maxX - all.minX, all.maxY - all.minY);
    for (const render::Primitive& p : list.primitives()) {
        switch (p.kind) {
            case render::PrimitiveKind::Polyline:
                painter.polyline(list.points(p), p.closed);
                break;
            case render::PrimitiveKind::Polygon: {
                const auto pts = list.points(p);
                std::uint32_t start = 0;
                for (std::uint32_t end : list.ringEnds(p)) {
                    // Ring ends index the polygon's points; one out of range or going backwards
                    // stops this polygon's remaining rings. Each ring is written both filled and
                    // outlined.
                    if (end > pts.size() || end < start) break;
                    painter.ring(pts.subspan(start, end - start));
                    painter.polyline(pts.subspan(start, end - start), true);
                    start = end;
                }
                break;
            }
            case render::PrimitiveKind::Ellipse: {
                const auto pts = list.points(p);
                auto [t0, t1] = list.params(p);
                // Centre, then the two axis vectors, as ellipse() expects.
                painter.ellipse(pts[0], pts[1], pts[2], t0, t1);
                break;
            }
            case render::PrimitiveKind::Dot:
                // A dot is a one-point polyline with run 1.
                painter.polyline(list.points(p).first(1), false);
                break;
            case render::PrimitiveKind::InfiniteLine: {
                // As far as the drawing reaches either way.
                const auto pts = list.points(p);
                // pts[1] is the direction; a zero direction draws nothing.
                const double len = std::hypot(pts[1].x, pts[1].y);
                if (len <= 0) break;
                const render::Pt d{pts[1].x / len * reach, pts[1].y / len * reach};
                // closed stretches the line both ways, otherwise only forwards from pts[0]; with
                // reach 100 and direction (3,4), d is (60,80).
                const render::Pt ends[2] = {
                    p.closed ? render::Pt{pts[0].x - d.x, pts[0].y - d.y} : pts[0],
                    {pts[0].x + d.x, pts[0].y + d.y}};
                painter.polyline(ends, false);
                break;
            }
            case render::PrimitiveKind::Text:
                painter.text(list.text(p));
                break;
        }
    }
}

void AppendCategory(std::string& json, const render::DisplayList& list, const PictureFrame& f,
                    const PictureCategory& category) {
    CategoryArrays arrays;
    Painter painter(f, arrays);
    PaintList(list, painter);
    json += "{\"code\":\"" + category.code + "\",\"color\":\"" + Hex(category.rgb) +
            "\",\"lines\":[" + arrays.lines + "],\"runs\":[" + arrays.runs + "],\"fills\":[" +
            arrays.fills + "],\"fillRuns\":[" + arrays.fillRuns + "],\"texts\":[" + arrays.texts +
            "]}";
}

// Each arc is five numbers: centre and radius in picture units, then both angles negated, to four
// decimals.
void AppendClouds(std::string& json, const std::vector<RevisionCloud>& clouds,
                  const PictureFrame& f) {
    json += "[";
    for (const RevisionCloud& cloud : clouds) {
        // Before the first cloud the text ends with the '[' just written; after any cloud it ends
        // with '}'.
        if (json.back() != '[') json += ',';
        json += "{\"number\":" + std::to_string(cloud.number) + ",\"category\":\"" +
                CategoryName(cloud.category) + "\",\"color\":\"" +
                Hex(SettingRgb(CloudColorSetting(cloud.category))) + "\",\"members\":[";
        for (std::size_t i = 0; i < cloud.numbers.size(); ++i)
            json += (i ? "," : "") + std::to_string(cloud.numbers[i]);
        json += "],\"arcs\":[";
        bool first = true;
        for (const CloudArc& a : CloudArcs(cloud)) {
            if (!first) json += ',';
            first = false;
            // Seen with y downwards the angles change sign.
            for (double v :
                 {(a.cx - f.x0) * f.scale, (f.y1 - a.cy) * f.scale, a.radius * f.scale}) {
                AppendNumber(json, v);
                json += ',';
            }
            AppendNumber(json, -a.start, 4);
            json += ',';
            AppendNumber(json, -a.end, 4);
        }
        json += "],\"label\":[";
        AppendNumber(json, (cloud.labelX - f.x0) * f.scale);
        json += ',';
        AppendNumber(json, (f.y1 - cloud.labelY) * f.scale);
        json += ',';
        AppendNumber(json, cloud.labelHeight * f.scale);
        json += "]}";
    }
    json += "]";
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
            // The first drawing that cannot be read or walked ends the whole picture with its
            // message.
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
        // Every category is kept, present or not, so categories[i] and lists[i] stay paired for
        // the loop below.
        picture.categories.push_back(category);
        lists.push_back(std::move(list));
    }
    for (const RevisionCloud& cloud : clouds) {
        all.add({cloud.box.x0, cloud.box.y0});
        // The upper edge is taken from the label's top rather than the box's, so each label lies
        // inside the frame.
        all.add({cloud.box.x1, cloud.labelY + cloud.labelHeight});
    }
    // With nothing drawn and no clouds the frame is a unit square.
    if (all.empty()) all = {0, 0, 1, 1};
    // The tiny floor keeps the scale finite when everything is one point.
    const double size = std::max({all.maxX - all.minX, all.maxY - all.minY, 1e-9});
    // A margin of 2 % round what is drawn.
    const double margin = size * 0.02;
    PictureFrame& f = picture.frame;
    // Example: 200 by 100 drawing units give a margin of 4, a scale of 1000000 / 208 (about
    // 4807.7), a width of 1000000 and a height of about 519231.
    f.scale = kPictureSize / (size + 2 * margin);
    f.x0 = all.minX - margin;
    f.y1 = all.maxY + margin;
    f.width = (all.maxX - all.minX + 2 * margin) * f.scale;
    f.height = (all.maxY - all.minY + 2 * margin) * f.scale;

    std::string& json = picture.json;
    json = "{\"frame\":" +
           nlohmann::json({{"x0", f.x0},
                           {"y1", f.y1},
                           {"scale", f.scale},
                           {"width", f.width},
                           {"height", f.height}})
               .dump() +
           ",\"categories\":[";
    bool first = true;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        if (!picture.categories[i].present) continue;
        if (!first) json += ',';
        first = false;
        AppendCategory(json, *lists[i], f, picture.categories[i]);
        // Each list is freed as soon as its category is written.
        lists[i].reset();
    }
    json += "],\"clouds\":";
    AppendClouds(json, clouds, f);
    json += "}";
    return {};
}

}  // namespace kstv::cli
