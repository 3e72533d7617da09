// One difference drawing brought into the current document as an overlaid external
// reference and coloured in its category's colour; the line-type scales it brings.
#include <cmath>

#include "UI_open.h"
#include "UI_overlay.h"
#include "UI_overlay_open.h"
#include "UI_util.h"
#include "arxhost/aced.h"
#include "arxhost/docman.h"
#include "arxhost/xref.h"

namespace {

// Failure locations of this file within the unit UI_open (600..699).
enum XrefLocation : int {
    kLocXrefRecordOpen = 601,
    kLocNoXrefDatabase = 602,
    kLocXrefRecordClose = 603,
    kLocNoDatabase = 604,
    kLocScales = 605,
};

bool Fail(int location) {
    ReportInternalError(kUnitUiOpen, location);
    return false;
}

}  // namespace

bool OverlayAndColor(const std::string& filePath, const std::string& blockName, int colorIndex) {
    ShowStatus("Loading");
    AcDbDatabase* host = acdbHostApplicationServicesWorkingDatabase();
    if (!host) return Fail(kLocNoDatabase);
    AcDbObjectId blockId;
    if (acedXrefOverlay(filePath.c_str(), blockName.c_str(), &blockId, nullptr, nullptr, nullptr,
                        nullptr, true, host, nullptr) != Acad::eOk) {
        ReportOnce("Could not open xref " + filePath);
        return false;
    }
    OpenedObject<AcDbBlockTableRecord> block;
    if (acdbOpenObject(block.slot(), blockId, AcDb::kForRead) != Acad::eOk)
        return Fail(kLocXrefRecordOpen);
    AcDbDatabase* overlaid = block->xrefDatabase();
    if (block.close() != Acad::eOk) return Fail(kLocXrefRecordClose);
    if (!overlaid) return Fail(kLocNoXrefDatabase);
    return ColorOverlaidDatabase(overlaid, colorIndex);
}

bool TakeLinetypeScales(const std::string& blockName) {
    AcDbDatabase* host = acdbHostApplicationServicesWorkingDatabase();
    if (!host) return Fail(kLocNoDatabase);
    OpenedObject<AcDbBlockTable> table;
    AcDbObjectId blockId;
    if (host->getBlockTable(table.slot(), AcDb::kForRead) != Acad::eOk ||
        table->getAt(blockName.c_str(), blockId) != Acad::eOk)
        return Fail(kLocXrefRecordOpen);
    table.close();
    OpenedObject<AcDbBlockTableRecord> block;
    if (acdbOpenObject(block.slot(), blockId, AcDb::kForRead) != Acad::eOk)
        return Fail(kLocXrefRecordOpen);
    AcDbDatabase* overlaid = block->xrefDatabase();
    if (block.close() != Acad::eOk) return Fail(kLocXrefRecordClose);
    if (!overlaid) return Fail(kLocNoXrefDatabase);
    // A scale that is no positive number (a damaged file) leaves the document's own.
    auto usable = [](double scale) { return scale > 0 && std::isfinite(scale); };
    if ((usable(overlaid->ltscale()) && host->setLtscale(overlaid->ltscale()) != Acad::eOk) ||
        (usable(overlaid->celtscale()) && host->setCeltscale(overlaid->celtscale()) != Acad::eOk) ||
        host->setPsltscale(overlaid->psltscale() != 0) != Acad::eOk)
        return Fail(kLocScales);
    return true;
}
