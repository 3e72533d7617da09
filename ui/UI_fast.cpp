// The basic comparison command. Every step that puts something in force (the status
// window, XLOADCTL, the document's lock, its modified state and undo recording) is
// undone on the way out, also after an internal error.
#include "UI_fast.h"

#include <string>
#include <utility>

#include "SH_registry.h"
#include "UI_commands.h"
#include "UI_markup.h"
#include "UI_markup_record.h"
#include "UI_new.h"
#include "UI_open.h"
#include "UI_overlay.h"
#include "UI_util.h"
#include "arxhost/aced.h"
#include "arxhost/db.h"
#include "arxhost/docman.h"
#include "arxhost/paths.h"
#include "arxhost/xref.h"

namespace {

// Failure locations of the unit UI_fast.
enum FastLocation : int {
    kLocReadOldPath = 1,
    kLocReadNewPath = 2,
    kLocOwnResources = 3,
    kLocNotApplicationContext = 4,
    kLocNewDocument = 5,
    kLocLock = 6,
    kLocReadOldColor = 7,
    kLocReadNewColor = 8,
    kLocUnlock = 9,
    kLocColorVariables = 10,
    kLocSendZoom = 11,
    kLocSendLegend = 12,
    kLocClose = 13,
    kLocRecord = 14,
};

// One run of the command from the status window on.
class BasicComparison {
  public:
    BasicComparison(std::string oldPath, std::string newPath)
        : oldPath_(std::move(oldPath)), newPath_(std::move(newPath)) {}
    ~BasicComparison() { Abandon(); }
    BasicComparison(const BasicComparison&) = delete;
    BasicComparison& operator=(const BasicComparison&) = delete;

    // False after an internal error (reported).
    bool Run();

  private:
    bool Fail(int location) {
        ReportInternalError(kUnitUiFast, location);
        return false;
    }
    bool Cancelled() const { return UiState().cancelRequested; }
    bool Overlay(const std::string& path, const char* block, const char* colorSetting,
                 int colorLocation);
    void Bind();
    bool Finish();
    // Undoes what is still in force.
    void Abandon();

    std::string oldPath_, newPath_;
    bool statusOpen_ = false;
    bool xloadctlSaved_ = false;
    AcApDocument* document_ = nullptr;
    bool dbmodPushed_ = false;
    bool undoOff_ = false;
    bool locked_ = false;
};

bool BasicComparison::Overlay(const std::string& path, const char* block, const char* colorSetting,
                              int colorLocation) {
    ShowStatus("Reading");
    int color = 0;
    if (!ReadSettingInt(colorSetting, color)) return Fail(colorLocation);
    // A drawing that cannot be overlaid or coloured ends the command as a cancel does.
    if (!OverlayAndColor(path, block, color)) {
        UiState().cancelRequested = true;
        return true;
    }
    // The document draws its line types at the old drawing's scale.
    return block != std::string(kBasicOldBlock) || TakeLinetypeScales(block);
}

void BasicComparison::Bind() {
    AcDbDatabase* database = document_->database();
    if (!RelockLayers(database)) {
        UiState().cancelRequested = true;
        return;
    }
    ShowStatus("Binding");
    Acad::ErrorStatus bound = acedXrefBind(kBasicOldBlock, false, true, database);
    if (bound == Acad::eOk) bound = acedXrefBind(kBasicNewBlock, false, true, database);
    if (bound == kBindStatusCustomEntities)
        ShowErrorBox(kBindCustomEntitiesMessage);
    else if (bound != Acad::eOk)
        ShowErrorBox(kBindUnknownMessage);
}

bool BasicComparison::Finish() {
    ShowStatus("Zooming to extents");
    acedPrompt(" ");
    if (!SetColorVariable("ViewDelColor", "kstv_clr_odl") ||
        !SetColorVariable("ViewAddColor", "kstv_clr_nad"))
        return Fail(kLocColorVariables);
    // The drawing keeps its colours for the visibility command, also when opened again.
    if (acDocManager->lockDocument(document_, AcAp::kWrite, nullptr, nullptr, true) != Acad::eOk)
        return Fail(kLocLock);
    locked_ = true;
    const bool recorded =
        RecordMarkupVariables(document_->database(), {"kstv_clr_odl", "kstv_clr_nad"});
    locked_ = false;
    if (acDocManager->unlockDocument(document_) != Acad::eOk) return Fail(kLocUnlock);
    if (!recorded) return Fail(kLocRecord);
    // Both run once the command has ended: the zoom first, then the legend it scales to.
    if (acDocManager->sendStringToExecute(document_, "_zoom _extents\n", false, true, false) !=
        Acad::eOk)
        return Fail(kLocSendZoom);
    if (acDocManager->sendStringToExecute(document_, "(kstv_define_legend_basic)\n", false, true,
                                          false) != Acad::eOk)
        return Fail(kLocSendLegend);
    return true;
}

bool BasicComparison::Run() {
    OpenStatusWindow();
    statusOpen_ = true;
    const std::size_t saved = SysVarDepth();
    PushSysVar("XLOADCTL", 0);
    xloadctlSaved_ = SysVarDepth() > saved;
    if (arxhostCurrentResourceModule() != acedGetAcadResourceInstance())
        return Fail(kLocOwnResources);
    AcApDocManager* documents = acDocManager;
    if (!documents->isApplicationContext()) return Fail(kLocNotApplicationContext);

    CurrentDocName() = "New Document";
    ShowStatus("Creating");
    if (documents->appContextNewDocument(".") != Acad::eOk) return Fail(kLocNewDocument);
    document_ = documents->curDocument();
    if (!document_) return Fail(kLocNewDocument);
    AcDbDatabase* database = document_->database();
    // The overlays do not count as changes, and cannot be undone.
    document_->pushDbmod();
    dbmodPushed_ = true;
    database->disableUndoRecording(true);
    undoOff_ = true;
    if (documents->lockDocument(document_, AcAp::kWrite, nullptr, nullptr, true) != Acad::eOk)
        return Fail(kLocLock);
    locked_ = true;

    CurrentDocName() = "Old File";
    if (!Overlay(oldPath_, kBasicOldBlock, "ViewDelColor", kLocReadOldColor)) return false;
    if (!Cancelled()) {
        CurrentDocName() = "New File";
        if (!Overlay(newPath_, kBasicNewBlock, "ViewAddColor", kLocReadNewColor)) return false;
    }
    CurrentDocName().clear();
    if (!Cancelled()) Bind();

    locked_ = false;
    if (documents->unlockDocument(document_) != Acad::eOk) return Fail(kLocUnlock);
    dbmodPushed_ = false;
    document_->popDbmod();
    if (!Cancelled() && !Finish()) return false;

    undoOff_ = false;
    database->disableUndoRecording(false);
    statusOpen_ = false;
    CloseStatusWindow();
    if (Cancelled()) {
        ShowInfoBox("Command canceled.");
        AcApDocument* document = std::exchange(document_, nullptr);
        if (documents->closeDocument(document) != Acad::eOk) Fail(kLocClose);
    }
    xloadctlSaved_ = false;
    PopSysVar("XLOADCTL");
    return true;
}

void BasicComparison::Abandon() {
    CurrentDocName().clear();
    if (document_) {
        if (locked_) acDocManager->unlockDocument(document_);
        if (dbmodPushed_) document_->popDbmod();
        if (undoOff_) document_->database()->disableUndoRecording(false);
    }
    if (statusOpen_) CloseStatusWindow();
    if (xloadctlSaved_) PopSysVar("XLOADCTL");
}

}  // namespace

void CommandFast() {
    BeginOperation();
    if (IsSdiMode()) return;
    std::string oldPath, newPath;
    if (!ReadSettingString("LastOldFile", oldPath)) {
        ReportInternalError(kUnitUiFast, kLocReadOldPath);
        return;
    }
    if (!ReadSettingString("LastNewFile", newPath)) {
        ReportInternalError(kUnitUiFast, kLocReadNewPath);
        return;
    }
    // Relative names mean the folder the host was started in.
    oldPath = arxhostFullPath(oldPath);
    newPath = arxhostFullPath(newPath);
    if (!CanReadDrawing(oldPath)) {
        ReportOnce("Cannot open old drawing for Read access.");
        return;
    }
    if (!CanReadDrawing(newPath)) {
        ReportOnce("Cannot open new Drawing for Read access.");
        return;
    }
    BasicComparison(std::move(oldPath), std::move(newPath)).Run();
}
