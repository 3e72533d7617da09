#include "SH_change_clouds.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>

namespace kstv {
namespace {

using nlohmann::json;

// A share of the drawing's size, the unit every distance of a cloud is measured in.
constexpr double kMergeGap = 0.03;      // changes closer than this share one cloud
constexpr double kArcChord = 0.012;     // the length of one arc of the outline
constexpr double kLabelHeight = 0.015;  // the height of a cloud's number
constexpr int kMostArcs = 400;          // per cloud, however long its outline
constexpr int kMostCells = 512;         // per side of the grid the changes are grouped on

// Values an empty drawing records for its extents are 1e20 and -1e20.
bool Usable(double v) { return std::isfinite(v) && std::fabs(v) < 1e19; }

bool Encloses(const Box& b) {
    return Usable(b.x0) && Usable(b.y0) && Usable(b.x1) && Usable(b.y1) && b.x0 <= b.x1 &&
           b.y0 <= b.y1;
}

Box Union(const Box& a, const Box& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

Box Grown(const Box& b, double by) { return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by}; }

// One side of an entity's extents: [x0, y0, x1, y1], or null where that drawing has none.
bool ReadExtents(const json& value, Box& box) {
    if (!value.is_array() || value.size() != 4) return false;
    for (const json& v : value)
        if (!v.is_number()) return false;
    box = {value[0].get<double>(), value[1].get<double>(), value[2].get<double>(),
           value[3].get<double>()};
    return Encloses(box);
}

bool ReadCategory(const json& value, ChangeCategory& category) {
    static const std::map<std::string, ChangeCategory> kNames = {
        {"erased", ChangeCategory::Erased},
        {"added", ChangeCategory::Added},
        {"changed", ChangeCategory::Changed}};
    if (!value.is_string()) return false;
    auto found = kNames.find(value.get<std::string>());
    if (found == kNames.end()) return false;
    category = found->second;
    return true;
}

// The size every share is taken of: the drawing's larger side, else that of the changes.
double SizeOf(const std::vector<ChangeMark>& marks, const Box& drawing) {
    Box all = drawing;
    if (!Encloses(all) && !marks.empty()) {
        all = marks.front().box;
        for (const ChangeMark& m : marks) all = Union(all, m.box);
    }
    const double size = Encloses(all) ? std::max(all.width(), all.height()) : 0;
    return size > 0 ? size : 1;
}

// Groups the changes of one category: each marks the cells of a grid that its box, grown
// by half the gap, covers; changes whose cells touch share a group. No two changes are
// ever compared with each other, so a long list costs no more than its length.
std::vector<std::vector<const ChangeMark*>> Group(const std::vector<const ChangeMark*>& marks,
                                                  double gap) {
    Box all = Grown(marks.front()->box, gap);
    for (const ChangeMark* m : marks) all = Union(all, Grown(m->box, gap));
    const double cell =
        std::max({gap, all.width() / (kMostCells - 2), all.height() / (kMostCells - 2)});
    const int nx = static_cast<int>(all.width() / cell) + 2;
    const int ny = static_cast<int>(all.height() / cell) + 2;
    auto column = [&](double x) {
        return std::clamp(static_cast<int>((x - all.x0) / cell), 0, nx - 1);
    };
    auto row = [&](double y) {
        return std::clamp(static_cast<int>((y - all.y0) / cell), 0, ny - 1);
    };
    // A difference array: each box costs four updates, however many cells it covers.
    std::vector<int> cover(static_cast<std::size_t>((nx + 1) * (ny + 1)), 0);
    auto at = [&](int x, int y) -> int& {
        return cover[static_cast<std::size_t>(y * (nx + 1) + x)];
    };
    for (const ChangeMark* m : marks) {
        const int x0 = column(m->box.x0 - gap / 2), x1 = column(m->box.x1 + gap / 2);
        const int y0 = row(m->box.y0 - gap / 2), y1 = row(m->box.y1 + gap / 2);
        ++at(x0, y0);
        --at(x1 + 1, y0);
        --at(x0, y1 + 1);
        ++at(x1 + 1, y1 + 1);
    }
    for (int y = 0; y <= ny; ++y)
        for (int x = 0; x <= nx; ++x)
            at(x, y) +=
                (x ? at(x - 1, y) : 0) + (y ? at(x, y - 1) : 0) - (x && y ? at(x - 1, y - 1) : 0);
    // Covered cells that touch along a side get one label.
    std::vector<int> label(cover.size(), -1);
    int labels = 0;
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            if (at(x, y) <= 0 || label[static_cast<std::size_t>(y * (nx + 1) + x)] >= 0) continue;
            stack.assign(1, {x, y});
            label[static_cast<std::size_t>(y * (nx + 1) + x)] = labels;
            while (!stack.empty()) {
                auto [cx, cy] = stack.back();
                stack.pop_back();
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int px = cx + dx, py = cy + dy;
                    if (px < 0 || py < 0 || px >= nx || py >= ny || at(px, py) <= 0) continue;
                    int& l = label[static_cast<std::size_t>(py * (nx + 1) + px)];
                    if (l >= 0) continue;
                    l = labels;
                    stack.push_back({px, py});
                }
            }
            ++labels;
        }
    std::vector<std::vector<const ChangeMark*>> groups(static_cast<std::size_t>(labels));
    for (const ChangeMark* m : marks) {
        const int x = column(m->box.x0 - gap / 2), y = row(m->box.y0 - gap / 2);
        groups[static_cast<std::size_t>(label[static_cast<std::size_t>(y * (nx + 1) + x)])]
            .push_back(m);
    }
    return groups;
}

// Clouds of different categories around the same place keep apart.
double MarginOf(ChangeCategory category) {
    switch (category) {
        case ChangeCategory::Erased:
            return 0.010;
        case ChangeCategory::Changed:
            return 0.016;
        case ChangeCategory::Added:
            return 0.022;
    }
    return 0.010;
}

}  // namespace

const char* CategoryName(ChangeCategory category) {
    switch (category) {
        case ChangeCategory::Erased:
            return "erased";
        case ChangeCategory::Added:
            return "added";
        case ChangeCategory::Changed:
            return "changed";
    }
    return "changed";
}

std::string ReadChangeMarks(const std::string& path, std::vector<ChangeMark>& marks) {
    marks.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return path + ": cannot be read";
    const json list = json::parse(in, nullptr, false);
    if (list.is_discarded()) return path + ": is not valid JSON";
    const auto entities = list.find("entities");
    if (!list.is_object() || entities == list.end() || !entities->is_array())
        return path + ": has no list of entities";
    for (const json& entity : *entities) {
        ChangeMark mark;
        const auto number = entity.find("number");
        if (!entity.is_object() || number == entity.end() || !number->is_number_integer())
            return path + ": an entity has no number";
        mark.number = number->get<int>();
        if (!ReadCategory(entity.value("category", json()), mark.category))
            return path + ": entity " + std::to_string(mark.number) + " has no known category";
        const json extents = entity.value("extents", json::object());
        Box old, now;
        const bool hasOld = extents.is_object() && ReadExtents(extents.value("old", json()), old);
        const bool hasNew = extents.is_object() && ReadExtents(extents.value("new", json()), now);
        if (!hasOld && !hasNew) continue;
        mark.box = hasOld && hasNew ? Union(old, now) : hasOld ? old : now;
        marks.push_back(mark);
    }
    return {};
}

std::vector<RevisionCloud> ClusterChanges(const std::vector<ChangeMark>& marks, Box drawing) {
    const double size = SizeOf(marks, drawing);
    std::vector<RevisionCloud> clouds;
    for (ChangeCategory category :
         {ChangeCategory::Erased, ChangeCategory::Added, ChangeCategory::Changed}) {
        std::vector<const ChangeMark*> ofCategory;
        for (const ChangeMark& m : marks)
            if (m.category == category && Encloses(m.box)) ofCategory.push_back(&m);
        if (ofCategory.empty()) continue;
        for (const auto& group : Group(ofCategory, kMergeGap * size)) {
            if (group.empty()) continue;
            RevisionCloud cloud;
            cloud.category = category;
            Box around = group.front()->box;
            for (const ChangeMark* m : group) {
                around = Union(around, m->box);
                cloud.numbers.push_back(m->number);
            }
            std::sort(cloud.numbers.begin(), cloud.numbers.end());
            cloud.number = cloud.numbers.front();
            cloud.box = Grown(around, MarginOf(category) * size);
            // Above the top left corner, clear of the arcs' bulge.
            cloud.labelHeight = kLabelHeight * size;
            cloud.labelX = cloud.box.x0;
            cloud.labelY = cloud.box.y1 + kArcChord * size / 3 + 0.3 * cloud.labelHeight;
            cloud.arcChord = kArcChord * size;
            clouds.push_back(std::move(cloud));
        }
    }
    std::sort(clouds.begin(), clouds.end(),
              [](const RevisionCloud& a, const RevisionCloud& b) { return a.number < b.number; });
    return clouds;
}

std::vector<CloudArc> CloudArcs(const RevisionCloud& cloud) {
    const Box& b = cloud.box;
    const double perimeter = 2 * (b.width() + b.height());
    const double chord = std::max(cloud.arcChord, perimeter / kMostArcs);
    // Counter-clockwise round the box: the outside lies to the right of the way.
    const double corners[5][2] = {
        {b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}, {b.x0, b.y0}};
    // Arcs of 120 degrees: the centre lies inside, half a radius from the chord.
    constexpr double kHalfAngle = std::numbers::pi / 3;
    std::vector<CloudArc> arcs;
    for (int side = 0; side < 4; ++side) {
        const double px = corners[side][0], py = corners[side][1];
        const double qx = corners[side + 1][0], qy = corners[side + 1][1];
        const double length = std::hypot(qx - px, qy - py);
        if (length <= 0) continue;
        const int n = std::max(1, static_cast<int>(std::lround(length / chord)));
        const double dx = (qx - px) / length, dy = (qy - py) / length;
        const double piece = length / n;
        const double radius = piece / (2 * std::sin(kHalfAngle));
        const double inward = radius * std::cos(kHalfAngle);
        for (int i = 0; i < n; ++i) {
            const double ax = px + dx * piece * i, ay = py + dy * piece * i;
            const double bx = ax + dx * piece, by = ay + dy * piece;
            CloudArc arc;
            arc.cx = (ax + bx) / 2 - dy * inward;
            arc.cy = (ay + by) / 2 + dx * inward;
            arc.radius = radius;
            arc.start = std::atan2(ay - arc.cy, ax - arc.cx);
            arc.end = std::atan2(by - arc.cy, bx - arc.cx);
            for (double* angle : {&arc.start, &arc.end})
                if (*angle < 0) *angle += 2 * std::numbers::pi;
            arcs.push_back(arc);
        }
    }
    return arcs;
}

}  // namespace kstv
