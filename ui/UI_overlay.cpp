// Recolouring an overlaid drawing: every entity of every block definition, attributes,
// multileader lines, inline colour codes of multiline text, the dimension-style colours
// of leaders and tolerance frames, and the elements of every multiline style. Locked
// layers are unlocked for the time of it.
#include "UI_overlay.h"

#include <memory>

#include "UI_open.h"
#include "UI_overlay_open.h"
#include "UI_util.h"

namespace {

// Failure locations of this file within the unit UI_open (300..399).
enum OverlayLocation : int {
    // Each value marks the step that failed and is reported with the unit kUnitUiOpen; the numbers
    // stay in 301..342 so a report points into this file.
    kLocColorRange = 301,
    kLocColorObject = 302,
    kLocUnlock = 303,
    kLocBlockTable = 304,
    kLocBlockIterator = 305,
    kLocBlockRecord = 306,
    kLocEntityIterator = 307,
    kLocEntityOpen = 308,
    kLocBlockClose = 309,
    kLocNestedRecord = 310,
    kLocNestedUpgrade = 311,
    kLocNestedErase = 312,
    kLocNestedClose = 313,
    kLocEntityColor = 314,
    kLocNoAttributeIterator = 315,
    kLocAttributeOpen = 316,
    kLocAttributeColor = 317,
    kLocAttributeClose = 318,
    kLocLeaderLineColor = 319,
    kLocMTextContents = 320,
    kLocMTextBackground = 321,
    kLocEntityClose = 322,
    kLocStyleDataOpen = 323,
    kLocStyleDataGet = 324,
    kLocStyleDataColor = 325,
    kLocStyleDataSet = 326,
    kLocStyleDataClose = 327,
    kLocMlineDictionary = 328,
    kLocMlineStyleOpen = 329,
    kLocMlineFill = 330,
    kLocMlineElement = 331,
    kLocMlineStyleClose = 332,
    kLocLayerTable = 333,
    kLocLayerIterator = 334,
    kLocLayerOpen = 335,
    kLocLayerUnlock = 336,
    kLocLayerClose = 337,
    kLocLockOpen = 338,
    kLocLockSet = 339,
    kLocLockClose = 340,
    kLocLock = 341,
    kLocGradient = 342,
};

// Always answers false, so a caller can write "return Fail(...)" or "close() == Acad::eOk ||
// Fail(...)" and still hand back false with the location reported.
bool Fail(int location) {
    ReportInternalError(kUnitUiOpen, location);
    return false;
}

// Rule 1: a reference to a nested external reference goes, and with it the
// reference's block definition. Sets `removed` when the entity was erased (and closed).
bool RemoveNestedXref(OpenedObject<AcDbEntity>& entity, bool& removed) {
    removed = false;
    auto* reference = AcDbBlockReference::cast(entity.get());
    // Entities that are not block references pass untouched, with `removed` left false.
    if (!reference) return true;
    OpenedObject<AcDbBlockTableRecord> block;
    // A definition that an earlier reference already took away is opened erased, so
    // that every reference to it goes too.
    if (acdbOpenObject(block.slot(), reference->blockTableRecord(), AcDb::kForRead, true) !=
        Acad::eOk)
        return Fail(kLocNestedRecord);
    // A definition that is no external reference stays, and the entity goes on to be coloured; the
    // answer is only whether that read-only close worked.
    if (block->xrefStatus() == AcDb::kXrfNotAnXref) return block.close() == Acad::eOk;
    // A definition already erased through an earlier reference is neither upgraded nor erased
    // again, so a second reference to it only erases itself.
    if (!block->isErased() && block->upgradeOpen() != Acad::eOk) return Fail(kLocNestedUpgrade);
    if (entity->erase() != Acad::eOk) return Fail(kLocNestedErase);
    // Once the entity is closed here, the caller's OpenedObject holds nothing, so ColorEntity must
    // stop at once when `removed` is set.
    if (entity.close() != Acad::eOk) return Fail(kLocNestedClose);
    if (!block->isErased() && block->erase() != Acad::eOk) return Fail(kLocNestedErase);
    if (block.close() != Acad::eOk) return Fail(kLocNestedClose);
    removed = true;
    return true;
}

bool ColorAttributes(AcDbBlockReference* reference, short index) {
    // The iterator is owned here; a null one counts as failure rather than as "no attributes".
    std::unique_ptr<AcDbObjectIterator> attributes(reference->attributeIterator());
    if (!attributes) return Fail(kLocNoAttributeIterator);
    for (; !attributes->done(); attributes->step()) {
        OpenedObject<AcDbEntity> attribute;
        // Each attribute is opened for write by its own id. The first failure stops the loop, and
        // attributes coloured before it keep the new colour.
        if (acdbOpenAcDbEntity(attribute.slot(), attributes->objectId(), AcDb::kForWrite) !=
            Acad::eOk)
            return Fail(kLocAttributeOpen);
        if (attribute->setColorIndex(index, true) != Acad::eOk) return Fail(kLocAttributeColor);
        if (attribute.close() != Acad::eOk) return Fail(kLocAttributeClose);
    }
    return true;
}

// Rules 8 and 9: the dimension line and text colours of a leader's or a tolerance
// frame's own style data.
template <class T>
bool ColorStyleData(AcDbObjectId id, const AcCmColor& color) {
    OpenedObject<T> entity;
    // The entity is opened again by id, so ColorEntity must have closed its own write-open before
    // this call.
    if (acdbOpenObject(entity.slot(), id, AcDb::kForWrite) != Acad::eOk)
        return Fail(kLocStyleDataOpen);
    AcDbDimStyleTableRecord* raw = nullptr;
    // A null copy reported as success also fails; deleting a null pointer does nothing, so the
    // delete covers both cases.
    if (entity->getDimstyleData(raw) != Acad::eOk || !raw) {
        delete raw;
        return Fail(kLocStyleDataGet);
    }
    std::unique_ptr<AcDbDimStyleTableRecord> style(raw);
    if (style->setDimclrd(color) != Acad::eOk || style->setDimclrt(color) != Acad::eOk)
        return Fail(kLocStyleDataColor);
    if (entity->setDimstyleData(style.get()) != Acad::eOk) return Fail(kLocStyleDataSet);
    // The copy of the style data is freed before the entity is closed.
    style.reset();
    if (entity.close() != Acad::eOk) return Fail(kLocStyleDataClose);
    return true;
}

// The entity rules, in order, for one entity opened for write.
bool ColorEntity(OpenedObject<AcDbEntity>& entity, const AcCmColor& color) {
    const short index = color.colorIndex();
    bool removed = false;
    // When the reference was erased, the entity is already closed and must not be touched, so the
    // rules below are skipped.
    if (!RemoveNestedXref(entity, removed)) return false;
    if (removed) return true;

    // The second argument also passes the colour on to sub-entities.
    const Acad::ErrorStatus colored = entity->setColorIndex(index, true);
    // A proxy keeps what the host cannot change in it.
    if (colored != Acad::eOk && !entity->isKindOf(AcDbProxyEntity::desc()))
        return Fail(kLocEntityColor);
    if (auto* reference = AcDbBlockReference::cast(entity.get())) {
        if (!ColorAttributes(reference, index)) return false;
    }
    if (auto* dimension = AcDbDimension::cast(entity.get()))
        dimension->recordGraphicsModified(false);
    if (auto* multileader = AcDbMLeader::cast(entity.get())) {
        if (multileader->setLeaderLineColor(color) != Acad::eOk) return Fail(kLocLeaderLineColor);
    }
    if (auto* hatch = AcDbHatch::cast(entity.get()); hatch && hatch->isGradient()) {
        // A gradient shows its own colours, not the entity's: both become the colour.
        const AcCmColor colors[2] = {color, color};
        const float places[2] = {0.0f, 1.0f};
        if (hatch->setGradientOneColorMode(false) != Acad::eOk ||
            hatch->setGradientColors(2, colors, places) != Acad::eOk)
            return Fail(kLocGradient);
    }
    // Inline "\C...;" codes would show their own colour over the entity's. For example, "\C1;Text"
    // becomes "Text". The background fill is turned off as well.
    if (auto* text = AcDbMText::cast(entity.get())) {
        if (text->setContents(RemoveInlineColorCodes(text->contents()).c_str()) != Acad::eOk)
            return Fail(kLocMTextContents);
        if (text->setBackgroundFill(false) != Acad::eOk) return Fail(kLocMTextBackground);
    }
    // The id and the two kinds are read while the pointer is still valid. The entity must be
    // closed before ColorStyleData can open it again for write.
    const AcDbObjectId id = entity->objectId();
    const bool leader = entity->isKindOf(AcDbLeader::desc());
    const bool frame = entity->isKindOf(AcDbFcf::desc());
    if (entity.close() != Acad::eOk) return Fail(kLocEntityClose);
    if (leader) return ColorStyleData<AcDbLeader>(id, color);
    if (frame) return ColorStyleData<AcDbFcf>(id, color);
    return true;
}

bool ColorBlock(AcDbBlockTableRecord* block, const AcCmColor& color) {
    AcDbBlockTableRecordIterator* raw = nullptr;
    // The iterator walks the entities of this one definition; each entity is opened for write
    // through it. On an early return, the OpenedObject closes the entity it holds.
    if (block->newIterator(raw) != Acad::eOk || !raw) return Fail(kLocEntityIterator);
    std::unique_ptr<AcDbBlockTableRecordIterator> entities(raw);
    for (; !entities->done(); entities->step()) {
        OpenedObject<AcDbEntity> entity;
        if (entities->getEntity(entity.slot(), AcDb::kForWrite) != Acad::eOk)
            return Fail(kLocEntityOpen);
        if (!ColorEntity(entity, color)) return false;
    }
    return true;
}

bool ColorBlocks(AcDbDatabase* database, const AcCmColor& color) {
    OpenedObject<AcDbBlockTable> table;
    // The table is opened only for read. It is closed as soon as the iterator exists, and records
    // are then opened one at a time through the iterator.
    if (database->getBlockTable(table.slot(), AcDb::kForRead) != Acad::eOk)
        return Fail(kLocBlockTable);
    AcDbSymbolTableIterator* raw = nullptr;
    if (table->newIterator(raw) != Acad::eOk || !raw) return Fail(kLocBlockIterator);
    std::unique_ptr<AcDbSymbolTableIterator> records(raw);
    if (table.close() != Acad::eOk) return Fail(kLocBlockTable);
    for (; !records->done(); records->step()) {
        AcDbSymbolTableRecord* record = nullptr;
        if (records->getRecord(record, AcDb::kForRead) != Acad::eOk) return Fail(kLocBlockRecord);
        // `held` closes the record on every early return, including a record that is not a block
        // definition.
        OpenedObject<AcDbSymbolTableRecord> held(record);
        auto* block = AcDbBlockTableRecord::cast(record);
        if (!block) return Fail(kLocBlockRecord);
        // Definitions that are themselves external references are not walked. References to them
        // met in other definitions are erased by RemoveNestedXref.
        if (!block->isFromExternalReference() && !ColorBlock(block, color)) return false;
        if (held.close() != Acad::eOk) return Fail(kLocBlockClose);
    }
    return true;
}

bool ColorMlineStyles(AcDbDatabase* database, const AcCmColor& color) {
    // A drawing without the dictionary has no multiline styles to colour.
    if (database->mLStyleDictionaryId().isNull()) return true;
    OpenedObject<AcDbDictionary> dictionary;
    if (database->getMLStyleDictionary(dictionary.slot(), AcDb::kForRead) != Acad::eOk)
        return Fail(kLocMlineDictionary);
    std::unique_ptr<AcDbDictionaryIterator> styles(dictionary->newIterator());
    if (!styles) return Fail(kLocMlineDictionary);
    for (; !styles->done(); styles->next()) {
        OpenedObject<AcDbObject> object;
        if (styles->getObject(object.slot(), AcDb::kForWrite) != Acad::eOk)
            return Fail(kLocMlineStyleOpen);
        auto* style = AcDbMlineStyle::cast(object.get());
        if (!style) return Fail(kLocMlineStyleOpen);
        // The fill takes the whole colour object, while each element below only takes its index
        // and keeps its offset and linetype.
        if (style->setFillColor(color) != Acad::eOk) return Fail(kLocMlineFill);
        for (int i = 0; i < style->numElements(); ++i) {
            double offset = 0;
            AcCmColor elementColor;
            AcDbObjectId linetype;
            if (style->getElementAt(i, offset, elementColor, linetype) != Acad::eOk ||
                elementColor.setColorIndex(color.colorIndex()) != Acad::eOk)
                return Fail(kLocMlineElement);
            // The host hands back the element's index after the rewrite; count on from it.
            if (style->setElement(i, offset, elementColor, linetype) != Acad::eOk)
                return Fail(kLocMlineElement);
        }
        if (object.close() != Acad::eOk) return Fail(kLocMlineStyleClose);
    }
    // The dictionary's close decides the answer; each style was closed inside the loop.
    return dictionary.close() == Acad::eOk || Fail(kLocMlineDictionary);
}

}  // namespace

std::string RemoveInlineColorCodes(std::string contents) {
    // The search restarts from the front after each erase, which works because the code just found
    // is gone. Trace of "a\C1;b\C": the first code spans 1..4, and erasing 4 characters gives
    // "ab\C"; the next code has no ';', so 2 characters go and "ab" is left.
    for (auto at = contents.find("\\C"); at != std::string::npos; at = contents.find("\\C")) {
        const auto end = contents.find(';', at + 2);
        contents.erase(at, end == std::string::npos ? 2 : end + 1 - at);
    }
    return contents;
}

bool UnlockLayers(AcDbDatabase* database, AcDbObjectIdArray& unlocked) {
    OpenedObject<AcDbLayerTable> table;
    if (database->getLayerTable(table.slot(), AcDb::kForRead) != Acad::eOk)
        return Fail(kLocLayerTable);
    AcDbSymbolTableIterator* raw = nullptr;
    // The two flags start the walk at the first record and skip erased layers.
    if (table->newIterator(raw, true, true) != Acad::eOk || !raw) return Fail(kLocLayerIterator);
    std::unique_ptr<AcDbSymbolTableIterator> layers(raw);
    for (; !layers->done(); layers->step()) {
        AcDbSymbolTableRecord* record = nullptr;
        if (layers->getRecord(record, AcDb::kForWrite) != Acad::eOk) return Fail(kLocLayerOpen);
        OpenedObject<AcDbSymbolTableRecord> held(record);
        auto* layer = AcDbLayerTableRecord::cast(record);
        if (!layer) return Fail(kLocLayerOpen);
        // Only locked layers change and are recorded. `unlocked` is appended to and never cleared,
        // so ids from earlier calls stay in it.
        if (layer->isLocked()) {
            if (layer->setIsLocked(false) != Acad::eOk) return Fail(kLocLayerUnlock);
            unlocked.append(layer->objectId());
        }
        if (held.close() != Acad::eOk) return Fail(kLocLayerClose);
    }
    // The iterator is freed before its table is closed.
    layers.reset();
    return table.close() == Acad::eOk || Fail(kLocLayerTable);
}

bool LockLayers(const AcDbObjectIdArray& layers, bool locked) {
    // Layers are set one at a time, and the first failure stops the loop; layers set before it
    // keep their new state.
    for (const AcDbObjectId& id : layers) {
        OpenedObject<AcDbLayerTableRecord> layer;
        if (acdbOpenObject(layer.slot(), id, AcDb::kForWrite) != Acad::eOk)
            return Fail(kLocLockOpen);
        if (layer->setIsLocked(locked) != Acad::eOk) return Fail(kLocLockSet);
        if (layer.close() != Acad::eOk) return Fail(kLocLockClose);
    }
    return true;
}

bool RelockLayers(AcDbDatabase* database) {
    AcDbObjectIdArray layers;
    // The same layers that are found locked are unlocked and then locked again. The lock state
    // ends as it began, and each such layer is opened for write twice.
    return UnlockLayers(database, layers) && LockLayers(layers, true);
}

bool ColorOverlaidDatabase(AcDbDatabase* database, int colorIndex) {
    // Only indexes 1..255 are accepted: 0 and 256 fail here, while 7 goes on to the colour object.
    if (colorIndex < 1 || colorIndex > 255) return Fail(kLocColorRange);
    AcCmColor color;
    if (color.setColorIndex(static_cast<short>(colorIndex)) != Acad::eOk)
        return Fail(kLocColorObject);
    // This is a reference to the live flag, so Cancel pressed in the status window during
    // ShowStatus or the colouring is seen by the later checks.
    const bool& cancelled = UiState().cancelRequested;
    AcDbObjectIdArray unlocked;
    // If Cancel was already pressed, nothing is unlocked or coloured, and LockLayers on the empty
    // list answers true.
    if (!cancelled) {
        ShowStatus("Coloring");
        if (!UnlockLayers(database, unlocked)) return Fail(kLocUnlock);
        if (!ColorBlocks(database, color)) return false;
        // A cancel seen after the block definitions skips the multiline styles but still relocks
        // the layers.
        if (!cancelled && !ColorMlineStyles(database, color)) return false;
    }
    // Every layer that was unlocked above is locked again, including after a cancel.
    if (!LockLayers(unlocked, true)) return Fail(kLocLock);
    return true;
}
