// The markup of one document: each present category overlaid from its difference
// drawing and coloured, then every overlay bound.
#include "UI_markup.h"
#include "UI_open.h"
#include "UI_overlay.h"
#include "UI_util.h"

// Until the host binds external references, the first overlay's refusal ends the markup
// as a cancel does.
bool OverlayCategories(const std::string& presentList) {
    std::string list = presentList, code;
    if (!TakeNextCategory(list, code)) return true;
    const MarkupCategory* category = FindMarkupCategory(code);
    if (category && !OverlayAndColor(CurrentJobDir() + category->drawing, "", 1))
        UiState().cancelRequested = true;
    return true;
}
