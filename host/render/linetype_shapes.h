// Shapes in pictures: the shape files a drawing's shape styles name, the shapes complex
// linetypes place along lines, and SHAPE entities.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "arxhost/render.h"
#include "shapes/shape_file.h"

namespace arxhost::render {

// A shape file loaded for a walk, with the strokes each shape draws (in shape units).
class LoadedShapes {
  public:
    explicit LoadedShapes(shapes::ShapeFile file);
    const std::vector<shapes::Stroke>* byNumber(std::uint16_t number) const;
    // Names match without regard to case.
    const std::vector<shapes::Stroke>* byName(std::string_view name) const;

  private:
    shapes::ShapeFile file_;
    std::unordered_map<std::uint16_t, std::vector<shapes::Stroke>> strokes_;
};

// The shape file a style names, found as the host finds support files (the drawing's
// folder, the support path; ".shx" added when the name has no ending; a folder the
// name carries from another machine dropped when the file is not there). Null when it
// is missing or not a compiled shape file: lines then show their dashes alone.
std::shared_ptr<const LoadedShapes> loadShapesFor(std::string_view drawingPath,
                                                  std::string_view fileName);

// One shape of a complex linetype, in pattern units (times the line's linetype scale).
struct PatternShape {
    double at = 0;  // along the pattern: the end of the element that carries it, plus its x offset
    double y = 0;   // across the line, to the left of its direction
    double scale = 1;
    double rotation = 0;    // radians
    bool absolute = false;  // rotation from the x axis rather than from the line's direction
    const std::vector<shapes::Stroke>* strokes = nullptr;
};

// The shapes of one linetype and the length of its pattern.
struct LinetypeShapes {
    double period = 0;
    std::vector<PatternShape> shapes;
    std::vector<std::shared_ptr<const LoadedShapes>> files;  // the strokes belong to these
};

// Calls `draw` with each stroke, in drawing coordinates, of the shapes the linetype places
// along `path` (plan points of one line, its pattern times `scale`). A line that would
// repeat its pattern more than `maxRepeats` times shows no shapes: they would be too small
// to see.
void forEachPatternShape(const LinetypeShapes& lt, double scale, std::span<const Pt> path,
                         bool closed, std::size_t maxRepeats,
                         const std::function<void(std::span<const Pt>)>& draw);

// Points of a stroke placed at `origin`, turned by `angle` (radians) and scaled.
void placeStroke(const shapes::Stroke& stroke, Pt origin, double angle, double scale,
                 std::vector<Pt>& out);

}  // namespace arxhost::render
