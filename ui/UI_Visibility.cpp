// The visibility command and its two dialogs. The command runs in the application's
// context, so it holds the current document locked for writing while a dialog is up.
#include "UI_Visibility.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "SH_registry.h"
#include "UI_commands.h"
#include "UI_markup_clouds.h"
#include "UI_overlay_open.h"
#include "UI_util.h"
#include "arxhost/aced.h"
#include "arxhost/db.h"
#include "arxhost/docman.h"
#include "arxhost/lisp.h"
#include "arxhost/resource_scope.h"

namespace {

// Failure locations of the unit UI_Visibility (and of the colour lookup, reported for
// the dialog class).
enum VisibilityLocation : int {
    // Codes passed with the unit to ReportInternalError, grouped by tens: 1 to 12 for the command
    // and its dialog, the 20s for querying a block, the 30s for showing, the 40s for hiding and
    // the 50s for the swatch colour, so a reported number tells which step failed.
    kLocLock = 1,
    kLocGetAdded = 2,
    kLocUnlockNoColors = 3,
    kLocReleaseAdded = 4,
    kLocGetChanged = 5,
    kLocReleaseChanged = 6,
    kLocUnlock = 7,
    kLocDialog = 8,
    kLocInitCategory = 9,
    kLocApplyQuery = 10,
    kLocApplyShow = 11,
    kLocApplyHide = 12,
    kLocQueryTable = 20,
    kLocQueryLookUp = 21,
    kLocQueryOpenBlock = 22,
    kLocQueryReferences = 23,
    kLocQueryCloseBlock = 24,
    kLocQueryCloseTable = 25,
    kLocShowTable = 30,
    kLocShowLookUp = 31,
    kLocShowSetBlock = 32,
    kLocShowModelSpace = 33,
    kLocShowAppend = 34,
    kLocShowCloseModelSpace = 35,
    kLocShowCloseReference = 36,
    kLocShowCloseTable = 37,
    kLocHideTable = 40,
    kLocHideLookUp = 41,
    kLocHideOpenBlock = 42,
    kLocHideReferences = 43,
    kLocHideOpenReference = 44,
    kLocHideErase = 45,
    kLocHideCloseReference = 46,
    kLocHideCloseBlock = 47,
    kLocHideCloseTable = 48,
    kLocSwatchSetting = 50,
    kLocSwatchRelease = 51,
};

// Control ids of the Apply and Help buttons. A click on any category checkbox enables Apply, and
// Apply is disabled again once the states have been applied.
constexpr int kApplyButton = 1151;
constexpr int kHelpButton = 1043;
constexpr const char* kHelpTopic =
    "Kestrovale.chm::/kestrovale-documentation/command-reference/visibility.html";
// Shown through ReportOnce when the drawing has no kstv_clr_nad value, instead of an internal
// error.
constexpr const char* kNoColorsMessage =
    "Color information is missing.\nPossibly this drawing was not created by Kestrovale.";

// The categories of the two dialogs.
constexpr VisibilityCategory kCombined[] = {
    {"KSTV_ODL", "kstv_clr_odl", "ViewDelColor", 1134, 1144},
    {"KSTV_OCH", "kstv_clr_och", "ViewChoColor", 1135, 1143},
    {"KSTV_OUN", "kstv_clr_oun", "ViewUnoColor", 1136, 1145},
    {"KSTV_NAD", "kstv_clr_nad", "ViewAddColor", 1137, 1140},
    {"KSTV_NCH", "kstv_clr_nch", "ViewChnColor", 1138, 1141},
    {"KSTV_NUN", "kstv_clr_nun", "ViewUnnColor", 1139, 1142},
    // The revision clouds: each in its category's colour, so no swatch.
    {kCloudBlock, "", "", 1160, 0},
};
// NAD, NCH, NUN, ODL, OCH, OUN, clouds: for opening and for applying.
constexpr int kCombinedOrder[] = {3, 4, 5, 0, 1, 2, 6};

// Uses the same block names, variables and swatch ids as kCombined, but the basic dialog's own
// checkbox ids; its two entries fill only visible[0] and visible[1] of the seven-slot array.
constexpr VisibilityCategory kBasic[] = {
    {"KSTV_ODL", "kstv_clr_odl", "ViewDelColor", 1163, 1144},
    {"KSTV_NAD", "kstv_clr_nad", "ViewAddColor", 1164, 1140},
};
// Initialising handles the new drawing first, while applying handles the old drawing first; both
// index into kBasic, so 1 is KSTV_NAD and 0 is KSTV_ODL.
constexpr int kBasicInitOrder[] = {1, 0};   // NAD, ODL
constexpr int kBasicApplyOrder[] = {0, 1};  // ODL, NAD

// The current drawing's block table, opened for read, and a block's id in it.
bool LookUpBlock(OpenedObject<AcDbBlockTable>& table, const std::string& block, AcDbObjectId& id,
                 bool& exists, int tableLocation, int lookUpLocation) {
    // With no working database, or a block table that cannot be opened, the table location is
    // reported and false is returned with exists untouched.
    AcDbDatabase* database = acdbHostApplicationServicesWorkingDatabase();
    if (!database || database->getBlockTable(table.slot(), AcDb::kForRead) != Acad::eOk) {
        ReportInternalError(kUnitUiVisibility, tableLocation);
        return false;
    }
    // eKeyNotFound is a normal answer, not a failure: the function returns true with exists false,
    // so callers can tell a missing block from a broken lookup.
    const Acad::ErrorStatus found = table->getAt(block.c_str(), id);
    if (found != Acad::eOk && found != Acad::eKeyNotFound) {
        ReportInternalError(kUnitUiVisibility, lookUpLocation);
        return false;
    }
    exists = found == Acad::eOk;
    return true;
}

// Releases a LISP value fetched with acedGetSym; false (reported) when the host refuses.
bool Release(resbuf* value, std::string_view unit, int location) {
    // Returns true only for RTNORM; any other answer is reported under the caller's unit and
    // location, so the dialog can report under its own unit.
    if (acutRelRb(value) == RTNORM) return true;
    ReportInternalError(unit, location);
    return false;
}

// The current document locked for writing; unlocked on every way out.
class DocumentLock {
  public:
    // locked_ is true only when lockDocument returned eOk, so without a document manager or a
    // current document nothing is ever unlocked.
    DocumentLock() : document_(acDocManager ? acDocManager->curDocument() : nullptr) {
        locked_ = document_ && acDocManager->lockDocument(document_, AcAp::kWrite, nullptr, nullptr,
                                                          true) == Acad::eOk;
    }
    ~DocumentLock() { unlock(kLocUnlock); }
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;
    bool locked() const { return locked_; }
    void unlock(int location) {
        // std::exchange clears the flag before unlocking, so a second call does nothing, such as
        // the destructor after the explicit unlock at kLocUnlockNoColors, and the document is
        // never unlocked twice.
        if (!std::exchange(locked_, false)) return;
        if (acDocManager->unlockDocument(document_) != Acad::eOk)
            ReportInternalError(kUnitUiVisibility, location);
    }

  private:
    AcApDocument* document_;
    bool locked_ = false;
};

}  // namespace

// --- the blocks ---------------------------------------------------------------------

bool QueryCategoryBlock(const std::string& block, bool& exists, bool& referenced) {
    // Both outputs are reset first, so a failed table lookup leaves each of them false.
    exists = referenced = false;
    OpenedObject<AcDbBlockTable> table;
    AcDbObjectId id;
    if (!LookUpBlock(table, block, id, exists, kLocQueryTable, kLocQueryLookUp)) return false;
    if (exists) {
        OpenedObject<AcDbBlockTableRecord> definition;
        if (acdbOpenObject(definition.slot(), id, AcDb::kForRead) != Acad::eOk) {
            ReportInternalError(kUnitUiVisibility, kLocQueryOpenBlock);
            return false;
        }
        AcDbObjectIdArray references;
        // Only direct references are collected (the first true), so a reference nested inside
        // another block does not count as showing the category.
        if (definition->getBlockReferenceIds(references, true, false) != Acad::eOk) {
            ReportInternalError(kUnitUiVisibility, kLocQueryReferences);
            return false;
        }
        // One reference or several both count as referenced, and so as visible.
        referenced = !references.isEmpty();
        if (definition.close() != Acad::eOk) {
            ReportInternalError(kUnitUiVisibility, kLocQueryCloseBlock);
            return false;
        }
    }
    if (table.close() != Acad::eOk) {
        ReportInternalError(kUnitUiVisibility, kLocQueryCloseTable);
        return false;
    }
    return true;
}

bool ShowCategory(const std::string& block) {
    OpenedObject<AcDbBlockTable> table;
    AcDbObjectId id;
    bool exists = false;
    if (!LookUpBlock(table, block, id, exists, kLocShowTable, kLocShowLookUp)) return false;
    // Showing needs the block to exist; a missing block is reported with the lookup location.
    if (!exists) {
        ReportInternalError(kUnitUiVisibility, kLocShowLookUp);
        return false;
    }
    // At the origin, scale 1, no rotation: where the overlay was bound.
    auto reference = std::make_unique<AcDbBlockReference>();
    // The new reference stays owned by the unique_ptr until model space accepts it, so an early
    // return here or at the append deletes it.
    if (reference->setBlockTableRecord(id) != Acad::eOk) {
        ReportInternalError(kUnitUiVisibility, kLocShowSetBlock);
        return false;
    }
    OpenedObject<AcDbBlockTableRecord> modelSpace;
    AcDbDatabase* database = acdbHostApplicationServicesWorkingDatabase();
    if (acdbOpenObject(modelSpace.slot(), database->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) {
        ReportInternalError(kUnitUiVisibility, kLocShowModelSpace);
        return false;
    }
    if (modelSpace->appendAcDbEntity(reference.get()) != Acad::eOk) {
        ReportInternalError(kUnitUiVisibility, kLocShowAppend);
        return false;
    }
    // The database owns the reference now; this console host has no screen to draw on.
    OpenedObject<AcDbBlockReference> appended;
    // After a successful append the pointer leaves the unique_ptr and goes into an opened-object
    // holder, so the close below finishes it and nothing deletes an entity the database now holds.
    appended.slot() = reference.release();
    // Model space is closed first, then the new reference, then the block table; a failing close
    // is reported and returns false without trying the rest.
    if (modelSpace.close() != Acad::eOk) {
        ReportInternalError(kUnitUiVisibility, kLocShowCloseModelSpace);
        return false;
    }
    if (appended.close() != Acad::eOk) {
        ReportInternalError(kUnitUiVisibility, kLocShowCloseReference);
        return false;
    }
    if (table.close() != Acad::eOk) {
        ReportInternalError(kUnitUiVisibility, kLocShowCloseTable);
        return false;
    }
    return true;
}

bool HideCategory(const std::string& block) {
    OpenedObject<AcDbBlockTable> table;
    AcDbObjectId id;
    bool exists = false;
    if (!LookUpBlock(table, block, id, exists, kLocHideTable, kLocHideLookUp)) return false;
    if (!exists) {
        ReportInternalError(kUnitUiVisibility, kLocHideLookUp);
        return false;
    }
    OpenedObject<AcDbBlockTableRecord> definition;
    if (acdbOpenObject(definition.slot(), id, AcDb::kForRead) != Acad::eOk) {
        ReportInternalError(kUnitUiVisibility, kLocHideOpenBlock);
        return false;
    }
    AcDbObjectIdArray references;
    if (definition->getBlockReferenceIds(references, true, false) != Acad::eOk) {
        ReportInternalError(kUnitUiVisibility, kLocHideReferences);
        return false;
    }
    // Each direct reference is opened for write and erased. The first failure stops the loop, so
    // references erased before it stay erased.
    for (const AcDbObjectId& referenceId : references) {
        OpenedObject<AcDbEntity> reference;
        if (acdbOpenAcDbEntity(reference.slot(), referenceId, AcDb::kForWrite) != Acad::eOk) {
            ReportInternalError(kUnitUiVisibility, kLocHideOpenReference);
            return false;
        }
        if (reference->erase() != Acad::eOk) {
            ReportInternalError(kUnitUiVisibility, kLocHideErase);
            return false;
        }
        if (reference.close() != Acad::eOk) {
            ReportInternalError(kUnitUiVisibility, kLocHideCloseReference);
            return false;
        }
    }
    if (definition.close() != Acad::eOk) {
        ReportInternalError(kUnitUiVisibility, kLocHideCloseBlock);
        return false;
    }
    if (table.close() != Acad::eOk) {
        ReportInternalError(kUnitUiVisibility, kLocHideCloseTable);
        return false;
    }
    return true;
}

void ApplyCategoryVisibility(const std::string& block, bool wanted) {
    bool exists = false, referenced = false;
    // A failed query is reported twice: once by QueryCategoryBlock at its own location and once
    // here with kLocApplyQuery.
    if (!QueryCategoryBlock(block, exists, referenced)) {
        ReportInternalError(kUnitUiVisibility, kLocApplyQuery);
        return;
    }
    // A block the user purged or renamed is skipped silently.
    if (!exists) return;
    // Only a mismatch acts: referenced and unwanted hides, unreferenced and wanted shows. For
    // example, referenced=true with wanted=true falls through both branches, so applying the same
    // states again changes nothing.
    if (referenced && !wanted && !HideCategory(block))
        ReportInternalError(kUnitUiVisibility, kLocApplyHide);
    else if (!referenced && wanted && !ShowCategory(block))
        ReportInternalError(kUnitUiVisibility, kLocApplyShow);
}

bool GetSwatchColor(const std::string& variable, const std::string& setting, std::string_view unit,
                    int& colorIndex) {
    resbuf* value = nullptr;
    const bool fetched = acedGetSym(variable.c_str(), &value) == RTNORM;
    int number = 0;
    // The variable counts only when it holds text that starts with a number: "7" gives 7, while
    // "red" or a non-text value falls back to the setting.
    const bool fromVariable = fetched && value && value->restype == RTSTR &&
                              value->resval.rstring &&
                              std::sscanf(value->resval.rstring, "%d", &number) == 1;
    // The fetched value is released before either source is used, and a failed release ends the
    // lookup with false even when a number was read.
    if (fetched && !Release(value, unit, kLocSwatchRelease)) return false;
    if (fromVariable) {
        colorIndex = number;
        return true;
    }
    if (!ReadSettingInt(setting, colorIndex)) {
        ReportInternalError(unit, kLocSwatchSetting);
        return false;
    }
    return true;
}

// --- the dialogs --------------------------------------------------------------------

VisibilityDialog::VisibilityDialog(int templateId, HWND owner,
                                   std::span<const VisibilityCategory> categories,
                                   std::span<const int> initOrder, std::span<const int> applyOrder,
                                   arxhost::WindowPlacement& placement, std::string_view colorUnit,
                                   bool statusToFront)
    : Dialog(templateId, owner),
      categories_(categories),
      initOrder_(initOrder),
      applyOrder_(applyOrder),
      placement_(placement),
      colorUnit_(colorUnit),
      statusToFront_(statusToFront) {
    // Each checkbox click enables Apply; the lambdas capture this, so the handlers act on this
    // dialog object.
    for (const VisibilityCategory& category : categories_)
        onClicked(category.checkBox, [this] { enableItem(kApplyButton, true); });
    onClicked(kApplyButton, [this] { ApplyClicked(); });
    onClicked(kHelpButton, [this] { onHelp(); });
}

bool VisibilityDialog::onInitDialog() {
    // The remembered placement is restored, and Apply starts disabled because the checkboxes then
    // match the drawing.
    setPlacement(placement_);
    enableItem(kApplyButton, false);
    for (int index : initOrder_) InitCategoryControls(index);
    return Dialog::onInitDialog();
}

void VisibilityDialog::InitCategoryControls(int index) {
    const VisibilityCategory& category = categories_[static_cast<std::size_t>(index)];
    bool exists = false, referenced = false;
    if (!QueryCategoryBlock(category.block, exists, referenced)) {
        ReportInternalError(kUnitUiVisibility, kLocInitCategory);
        return;
    }
    // A block that exists keeps its checkbox enabled and is checked only when referenced; visible
    // starts as all zeros, so an unreferenced block stays unchecked.
    if (exists) {
        if (referenced) visible[static_cast<std::size_t>(index)] = 1;
        return;
    }
    // A missing block greys out its checkbox and hides its swatch if it has one; the cloud entry
    // has swatch 0, so nothing is hidden for it.
    enableItem(category.checkBox, false);
    if (category.swatch) showItem(category.swatch, false);
}

void VisibilityDialog::doDataExchange(arxhost::DataExchange& dx) {
    // Checkbox i maps to visible[i], so visible must have at least as many slots as categories_
    // has entries.
    for (std::size_t i = 0; i < categories_.size(); ++i)
        dx.check(categories_[i].checkBox, visible[i]);
}

void VisibilityDialog::onDrawItem(const arxhost::DrawItem& item, arxhost::Canvas& canvas) {
    for (const VisibilityCategory& category : categories_) {
        // Only the category whose swatch id equals the item's id draws.
        if (category.swatch != item.id) continue;
        int colorIndex = 0;
        // When no colour can be found, the swatch is left undrawn.
        if (!GetSwatchColor(category.colorVariable, category.colorSetting, colorUnit_, colorIndex))
            return;
        const std::uint32_t bgr = acedGetRGB(colorIndex);
        // Red is taken from the low byte, green from the next and blue from the third; for
        // example, 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
        canvas.fillRect(item.rect, {static_cast<std::uint8_t>(bgr & 0xFF),
                                    static_cast<std::uint8_t>((bgr >> 8) & 0xFF),
                                    static_cast<std::uint8_t>((bgr >> 16) & 0xFF)});
        return;
    }
}

void VisibilityDialog::Apply() {
    UiModuleState& state = UiState();
    clsDialogStatus status(state.mainWindow);
    {
        arxhost::ResourceScope resources(state.resources);
        // The status window is created and shown inside the module's resource scope; if create
        // fails, the categories are still applied without it.
        if (status.create()) {
            status.text = "Changing visibilities";
            status.updateData(false);
            status.showWindow(true);
            // Only the combined dialog passes statusToFront as true.
            if (statusToFront_) status.bringToForeground();
            status.redrawNow();
        }
    }
    // The dialog is disabled while the drawing changes and enabled again before any message box.
    enableWindow(false);
    // Command echo is turned off during the changes and restored only when PushSysVar reported
    // that it saved the old value.
    const bool echoSaved = PushSysVar("CMDECHO", 0);
    bool first = true;
    for (int index : applyOrder_) {
        // The status window's Cancel is served here, between categories.
        arxhostPumpEvents();
        // Cancel is checked only from the second category on, so the first category in applyOrder
        // is always applied once Apply starts.
        if (!first && state.cancelRequested) break;
        first = false;
        ApplyCategoryVisibility(categories_[static_cast<std::size_t>(index)].block,
                                visible[static_cast<std::size_t>(index)] != 0);
    }
    if (echoSaved) PopSysVar("CMDECHO");
    enableWindow(true);
    // After a cancel, Apply stays enabled so the skipped categories can be applied later;
    // otherwise the drawing matches the checkboxes and Apply is disabled.
    if (state.cancelRequested)
        ShowInfoBox("Command canceled");
    else
        enableItem(kApplyButton, false);
    // The status window is destroyed under the resource scope, as it was created.
    arxhost::ResourceScope resources(state.resources);
    status.destroyWindow();
}

void VisibilityDialog::ApplyClicked() {
    // updateData(true) copies the checkboxes into visible; if it fails, nothing is applied.
    if (!updateData(true)) return;
    Apply();
    // The display is refreshed and focus moves to OK, so the user can close after applying.
    acedUpdateDisplay();
    setFocusItem(IDOK);
}

void VisibilityDialog::onOK() {
    if (!updateData(true)) return;
    // Applied even when nothing changed: applying the same states changes nothing.
    Apply();
    // The placement is written into the reference the subclass passed in, so the next opening
    // during this run starts where this one ended.
    placement_ = placement();
    endDialog(IDOK);
}

void VisibilityDialog::onCancel() {
    // Earlier applies stay.
    placement_ = placement();
    endDialog(IDCANCEL);
}

void VisibilityDialog::onHelp() { ShowHelpTopic(kHelpTopic); }

// The combined dialog opens and applies in the same order: new categories, then old ones, then the
// clouds.
clsDialogVisComb::clsDialogVisComb(HWND owner)
    : VisibilityDialog(kDialogId, owner, kCombined, kCombinedOrder, kCombinedOrder,
                       UiState().visCombPlacement, "clsDialogVisComb", true) {}

// The basic dialog leaves the status window unraised, since statusToFront is false.
clsDialogVisBasic::clsDialogVisBasic(HWND owner)
    : VisibilityDialog(kDialogId, owner, kBasic, kBasicInitOrder, kBasicApplyOrder,
                       UiState().visBasicPlacement, "clsDialogVisBasic", false) {}

// --- the command --------------------------------------------------------------------

void CommandVisibility() {
    BeginOperation();
    // The lock is taken before anything reads the drawing and is held through the modal dialog;
    // its destructor unlocks on every return below.
    DocumentLock lock;
    if (!lock.locked()) {
        ReportInternalError(kUnitUiVisibility, kLocLock);
        return;
    }
    resbuf* added = nullptr;
    // A failed fetch is reported, while a nil or absent kstv_clr_nad means the drawing carries no
    // colour information.
    if (acedGetSym("kstv_clr_nad", &added) != RTNORM) {
        ReportInternalError(kUnitUiVisibility, kLocGetAdded);
        return;
    }
    // The value is released without a check, the lock is released with its own location, and a
    // one-time message is shown instead of an error.
    if (!added || added->restype == RTNIL) {
        acutRelRb(added);
        lock.unlock(kLocUnlockNoColors);
        ReportOnce(kNoColorsMessage);
        return;
    }
    if (!Release(added, kUnitUiVisibility, kLocReleaseAdded)) return;
    resbuf* changed = nullptr;
    if (acedGetSym("kstv_clr_nch", &changed) != RTNORM) {
        ReportInternalError(kUnitUiVisibility, kLocGetChanged);
        return;
    }
    // kstv_clr_nch is set only in drawings of a detailed comparison.
    const bool detailed = changed && changed->restype != RTNIL;
    UiModuleState& state = UiState();
    int result = 0;
    {
        // The dialog object is destroyed inside the resource scope, before the scope ends.
        arxhost::ResourceScope resources(state.resources);
        if (detailed) {
            clsDialogVisComb dialog(state.mainWindow);
            result = dialog.doModal();
        } else {
            clsDialogVisBasic dialog(state.mainWindow);
            result = dialog.doModal();
        }
    }
    if (!Release(changed, kUnitUiVisibility, kLocReleaseChanged)) return;
    // Only OK and Cancel are expected; any other result from doModal is reported with kLocDialog.
    if (result != IDOK && result != IDCANCEL) ReportInternalError(kUnitUiVisibility, kLocDialog);
}
