// Building one marked-up document of a job, finding one that is open already, its
// colour variables and the job's extents file.
#include "UI_markup.h"

#include <strings.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "SH_registry.h"
#include "UI_markup_clouds.h"
#include "UI_markup_record.h"
#include "UI_open.h"
#include "UI_util.h"
#include "arxhost/aced.h"
#include "arxhost/db.h"
#include "arxhost/docman.h"

namespace {

// Failure locations of this file within the unit UI_open (200..299).
enum MarkupLocation : int {
    kLocFind = 201,
    kLocOwnResources = 202,
    kLocNotAppContext = 203,
    kLocNewDocument = 204,
    kLocLockForName = 205,
    kLocUnlockAfterName = 206,
    kLocZoom = 207,
    kLocLockForMarkup = 208,
    kLocUnlockAfterMarkup = 209,
    kLocColorVariable = 210,
    kLocLegend = 211,
    kLocDirList = 212,
    kLocDirPut = 213,
    kLocDirRelease = 214,
    kLocClose = 215,
    kLocFindCurrent = 216,
    kLocFindSymbol = 217,
    kLocFindActivate = 218,
    kLocFindRelease = 219,
    kLocColorRead = 220,
    kLocColorList = 221,
    kLocColorPut = 222,
    kLocColorRelease = 223,
    kLocNoDocument = 224,
    kLocExtents = 225,
    kLocRecord = 226,
    kLocLockForRecord = 227,
    kLocUnlockAfterRecord = 228,
    kLocSave = 229,
};

bool Fail(int location) {
    ReportInternalError(kUnitUiOpen, location);
    return false;
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Puts a one-element string list into a LISP variable of the current document.
bool PutString(const std::string& variable, const std::string& value, int listLocation,
               int putLocation, int releaseLocation) {
    resbuf* list = acutBuildList(RTSTR, value.c_str(), 0);
    if (!list) return Fail(listLocation);
    const int put = acedPutSym(variable.c_str(), list);
    const int released = acutRelRb(list);
    if (put != RTNORM) return Fail(putLocation);
    if (released != RTNORM) return Fail(releaseLocation);
    return true;
}

// Corners that enclose something: finite, and not the values an empty drawing
// records (1e20 and -1e20).
bool DrawableExtents(const AcGePoint3d& first, const AcGePoint3d& second) {
    constexpr double kEmpty = 1e19;
    for (double v : {first.x, first.y, second.x, second.y})
        if (!std::isfinite(v) || std::fabs(v) >= kEmpty) return false;
    return true;
}

// Steps after the new document exists and is current: naming, zoom, markup,
// variables, legend, and the close after a cancel.
bool FinishMarkupDocument(AcApDocManager* documents, AcApDocument* document,
                          const std::string& presentList) {
    AcDbDatabase* database = document->database();
    const std::string& jobDir = CurrentJobDir();

    if (documents->lockDocument(document, AcAp::kWrite, nullptr, nullptr, true) != Acad::eOk)
        return Fail(kLocLockForName);
    // The save names the document; it holds nothing yet, and must not count as changed.
    document->pushDbmod();
    const std::string path = jobDir + CurrentDocName();
    const bool named =
        database->saveAs(path.c_str(), true, AcDb::kDHL_CURRENT, nullptr) == Acad::eOk;
    if (!named) {
        ShowErrorBox("The new document could not be named and saved as\n" + path +
                     "\nIf you want to keep it, save it to another directory.\n" +
                     database->lastErrorMessage());
    }
    document->popDbmod();
    if (documents->unlockDocument(document) != Acad::eOk) return Fail(kLocUnlockAfterName);

    ShowStatus("Creating new document");
    // Brackets all the markup work: the finished document does not ask to be saved.
    document->pushDbmod();
    AcGePoint3d first, second;
    // Drawings that store no extents leave the values of an empty drawing in the file:
    // the view then follows what the markup draws, once it is there.
    bool viewChosen = false;
    if (ReadExtentsFile(jobDir + "KSTV_EXT.DAT", first, second)) {
        if (DrawableExtents(first, second)) {
            if (!ZoomToWindow(first, second)) return Fail(kLocZoom);
            viewChosen = true;
        }
    } else {
        ShowErrorBox(
            "Cannot open or read file with EXTENTS information.\nIf needed use ZOOM EXTENTS.");
        viewChosen = true;  // the host's default view stays, as the message says
    }
    database->disableUndoRecording(true);

    if (documents->lockDocument(document, AcAp::kWrite, nullptr, nullptr, true) != Acad::eOk)
        return Fail(kLocLockForMarkup);
    // A failure inside has set CancelRequested or shown its own message.
    OverlayCategories(presentList);
    // A failure to draw the clouds has been reported; the markup stays.
    if (!UiState().cancelRequested && CurrentDocName() == kCombinedDocName)
        AddRevisionClouds(database);
    // The extents of the markup, for the view, the legend and the saved drawing.
    const bool measured = database->updateExt(true) == Acad::eOk;
    if (documents->unlockDocument(document) != Acad::eOk) return Fail(kLocUnlockAfterMarkup);
    if (!measured) return Fail(kLocExtents);

    const bool& cancelled = UiState().cancelRequested;
    if (!cancelled && !viewChosen) {
        const AcGePoint3d low = database->extmin(), high = database->extmax();
        if (DrawableExtents(low, high) && !ZoomToWindow(low, high)) return Fail(kLocZoom);
    }
    if (!cancelled) {
        // All six, whatever the document shows: the legend reads them.
        static constexpr const char* kColorOrder[] = {"ODL", "OCH", "OUN", "NAD", "NCH", "NUN"};
        for (const char* code : kColorOrder) {
            const MarkupCategory* category = FindMarkupCategory(code);
            if (!SetColorVariable(category->colorSetting, category->colorVariable))
                return Fail(kLocColorVariable);
        }
        if (documents->sendStringToExecute(document, "(kstv_define_legend)\n", false, true,
                                           false) != Acad::eOk)
            return Fail(kLocLegend);
    }
    CurrentDocName().clear();
    document->popDbmod();
    database->disableUndoRecording(false);

    if (!PutString("kstv_dir", jobDir, kLocDirList, kLocDirPut, kLocDirRelease)) return false;
    if (cancelled) {
        ShowInfoBox("Command canceled.");
        if (documents->closeDocument(document) != Acad::eOk) return Fail(kLocClose);
        return true;
    }
    // The drawing keeps what the visibility command and a later open need, and is saved
    // once its legend is drawn, so that the file in the job directory holds the markup.
    if (documents->lockDocument(document, AcAp::kWrite, nullptr, nullptr, true) != Acad::eOk)
        return Fail(kLocLockForRecord);
    document->pushDbmod();
    const bool recorded = RecordMarkupVariables(
        database, {"kstv_clr_odl", "kstv_clr_och", "kstv_clr_oun", "kstv_clr_nad", "kstv_clr_nch",
                   "kstv_clr_nun", "kstv_dir"});
    document->popDbmod();
    if (documents->unlockDocument(document) != Acad::eOk) return Fail(kLocUnlockAfterRecord);
    if (!recorded) return Fail(kLocRecord);
    if (named &&
        documents->sendStringToExecute(document, "_qsave\n", false, true, false) != Acad::eOk)
        return Fail(kLocSave);
    return true;
}

}  // namespace

const MarkupCategory* FindMarkupCategory(std::string_view code) {
    for (const MarkupCategory& category : kMarkupCategories)
        if (code == category.code) return &category;
    return nullptr;
}

bool TakeNextCategory(std::string& list, std::string& code) {
    if (list.empty()) return false;
    code = list.substr(0, 3);
    list = list.size() > 3 ? list.substr(4) : std::string();
    return true;
}

bool SetColorVariable(const std::string& setting, const std::string& variable) {
    int color = 0;
    if (!ReadSettingInt(setting, color)) return Fail(kLocColorRead);
    return PutString(variable, std::to_string(color), kLocColorList, kLocColorPut,
                     kLocColorRelease);
}

bool FindMarkupDocument(bool& found) {
    found = false;
    AcApDocManager* documents = acDocManager;
    if (!documents) return Fail(kLocNoDocument);
    const std::string& jobDir = CurrentJobDir();
    const std::string& name = CurrentDocName();
    const std::string fullName = jobDir + name;
    std::unique_ptr<AcApDocumentIterator> it(documents->newAcApDocumentIterator());
    for (; it && !it->done() && !found; it->step()) {
        AcApDocument* document = it->document();
        const char* path = document->fileName();
        if (strcasecmp(path, name.c_str()) != 0 && strcasecmp(path, fullName.c_str()) != 0)
            continue;
        // A document of the same name from another job is made current in passing.
        if (documents->setCurDocument(document, AcAp::kNone, false) != Acad::eOk)
            return Fail(kLocFindCurrent);
        resbuf* value = nullptr;
        if (acedGetSym("KSTV_Dir", &value) != RTNORM) return Fail(kLocFindSymbol);
        if (value && value->restype == RTSTR && value->resval.rstring &&
            jobDir == value->resval.rstring) {
            found = true;
            if (document != documents->mdiActiveDocument() &&
                documents->activateDocument(document) != Acad::eOk) {
                acutRelRb(value);
                return Fail(kLocFindActivate);
            }
        }
        if (acutRelRb(value) != RTNORM) return Fail(kLocFindRelease);
    }
    return true;
}

bool BuildMarkupDocument(const std::string& categoryList) {
    bool found = false;
    if (!FindMarkupDocument(found)) return Fail(kLocFind);
    if (found) return true;
    if (arxhostCurrentResourceModule() != acedGetAcadResourceInstance())
        return Fail(kLocOwnResources);

    std::string list = categoryList, code, present;
    while (TakeNextCategory(list, code)) {
        const MarkupCategory* category = FindMarkupCategory(code);
        if (category && Exists(CurrentJobDir() + category->drawing)) present += code + " ";
    }
    if (present.empty()) return true;

    AcApDocManager* documents = acDocManager;
    if (!documents->isApplicationContext()) return Fail(kLocNotAppContext);
    ShowStatus("Creating new document");
    if (documents->appContextNewDocument(".") != Acad::eOk) return Fail(kLocNewDocument);
    AcApDocument* document = documents->curDocument();
    if (!document) return Fail(kLocNewDocument);
    return FinishMarkupDocument(documents, document, present);
}
