// The helpers of the user-interface module: the report-once convention, message boxes,
// the SDI check, the stack of saved system variables, help topics and the status window.
#include "UI_util.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "SH_product.h"
#include "SH_registry.h"
#include "arxhost/aced.h"
#include "arxhost/resource_scope.h"
#include "arxhost/ui_services.h"

namespace {

// Failure locations of this unit.
enum UtilLocation : int {
    kLocPushRead = 1,
    kLocPushNotShort = 2,
    kLocPushSet = 3,
    kLocPopNotTop = 4,
    kLocPopRead = 5,
    kLocPopNotShort = 6,
    kLocPopSet = 7,
};

struct SavedSysVar {
    std::string name;
    int value = 0;
};

// Most recent on top (the back).
std::vector<SavedSysVar>& SysVarStack() {
    static std::vector<SavedSysVar> stack;
    return stack;
}

// Reads a short system variable. False when the host refuses or the value is not a
// short; a text value is released either way.
bool ReadShortVar(const std::string& name, resbuf& value, bool& isShort) {
    isShort = false;
    if (acedGetVar(name.c_str(), &value) != RTNORM) return false;
    if (value.restype == RTSTR) {
        std::free(value.resval.rstring);
        value.resval.rstring = nullptr;
        return true;
    }
    isShort = value.restype == RTSHORT;
    return true;
}

}  // namespace

UiModuleState& UiState() {
    static UiModuleState state;
    return state;
}

void BeginOperation() { UiState().errorShown = false; }

void ReportOnce(const std::string& text) {
    UiModuleState& state = UiState();
    if (state.errorShown) return;
    ShowErrorBox(text + "\n\nOperation canceled.");
    state.errorShown = true;
}

void ReportInternalError(std::string_view unit, int location) {
    ReportOnce(InternalErrorText(unit, location));
}

void ReportSettingsFailure(std::string_view unit, int location) {
    ReportOnce(InternalErrorText(unit, location) + SettingsFailureDetail());
}

void ShowErrorBox(const std::string& text) {
    arxhostMessageBox(UiState().mainWindow, text.c_str(), "Kestrovale error", MB_OK | MB_ICONERROR);
}

void ShowInfoBox(const std::string& text) {
    arxhostMessageBox(arxhostForegroundWindow(), text.c_str(), "Kestrovale", MB_OK);
}

bool IsSdiMode() {
    resbuf value{};
    bool isShort = false;
    if (!ReadShortVar("SDI", value, isShort) || !isShort || value.resval.rint == 0) return false;
    ShowErrorBox("This command is not available in SDI mode.");
    return true;
}

bool PushSysVar(const std::string& name, int value) {
    resbuf current{};
    bool isShort = false;
    if (!ReadShortVar(name, current, isShort)) {
        ReportInternalError(kUnitUiUtil, kLocPushRead);
        return false;
    }
    if (!isShort) {
        ReportInternalError(kUnitUiUtil, kLocPushNotShort);
        return false;
    }
    SysVarStack().push_back({name, current.resval.rint});
    if (current.resval.rint == value) return true;
    current.resval.rint = static_cast<short>(value);
    if (acedSetVar(name.c_str(), &current) != RTNORM) {
        ReportInternalError(kUnitUiUtil, kLocPushSet);
        return false;
    }
    return true;
}

bool PopSysVar(const std::string& name) {
    std::vector<SavedSysVar>& stack = SysVarStack();
    // An empty stack (after a failed push) is treated like a name that is not on top.
    if (stack.empty() || stack.back().name != name) {
        ReportInternalError(kUnitUiUtil, kLocPopNotTop);
        return false;
    }
    resbuf current{};
    bool isShort = false;
    if (!ReadShortVar(name, current, isShort)) {
        ReportInternalError(kUnitUiUtil, kLocPopRead);
        return false;
    }
    if (!isShort) {
        ReportInternalError(kUnitUiUtil, kLocPopNotShort);
        return false;
    }
    const int saved = stack.back().value;
    if (current.resval.rint != saved) {
        current.resval.rint = static_cast<short>(saved);
        if (acedSetVar(name.c_str(), &current) != RTNORM) {
            ReportInternalError(kUnitUiUtil, kLocPopSet);
            return false;
        }
    }
    stack.pop_back();
    return true;
}

std::size_t SysVarDepth() { return SysVarStack().size(); }

void ShowHelpTopic(const std::string& topic) {
    // A help file or topic that is not there shows nothing: help has no failure path.
    std::string error;
    arxhost::showHelpTopic(UiState().moduleFolder + topic, error);
}

// --- status window ------------------------------------------------------------------

clsDialogStatus::clsDialogStatus(HWND owner) : Dialog(kDialogId, owner) {}

bool clsDialogStatus::onInitDialog() {
    centerWindow();
    UiState().cancelRequested = false;
    return Dialog::onInitDialog();
}

void clsDialogStatus::doDataExchange(arxhost::DataExchange& dx) { dx.text(kTextId, text); }

void clsDialogStatus::onCancel() {
    // The window stays: the running operation sees the flag at its next checkpoint and
    // ends itself, destroying the window on its way out.
    arxhost::ResourceScope resources(UiState().resources);
    UiState().cancelRequested = true;
    text = "Canceling";
    updateData(false);
}

bool clsDialogStatus::onKeepFocus() { return true; }
