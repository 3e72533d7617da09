// The combined picture of the report page: each category of the combined drawing drawn
// from its difference drawing in the legend's colour, kept apart so that the page shows
// and hides it, with the revision clouds over them. The page paints it on a canvas from
// the JSON written here: an SVG of a 100,000-entity drawing took the browser most of a
// minute to lay out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SH_change_clouds.h"

namespace kstv::cli {

// Drawing units to picture units: u = (x - x0) * scale, v = (y1 - y) * scale. The
// picture is `width` by `height` units.
struct PictureFrame {
    double x0 = 0, y1 = 0, scale = 1;
    double width = 1, height = 1;
};

struct PictureCategory {
    std::string code;   // "NAD", ...
    std::string label;  // as the legend says it
    std::uint32_t rgb = 0;
    bool present = false;  // the job has its drawing
};

struct ReportPicture {
    PictureFrame frame;
    std::vector<PictureCategory> categories;
    // {"frame": {...}, "categories": [{"code", "color", "lines", "runs", "fills",
    // "fillRuns", "texts"}], "clouds": [{"number", "category", "color", "members", "arcs",
    // "label"}]}: points in whole picture units, each as the step from the point before
    // in its array (the first from the origin); a run is a polyline's number of points,
    // negative when it is closed; a text is [a, b, c, d, e, f, advance, text], the matrix
    // taking text units (cap height 1, y down) to the picture; an arc is cx, cy, r and the
    // two angles as the picture (y down) sees them, drawn anticlockwise.
    std::string json;
    std::size_t primitives = 0;
};

// Draws the categories of the job directory `jobDir` (ending with "/") and the clouds.
// Returns an empty text, else what is wrong, naming the file.
std::string DrawReportPicture(const std::string& jobDir, const std::vector<RevisionCloud>& clouds,
                              ReportPicture& picture);

}  // namespace kstv::cli
