// Pictures of drawings with external references: an overlay draws the external drawing's
// model space where its reference puts it, and the bound block draws the same.
#include <gtest/gtest.h>

#include "arxhost/render.h"
#include "xref_support.h"

using namespace kstv::test;
namespace render = arxhost::render;

namespace {

struct Picture {
    std::size_t primitives = 0;
    render::Extents extents;
};

Picture picture(AcDbDatabase& db) {
    render::DisplayList list;
    EXPECT_EQ(render::walkModelSpace(&db, list, {}), Acad::eOk);
    return {list.primitives().size(), list.extents()};
}

void expectSame(const Picture& a, const Picture& b, double dx = 0, double dy = 0) {
    EXPECT_EQ(a.primitives, b.primitives);
    EXPECT_NEAR(a.extents.minX + dx, b.extents.minX, 1e-9);
    EXPECT_NEAR(a.extents.minY + dy, b.extents.minY, 1e-9);
    EXPECT_NEAR(a.extents.maxX + dx, b.extents.maxX, 1e-9);
    EXPECT_NEAR(a.extents.maxY + dy, b.extents.maxY, 1e-9);
}

TEST(XrefRender, OverlayAndBoundBlockDrawAsTheDrawingItself) {
    TempDir dir;
    std::string plan = copyPlan(dir);
    AcDbDatabase alone(false, true);
    ASSERT_EQ(alone.readDwgFile(plan.c_str()), Acad::eOk);
    Picture original = picture(alone);
    ASSERT_GT(original.primitives, 9u);

    AcDbDatabase host;
    ASSERT_EQ(overlay(host, plan, nullptr), Acad::eOk);
    expectSame(original, picture(host));
    ASSERT_EQ(acedXrefBind("KSTV_OUN", false, true, &host), Acad::eOk);
    expectSame(original, picture(host));

    // A reference placed elsewhere draws there.
    AcDbDatabase moved;
    AcGePoint3d at(100, 50, 0);
    ASSERT_EQ(acedXrefOverlay(plan.c_str(), nullptr, nullptr, nullptr, &at, nullptr, nullptr, true,
                              &moved),
              Acad::eOk);
    expectSame(original, picture(moved), 100, 50);
}

}  // namespace
