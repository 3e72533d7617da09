// Shapes in pictures: loading the shape files styles name, and placing the shapes of a
// complex linetype along a line the way its pattern repeats.
#include "render/linetype_shapes.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "runtime/services.h"

namespace arxhost::render {

LoadedShapes::LoadedShapes(shapes::ShapeFile file) : file_(std::move(file)) {
    // Each shape's strokes are computed once, keyed by shape number. A later shape with the same
    // number replaces an earlier one.
    for (const shapes::Shape& s : file_.shapes) strokes_[s.number] = shapes::shapeStrokes(file_, s);
}

const std::vector<shapes::Stroke>* LoadedShapes::byNumber(std::uint16_t number) const {
    auto it = strokes_.find(number);
    return it == strokes_.end() ? nullptr : &it->second;
}

// A name resolves through the file to a number, then to the precomputed strokes.
const std::vector<shapes::Stroke>* LoadedShapes::byName(std::string_view name) const {
    const shapes::Shape* s = file_.byName(name);
    return s ? byNumber(s->number) : nullptr;
}

namespace {

bool hasEnding(std::string_view name) {
    auto slash = name.find_last_of("/\\:");
    auto dot = name.rfind('.');
    return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

}  // namespace

std::shared_ptr<const LoadedShapes> loadShapesFor(std::string_view drawingPath,
                                                  std::string_view fileName) {
    if (fileName.empty()) return nullptr;
    std::string name(fileName);
    if (!hasEnding(name)) name += ".shx";
    std::string path;
    // The name is tried as given, then as the part after its last separator. For example,
    // "C:\fonts\ltshp" is tried as "C:\fonts\ltshp.shx" and then as "ltshp.shx".
    if (!findSupportFileFor(drawingPath, name, path)) {
        auto slash = name.find_last_of("/\\:");
        if (slash == std::string::npos ||
            !findSupportFileFor(drawingPath, name.substr(slash + 1), path))
            return nullptr;
    }
    shapes::ShapeFile file;
    std::string error;
    // The load error text is dropped; the caller only sees null.
    if (!shapes::loadShapeFile(path, file, error)) return nullptr;
    return std::make_shared<const LoadedShapes>(std::move(file));
}

void placeStroke(const shapes::Stroke& stroke, Pt origin, double angle, double scale,
                 std::vector<Pt>& out) {
    // Rotation and scale fold into c and s, so each point is turned, scaled and then moved to
    // origin. out is cleared first so one buffer serves many strokes.
    const double c = std::cos(angle) * scale, s = std::sin(angle) * scale;
    out.clear();
    for (const shapes::StrokePoint& p : stroke)
        out.push_back({origin.x + p.x * c - p.y * s, origin.y + p.x * s + p.y * c});
}

void forEachPatternShape(const LinetypeShapes& lt, double scale, std::span<const Pt> path,
                         bool closed, std::size_t maxRepeats,
                         const std::function<void(std::span<const Pt>)>& draw) {
    // The !(x > 0) tests also reject NaN period or scale. A path needs two points to have a
    // direction.
    if (lt.shapes.empty() || !(lt.period > 0) || !(scale > 0) || path.size() < 2) return;
    // Distance along the line at each point.
    std::vector<Pt> pts(path.begin(), path.end());
    // Appending the first point makes the closing segment count toward length and placement.
    if (closed) pts.push_back(path.front());
    // along holds cumulative length; for example (0,0), (3,4), (3,10) gives 0, 5, 11.
    std::vector<double> along(pts.size(), 0.0);
    for (std::size_t i = 1; i < pts.size(); ++i)
        along[i] = along[i - 1] + std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
    const double length = along.back();
    const double period = lt.period * scale;
    // The function also stops when repeats would exceed maxRepeats; length 1000 with period 0.5 is
    // 2000 repeats.
    if (!(length > 0) || !std::isfinite(length) ||
        length / period > static_cast<double>(maxRepeats))
        return;
    std::vector<Pt> placed;
    // Repeats start at 0 and every period after; shape positions beyond length are skipped below.
    for (double base = 0; base <= length; base += period) {
        for (const PatternShape& ps : lt.shapes) {
            const double u = base + ps.at * scale;
            if (u < 0 || u > length || !ps.strokes) continue;
            // The segment holding u (the last one that starts at or before it).
            auto it = std::upper_bound(along.begin(), along.end(), u);
            // upper_bound gives the first cumulative length past u, which is the segment's end
            // index. The clamp keeps u equal to length on the last segment. With along 0, 5, 11
            // and u 7, i is 2, the segment from 5 to 11.
            std::size_t i = std::clamp<std::size_t>(it - along.begin(), 1, pts.size() - 1);
            while (i + 1 < pts.size() && along[i] - along[i - 1] <= 0) ++i;
            const double segment = along[i] - along[i - 1];
            if (!(segment > 0)) continue;
            const double t = std::clamp((u - along[i - 1]) / segment, 0.0, 1.0);
            const Pt d{(pts[i].x - pts[i - 1].x) / segment, (pts[i].y - pts[i - 1].y) / segment};
            // The y offset goes along the left normal (-d.y, d.x) of the unit direction d.
            const Pt at{pts[i - 1].x + (pts[i].x - pts[i - 1].x) * t - d.y * ps.y * scale,
                        pts[i - 1].y + (pts[i].y - pts[i - 1].y) * t + d.x * ps.y * scale};
            const double angle = (ps.absolute ? 0.0 : std::atan2(d.y, d.x)) + ps.rotation;
            for (const shapes::Stroke& stroke : *ps.strokes) {
                placeStroke(stroke, at, angle, ps.scale * scale, placed);
                // placed is reused for the next stroke, so the span draw receives holds only
                // during the call.
                draw(placed);
            }
        }
    }
}

}  // namespace arxhost::render
