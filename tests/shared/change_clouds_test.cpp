// Grouping the change list into revision clouds: which changes share a cloud, the number
// a cloud carries, the outline's arcs, and a list too big for a pairwise grouping.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <random>

#include "SH_change_clouds.h"

namespace kstv {
namespace {

const Box kDrawing{0, 0, 1000, 500};  // a few percent: 30 units

ChangeMark Mark(int number, ChangeCategory category, Box box) { return {number, category, box}; }

// Keeps only the member numbers, in the order ClusterChanges returns clouds, so whole groupings
// compare as nested vectors.
std::vector<std::vector<int>> Members(const std::vector<RevisionCloud>& clouds) {
    std::vector<std::vector<int>> members;
    for (const RevisionCloud& c : clouds) members.push_back(c.numbers);
    return members;
}

TEST(ChangeClouds, NearChangesOfOneCategoryShareACloudThatCarriesTheFirstNumber) {
    using C = ChangeCategory;
    struct Case {
        const char* what;
        std::vector<ChangeMark> marks;
        std::vector<std::vector<int>> clouds;
        std::vector<int> numbers;
    };
    // The gaps here are 10, 15 and 90 units against the 30 of kDrawing. In the chain, 1 and 3 are
    // 40 apart yet share a cloud through 2. Members are listed in ascending order, and clouds in
    // order of their numbers.
    const Case cases[] = {
        {"one change, one cloud", {Mark(4, C::Added, {10, 10, 12, 12})}, {{4}}, {4}},
        {"a point change still gets a cloud", {Mark(1, C::Erased, {5, 5, 5, 5})}, {{1}}, {1}},
        {"10 units apart: one cloud, numbered by its smallest",
         {Mark(7, C::Changed, {0, 0, 10, 10}), Mark(3, C::Changed, {20, 0, 30, 10})},
         {{3, 7}},
         {3}},
        {"a chain of near changes is one cloud",
         {Mark(1, C::Erased, {0, 0, 10, 10}), Mark(2, C::Erased, {25, 0, 35, 10}),
          Mark(3, C::Erased, {50, 0, 60, 10})},
         {{1, 2, 3}},
         {1}},
        {"100 units apart: two clouds",
         {Mark(1, C::Erased, {0, 0, 10, 10}), Mark(2, C::Erased, {110, 0, 120, 10})},
         {{1}, {2}},
         {1, 2}},
        {"categories never share a cloud",
         {Mark(2, C::Erased, {0, 0, 10, 10}), Mark(1, C::Added, {0, 0, 10, 10})},
         {{1}, {2}},
         {1, 2}},
        {"nothing changed, no cloud", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto clouds = ClusterChanges(c.marks, kDrawing);
        EXPECT_EQ(Members(clouds), c.clouds);
        std::vector<int> numbers;
        for (const RevisionCloud& cloud : clouds) numbers.push_back(cloud.number);
        EXPECT_EQ(numbers, c.numbers);
    }
}

TEST(ChangeClouds, TheOutlineEnclosesTheChangesAndItsArcsBulgeOutwards) {
    // The change spans 100 to 300 by 100 to 160. The cloud's box must reach beyond it, and the
    // label must sit above the box.
    const auto clouds =
        ClusterChanges({Mark(1, ChangeCategory::Changed, {100, 100, 300, 160})}, kDrawing);
    ASSERT_EQ(clouds.size(), 1u);
    const Box& b = clouds[0].box;
    EXPECT_LT(b.x0, 100);
    EXPECT_GT(b.y1, 160);
    EXPECT_GT(clouds[0].labelY, b.y1);
    const auto arcs = CloudArcs(clouds[0]);
    ASSERT_GT(arcs.size(), 8u);
    for (const CloudArc& a : arcs) {
        // Each arc's middle must lie outside the box or on its border, which shows the arc bulges
        // outwards.
        double middle = (a.start + a.end) / 2;
        if (a.end < a.start) middle += std::acos(-1.0);  // anticlockwise across zero
        const double x = a.cx + a.radius * std::cos(middle), y = a.cy + a.radius * std::sin(middle);
        EXPECT_FALSE(x > b.x0 + 1e-9 && x < b.x1 - 1e-9 && y > b.y0 + 1e-9 && y < b.y1 - 1e-9)
            << "arc middle " << x << "," << y << " lies inside the box";
    }
}

TEST(ChangeClouds, ATenthOfAMillionChangesAreGroupedInLinearTime) {
    // The fixed seed 7 makes the 100000 marks the same on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> at(0, 1000);
    std::vector<ChangeMark> marks;
    for (int i = 1; i <= 100000; ++i) {
        // y is halved to fit the 500-unit height of kDrawing.
        const double x = at(random), y = at(random) / 2;
        marks.push_back(Mark(i, ChangeCategory::Changed, {x, y, x + 1, y + 1}));
    }
    const auto start = std::chrono::steady_clock::now();
    const auto clouds = ClusterChanges(marks, kDrawing);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::size_t members = 0;
    for (const RevisionCloud& c : clouds) members += c.numbers.size();
    // The member counts must add up to the number of marks: no change is lost when the list is
    // large.
    EXPECT_EQ(members, marks.size());
    // The 5-second bound allows for slow machines while still failing a grouping that is clearly
    // slower than linear.
    EXPECT_LT(seconds, 5.0);
}

TEST(ChangeClouds, TheListIsReadWithEachEntitysExtentsAndItsFaultsNamed) {
    const std::string path = ::testing::TempDir() + "change_clouds_test.json";
    struct Case {
        const char* text;
        std::string error;
        std::size_t marks;
    };
    // Entity 2 has no extents in either state, so it yields no mark and one mark is expected. An
    // error starts with the path, and success gives an empty string.
    const Case cases[] = {
        {R"({"entities": [{"number": 1, "category": "changed", "extents":
             {"old": [0, 0, 1, 1], "new": [2, 2, 3, 3]}},
            {"number": 2, "category": "added", "extents": {"old": null, "new": null}}]})",
         "", 1},
        {"[", path + ": is not valid JSON", 0},
        {R"({"tables": []})", path + ": has no list of entities", 0},
        {R"({"entities": [{"number": 1, "category": "moved"}]})",
         path + ": entity 1 has no known category", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(path) << c.text;
        std::vector<ChangeMark> marks;
        EXPECT_EQ(ReadChangeMarks(path, marks), c.error);
        EXPECT_EQ(marks.size(), c.marks);
        if (c.marks == 1) {
            // x1 = 3 comes from the "new" extents, so the box covers both states.
            EXPECT_EQ(marks[0].box.x1, 3);  // both states together
        }
    }
}

}  // namespace
}  // namespace kstv
