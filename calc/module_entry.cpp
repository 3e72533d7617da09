// The entry points the host calls: kstv_calc.arx's answers to the host's messages.
#include "CL_job.h"
#include "CL_main.h"
#include "arxhost/dialogs.h"
#include "arxhost/resources.h"
#include "arxhost/rxmodule.h"

namespace {

void InitModule(void* packet) {
    // The folder is known before anything else, as it is for a module the operating
    // system has just mapped: the settings store's defaults depend on it.
    const std::string modulePath =
        arxhostModuleFileName(reinterpret_cast<const void*>(&InitModule));
    RecordModuleFile(modulePath);

    acrxDynamicLinker->registerAppMDIAware(packet);
    // A module that stays locked stays silent: no LISP functions.
    if (!acrxUnlockApplication(packet)) return;
    RegisterLispFunctions();
    // Our own handle on the templates beside the module, so the progress dialog can be
    // built with them current.
    CalcModuleState& state = CalcState();
    state.resources = arxhostRegisterResourceModule(modulePath.c_str(), nullptr);
    state.mainWindow = adsw_acadMainWnd();
}

void UnloadModule() {
    CalcModuleState& state = CalcState();
    if (state.resources) arxhostUnregisterResourceModule(state.resources);
    state.resources = nullptr;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(
    AcRx::AppMsgCode message, void* packet) {
    BeginHostMessage();
    switch (message) {
        case AcRx::kInitAppMsg:
            InitModule(packet);
            break;
        case AcRx::kUnloadAppMsg:
            UnloadModule();
            break;
        case AcRx::kLoadDwgMsg:
            RegisterLispFunctions();
            break;
        case AcRx::kInvkSubrMsg:
            RunLispCall();
            break;
        default:
            break;
    }
    return AcRx::kRetOK;
}

extern "C" __attribute__((visibility("default"))) int acrxGetApiVersion() {
    return ARXHOST_API_VERSION;
}
