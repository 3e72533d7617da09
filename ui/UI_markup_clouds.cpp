// The clouds are one block, so that hiding them erases one reference and showing them
// inserts one, the way the visibility command treats the categories.
#include "UI_markup_clouds.h"

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "SH_change_clouds.h"
#include "SH_extents_file.h"
#include "SH_registry.h"
#include "UI_open.h"
#include "UI_overlay_open.h"
#include "UI_util.h"
#include "arxhost/db.h"

namespace {

// Failure locations of this file within the unit UI_open (600..699).
enum CloudsLocation : int {
    kLocColor = 601,
    kLocLayerTable = 602,
    kLocAddLayer = 603,
    kLocBlockTable = 604,
    kLocAddBlock = 605,
    kLocAppend = 606,
    kLocModelSpace = 607,
    kLocReference = 608,
    kLocClose = 609,
};

// The name is appended straight to CurrentJobDir(), so the job directory must end in a slash for
// the path to be right.
constexpr const char* kChangeListFile = "KSTV_CHG.JSON";

bool Fail(int location) {
    ReportInternalError(kUnitUiOpen, location);
    return false;
}

// The colour setting of the markup a category's cloud takes after: erased and added
// as drawn, a changed entity as its new state is drawn.
const char* ColorSetting(kstv::ChangeCategory category) {
    // A value outside the three named categories falls past the switch and takes the
    // changed-entity colour.
    switch (category) {
        case kstv::ChangeCategory::Erased:
            return "ViewDelColor";
        case kstv::ChangeCategory::Added:
            return "ViewAddColor";
        case kstv::ChangeCategory::Changed:
            return "ViewChnColor";
    }
    return "ViewChnColor";
}

// An existing layer of that name is used as it is. Until add succeeds the unique_ptr owns the
// record and deletes it on failure; after that the table owns it, so it is released and only
// closed.
bool AddLayer(AcDbDatabase* database) {
    OpenedObject<AcDbLayerTable> table;
    if (database->getLayerTable(table.slot(), AcDb::kForWrite) != Acad::eOk)
        return Fail(kLocLayerTable);
    if (table->has(kCloudLayer)) return true;
    auto layer = std::make_unique<AcDbLayerTableRecord>();
    if (layer->setName(kCloudLayer) != Acad::eOk || table->add(layer.get()) != Acad::eOk)
        return Fail(kLocAddLayer);
    OpenedObject<AcDbLayerTableRecord> added(layer.release());
    return added.close() == Acad::eOk || Fail(kLocClose);
}

// Appends an entity made with new to an open block, on the clouds' layer, in a colour.
bool Append(AcDbBlockTableRecord* block, std::unique_ptr<AcDbEntity> entity, int color) {
    // The block must be open for write. A failing step leaves the entity with the unique_ptr,
    // which deletes it; once appended, the block owns it, so it is released and closed.
    if (entity->setLayer(kCloudLayer) != Acad::eOk ||
        entity->setColorIndex(static_cast<short>(color)) != Acad::eOk ||
        block->appendAcDbEntity(entity.get()) != Acad::eOk)
        return Fail(kLocAppend);
    OpenedObject<AcDbEntity> appended(entity.release());
    return appended.close() == Acad::eOk || Fail(kLocClose);
}

// The outline's arcs from CloudArcs are drawn first, then the cloud's number as text at its label
// point and height; a failure stops at once and leaves what was already appended in the block.
bool DrawCloud(AcDbBlockTableRecord* block, const kstv::RevisionCloud& cloud, int color) {
    for (const kstv::CloudArc& a : kstv::CloudArcs(cloud)) {
        auto arc = std::make_unique<AcDbArc>();
        if (arc->setCenter({a.cx, a.cy, 0}) != Acad::eOk || arc->setRadius(a.radius) != Acad::eOk ||
            arc->setStartAngle(a.start) != Acad::eOk || arc->setEndAngle(a.end) != Acad::eOk)
            return Fail(kLocAppend);
        if (!Append(block, std::move(arc), color)) return false;
    }
    auto number = std::make_unique<AcDbText>(AcGePoint3d{cloud.labelX, cloud.labelY, 0},
                                             std::to_string(cloud.number).c_str(), AcDbObjectId(),
                                             cloud.labelHeight);
    return Append(block, std::move(number), color);
}

bool AddBlock(AcDbDatabase* database, const std::vector<kstv::RevisionCloud>& clouds,
              AcDbObjectId& blockId) {
    // Indexed by the category's numeric value, so Erased, Added and Changed must be 0, 1 and 2 in
    // some order for these reads and the lookups below to stay inside the array.
    int colors[3] = {};
    for (kstv::ChangeCategory category :
         {kstv::ChangeCategory::Erased, kstv::ChangeCategory::Added, kstv::ChangeCategory::Changed})
        if (!ReadSettingInt(ColorSetting(category), colors[static_cast<int>(category)]))
            return Fail(kLocColor);
    OpenedObject<AcDbBlockTable> table;
    if (database->getBlockTable(table.slot(), AcDb::kForWrite) != Acad::eOk)
        return Fail(kLocBlockTable);
    auto record = std::make_unique<AcDbBlockTableRecord>();
    // A block already named kCloudBlock makes add fail, reported as kLocAddBlock, and the new
    // record is then deleted by its unique_ptr.
    if (record->setName(kCloudBlock) != Acad::eOk || table->add(blockId, record.get()) != Acad::eOk)
        return Fail(kLocAddBlock);
    OpenedObject<AcDbBlockTableRecord> block(record.release());
    for (const kstv::RevisionCloud& cloud : clouds)
        if (!DrawCloud(block.get(), cloud, colors[static_cast<int>(cloud.category)])) return false;
    return (block.close() == Acad::eOk && table.close() == Acad::eOk) || Fail(kLocClose);
}

// The reference sits at the origin with default scale and rotation, so the arcs and numbers appear
// at the coordinates they were built with.
bool Reference(AcDbDatabase* database, AcDbObjectId blockId) {
    OpenedObject<AcDbBlockTableRecord> modelSpace;
    if (acdbOpenObject(modelSpace.slot(), database->modelSpaceId(), AcDb::kForWrite) != Acad::eOk)
        return Fail(kLocModelSpace);
    auto reference = std::make_unique<AcDbBlockReference>(AcGePoint3d{0, 0, 0}, blockId);
    if (reference->setLayer(kCloudLayer) != Acad::eOk ||
        modelSpace->appendAcDbEntity(reference.get()) != Acad::eOk)
        return Fail(kLocReference);
    OpenedObject<AcDbBlockReference> appended(reference.release());
    return (appended.close() == Acad::eOk && modelSpace.close() == Acad::eOk) || Fail(kLocClose);
}

}  // namespace

bool AddRevisionClouds(AcDbDatabase* database) {
    const std::string path = CurrentJobDir() + kChangeListFile;
    if (::access(path.c_str(), F_OK) != 0) return true;
    std::vector<kstv::ChangeMark> marks;
    // A list that cannot be read is shown to the user but returns true, so the caller carries on
    // without clouds.
    if (std::string error = kstv::ReadChangeMarks(path, marks); !error.empty()) {
        ShowErrorBox("The revision clouds cannot be drawn.\n" + error);
        return true;
    }
    // Without the job's extents the changes' own stand in.
    kstv::Box drawing{1, 1, 0, 0};
    AcGePoint3d first, second;
    if (ReadExtentsFile(CurrentJobDir() + "KSTV_EXT.DAT", first, second))
        drawing = {first.x, first.y, second.x, second.y};
    const std::vector<kstv::RevisionCloud> clouds = kstv::ClusterChanges(marks, drawing);
    // No cloud means nothing is added: no layer, no block and no reference.
    if (clouds.empty()) return true;
    AcDbObjectId blockId;
    // Runs in order and stops at the first failure: the layer must exist before entities go on it,
    // and Reference inserts the id that AddBlock filled in.
    return AddLayer(database) && AddBlock(database, clouds, blockId) &&
           Reference(database, blockId);
}
