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
    kLocBlockLookUp = 606,
};

bool Fail(int location) {
    ReportInternalError(kUnitUiOpen, location);
    return false;
}

// The loaded database of the xref block record `blockId`; null after an internal error.
AcDbDatabase* XrefDatabaseOf(AcDbObjectId blockId) {
    OpenedObject<AcDbBlockTableRecord> block;
    if (acdbOpenObject(block.slot(), blockId, AcDb::kForRead) != Acad::eOk) {
        Fail(kLocXrefRecordOpen);
        return nullptr;
    }
    AcDbDatabase* overlaid = block->xrefDatabase();
    if (block.close() != Acad::eOk) {
        Fail(kLocXrefRecordClose);
        return nullptr;
    }
    if (!overlaid) Fail(kLocNoXrefDatabase);
    return overlaid;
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
    AcDbDatabase* overlaid = XrefDatabaseOf(blockId);
    return overlaid && ColorOverlaidDatabase(overlaid, colorIndex);
}

bool TakeLinetypeScales(const std::string& blockName) {
    AcDbDatabase* host = acdbHostApplicationServicesWorkingDatabase();
    if (!host) return Fail(kLocNoDatabase);
    OpenedObject<AcDbBlockTable> table;
    AcDbObjectId blockId;
    if (host->getBlockTable(table.slot(), AcDb::kForRead) != Acad::eOk ||
        table->getAt(blockName.c_str(), blockId) != Acad::eOk)
        return Fail(kLocBlockLookUp);
    table.close();
    AcDbDatabase* overlaid = XrefDatabaseOf(blockId);
    if (!overlaid) return false;
    // A scale that is no positive number (a damaged file) leaves the document's own.
    auto usable = [](double scale) { return scale > 0 && std::isfinite(scale); };
    if ((usable(overlaid->ltscale()) && host->setLtscale(overlaid->ltscale()) != Acad::eOk) ||
        (usable(overlaid->celtscale()) && host->setCeltscale(overlaid->celtscale()) != Acad::eOk) ||
        host->setPsltscale(overlaid->psltscale() != 0) != Acad::eOk)
        return Fail(kLocScales);
    return true;
}
