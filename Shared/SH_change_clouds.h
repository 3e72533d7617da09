// Revision clouds over the change list: changes of one category that lie near each other
// share one cloud, which carries the number of the first change in it, so that the list
// and the pictures point at each other. The marked-up combined drawing and the report
// page draw the same clouds from the same list.
#pragma once

#include <string>
#include <vector>

namespace kstv {

enum class ChangeCategory { Erased, Added, Changed };

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
};

// One entity of the change list as the clouds see it: its number, its category and the
// box around its extents (both drawings' for a changed entity).
struct ChangeMark {
    int number = 0;
    ChangeCategory category = ChangeCategory::Changed;
    Box box;
};

// Reads the entities of the change list KSTV_CHG.JSON. An entity without extents has no
// place in the drawing and is left out. Returns an empty text, else what is wrong,
// naming the file.
std::string ReadChangeMarks(const std::string& path, std::vector<ChangeMark>& marks);

struct RevisionCloud {
    int number = 0;  // the smallest number among its changes
    ChangeCategory category = ChangeCategory::Changed;
    Box box;  // the cloud's outline: its changes' boxes with a margin
    // Where the number is written: the start of its baseline, and its height.
    double labelX = 0, labelY = 0, labelHeight = 0;
    std::vector<int> numbers;  // its changes, in ascending order
    double arcChord = 0;       // the length its outline's arcs span
};

// Groups the changes into clouds: within a category, changes whose boxes come within a
// few percent of the drawing's size of each other share one. `drawing` is the extents of
// what both drawings draw; when it encloses nothing the changes' own extents stand in.
// The clouds are in the order of their numbers.
std::vector<RevisionCloud> ClusterChanges(const std::vector<ChangeMark>& marks, Box drawing);

// One arc of a cloud's outline, counter-clockwise from `start` to `end` (radians).
struct CloudArc {
    double cx = 0, cy = 0, radius = 0, start = 0, end = 0;
};
// The arcs along a cloud's outline, each bulging outwards.
std::vector<CloudArc> CloudArcs(const RevisionCloud& cloud);

const char* CategoryName(ChangeCategory category);  // "erased", "added", "changed"

}  // namespace kstv
