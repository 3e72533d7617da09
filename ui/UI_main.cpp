// The module's entry: load and unload steps, the LISP function table and its dispatch,
// the command table, and the small functions and commands that need nothing else.
#include "UI_main.h"

#include <filesystem>
#include <iterator>

#include "SH_product.h"
#include "SH_registry.h"
#include "UI_commands.h"
#include "UI_markup_record.h"
#include "UI_util.h"
#include "arxhost/aced.h"
#include "arxhost/commands.h"
#include "arxhost/ui_services.h"

namespace {

// Failure locations reported under kUnitUiMain, so that a report names the step of this unit that
// failed.
enum MainLocation : int {
    kLocDefun = 1,
    kLocLoadPrint = 2,
    kLocUnloadCleanUp = 3,
    kLocUnloadRemoveGroup = 4,
    kLocBadFunctionCode = 5,
    kLocFunctionFailed = 6,
    kLocReadCompareXdata = 7,
};

// Every command in kCommands is added under this group, and Unload removes the whole group at
// once.
constexpr const char* kCommandGroup = "KSTV";
constexpr const char* kModuleFileName = "kstv_ui.arx";

// An object of this module, so that the host can tell which file holds it.
const int kModuleAnchor = 0;

// --- LISP functions -------------------------------------------------------------------

bool LispNew() { return RunNewJobDialog() != 0; }

// Only the first argument is read. A missing or non-string argument shows its message and also
// fails the dispatch, which reports kLocFunctionFailed as well.
bool LispAlert() {
    const resbuf* args = acedGetArgs();
    if (!args || args->restype != RTSTR || !args->resval.rstring) {
        ReportOnce("Missing string parameter for alert");
        return false;
    }
    ShowInfoBox(args->resval.rstring);
    acedRetT();
    return true;
}

bool LispVersion() {
    acedRetStr(kModuleVersion);
    return true;
}

// Any non-zero setting answers T and zero answers nil. An unreadable setting returns no value to
// LISP and is reported both here and by the dispatch.
bool LispCompareXdata() {
    int compare = 0;
    if (!ReadSettingInt("CompareXdata", compare)) {
        ReportInternalError(kUnitUiMain, kLocReadCompareXdata);
        return false;
    }
    if (compare != 0)
        acedRetT();
    else
        acedRetNil();
    return true;
}

// A false result from body means failure, and DispatchLispFunction reports it.
struct LispFunction {
    const char* name;
    bool (*body)();
};

// The row index is the function code the host hands back.
constexpr LispFunction kLispFunctions[] = {
    {"KSTV_UI_NEW", LispNew},
    {"KSTV_UI_ALERT", LispAlert},
    {"KSTV_UI_VRS", LispVersion},
    {"KSTV_UI_XDATA", LispCompareXdata},
};

// Registration and dispatch use the same table, so a row's index stays its code. The loop stops at
// the first name acedDefun refuses, and later rows stay unregistered.
bool RegisterLispFunctions() {
    for (int code = 0; code < static_cast<int>(std::size(kLispFunctions)); ++code) {
        if (acedDefun(kLispFunctions[code].name, code) != RTNORM) {
            ReportInternalError(kUnitUiMain, kLocDefun);
            return false;
        }
    }
    return true;
}

// The cast to unsigned turns a negative code into a huge one, so the single bound check rejects it
// too; for example, -1 becomes UINT_MAX, which is not below 4.
void DispatchLispFunction() {
    const unsigned code = static_cast<unsigned>(acedGetFunCode());
    if (code >= std::size(kLispFunctions)) {
        ReportInternalError(kUnitUiMain, kLocBadFunctionCode);
        return;
    }
    if (!kLispFunctions[code].body()) ReportInternalError(kUnitUiMain, kLocFunctionFailed);
}

// --- commands of this unit ------------------------------------------------------------

void CommandHelp() { ShowHelpTopic("Kestrovale.chm"); }

void CommandTips() {
    ShowHelpTopic("Kestrovale.chm::/kestrovale-documentation/support-2/top-ten-user-tips.html");
}

void CommandUpdates() {
    std::string error;
    arxhost::openInBrowser(UpdatesAddress(), error);
}

struct Command {
    const char* name;
    AcRxFunctionPtr function;
};

// Each command is added under its own name as both its global and its local name. With
// ACRX_CMD_SESSION it runs in the application context, which the basic comparison checks for.
constexpr Command kCommands[] = {
    {"KSTV_UI_OPENNEW", CommandOpenNew},   {"KSTV_UI_OPENOPEN", CommandOpenOpen},
    {"KSTV_UI_PRF", CommandPreferences},   {"KSTV_UI_HLP", CommandHelp},
    {"KSTV_UI_TIP", CommandTips},          {"KSTV_UI_ABT", CommandAbout},
    {"KSTV_UI_UPDATES", CommandUpdates},   {"KSTV_UI_RTD", CommandReportTables},
    {"KSTV_UI_RSM", CommandReportSummary}, {"KSTV_UI_VIS", CommandVisibility},
    {"KSTV_UI_FAST", CommandFast},
};

// --- load and unload ------------------------------------------------------------------

void RecordModuleFolder() {
    // The folder gets a trailing "/" so that file names can be appended: "/a/b/kstv_ui.arx" gives
    // "/a/b/", and an empty parent gives "/".
    UiModuleState& state = UiState();
    const std::string path = arxhostModuleFileName(&kModuleAnchor);
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    state.moduleFolder = folder;
    SetSettingsModuleFolder(folder);
    state.resources = arxhostRegisterResourceModule(path.c_str(), nullptr);
}

// The settings error hook comes first, so that every later settings read reports through it. A
// failure in the LISP table or in the print returns before any command is added.
void Load() {
    SetSettingsErrorHook(ReportSettingsFailure);
    if (!RegisterLispFunctions()) return;
    RecordModuleFolder();
    UiModuleState& state = UiState();
    state.mainWindow = adsw_acadMainWnd();
    if (acutPrintf("\nLoaded ARX for Kestrovale 2015 version %s\n", kModuleVersion) != RTNORM) {
        ReportInternalError(kUnitUiMain, kLocLoadPrint);
        return;
    }
    // The placements of both visibility windows start empty on each load.
    state.visCombPlacement = {};
    state.visBasicPlacement = {};
    for (const Command& command : kCommands) {
        acedRegCmds->addCommand(kCommandGroup, command.name, command.name, ACRX_CMD_SESSION,
                                command.function);
    }
}

// The resources are released even when the clean-up then fails. A failed clean-up leaves the
// command group registered and suppresses the farewell message.
bool Unload() {
    UiModuleState& state = UiState();
    if (state.resources) arxhostUnregisterResourceModule(state.resources);
    state.resources = nullptr;
    if (!CleanUpTempDirs()) {
        ReportInternalError(kUnitUiMain, kLocUnloadCleanUp);
        return false;
    }
    if (acedRegCmds->removeGroup(kCommandGroup) != Acad::eOk) {
        ReportInternalError(kUnitUiMain, kLocUnloadRemoveGroup);
        return false;
    }
    return true;
}

}  // namespace

std::string UpdatesAddress() {
    return std::string(kUpdatesPage) + "?p=" + kModuleFileName + "&v=" + kModuleVersion;
}

// BeginOperation runs for every message. The module loads only when the host lets it unlock
// itself.
AcRx::AppRetCode UiEntryPoint(AcRx::AppMsgCode message, void* packet) {
    BeginOperation();
    switch (message) {
        case AcRx::kInitAppMsg:
            acrxDynamicLinker->registerAppMDIAware(packet);
            if (acrxUnlockApplication(packet)) Load();
            break;
        case AcRx::kUnloadAppMsg:
            if (Unload()) acutPrintf("\nThank you for using Kestrovale 2015\n");
            break;
        // The LISP functions are registered again for each drawing opened, because each document
        // has its own set.
        case AcRx::kLoadDwgMsg:
            RegisterLispFunctions();
            // A marked-up drawing opened again knows its colours and its job.
            RestoreMarkupVariables(static_cast<AcApDocument*>(packet));
            break;
        case AcRx::kInvkSubrMsg:
            DispatchLispFunction();
            break;
        default:
            break;
    }
    return AcRx::kRetOK;
}
