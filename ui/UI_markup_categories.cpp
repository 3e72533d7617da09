// The markup of one document: each present category overlaid from its difference
// drawing and coloured, the layers' lock state restored, then every overlay bound.
#include <unistd.h>

#include "SH_registry.h"
#include "UI_markup.h"
#include "UI_open.h"
#include "UI_overlay.h"
#include "UI_util.h"
#include "arxhost/aced.h"
#include "arxhost/docman.h"
#include "arxhost/xref.h"

namespace {

// Failure locations of this file within the unit UI_open (500..599).
enum CategoriesLocation : int {
    kLocUnknownCategory = 501,
    kLocReadColor = 502,
    kLocNoDatabase = 503,
};

bool Fail(int location) {
    ReportInternalError(kUnitUiOpen, location);
    return false;
}

bool ListHas(const std::string& list, std::string_view wanted) {
    std::string rest = list, code;
    while (TakeNextCategory(rest, code))
        if (code == wanted) return true;
    return false;
}

}  // namespace

bool OverlayCategories(const std::string& presentList) {
    UiModuleState& state = UiState();
    std::string list = presentList, code;
    bool scaled = false;
    while (TakeNextCategory(list, code)) {
        if (state.cancelRequested) return true;
        const MarkupCategory* category = FindMarkupCategory(code);
        if (!category) return Fail(kLocUnknownCategory);
        const std::string path = CurrentJobDir() + category->drawing;
        int color = 0;
        if (!ReadSettingInt(category->colorSetting, color)) return Fail(kLocReadColor);
        // The host names the overlay after the file: KSTV_OUN.DWG becomes KSTV_OUN.
        if (::access(path.c_str(), F_OK) != 0) continue;
        if (!OverlayAndColor(path, path, color)) {
            state.cancelRequested = true;
            continue;
        }
        // The document draws its line types at the scale of the drawing it shows first.
        if (!scaled && !TakeLinetypeScales(category->block)) return false;
        scaled = true;
    }
    if (state.cancelRequested) return true;
    AcDbDatabase* database = acdbHostApplicationServicesWorkingDatabase();
    if (!database) return Fail(kLocNoDatabase);
    if (!RelockLayers(database)) {
        state.cancelRequested = true;
        return true;
    }
    ShowStatus("Binding");
    for (const MarkupCategory& category : kMarkupCategories) {
        if (!ListHas(presentList, category.code)) continue;
        const Acad::ErrorStatus bound = acedXrefBind(category.block, false, true, database);
        if (bound == Acad::eOk) continue;
        // The document stays: the categories bound so far, the rest as external references.
        ShowErrorBox(bound == kBindStatusCustomEntities ? kBindCustomEntitiesMessage
                                                        : kBindUnknownMessage);
        break;
    }
    return true;
}
