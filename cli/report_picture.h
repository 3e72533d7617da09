// The combined picture of the report page: each category of the combined drawing drawn
// from its difference drawing in the legend's colour, as a group of its own that the
// page shows and hides, with the revision clouds over them.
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
    std::string svg;  // the <svg> element
    std::size_t primitives = 0;
};

// Draws the categories of the job directory `jobDir` (ending with "/") and the clouds.
// Returns an empty text, else what is wrong, naming the file.
std::string DrawReportPicture(const std::string& jobDir, const std::vector<RevisionCloud>& clouds,
                              ReportPicture& picture);

}  // namespace kstv::cli
