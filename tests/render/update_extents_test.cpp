// The extents a drawing records: kept while nothing changed, measured again after any
// change of an entity, of the header or of the model space, a save in between.
#include <gtest/gtest.h>

#include "arxhost/dbents.h"
#include "support.h"

namespace {

AcDbObjectId firstEntity(AcDbDatabase& db) {
    AcDbBlockTableRecord* space = nullptr;
    EXPECT_EQ(acdbOpenObject(space, db.modelSpaceId(), AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecordIterator* raw = nullptr;
    EXPECT_EQ(space->newIterator(raw), Acad::eOk);
    std::unique_ptr<AcDbBlockTableRecordIterator> it(raw);
    AcDbObjectId id = it->objectId();
    space->close();
    return id;
}

double maxX(AcDbDatabase& db) {
    EXPECT_EQ(db.updateExt(true), Acad::eOk);
    return db.headerPoint("$EXTMAX").x;
}

}  // namespace

TEST(UpdateExtents, MeasuresAgainAfterEveryKindOfChange) {
    auto db = rendertest::drawingFromEntities("0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n5\n");
    ASSERT_TRUE(db);
    EXPECT_EQ(maxX(*db), 10);

    // An entity changed.
    AcDbLine* line = nullptr;
    ASSERT_EQ(acdbOpenObject(line, firstEntity(*db), AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(line->setEndPoint({20, 5, 0}), Acad::eOk);
    line->close();
    EXPECT_EQ(maxX(*db), 20);

    // A header value written without counting as a change of the drawing.
    ASSERT_EQ(db->setHeaderText("$EXTMAX", "99", 0), Acad::eOk);
    EXPECT_EQ(maxX(*db), 20);

    // An entity added after a save, which records the handle seed in the header.
    rendertest::ScratchDir dir;
    ASSERT_EQ(db->saveAs((dir / "saved.dxf").c_str()), Acad::eOk);
    EXPECT_EQ(maxX(*db), 20);
    AcDbBlockTableRecord* space = nullptr;
    ASSERT_EQ(acdbOpenObject(space, db->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    auto* added = new AcDbLine({0, 0, 0}, {30, 1, 0});
    AcDbObjectId addedId;
    ASSERT_EQ(space->appendAcDbEntity(addedId, added), Acad::eOk);
    added->close();
    space->close();
    EXPECT_EQ(maxX(*db), 30);

    // An entity erased.
    AcDbEntity* gone = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(gone, addedId, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(gone->erase(), Acad::eOk);
    gone->close();
    EXPECT_EQ(maxX(*db), 20);
}
