// The open, close and erase rules of database objects, run-time classes, tables and
// dictionaries.
#include <gtest/gtest.h>

#include "db/db_impl.h"
#include "support.h"

using namespace kstv::test;

namespace {

// Opens model space for write, appends a new line, then closes the line and model space so the
// next open of either succeeds. The id comes from appendAcDbEntity. Failures are EXPECTs rather
// than ASSERTs because the helper returns a value.
AcDbObjectId addLine(AcDbDatabase& db, AcGePoint3d a, AcGePoint3d b) {
    AcDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    auto* line = new AcDbLine(a, b);
    AcDbObjectId id;
    EXPECT_EQ(ms->appendAcDbEntity(id, line), Acad::eOk);
    line->close();
    ms->close();
    return id;
}

TEST(OpenRules, ReadersShareAWriterIsAlone) {
    AcDbDatabase db;
    AcDbObjectId id = addLine(db, {0, 0, 0}, {1, 1, 0});
    AcDbObject *r1 = nullptr, *r2 = nullptr, *w = nullptr;
    ASSERT_EQ(acdbOpenObject(r1, id, AcDb::kForRead), Acad::eOk);
    ASSERT_EQ(acdbOpenObject(r2, id, AcDb::kForRead), Acad::eOk);
    // With two readers holding the object, a write open is refused and reports that the object is
    // open for read.
    EXPECT_EQ(acdbOpenObject(w, id, AcDb::kForWrite), Acad::eWasOpenForRead);
    EXPECT_EQ(r1->upgradeOpen(), Acad::eWasOpenForRead) << "two readers: no upgrade";
    // Closing the second reader leaves r1 as the only reader, so its upgrade to write access now
    // succeeds.
    r2->close();
    EXPECT_EQ(r1->upgradeOpen(), Acad::eOk);
    // r1 is now a writer, so a read open fails with eWasOpenForWrite. It is refused the same way a
    // writer is refused while readers are open.
    EXPECT_EQ(acdbOpenObject(r2, id, AcDb::kForRead), Acad::eWasOpenForWrite);
    r1->close();
    ASSERT_EQ(acdbOpenObject(w, id, AcDb::kForWrite), Acad::eOk);
    w->close();
}

TEST(OpenRules, ErasedObjectsOpenOnlyWhenAskedFor) {
    AcDbDatabase db;
    AcDbObjectId id = addLine(db, {0, 0, 0}, {1, 0, 0});
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForRead), Acad::eOk);
    // An object opened for read refuses erase; upgradeOpen on the sole reader gives the write
    // access erase needs.
    EXPECT_EQ(e->erase(), Acad::eNotOpenForWrite) << "erasing needs write access";
    ASSERT_EQ(e->upgradeOpen(), Acad::eOk);
    EXPECT_EQ(e->erase(), Acad::eOk);
    e->close();
    EXPECT_TRUE(id.isErased());
    // An erased object refuses a plain open. The trailing true in the next call asks for erased
    // objects too.
    EXPECT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForRead), Acad::eWasErased);
    ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForWrite, true), Acad::eOk);
    // erase(false) undoes the erase, so after close the id reports not erased.
    EXPECT_EQ(e->erase(false), Acad::eOk);
    e->close();
    EXPECT_FALSE(id.isErased());
}

TEST(OpenRules, ChangesLandAtCloseAndIteratorsSkipErased) {
    AcDbDatabase db;
    AcDbObjectId a = addLine(db, {0, 0, 0}, {1, 0, 0});
    AcDbObjectId b = addLine(db, {0, 0, 0}, {2, 0, 0});
    AcDbLine* line = nullptr;
    ASSERT_EQ(acdbOpenObject(line, a, AcDb::kForWrite), Acad::eOk);
    line->setEndPoint({5, 6, 7});
    line->close();
    // The end point set before close is seen by a fresh read open, which shows the change was kept
    // at close.
    ASSERT_EQ(acdbOpenObject(line, a, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(line->endPoint(), AcGePoint3d(5, 6, 7));
    line->close();

    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, b, AcDb::kForWrite), Acad::eOk);
    e->erase();
    e->close();
    // b was erased, so the model-space listing holds only a.
    EXPECT_EQ(modelSpace(db), std::vector<AcDbObjectId>{a});
}

TEST(Classes, IsAAndCastFollowTheHierarchy) {
    AcDbDatabase db;
    AcDbObjectId id = addLine(db, {0, 0, 0}, {1, 0, 0});
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(e->isA(), AcDbLine::desc());
    EXPECT_TRUE(e->isKindOf(AcDbCurve::desc()));
    EXPECT_FALSE(e->isKindOf(AcDbText::desc()));
    EXPECT_NE(AcDbLine::cast(e), nullptr);
    EXPECT_EQ(AcDbCircle::cast(e), nullptr);
    EXPECT_TRUE(AcDbRotatedDimension::desc()->isDerivedFrom(AcDbDimension::desc()));
    EXPECT_TRUE(AcDbZombieEntity::desc()->isDerivedFrom(AcDbProxyEntity::desc()));
    EXPECT_STREQ(AcDbLine::desc()->name(), "AcDbLine");
    // The object is a line, so opening it into an AcDbText pointer fails with eNotThatKindOfClass.
    // The pointer's type picks the class that is checked.
    AcDbText* wrong = nullptr;
    e->close();
    EXPECT_EQ(acdbOpenObject(wrong, id, AcDb::kForRead), Acad::eNotThatKindOfClass);
}

TEST(NewDrawing, HoldsWhatAnEmptyDrawingHolds) {
    AcDbDatabase db;
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db.getLayerTable(layers), Acad::eOk);
    EXPECT_TRUE(layers->has("0"));
    layers->close();
    AcDbLinetypeTable* lt = nullptr;
    ASSERT_EQ(db.getSymbolTable(lt), Acad::eOk);
    // Linetype names are looked up in mixed case, so lookups ignore case.
    for (const char* n : {"ByBlock", "BYLAYER", "continuous"}) EXPECT_TRUE(lt->has(n)) << n;
    lt->close();
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(db.getBlockTable(bt), Acad::eOk);
    AcDbObjectId ms;
    EXPECT_EQ(bt->getAt("*MODEL_SPACE", ms), Acad::eOk) << "names ignore case";
    EXPECT_EQ(ms, db.modelSpaceId());
    bt->close();
    AcDbDictionary* styles = nullptr;
    ASSERT_EQ(db.getMLStyleDictionary(styles), Acad::eOk);
    EXPECT_TRUE(styles->has("Standard"));
    styles->close();
    EXPECT_EQ(db.ltscale(), 1.0);
    // A creation date with a Julian day above 2400000 shows that the new database sets one rather
    // than leaving it zero.
    EXPECT_GT(db.tdcreate().julianDay(), 2400000);
}

TEST(Tables, AddedRecordsAreFoundAndErasedOnesAreNot) {
    AcDbDatabase db;
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db.getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbLayerTableRecord();
    rec->setName("Walls");
    AcDbObjectId id;
    ASSERT_EQ(layers->add(id, rec), Acad::eOk);
    // The record is still open after add, so the lock set here is kept when it closes.
    rec->setIsLocked(true);
    rec->close();
    auto* dup = new AcDbLayerTableRecord();
    dup->setName("WALLS");
    // "WALLS" differs from "Walls" only in case, so add rejects it as a duplicate key. The
    // rejected record is then deleted by the test.
    EXPECT_EQ(layers->add(dup), Acad::eDuplicateKey);
    delete dup;
    layers->close();

    AcDbLayerTableRecord* walls = nullptr;
    ASSERT_EQ(acdbOpenObject(walls, id, AcDb::kForWrite), Acad::eOk);
    EXPECT_TRUE(walls->isLocked());
    walls->erase();
    walls->close();
    ASSERT_EQ(db.getLayerTable(layers), Acad::eOk);
    // The erased record is no longer found, even by a name in another case.
    EXPECT_FALSE(layers->has("walls"));
    AcDbSymbolTableIterator* it = nullptr;
    layers->newIterator(it);
    int n = 0;
    // The iterator skips the erased record, so only layer 0 is counted.
    for (; !it->done(); it->step()) ++n;
    delete it;
    layers->close();
    EXPECT_EQ(n, 1) << "only layer 0 is left";
}

TEST(Handles, FindObjectsWithoutCreatingAny) {
    AcDbDatabase db;
    AcDbObjectId id = addLine(db, {0, 0, 0}, {1, 0, 0});
    AcDbObjectId found;
    EXPECT_EQ(db.getAcDbObjectId(found, false, id.handle()), Acad::eOk);
    EXPECT_EQ(found, id);
    long before = db.approxNumObjects();
    // Handle 0xFFFFFF exists nowhere. Even with the create flag set to true, the lookup fails and
    // the object count stays the same.
    EXPECT_EQ(db.getAcDbObjectId(found, true, AcDbHandle(0xFFFFFFu)), Acad::eKeyNotFound);
    EXPECT_EQ(db.approxNumObjects(), before);
    // Handle text is read as hex: "1F" is 31. toString writes upper-case hex without leading
    // zeros, so 0xABC gives "ABC".
    EXPECT_EQ(AcDbHandle("1F").value(), 0x1Fu);
    EXPECT_EQ(AcDbHandle(0xABCu).toString(), "ABC");
}

TEST(Colours, IndexSetterReachesVerticesAndDropsTrueColour) {
    TempDir dir;
    auto db = readDxfText(dir, wrapEntities(
        "0\nPOLYLINE\n5\n20\n100\nAcDbEntity\n8\n0\n62\n1\n420\n16711680\n100\nAcDb2dPolyline\n66\n1\n10\n0\n20\n0\n30\n0\n"
        "0\nVERTEX\n5\n21\n100\nAcDbEntity\n8\n0\n100\nAcDbVertex\n100\nAcDb2dVertex\n10\n1\n20\n2\n30\n0\n"
        "0\nSEQEND\n5\n22\n100\nAcDbEntity\n8\n0\n"));
    // The polyline carries index 1 plus true colour 16711680 (0xFF0000), so it starts by colour.
    // Setting index 3 drops the true colour.
    AcDbObjectId pl = modelSpace(*db).at(0);
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, pl, AcDb::kForWrite), Acad::eOk);
    EXPECT_TRUE(e->color().isByColor());
    ASSERT_EQ(e->setColorIndex(3), Acad::eOk);
    EXPECT_EQ(e->colorIndex(), 3);
    EXPECT_FALSE(e->color().isByColor());
    auto* it = AcDb2dPolyline::cast(e)->vertexIterator();
    AcDbObjectId vertex = it->objectId();
    delete it;
    e->close();
    AcDbEntity* v = nullptr;
    // The vertex read after the polyline closes shows index 3, so setting the colour on the
    // polyline reached its vertices.
    ASSERT_EQ(acdbOpenAcDbEntity(v, vertex, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(v->colorIndex(), 3);
    EXPECT_TRUE(v->isKindOf(AcDb2dVertex::desc()));
    v->close();
}

TEST(Xdata, SetReplacesOneApplicationAndKeepsOthers) {
    TempDir dir;
    auto db = readDxfText(dir, wrapEntities(
        "0\nLINE\n5\n30\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n"
        "1001\nAPP_A\n1000\nold\n1001\nAPP_B\n1070\n7\n"));
    AcDbObjectId id = modelSpace(*db).at(0);
    AcDbObject* o = nullptr;
    ASSERT_EQ(acdbOpenObject(o, id, AcDb::kForWrite), Acad::eOk);
    // The new list names only APP_A, so only APP_A's groups are replaced; APP_B's 1070 group
    // stays. The list is released by the test once the set returns.
    resbuf* a = acutBuildList(1001, "APP_A", 1000, "new", 1040, 2.5, 0);
    ASSERT_EQ(o->setXData(a), Acad::eOk);
    acutRelRb(a);
    o->close();
    std::string g = groupList(id);
    EXPECT_NE(g.find("1001: APP_A\n1000: new\n1040: 2.5\n"), std::string::npos) << g;
    EXPECT_NE(g.find("1001: APP_B\n1070: 7\n"), std::string::npos) << g;
    EXPECT_EQ(g.find("old"), std::string::npos);
}

}  // namespace

namespace {

TEST(Header, VariablesNotStoredReportDefaultsAndTakeNewValues) {
    TempDir dir;
    auto db = readDxfText(dir, wrapEntities(""));
    EXPECT_EQ(db->ltscale(), 1.0) << "a variable the file lacks reads as its default";
    EXPECT_EQ(db->clayer(), db->layerZero());
    // A point variable the file lacks keeps all three coordinates when one is set.
    ASSERT_EQ(db->setHeaderText("$UCSORG", "5.5", 1), Acad::eOk);
    EXPECT_EQ(db->ucsorg(), AcGePoint3d(0, 5.5, 0));
    ASSERT_EQ(db->setHeaderText("$LTSCALE", "2.5"), Acad::eOk);
    // An unknown variable name is refused with eInvalidInput rather than added.
    EXPECT_EQ(db->setHeaderText("$NOSUCHVAR", "1"), Acad::eInvalidInput);
    std::string path = dir.path("header.dxf");
    ASSERT_EQ(db->saveAs(path.c_str()), Acad::eOk);
    AcDbDatabase back(false, true);
    ASSERT_EQ(back.readDwgFile(path.c_str()), Acad::eOk);
    EXPECT_EQ(back.ucsorg(), AcGePoint3d(0, 5.5, 0));
    EXPECT_EQ(back.ltscale(), 2.5);
    // The handle seed read back matches the next handle the database will hand out.
    EXPECT_EQ(back.handseed().value(), back.impl().nextHandle);
}

}  // namespace

namespace {

TEST(Tables, LayerColoursKeepTheirTrueColour) {
    TempDir dir;
    std::string dxf =
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n2\n"
        "0\nLAYER\n5\n40\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n2\nTRUE\n70\n0\n62\n5\n420\n16744448\n6\nContinuous\n"
        "0\nLAYER\n5\n41\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n2\nOFF\n70\n4\n62\n-3\n6\nContinuous\n"
        "0\nENDTAB\n0\nENDSEC\n0\nEOF\n";
    auto db = readDxfText(dir, dxf);
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db->getLayerTable(layers), Acad::eOk);
    AcDbLayerTableRecord* rec = nullptr;
    // Layer TRUE has index 5 and true colour 16744448, which is 0xFF8000. The mixed-case lookup
    // "true" still finds it, and its colour stays by colour with that RGB.
    ASSERT_EQ(layers->getAt("true", rec, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(rec->color().isByColor());
    EXPECT_EQ(rec->color().rgb(), 0xFF8000u);
    rec->close();
    ASSERT_EQ(layers->getAt("OFF", rec, AcDb::kForRead), Acad::eOk);
    // Layer OFF has flags 70 = 4, which reads back as locked, and colour -3. The negative sign
    // marks the layer off, and the index reads back as 3.
    EXPECT_TRUE(rec->isOff());
    EXPECT_TRUE(rec->isLocked());
    EXPECT_EQ(rec->color().colorIndex(), 3) << "an off layer keeps its colour";
    rec->close();
    layers->close();
}

}  // namespace
