// One call from a database to a picture file: walk, choose the view, write.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "arxhost/db.h"
#include "render/groups.h"
#include "render/output.h"
#include "render/text_metrics.h"
#include "render/walker.h"

using namespace arxhost::render;

namespace {

// Returns the text after the last dot, lowercased. It returns empty when there is no dot, or when
// the last dot lies in a directory name before the final slash or backslash. For example,
// "out/a.b/pic" gives empty and "Pic.SVG" gives "svg".
std::string lowerExtension(const std::string& path) {
    std::size_t dot = path.rfind('.');
    std::size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// The area the active viewport shows: centre (12, measured from the target point 17),
// height (40) and aspect ratio (41). A twisted view (51) is shown untwisted.
bool currentView(AcDbDatabase* db, Extents& area) {
    AcDbViewportTable* table = nullptr;
    if (db->getSymbolTable(table) != Acad::eOk || !table) return false;
    AcDbObjectId id;
    Acad::ErrorStatus es = table->getAt("*ACTIVE", id);
    table->close();
    if (es != Acad::eOk) return false;
    Groups g = Groups::of(id);
    V3 center = g.point(12) + g.point(17);
    double h = g.real(40), aspect = g.real(41, 1);
    // The negated comparisons also reject NaN. A zero or negative height or ratio, or a product
    // that overflows, returns false before area is written, so the caller keeps the drawing's
    // extents.
    if (!(h > 0) || !(aspect > 0) || !std::isfinite(h * aspect)) return false;
    // Example: centre (10, 5), height 4 and aspect 1.5 give a width of 6 and the area (7, 3) to
    // (13, 7).
    area = {center.x - h * aspect / 2, center.y - h / 2, center.x + h * aspect / 2,
            center.y + h / 2};
    return true;
}

// Stores the message in the report when there is one and hands back the status, so a caller sets
// both in one assignment.
Acad::ErrorStatus fail(RenderReport* report, Acad::ErrorStatus es, std::string message) {
    if (report) report->message = std::move(message);
    return es;
}

// What keeps a target from being written before anything is drawn, or nothing.
std::optional<std::pair<Acad::ErrorStatus, std::string>> targetProblem(const std::string& path,
                                                                       const RenderOptions& opt) {
    using Problem = std::pair<Acad::ErrorStatus, std::string>;
    if (path.empty()) return Problem{Acad::eInvalidInput, "no output file named"};
    std::string ext = lowerExtension(path);
    if (ext != "svg" && ext != "png")
        return Problem{Acad::eInvalidInput,
                       "cannot tell the picture format of " + path + ": name it .svg or .png"};
    // Both sides must lie in 1..16384. For example, 800x0 or 20000x600 is refused before any file
    // is opened.
    constexpr int kMaxSide = 16384;
    if (opt.width < 1 || opt.height < 1 || opt.width > kMaxSide || opt.height > kMaxSide)
        return Problem{Acad::eInvalidInput, "picture size " + std::to_string(opt.width) + "x" +
                                                std::to_string(opt.height) +
                                                " is outside 1x1 to 16384x16384"};
    if (opt.useWindow) {
        bool finite = std::isfinite(opt.windowMinX) && std::isfinite(opt.windowMinY) &&
                      std::isfinite(opt.windowMaxX) && std::isfinite(opt.windowMaxY);
        // A window whose maximum equals its minimum on either axis would make the scale below
        // infinite, so it is refused here.
        if (!finite || !(opt.windowMaxX > opt.windowMinX) || !(opt.windowMaxY > opt.windowMinY))
            return Problem{Acad::eInvalidInput, "the view window has no area"};
    }
    return std::nullopt;
}

}  // namespace

void arxhostRenderDrawingFiles(AcDbDatabase* db, std::span<RenderTarget> targets,
                               const RenderOptions& opt) {
    // Only targets that pass every check are collected here. The others keep their failure and are
    // not touched again.
    std::vector<RenderTarget*> drawn;
    for (RenderTarget& t : targets) {
        // Every report and status is reset first, so results from an earlier call never carry
        // over.
        t.report = {};
        t.status = Acad::eOk;
        if (!db) {
            t.status = fail(&t.report, Acad::eNullObjectPointer, "no drawing to render");
        } else if (auto problem = targetProblem(t.path, opt)) {
            t.status = fail(&t.report, problem->first, std::move(problem->second));
        } else {
            drawn.push_back(&t);
        }
    }
    // When every target failed its checks, the drawing is never walked.
    if (drawn.empty()) return;

    DisplayList list;
    WalkStats stats;
    TextMetrics metrics;
    // The drawing is walked once, and the display list and text metrics are shared by every file
    // written below.
    Walker walker(db, list, metrics, WalkOptions{}, stats);
    Acad::ErrorStatus es = walker.run();
    // Statistics are copied into each report even when the walk fails.
    for (RenderTarget* t : drawn) t->report.stats = stats;
    if (es != Acad::eOk) {
        for (RenderTarget* t : drawn)
            t->status = fail(&t->report, es, "cannot read the model space");
        return;
    }

    // The drawn extents are the default. An explicit window takes precedence over the current
    // view, and an unreadable current view leaves the extents in place.
    Extents area = list.extents();
    bool window = opt.useWindow;
    if (opt.useWindow)
        area = {opt.windowMinX, opt.windowMinY, opt.windowMaxX, opt.windowMaxY};
    else if (opt.useCurrentView)
        window = currentView(db, area);
    View view = fitView(area, opt.width, opt.height);
    if (window) {
        // A window is shown edge to edge, as asked.
        double dx = area.maxX - area.minX, dy = area.maxY - area.minY;
        // The smaller ratio keeps the whole window visible, and the other axis gains margin. For
        // example, a 100x50 window in 800x600 pixels gives scale = min(8, 12) = 8, so 100 by 75
        // units are shown, centred on the window.
        view.scale = std::min(opt.width / dx, opt.height / dy);
        // x0 and y0 are the smallest drawing coordinates shown: the window centre minus half the
        // span the picture covers at this scale.
        view.x0 = (area.minX + area.maxX) / 2 - opt.width / 2.0 / view.scale;
        view.y0 = (area.minY + area.maxY) / 2 - opt.height / 2.0 / view.scale;
    }
    for (RenderTarget* t : drawn) {
        t->report.view = view;
        std::string error;
        // Paths were already checked to end in .svg or .png, so anything that is not svg is
        // written as png here.
        bool ok = lowerExtension(t->path) == "svg"
                      ? writeSvg(list, view, opt.background, metrics, t->path, error)
                      : writePng(list, view, opt.background, metrics, t->path, error);
        // A failed write marks only this target, and the remaining targets are still written.
        if (!ok) t->status = fail(&t->report, Acad::eFileAccessErr, error);
    }
}

Acad::ErrorStatus arxhostRenderDrawing(AcDbDatabase* db, const char* outPath,
                                       const RenderOptions& opt, RenderReport* report) {
    RenderTarget target;
    // A null path becomes empty, so the checks report that no output file was named, unless the
    // database is null.
    target.path = outPath ? outPath : "";
    arxhostRenderDrawingFiles(db, std::span<RenderTarget>(&target, 1), opt);
    // The report is copied out whether or not rendering succeeded.
    if (report) *report = std::move(target.report);
    return target.status;
}
