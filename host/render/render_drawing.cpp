// One call from a database to a picture file: walk, choose the view, write.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "arxhost/db.h"
#include "render/groups.h"
#include "render/output.h"
#include "render/text_metrics.h"
#include "render/walker.h"

using namespace arxhost::render;

namespace {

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
    if (!(h > 0) || !(aspect > 0) || !std::isfinite(h * aspect)) return false;
    area = {center.x - h * aspect / 2, center.y - h / 2, center.x + h * aspect / 2,
            center.y + h / 2};
    return true;
}

Acad::ErrorStatus fail(RenderReport* report, Acad::ErrorStatus es, std::string message) {
    if (report) report->message = std::move(message);
    return es;
}

}  // namespace

Acad::ErrorStatus arxhostRenderDrawing(AcDbDatabase* db, const char* outPath,
                                       const RenderOptions& opt, RenderReport* report) {
    if (!db) return fail(report, Acad::eNullObjectPointer, "no drawing to render");
    if (!outPath || !*outPath) return fail(report, Acad::eInvalidInput, "no output file named");
    std::string path = outPath;
    std::string ext = lowerExtension(path);
    if (ext != "svg" && ext != "png")
        return fail(report, Acad::eInvalidInput,
                    "cannot tell the picture format of " + path + ": name it .svg or .png");
    constexpr int kMaxSide = 16384;
    if (opt.width < 1 || opt.height < 1 || opt.width > kMaxSide || opt.height > kMaxSide)
        return fail(report, Acad::eInvalidInput,
                    "picture size " + std::to_string(opt.width) + "x" + std::to_string(opt.height) +
                        " is outside 1x1 to 16384x16384");
    if (opt.useWindow) {
        bool finite = std::isfinite(opt.windowMinX) && std::isfinite(opt.windowMinY) &&
                      std::isfinite(opt.windowMaxX) && std::isfinite(opt.windowMaxY);
        if (!finite || !(opt.windowMaxX > opt.windowMinX) || !(opt.windowMaxY > opt.windowMinY))
            return fail(report, Acad::eInvalidInput, "the view window has no area");
    }

    DisplayList list;
    WalkStats local;
    WalkStats& stats = report ? report->stats : local;
    TextMetrics metrics;
    Walker walker(db, list, metrics, WalkOptions{}, stats);
    Acad::ErrorStatus es = walker.run();
    if (es != Acad::eOk) return fail(report, es, "cannot read the model space");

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
        view.scale = std::min(opt.width / dx, opt.height / dy);
        view.x0 = (area.minX + area.maxX) / 2 - opt.width / 2.0 / view.scale;
        view.y0 = (area.minY + area.maxY) / 2 - opt.height / 2.0 / view.scale;
    }
    if (report) report->view = view;
    std::string error;
    bool ok = ext == "svg" ? writeSvg(list, view, opt.background, metrics, path, error)
                           : writePng(list, view, opt.background, metrics, path, error);
    if (!ok) return fail(report, Acad::eFileAccessErr, error);
    return Acad::eOk;
}
