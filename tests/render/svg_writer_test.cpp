// The SVG writer formats big display lists on two threads, piece by piece; the file must
// be the one a single thread writes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/output.h"
#include "render/text_metrics.h"
#include "support.h"

namespace {

using namespace arxhost::render;

// one.svg is written with SIZE_MAX as the last argument and two.svg with 1; the two files must
// match byte for byte.
TEST(SvgWriter, TwoThreadsWriteTheFileOneThreadWrites) {
    // Every kind of primitive, in pieces enough for each thread to format several.
    DisplayList list;
    // The single dash pattern goes to every fifth kind-0 polyline; the others pass 0.
    std::uint32_t dash = list.addDashPattern({2, -1, 0, -1});
    // i % 6 picks the kind, so cases 0 to 4 get 5000 items each; case 5 yields an infinite line
    // only when i % 600 == 5 (i = 5, 605, ... 29405), which makes 50 of them.
    for (int i = 0; i < 30000; ++i) {
        // x wraps at 173 while y climbs by 1/173 per item, so the items fill a grid about 173 wide
        // and 173 high.
        double x = i % 173, y = i / 173.0;
        Pt line[3] = {{x, y}, {x + 0.5, y + 0.25}, {x + 0.75, y}};
        switch (i % 6) {
            case 0:
                // Closed only when i % 12 == 0, which is every other kind-0 polyline.
                list.addPolyline(0xFF0000, line, i % 12 == 0, i % 5 == 0 ? dash : 0);
                break;
            case 1: {
                // A ring count of 3 makes all three points one ring.
                std::uint32_t ring = 3;
                list.addPolygon(kForeground, line, {&ring, 1});
                break;
            }
            case 2:
                // The parameters run from 0 to 4.5, which is less than a full turn of about 6.28,
                // so this is an open arc.
                list.addEllipse(0x00FF00, {x, y}, {0.4, 0.1}, {-0.05, 0.2}, 0, 4.5);
                break;
            case 3:
                list.addDot(0x0000FF, {x, y});
                break;
            case 4:
                // The text holds <, &, > and a double quote, so escaping is exercised in every
                // piece.
                list.addText(kForeground,
                             {"A<&>\"" + std::to_string(i), {x, y}, {0.3, 0}, {0, 0.3}, 4});
                break;
            default:
                if (i % 600 == 5) list.addInfiniteLine(0x808080, {x, y}, {1, 1}, true);
                break;
        }
    }
    View view = fitView(list.extents(), 1600, 1200);
    TextMetrics metrics;
    rendertest::ScratchDir dir;
    std::string error;
    ASSERT_TRUE(writeSvg(list, view, Background::Dark, metrics, (dir / "one.svg").string(), error,
                         SIZE_MAX))
        << error;
    ASSERT_TRUE(
        writeSvg(list, view, Background::Dark, metrics, (dir / "two.svg").string(), error, 1))
        << error;
    std::string one = rendertest::readFile(dir / "one.svg");
    std::string two = rendertest::readFile(dir / "two.svg");
    // Over a megabyte shows the list is large enough to be split.
    EXPECT_GT(one.size(), 1000000u);
    EXPECT_TRUE(one == two) << "sizes " << one.size() << " and " << two.size();
    // The last 12 characters are the closing tags, so nothing is lost at the end of the final
    // piece.
    EXPECT_EQ(one.substr(one.size() - 12), "</g>\n</svg>\n");
}

// /dev/full can be opened, but every write to it fails with ENOSPC; both argument values must
// report that error in the same words.
TEST(SvgWriter, AFileThatCannotBeWrittenSaysWhy) {
    DisplayList list;
    Pt line[2] = {{0, 0}, {1, 1}};
    for (int i = 0; i < 100; ++i) list.addPolyline(0xFF0000, line, false);
    TextMetrics metrics;
    std::string error;
    for (std::size_t threads : {std::size_t{1}, SIZE_MAX}) {
        EXPECT_FALSE(writeSvg(list, fitView(list.extents(), 10, 10), Background::Light, metrics,
                              "/dev/full", error, threads));
        EXPECT_EQ(error, "cannot write /dev/full: No space left on device");
    }
}

TEST(SvgWriter, PrimitivesLeftOutAreThoseNoViewWouldShow) {
    // The writers decide per primitive with ShowTest, which skips the bounds when the view
    // holds the whole list; it must agree with the full test, damaged primitives included.
    const double nan = std::nan("");
    DisplayList list;
    Pt good[2] = {{0, 0}, {10, 5}}, half[2] = {{nan, 0}, {3, 3}}, none[2] = {{nan, 1}, {2, nan}};
    list.addPolyline(0xFF0000, good, false);
    list.addPolyline(0xFF0000, half, false);
    list.addPolyline(0xFF0000, none, false);
    std::uint32_t ring = 2;
    list.addPolygon(0xFF0000, none, {&ring, 1});
    list.addEllipse(0x00FF00, {5, 5}, {1, 0}, {0, 1}, 0, 6);
    list.addEllipse(0x00FF00, {nan, 5}, {1, 0}, {0, 1}, 0, 6);
    list.addEllipse(0x00FF00, {5, 5}, {1, 0}, {0, 1}, nan, 6);
    list.addDot(0x0000FF, {nan, nan});
    list.addDot(0x0000FF, {9, 1});
    list.addText(kForeground, {"x", {1, 1}, {0.5, 0}, {0, 0.5}, 1});
    list.addText(kForeground, {"y", {nan, 1}, {0.5, 0}, {0, 0.5}, 1});
    list.addInfiniteLine(0x808080, {nan, 0}, {1, 1}, true);
    // The first view holds the whole list, which takes the shortcut; the 4..6 window cuts through
    // the primitives; the 100..200 window lies away from every finite point.
    for (View view : {fitView(list.extents(), 800, 600), fitView({4, 4, 6, 6}, 800, 600),
                      fitView({100, 100, 200, 200}, 80, 60)}) {
        ShowTest shows(list, view);
        for (const Primitive& p : list.primitives())
            EXPECT_EQ(shows(p), mayShow(list, p, view))
                << "primitive " << (&p - list.primitives().data()) << " view scale " << view.scale;
    }
}

}  // namespace
