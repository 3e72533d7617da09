// The basic comparison through the loaded module: a real revision pair overlaid in one
// new document in two colours and bound, the colour variables of a basic drawing, the
// zoom before the legend, and the ways it refuses or is cancelled.
#include <gmock/gmock.h>

#include <fstream>
#include <set>

#include "SH_registry.h"
#include "arxhost/db.h"
#include "arxhost/docman.h"
#include "ui_a_support.h"

namespace uitest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class FastTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        start();
        // The legend notes the view it is drawn in, which the zoom has set by then.
        const fs::path stub = dir / "legend.lsp";
        std::ofstream(stub) << "(defun kstv_define_legend_basic ()\n"
                               "  (setq kstv_legend_view (list (getvar \"VIEWCTR\") "
                               "(getvar \"VIEWSIZE\"))))\n";
        ASSERT_TRUE(session->addStartupLisp(stub.string()));
        ASSERT_TRUE(session->loadModule(ModulePath()));
        oldPath = copy(fs::path(KSTV_EXAMPLES_DIR) / "floorplan-rev-A.dxf");
        newPath = copy(fs::path(KSTV_EXAMPLES_DIR) / "floorplan-rev-B.dxf");
        ASSERT_EQ(WriteSettingString("LastOldFile", oldPath), 1);
        ASSERT_EQ(WriteSettingString("LastNewFile", newPath), 1);
    }
    std::string copy(const fs::path& from) {
        fs::copy_file(from, dir / from.filename());
        return (dir / from.filename()).string();
    }
    static int documents() { return acDocManager->documentCount(); }
    // Colour indexes of the entities of a block of the current drawing; empty when the
    // drawing has no such ordinary block.
    static std::set<int> blockColors(const char* block) {
        std::set<int> colors;
        AcDbBlockTable* table = nullptr;
        acdbHostApplicationServicesWorkingDatabase()->getBlockTable(table);
        AcDbBlockTableRecord* record = nullptr;
        const bool found = table->getAt(block, record, AcDb::kForRead) == Acad::eOk;
        table->close();
        if (!found) return colors;
        if (!record->isFromExternalReference()) {
            AcDbBlockTableRecordIterator* it = nullptr;
            record->newIterator(it);
            for (; !it->done(); it->step()) {
                AcDbEntity* entity = nullptr;
                if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk) continue;
                colors.insert(entity->colorIndex());
                entity->close();
            }
            delete it;
        }
        AcDbObjectIdArray references;
        record->getBlockReferenceIds(references);
        if (references.length() != 1) colors.insert(-references.length());
        record->close();
        return colors;
    }
    std::string oldPath, newPath;
};

TEST_F(FastTest, RevisionPairBecomesOneDocumentInTwoColours) {
    writeInt("ViewAddColor", 5);
    eval("(setvar \"XLOADCTL\" 1)");
    const int before = documents();
    ASSERT_TRUE(session->runLine("KSTV_UI_FAST")) << takeOutput();

    EXPECT_EQ(documents(), before + 1);
    EXPECT_THAT(recorded("message"), IsEmpty());
    // Each block is bound (an ordinary block), referenced once, in its category colour.
    EXPECT_THAT(blockColors("KSTV_ODL"), ElementsAre(1));
    EXPECT_THAT(blockColors("KSTV_NAD"), ElementsAre(5));
    EXPECT_EQ(eval("(list kstv_clr_odl kstv_clr_nad kstv_clr_nch kstv_clr_och kstv_dir)"),
              "(\"1\" \"5\" nil nil nil)");
    // Neither named nor saved, and not counted as changed.
    EXPECT_EQ(eval("(getvar \"DWGTITLED\")"), "0");
    EXPECT_EQ(eval("(getvar \"XLOADCTL\")"), "1");
    // The legend ran after the zoom: zooming to the extents again changes nothing.
    const std::string legendView = eval("kstv_legend_view");
    ASSERT_NE(legendView, "nil");
    ASSERT_TRUE(session->runLine("ZOOM E"));
    EXPECT_EQ(eval("(list (getvar \"VIEWCTR\") (getvar \"VIEWSIZE\"))"), legendView);
    // The status window showed each step under the name of the part worked on.
    const std::vector<std::string> status = recorded("  static 1152");
    for (const char* step : {"New Document\\nCreating", "Old File\\nReading", "New File\\nReading",
                             "Binding", "Zooming to extents"})
        EXPECT_THAT(status, Contains(std::string("  static 1152 \"") + step + "\"")) << step;
}

TEST_F(FastTest, UnreadableDrawingCreatesNothing) {
    const std::string missing = (dir / "missing.dxf").string();
    const struct {
        std::string oldFile, newFile;
        const char* message;
    } cases[] = {
        {missing, newPath, "Cannot open old drawing for Read access."},
        {oldPath, missing, "Cannot open new Drawing for Read access."},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(WriteSettingString("LastOldFile", c.oldFile), 1);
        ASSERT_EQ(WriteSettingString("LastNewFile", c.newFile), 1);
        script("");
        const int before = documents();
        session->runLine("KSTV_UI_FAST");
        EXPECT_EQ(documents(), before);
        EXPECT_THAT(recorded("message"),
                    ElementsAre(ErrorBoxLine(std::string(c.message) + "\n\nOperation canceled.")));
        EXPECT_THAT(recorded("dialog"), IsEmpty());
    }
}

TEST_F(FastTest, SingleDocumentModeDoesNothing) {
    eval("(setvar \"SDI\" 1)");
    const int before = documents();
    session->runLine("KSTV_UI_FAST");
    EXPECT_EQ(documents(), before);
    EXPECT_THAT(recorded("message"),
                ElementsAre(ErrorBoxLine("This command is not available in SDI mode.")));
}

TEST_F(FastTest, CancelWhileTheOldDrawingIsReadClosesTheDocument) {
    eval("(setvar \"XLOADCTL\" 1)");
    // The first turns of the event pump come while the document is created and the
    // old drawing read.
    script("modeless 145 after 2\n  click 2\nend");
    const int before = documents();
    session->runLine("KSTV_UI_FAST");
    EXPECT_EQ(documents(), before);
    EXPECT_THAT(recorded("message"), Contains(InfoBoxLine("Command canceled.")));
    EXPECT_THAT(record(), Contains("dialog 145 destroyed"));
    EXPECT_THAT(recorded("  static 1152"),
                ::testing::Not(Contains("  static 1152 \"New File\\nReading\"")));
    EXPECT_EQ(eval("(getvar \"XLOADCTL\")"), "1");
}

}  // namespace
}  // namespace uitest
