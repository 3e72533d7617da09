// Binding an overlaid drawing: the block holds copies of the external model space as its
// database holds it at that moment, with their blocks and symbols under bound names and
// every reference translated; the external database is released.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "xref_support.h"

using namespace kstv::test;

namespace {

// Colours every entity of the external drawing's blocks, as the markup does.
void recolour(AcDbDatabase& xref, short colour) {
    for (const std::string& name : recordNames(xref.blockTableId()))
        for (AcDbObjectId id : entitiesOf(recordNamed(xref.blockTableId(), name))) {
            AcDbEntity* e = nullptr;
            ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForWrite), Acad::eOk);
            e->setColorIndex(colour);
            e->close();
        }
}

AcDbDatabase* xrefOf(AcDbObjectId block) {
    AcDbBlockTableRecord* b = nullptr;
    if (acdbOpenObject(b, block, AcDb::kForRead) != Acad::eOk) return nullptr;
    AcDbDatabase* x = b->xrefDatabase();
    b->close();
    return x;
}

// The entities of a block by record type, in block order.
std::multimap<std::string, AcDbObjectId> byType(AcDbObjectId block) {
    std::multimap<std::string, AcDbObjectId> m;
    for (AcDbObjectId id : entitiesOf(block)) m.emplace(typeOf(id), id);
    return m;
}

void addLayer(AcDbDatabase& db, const char* name, short colour) {
    AcDbLayerTable* t = nullptr;
    ASSERT_EQ(db.getLayerTable(t, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbLayerTableRecord;
    rec->setName(name);
    AcCmColor c;
    c.setColorIndex(colour);
    rec->setColor(c);
    ASSERT_EQ(t->add(rec), Acad::eOk);
    rec->close();
    t->close();
}

short layerColour(AcDbDatabase& db, const char* name) {
    return static_cast<short>(std::stoi(groupText(recordNamed(db.layerTableId(), name), 62)));
}

class XrefBind : public ::testing::Test {
  protected:
    void SetUp() override {
        plan = copyPlan(dir);
        ASSERT_EQ(overlay(host, plan, plan.c_str(), &block), Acad::eOk);
    }
    TempDir dir;
    std::string plan;
    AcDbDatabase host;
    AcDbObjectId block;
};

TEST_F(XrefBind, CopiesTheRecolouredModelSpaceWithItsBlocksAndSymbols) {
    AcDbDatabase* xref = xrefOf(block);
    ASSERT_NE(xref, nullptr);
    recolour(*xref, 3);
    std::set<std::uint64_t> xrefHandles;
    for (AcDbObjectId id : entitiesOf(xref->modelSpaceId()))
        xrefHandles.insert(id.handle().value());

    ASSERT_EQ(acedXrefBind("KSTV_OUN", false, true, &host), Acad::eOk);

    AcDbBlockTableRecord* b = nullptr;
    ASSERT_EQ(acdbOpenObject(b, block, AcDb::kForRead), Acad::eOk);
    EXPECT_FALSE(b->isFromExternalReference());
    EXPECT_EQ(b->xrefStatus(), AcDb::kXrfNotAnXref);
    EXPECT_EQ(b->xrefDatabase(), nullptr);
    b->close();
    EXPECT_EQ(blockFlags(block), 0);

    // The model space's entities (the paper-space line stays behind), each a copy in
    // this drawing, owned by the block, coloured as the external database had them.
    std::vector<AcDbObjectId> copies = entitiesOf(block);
    ASSERT_EQ(copies.size(), kPlanEntities);
    for (AcDbObjectId id : copies) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
        EXPECT_EQ(e->database(), &host);
        EXPECT_EQ(e->ownerId(), block);
        EXPECT_EQ(e->colorIndex(), 3) << e->dxfRecordType();
        e->close();
        AcDbObjectId again;
        ASSERT_EQ(host.getAcDbObjectId(again, false, id.handle()), Acad::eOk);
        EXPECT_EQ(again, id);
    }

    auto types = byType(block);
    AcDbObjectId wall = types.find("LINE")->second;
    EXPECT_EQ(groupText(wall, 8), "KSTV_OUN$0$WALLS");
    EXPECT_EQ(groupText(std::next(types.find("LINE"))->second, 6), "Continuous");
    EXPECT_EQ(groupText(types.find("TEXT")->second, 7), "KSTV_OUN$0$NOTES");
    EXPECT_EQ(groupText(types.find("MTEXT")->second, 7), "KSTV_OUN$0$NOTES");
    EXPECT_EQ(groupText(types.find("POINT")->second, 8), "0");

    // Symbols: bound names, no longer dependent; the file's layer 0 and standard
    // linetypes are the drawing's own.
    AcDbObjectId walls = recordNamed(host.layerTableId(), "KSTV_OUN$0$WALLS");
    ASSERT_FALSE(walls.isNull());
    EXPECT_EQ(std::stoi(groupText(walls, 70)), 0);
    EXPECT_EQ(groupText(walls, 6), "KSTV_OUN$0$DASHED");
    EXPECT_EQ(std::stoi(groupText(recordNamed(host.layerTableId(), "KSTV_OUN$0$DOORS"), 70)), 4);
    EXPECT_EQ(groupText(recordNamed(host.dimStyleTableId(), "KSTV_OUN$0$ARCH"), 340),
              recordNamed(host.textStyleTableId(), "KSTV_OUN$0$NOTES").handle().toString());
    for (AcDbObjectId t : {host.layerTableId(), host.linetypeTableId(), host.textStyleTableId(),
                           host.dimStyleTableId(), host.blockTableId()})
        for (const std::string& n : recordNames(t)) {
            EXPECT_EQ(n.find('|'), std::string::npos) << n;
            EXPECT_NE(n, "KSTV_OUN$0$0");
            EXPECT_NE(n, "KSTV_OUN$0$Continuous");
        }

    // Nested blocks: DOOR inserts HANDLE, whose circle keeps its layer and linetype.
    AcDbObjectId door = recordNamed(host.blockTableId(), "KSTV_OUN$0$DOOR");
    ASSERT_FALSE(door.isNull());
    EXPECT_EQ(groupText(types.find("INSERT")->second, 2), "KSTV_OUN$0$DOOR");
    auto doorParts = byType(door);
    EXPECT_EQ(groupText(doorParts.find("LINE")->second, 8), "0");
    EXPECT_EQ(groupText(doorParts.find("INSERT")->second, 2), "KSTV_OUN$0$HANDLE");
    auto handleParts = byType(recordNamed(host.blockTableId(), "KSTV_OUN$0$HANDLE"));
    ASSERT_EQ(handleParts.count("CIRCLE"), 1u);
    AcDbObjectId knob = handleParts.find("CIRCLE")->second;
    EXPECT_EQ(groupText(knob, 8), "KSTV_OUN$0$DOORS");
    EXPECT_EQ(groupText(knob, 6), "KSTV_OUN$0$CENTER");
    EXPECT_EQ(AcDbObjectId(knob).database(), &host);

    // The tagged reference keeps its attribute, owned by the copy.
    AcDbObjectId tagged = std::next(types.find("INSERT"))->second;
    EXPECT_EQ(groupText(tagged, 2), "KSTV_OUN$0$TAG");
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, tagged, AcDb::kForRead), Acad::eOk);
    std::unique_ptr<AcDbObjectIterator> attrs(ref->attributeIterator());
    ref->close();
    ASSERT_FALSE(attrs->done());
    AcDbObjectId attr = attrs->objectId();
    EXPECT_EQ(typeOf(attr), "ATTRIB");
    EXPECT_EQ(groupText(attr, 330), tagged.handle().toString());
    EXPECT_EQ(groupText(attr, 7), "KSTV_OUN$0$NOTES");

    // The dimension draws through a new anonymous block of this drawing.
    AcDbObjectId dim = types.find("DIMENSION")->second;
    EXPECT_EQ(groupText(dim, 3), "KSTV_OUN$0$ARCH");
    AcDbObjectId dimBlock = recordNamed(host.blockTableId(), groupText(dim, 2));
    ASSERT_FALSE(dimBlock.isNull()) << groupText(dim, 2);
    EXPECT_TRUE(groupText(dim, 2).starts_with("*D"));
    EXPECT_FALSE(entitiesOf(dimBlock).empty());

    // Extended data: the layer name and the handle follow the copies.
    AcDbObject* point = nullptr;
    ASSERT_EQ(acdbOpenObject(point, types.find("POINT")->second, AcDb::kForRead), Acad::eOk);
    resbuf* xd = point->xData("KSTV_TEST");
    point->close();
    ASSERT_NE(xd, nullptr);
    std::map<int, std::string> xdata;
    for (resbuf* r = xd; r; r = r->rbnext)
        if (r->restype == 1003 || r->restype == 1005) xdata[r->restype] = r->resval.rstring;
    acutRelRb(xd);
    EXPECT_EQ(xdata[1003], "KSTV_OUN$0$WALLS");
    EXPECT_EQ(xdata[1005], wall.handle().toString());
    EXPECT_FALSE(recordNamed(host.regAppTableId(), "KSTV_TEST").isNull());
}

TEST_F(XrefBind, BringsTheNamedObjectsAndOwnedObjectsTheCopiesUse) {
    ASSERT_EQ(acedXrefBind("KSTV_OUN", false, true, &host), Acad::eOk);
    auto types = byType(block);

    // The multiline's style joins the drawing's multiline styles under its name, its
    // elements' linetypes bound like every other.
    AcDbDictionary* styles = nullptr;
    ASSERT_EQ(host.getMLStyleDictionary(styles), Acad::eOk);
    AcDbObjectId doubleStyle, standard;
    styles->getAt("DOUBLE", doubleStyle);
    styles->getAt("Standard", standard);
    EXPECT_EQ(styles->numEntries(), 2u);
    AcDbObjectId stylesId = styles->objectId();
    styles->close();
    ASSERT_FALSE(doubleStyle.isNull());
    EXPECT_EQ(doubleStyle.database(), &host);
    AcDbObjectId mline = types.find("MLINE")->second;
    EXPECT_EQ(groupText(mline, 340), doubleStyle.handle().toString());
    EXPECT_EQ(groupText(mline, 2), "DOUBLE");
    EXPECT_EQ(groupText(doubleStyle, 6, 0), "KSTV_OUN$0$DASHED");
    EXPECT_EQ(groupText(doubleStyle, 330), stylesId.handle().toString());

    // The circle's extension dictionary and its record are copies owned by the copy.
    AcDbObjectId circle = types.find("CIRCLE")->second;
    AcDbObject* c = nullptr;
    ASSERT_EQ(acdbOpenObject(c, circle, AcDb::kForRead), Acad::eOk);
    AcDbObjectId xdict = c->extensionDictionary();
    c->close();
    ASSERT_FALSE(xdict.isNull());
    EXPECT_EQ(xdict.database(), &host);
    EXPECT_EQ(groupText(xdict, 330), circle.handle().toString());
    AcDbDictionary* d = nullptr;
    ASSERT_EQ(acdbOpenObject(d, xdict, AcDb::kForRead), Acad::eOk);
    AcDbObjectId room;
    EXPECT_EQ(d->getAt("KSTV_ROOM", room), Acad::eOk);
    d->close();
    ASSERT_FALSE(room.isNull());
    EXPECT_EQ(typeOf(room), "XRECORD");
    EXPECT_EQ(groupText(room, 330), xdict.handle().toString());
    EXPECT_EQ(groupText(room, 1), "pantry");
}

TEST_F(XrefBind, TakesTheFirstFreeNumberAndInsertingKeepsTheDrawingsOwnSymbols) {
    struct Case {
        bool insert;
        const char* present;  // a layer the drawing has before binding, colour 7
        const char* walls;    // where the wall line ends up
        const char* doors;    // the name DOORS gets
    };
    for (const Case& c : {Case{false, "KSTV_OUN$0$DOORS", "KSTV_OUN$0$WALLS", "KSTV_OUN$1$DOORS"},
                          Case{true, "WALLS", "WALLS", "DOORS"}}) {
        SCOPED_TRACE(c.present);
        AcDbDatabase db;
        addLayer(db, c.present, 7);
        AcDbObjectId b;
        ASSERT_EQ(overlay(db, plan, "KSTV_OUN", &b), Acad::eOk);
        ASSERT_EQ(acedXrefBind("KSTV_OUN", c.insert, true, &db), Acad::eOk);
        auto types = byType(b);
        EXPECT_EQ(groupText(types.find("LINE")->second, 8), c.walls);
        EXPECT_FALSE(recordNamed(db.layerTableId(), c.doors).isNull());
        EXPECT_EQ(layerColour(db, c.doors), 3);
        // The drawing's own layer keeps its colour.
        EXPECT_EQ(layerColour(db, c.present), 7);
        if (c.insert) {
            EXPECT_EQ(groupText(types.find("INSERT")->second, 2), "DOOR");
            EXPECT_FALSE(recordNamed(db.blockTableId(), "HANDLE").isNull());
        }
    }
}

TEST_F(XrefBind, RefusesWhatIsNoLoadableExternalReference) {
    EXPECT_EQ(acedXrefBind("NOSUCH", false, true, &host), Acad::eKeyNotFound);
    EXPECT_EQ(acedXrefBind("*Model_Space", false, true, &host), Acad::eNotApplicable);
    // An external reference read back from a file is loaded from its path to be bound;
    // when the file is gone that is what the bind answers.
    std::string saved = dir.path("saved.dxf");
    ASSERT_EQ(host.saveAs(saved.c_str()), Acad::eOk);
    AcDbDatabase back(false, true);
    ASSERT_EQ(back.readDwgFile(saved.c_str()), Acad::eOk);
    AcDbObjectId b = recordNamed(back.blockTableId(), "KSTV_OUN");
    EXPECT_EQ(xrefOf(b), nullptr);
    std::filesystem::rename(plan, plan + ".gone");
    EXPECT_EQ(acedXrefBind("KSTV_OUN", false, true, &back), Acad::eFileNotFound);
    std::filesystem::rename(plan + ".gone", plan);
    ASSERT_EQ(acedXrefBind("KSTV_OUN", false, true, &back), Acad::eOk);
    EXPECT_EQ(entitiesOf(b).size(), kPlanEntities);
    EXPECT_FALSE(recordNamed(back.layerTableId(), "KSTV_OUN$0$WALLS").isNull());
    EXPECT_TRUE(recordNamed(back.layerTableId(), "KSTV_OUN|WALLS").isNull());
}

}  // namespace
