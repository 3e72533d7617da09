// Recolouring an overlaid drawing: every kind of entity the recolouring treats on its
// own, multiline styles, locked layers, the colour range and a cancel before colouring.
#include <gmock/gmock.h>

#include <memory>

#include "UI_overlay.h"
#include "UI_util.h"
#include "arxhost/db.h"
#include "ui_a_support.h"

namespace uitest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Only an upper-case \C code is removed, up to and including the next semicolon. Without a
// semicolon only the backslash and C go, so "\C5 after" leaves "5 after", and a bare "\C" at the
// end leaves nothing. A lower-case \c code is kept as typed.
TEST(InlineColorCodes, AreRemovedUpToTheirSemicolon) {
    const struct {
        const char* contents;
        const char* kept;
    } cases[] = {
        {"{\\C1;red} and {\\C3;green}", "{red} and {green}"},
        {"\\C1;\\C2;twice", "twice"},
        {"no semicolon \\C5 after", "no semicolon 5 after"},
        {"lower case \\c1; stays", "lower case \\c1; stays"},
        {"\\C", ""},
        {"plain", "plain"},
    };
    // Streaming the contents names the failing case, since every pass of the loop reports the same
    // location.
    for (const auto& c : cases) EXPECT_EQ(RemoveInlineColorCodes(c.contents), c.kept) << c.contents;
}

// The colouring works on an overlay's database; here it is a side database read from
// the fixture, as the host keeps an overlaid file.
class ColoringTest : public UiTest {
  protected:
    // The base fixture is set up and started before the database exists. The ASSERT stops the test
    // on a failed read and prints the database's last error message.
    void SetUp() override {
        UiTest::SetUp();
        start();
        useDirectState();
        // The fixture owns the database; TearDown resets it only after closing every entity opened
        // from it.
        database = std::make_unique<AcDbDatabase>(false, true);
        ASSERT_EQ(database->readDwgFile((FixturesDir() / "coloring.dxf").c_str()), Acad::eOk)
            << database->lastErrorMessage();
    }

    // Every live entity of model space, opened for read, in drawing order; they stay
    // open until the next call or `closeAll`.
    std::vector<AcDbEntity*> modelSpace() {
        // Entities from the previous call are closed first, so each call replaces the open set,
        // and pointers from an earlier call must not be used afterwards.
        closeAll();
        std::vector<AcDbEntity*> entities;
        AcDbBlockTableRecord* space = nullptr;
        EXPECT_EQ(acdbOpenObject(space, database->modelSpaceId(), AcDb::kForRead), Acad::eOk);
        AcDbBlockTableRecordIterator* it = nullptr;
        space->newIterator(it);
        for (; !it->done(); it->step()) {
            AcDbEntity* entity = nullptr;
            // An entity that fails to open is left out without a test failure, so the vector can
            // be shorter than model space.
            if (it->getEntity(entity) == Acad::eOk) entities.push_back(entity);
        }
        // The iterator is deleted and the record closed here; only the collected entities stay
        // open, tracked in opened_.
        delete it;
        space->close();
        opened_ = entities;
        return entities;
    }
    // Returns the first entity in drawing order that T::cast accepts, or nullptr. Because it goes
    // through modelSpace, it also closes whatever an earlier call opened, and its result stays
    // open until closeAll or the next call.
    template <class T>
    T* first() {
        for (AcDbEntity* entity : modelSpace())
            if (T* typed = T::cast(entity)) return typed;
        return nullptr;
    }
    // Clearing the list after closing means a later call, such as the one in TearDown after a
    // test's own closeAll, closes nothing twice.
    void closeAll() {
        for (AcDbEntity* entity : opened_) entity->close();
        opened_.clear();
    }
    // Entities are closed before the database is reset, and the database before the base fixture
    // tears down.
    void TearDown() override {
        closeAll();
        database.reset();
        UiTest::TearDown();
    }
    // Opens the block table for read, asks for the name and closes the table before returning.
    bool hasBlock(const char* name) {
        AcDbBlockTable* table = nullptr;
        database->getBlockTable(table);
        const bool has = table->has(name);
        table->close();
        return has;
    }
    // Reads the lock flag of the named layer, closing both the table and the layer record before
    // returning.
    bool layerLocked(const char* name) {
        AcDbLayerTable* table = nullptr;
        database->getLayerTable(table);
        AcDbLayerTableRecord* layer = nullptr;
        EXPECT_EQ(table->getAt(name, layer, AcDb::kForRead), Acad::eOk);
        table->close();
        const bool locked = layer->isLocked();
        layer->close();
        return locked;
    }

    std::unique_ptr<AcDbDatabase> database;

  private:
    // Entities opened by the last modelSpace call, still open.
    std::vector<AcDbEntity*> opened_;
};

// Colours with index 30. Every model-space entity, the single attribute of each block reference,
// and every entity of the TAG block definition must take the colour, while each MText must end
// with background fill off.
TEST_F(ColoringTest, EverythingTakesTheColourAndTextKeepsItsCharacters) {
    BeginOperation();
    ASSERT_TRUE(ColorOverlaidDatabase(database.get(), 30));
    EXPECT_THAT(recorded("message"), IsEmpty());

    std::vector<std::string> texts;
    for (AcDbEntity* entity : modelSpace()) {
        // The record type names the kind of entity that kept its own colour.
        EXPECT_EQ(entity->colorIndex(), 30) << entity->dxfRecordType();
        if (auto* text = AcDbMText::cast(entity)) {
            texts.push_back(text->contents());
            EXPECT_FALSE(text->backgroundFill()) << text->contents();
        }
        if (auto* reference = AcDbBlockReference::cast(entity)) {
            // The unique_ptr deletes the iterator; each attribute it opens is closed inside the
            // loop.
            std::unique_ptr<AcDbObjectIterator> attributes(reference->attributeIterator());
            int count = 0;
            for (; !attributes->done(); attributes->step(), ++count) {
                AcDbEntity* attribute = attributes->entity();
                EXPECT_EQ(attribute->colorIndex(), 30);
                attribute->close();
            }
            // Each block reference in the fixture must carry exactly one attribute.
            EXPECT_EQ(count, 1);
        }
    }
    closeAll();
    // The texts come in drawing order. The first matches the first InlineColorCodes case, so
    // colour codes go and every other character stays.
    EXPECT_THAT(texts, ElementsAre("{red} and {green}", "masked"));

    // Block definitions are coloured too.
    AcDbBlockTable* table = nullptr;
    database->getBlockTable(table);
    AcDbBlockTableRecord* tag = nullptr;
    // ASSERT, because the block loop below would use a null record if TAG were missing.
    ASSERT_EQ(table->getAt("TAG", tag, AcDb::kForRead), Acad::eOk);
    table->close();
    AcDbBlockTableRecordIterator* it = nullptr;
    tag->newIterator(it);
    for (; !it->done(); it->step()) {
        AcDbEntity* entity = it->entity();
        EXPECT_EQ(entity->colorIndex(), 30) << entity->dxfRecordType();
        entity->close();
    }
    delete it;
    tag->close();
}

// SITE is defined before colouring and gone after it, and afterwards every model-space block
// reference points to TAG.
TEST_F(ColoringTest, NestedExternalReferenceGoesWithItsDefinition) {
    ASSERT_TRUE(hasBlock("SITE"));
    ASSERT_TRUE(ColorOverlaidDatabase(database.get(), 3));
    EXPECT_FALSE(hasBlock("SITE"));
    for (AcDbEntity* entity : modelSpace()) {
        if (auto* reference = AcDbBlockReference::cast(entity)) {
            AcDbBlockTableRecord* block = nullptr;
            ASSERT_EQ(acdbOpenObject(block, reference->blockTableRecord(), AcDb::kForRead),
                      Acad::eOk);
            EXPECT_EQ(block->name(), "TAG");
            block->close();
        }
    }
}

// Colouring unlocks nothing for good: LOCKED is locked again afterwards, and layer 0 stays
// unlocked.
TEST_F(ColoringTest, LockedLayerIsColouredAndLockedAgain) {
    ASSERT_TRUE(layerLocked("LOCKED"));
    ASSERT_TRUE(ColorOverlaidDatabase(database.get(), 7));
    EXPECT_TRUE(layerLocked("LOCKED"));
    EXPECT_FALSE(layerLocked("0"));
    AcDbLine* line = first<AcDbLine>();
    ASSERT_NE(line, nullptr);
    // The line stays on its locked layer rather than being moved off it to take the colour.
    EXPECT_EQ(line->layer(), "LOCKED");
    EXPECT_EQ(line->colorIndex(), 7);
}

TEST_F(ColoringTest, LeaderAndToleranceFrameStyleColours) {
    ASSERT_TRUE(ColorOverlaidDatabase(database.get(), 40));
    // For either entity type, the lambda reads the dimension-line and text colours from the style
    // data it receives, then deletes that style record.
    auto styleColours = [](auto* entity) {
        AcDbDimStyleTableRecord* style = nullptr;
        EXPECT_EQ(entity->getDimstyleData(style), Acad::eOk);
        std::pair<int, int> colours{style->dimclrd().colorIndex(), style->dimclrt().colorIndex()};
        delete style;
        return colours;
    };
    AcDbLeader* leader = first<AcDbLeader>();
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(styleColours(leader), std::make_pair(40, 40));
    closeAll();
    AcDbFcf* frame = first<AcDbFcf>();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(styleColours(frame), std::make_pair(40, 40));
}

// Style THREE takes the colour in its fill and in all three elements, and the offsets 0.5, 0.0 and
// -0.5 stay in that order.
TEST_F(ColoringTest, MultilineStyleElementsTakeTheColourAndKeepTheirOffsets) {
    ASSERT_TRUE(ColorOverlaidDatabase(database.get(), 9));
    AcDbDictionary* styles = nullptr;
    ASSERT_EQ(database->getMLStyleDictionary(styles), Acad::eOk);
    AcDbObject* object = nullptr;
    ASSERT_EQ(styles->getAt("THREE", object, AcDb::kForRead), Acad::eOk);
    styles->close();
    auto* style = AcDbMlineStyle::cast(object);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->fillColor().colorIndex(), 9);
    ASSERT_EQ(style->numElements(), 3);
    const double offsets[] = {0.5, 0.0, -0.5};
    for (int i = 0; i < 3; ++i) {
        // Starting at 1e9 means a call that leaves the offset untouched fails the comparison
        // instead of matching by chance.
        double offset = 1e9;
        AcCmColor colour;
        AcDbObjectId linetype;
        ASSERT_EQ(style->getElementAt(i, offset, colour, linetype), Acad::eOk);
        EXPECT_EQ(colour.colorIndex(), 9) << i;
        EXPECT_DOUBLE_EQ(offset, offsets[i]) << i;
    }
    // Closed through the base pointer, after the cast view is no longer used.
    object->close();
}

// With cancelRequested set before the call, the call still returns true but changes nothing. The
// line keeps its own colour 5, SITE stays defined, and LOCKED stays locked.
TEST_F(ColoringTest, CancelBeforeColouringKeepsTheOwnColours) {
    UiState().cancelRequested = true;
    EXPECT_TRUE(ColorOverlaidDatabase(database.get(), 30));
    EXPECT_EQ(first<AcDbLine>()->colorIndex(), 5);
    EXPECT_TRUE(hasBlock("SITE"));
    closeAll();
    EXPECT_TRUE(layerLocked("LOCKED"));
}

// Index 0 and index 256 are each refused. The call returns false and records exactly one message
// naming UI_open.
TEST_F(ColoringTest, AColourOutsideTheIndexRangeIsAnInternalError) {
    for (int colour : {0, 256}) {
        BeginOperation();
        script("");
        EXPECT_FALSE(ColorOverlaidDatabase(database.get(), colour)) << colour;
        EXPECT_THAT(recorded("message"), ElementsAre(HasSubstr("File   \\t: UI_open"))) << colour;
    }
    // After both refusals the line still has its own colour 5.
    EXPECT_EQ(first<AcDbLine>()->colorIndex(), 5);
}

}  // namespace
}  // namespace uitest
