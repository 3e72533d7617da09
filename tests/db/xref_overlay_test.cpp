// Overlaying a drawing as an external reference: the block, its loaded database, the
// dependent symbols, the one reference, the block names and the refusals.
#include <gtest/gtest.h>

#include <algorithm>

#include "xref_support.h"

using namespace kstv::test;

namespace {

// '|' joins an external drawing's name to a symbol, as in "KSTV_OUN|WALLS"; any such name in the
// five symbol tables means a dependent symbol was left behind.
bool anyDependent(AcDbDatabase& db) {
    for (AcDbObjectId t : {db.layerTableId(), db.linetypeTableId(), db.textStyleTableId(),
                           db.dimStyleTableId(), db.blockTableId()})
        for (const std::string& n : recordNames(t))
            if (n.find('|') != std::string::npos) return true;
    return false;
}

TEST(XrefOverlay, KeepsTheDrawingWithItsBlockAndShowsItsSymbolsAsDependents) {
    TempDir dir;
    std::string plan = copyPlan(dir);
    AcDbDatabase host;
    AcDbObjectId blockId, refId;
    // The full path as the block name gives the file's base name.
    ASSERT_EQ(overlay(host, plan, plan.c_str(), &blockId, &refId), Acad::eOk);

    AcDbBlockTableRecord* block = nullptr;
    ASSERT_EQ(acdbOpenObject(block, blockId, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(block->name(), "KSTV_OUN");
    EXPECT_TRUE(block->isFromExternalReference());
    EXPECT_TRUE(block->isFromOverlayReference());
    EXPECT_EQ(block->pathName(), plan);
    EXPECT_EQ(block->xrefStatus(), AcDb::kXrfResolved);
    AcDbDatabase* xref = block->xrefDatabase();
    block->close();
    ASSERT_NE(xref, nullptr);
    EXPECT_NE(xref, &host);
    // The block itself owns nothing; the drawing's entities stay in the separate external
    // database.
    EXPECT_TRUE(entitiesOf(blockId).empty());
    EXPECT_EQ(entitiesOf(xref->modelSpaceId()).size(), kPlanEntities);
    // In the DXF block flags, 4 marks an external reference and 8 an overlay.
    EXPECT_EQ(blockFlags(blockId), 4 | 8);

    struct Dependent {
        AcDbObjectId table;
        const char* name;
        int flags;
    };
    // DOORS is locked in the file and stays so.
    for (const Dependent& d : {Dependent{host.layerTableId(), "KSTV_OUN|WALLS", 48},
                               Dependent{host.layerTableId(), "KSTV_OUN|DOORS", 48 | 4},
                               Dependent{host.linetypeTableId(), "KSTV_OUN|DASHED", 48},
                               Dependent{host.textStyleTableId(), "KSTV_OUN|NOTES", 48},
                               Dependent{host.textStyleTableId(), "KSTV_OUN|Standard", 48},
                               Dependent{host.dimStyleTableId(), "KSTV_OUN|ARCH", 48}}) {
        AcDbObjectId id = recordNamed(d.table, d.name);
        ASSERT_FALSE(id.isNull()) << d.name;
        // 48 is 16, dependent on an external reference, plus 32, resolved; DOORS also keeps 4, the
        // locked bit.
        EXPECT_EQ(std::stoi(groupText(id, 70)), d.flags) << d.name;
    }
    for (const char* name : {"KSTV_OUN|DOOR", "KSTV_OUN|HANDLE", "KSTV_OUN|TAG"}) {
        AcDbObjectId id = recordNamed(host.blockTableId(), name);
        ASSERT_FALSE(id.isNull()) << name;
        // Only the two dependency bits are checked, so any other bits these blocks carry are
        // masked off.
        EXPECT_EQ(blockFlags(id) & 48, 48) << name;
    }
    // References inside the dependents name dependents.
    EXPECT_EQ(groupText(recordNamed(host.layerTableId(), "KSTV_OUN|WALLS"), 6), "KSTV_OUN|DASHED");
    // Group 340 of the dimension style holds its text style's handle, which must be the handle of
    // the host's dependent NOTES.
    EXPECT_EQ(groupText(recordNamed(host.dimStyleTableId(), "KSTV_OUN|ARCH"), 340),
              recordNamed(host.textStyleTableId(), "KSTV_OUN|NOTES").handle().toString());
    // Layer 0, the standard linetypes and anonymous blocks are not the file's to show.
    for (auto [table, name] : {std::pair{host.layerTableId(), "KSTV_OUN|0"},
                               std::pair{host.linetypeTableId(), "KSTV_OUN|Continuous"},
                               std::pair{host.linetypeTableId(), "KSTV_OUN|ByLayer"},
                               std::pair{host.blockTableId(), "KSTV_OUN|*D1"}})
        EXPECT_TRUE(recordNamed(table, name).isNull()) << name;

    std::vector<AcDbObjectId> space = entitiesOf(host.modelSpaceId());
    // The overlay adds exactly one entity to the host's model space: the reference to the block.
    ASSERT_EQ(space.size(), 1u);
    EXPECT_EQ(space[0], refId);
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, refId, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(ref->blockTableRecord(), blockId);
    EXPECT_EQ(ref->position(), AcGePoint3d(0, 0, 0));
    EXPECT_EQ(ref->scaleFactors(), AcGeVector3d(1, 1, 1));
    EXPECT_EQ(ref->rotation(), 0.0);
    // The host's current layer has not been changed, so the reference lands on "0".
    EXPECT_EQ(ref->layer(), "0");
    ref->close();
}

TEST(XrefOverlay, NamesTheBlockAndRefusesWhatItCannotRead) {
    struct Case {
        const char* file;     // written with the fixture's content unless `content` says
        const char* content;  // null: the fixture; "": no file at all
        const char* given;    // "@" stands for the file's full path
        Acad::ErrorStatus status;
        const char* block;
    };
    // A block name given as the full path, or no name at all, becomes the file's base name without
    // its last extension: "KSTV_NAD.DWG" gives "KSTV_NAD" and "rev.B.dxf" gives "rev.B". "A|B"
    // holds the dependent separator and is refused.
    const Case cases[] = {
        {"KSTV_NAD.DWG", nullptr, "@", Acad::eOk, "KSTV_NAD"},
        {"old plan.dxf", nullptr, "KSTV_ODL", Acad::eOk, "KSTV_ODL"},
        {"rev.B.dxf", nullptr, nullptr, Acad::eOk, "rev.B"},
        {"rev.B.dxf", nullptr, "A|B", Acad::eInvalidBlockName, nullptr},
        {"missing.dxf", "", "MISSING", Acad::eFileNotFound, nullptr},
        {"notes.dxf", "this is no drawing\n", "NOTES", Acad::eDxfReadAborted, nullptr},
        {"half.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n", "HALF",
         Acad::eDxfReadAborted, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        std::string path = dir.path(c.file);
        // Null content copies the fixture under this file name; an empty one writes nothing, so
        // the file is missing; any other text is written as the whole file.
        if (!c.content)
            copyPlan(dir, c.file);
        else if (*c.content)
            writeFile(path, c.content);
        // "@" becomes the full path; a null name stays null and reaches overlay as nullptr, so
        // overlay has to derive the name itself.
        std::string given = c.given && std::string(c.given) == "@" ? path : c.given ? c.given : "";
        AcDbDatabase host;
        // The block count is taken first, so a refusal can be shown to add no block.
        std::size_t blocks = recordNames(host.blockTableId()).size();
        AcDbObjectId blockId;
        EXPECT_EQ(overlay(host, path, c.given ? given.c_str() : nullptr, &blockId), c.status);
        if (c.block) {
            EXPECT_EQ(recordNamed(host.blockTableId(), c.block), blockId);
            // After a success only the block's name is checked; the refusal checks below apply
            // only to failing cases.
            continue;
        }
        // A refusal leaves the drawing as it was.
        EXPECT_TRUE(blockId.isNull());
        EXPECT_EQ(recordNames(host.blockTableId()).size(), blocks);
        EXPECT_TRUE(entitiesOf(host.modelSpaceId()).empty());
        EXPECT_FALSE(anyDependent(host));
    }
}

TEST(XrefOverlay, RefusesASecondBlockOfTheSameNameAndTheDrawingItself) {
    TempDir dir;
    std::string plan = copyPlan(dir);
    AcDbDatabase host;
    ASSERT_EQ(overlay(host, plan, nullptr), Acad::eOk);
    // Without a name the same file gives KSTV_OUN again, which already exists; the refusal adds no
    // second reference.
    EXPECT_EQ(overlay(host, plan, nullptr), Acad::eDuplicateKey);
    EXPECT_EQ(entitiesOf(host.modelSpaceId()).size(), 1u);

    std::string own = dir.path("own.dxf");
    // The saved file holds the host itself, so overlaying it into the host is refused.
    ASSERT_EQ(host.saveAs(own.c_str()), Acad::eOk);
    EXPECT_EQ(overlay(host, own, "SELF"), Acad::eInvalidInput);
    // Without a document there is no current database to overlay into.
    EXPECT_EQ(acedXrefOverlay(plan.c_str(), "X"), Acad::eNoDatabase);
}

TEST(XrefOverlay, PlacesTheReferenceWhereAskedOnTheCurrentLayer) {
    TempDir dir;
    std::string plan = copyPlan(dir);
    AcDbDatabase host;
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(host.getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
    auto* xrefs = new AcDbLayerTableRecord;
    xrefs->setName("XREFS");
    ASSERT_EQ(layers->add(xrefs), Acad::eOk);
    xrefs->close();
    layers->close();
    // XREFS is made the current layer through $CLAYER before the overlay, so the reference is
    // expected to land on it.
    ASSERT_EQ(host.setHeaderText("$CLAYER", "XREFS"), Acad::eOk);
    AcGePoint3d at(5, 6, 0);
    AcGeScale3d scale(2, 2, 1);
    double turn = 3.14159265358979323846 / 2;
    AcDbObjectId refId;
    ASSERT_EQ(
        acedXrefOverlay(plan.c_str(), nullptr, nullptr, &refId, &at, &scale, &turn, true, &host),
        Acad::eOk);
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, refId, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(ref->position(), at);
    EXPECT_EQ(ref->scaleFactors(), AcGeVector3d(2, 2, 1));
    // The angle passes through double arithmetic, so it is compared within a tolerance.
    EXPECT_NEAR(ref->rotation(), turn, 1e-12);
    EXPECT_EQ(ref->layer(), "XREFS");
    ref->close();
}

}  // namespace
