// The module's LISP functions, their dispatch and the result protocol of their calls.
#include "CL_main.h"

#include <unistd.h>

#include "CL_job.h"
#include "CL_new.h"
#include "SH_product.h"
#include "SH_registry.h"
#include "arxhost/aced.h"
#include "arxhost/adscodes.h"
#include "arxhost/docman.h"
#include "arxhost/resbuf.h"
#include "progress_dialog.h"

CalcModuleState& CalcState() {
    static CalcModuleState state;
    return state;
}

void JobResources::Release() {
    summary.reset();
    readme.reset();
    tableDetail.reset();
    newModelSpace.reset();
    oldModelSpace.reset();
    oldDb.reset();
    newDb.reset();
    CloseProgressDialog();
    progress.reset();
}

JobResources::~JobResources() = default;

void AddWarning(const std::string& text) {
    CalcModuleState& state = CalcState();
    if (!state.resultReturned) state.callMessage += text;
}

void FailCall(const std::string& text) {
    CalcState().callMessage = text;
    ReturnFailure();
}

void FailInternal(std::string_view unit, int location) {
    CalcState().callMessage = InternalErrorText(unit, location);
    ReturnFailure();
}

void ReturnFailure() {
    CalcModuleState& state = CalcState();
    if (state.resultReturned) return;
    resbuf* list = acutBuildList(RTLB, RTNIL, RTSTR, "", RTSTR, state.callMessage.c_str(), RTLE, 0);
    acedRetList(list);
    acutRelRb(list);
    state.job.Release();
    state.resultReturned = true;
}

void BeginHostMessage() {
    CalcModuleState& state = CalcState();
    state.callMessage.clear();
    state.resultReturned = false;
}

void RecordModuleFile(const std::string& modulePath) {
    const auto slash = modulePath.find_last_of('/');
    std::string folder = slash == std::string::npos ? "./" : modulePath.substr(0, slash + 1);
    CalcState().moduleFolder = folder;
    SetSettingsModuleFolder(std::move(folder));
    // The internal error text, and beside it the store's file and what went wrong there.
    SetSettingsErrorHook([](std::string_view unit, int location) {
        FailCall(InternalErrorText(unit, location) + SettingsFailureDetail());
    });
}

namespace {

// The LISP function table: the row is the function code given to the host.
enum FunctionCode : int { kCodeCalcNew = 0, kCodeCalcVersion = 1 };
constexpr const char* kFunctionNames[] = {"KSTV_CALC_NEW", "KSTV_CALC_VRS"};

int FailMain(int location) {
    FailInternal(kUnitMain, location);
    return 0;
}

int ReturnVersion() {
    acedRetStr(kModuleVersion);
    return 1;
}

int GetShortVar(const char* name, short& value) {
    resbuf rb{};
    if (acedGetVar(name, &rb) != RTNORM || rb.restype != RTSHORT) return 0;
    value = rb.resval.rint;
    return 1;
}

int SetShortVar(const char* name, short value) {
    resbuf rb{};
    rb.restype = RTSHORT;
    rb.resval.rint = value;
    return acedSetVar(name, &rb) == RTNORM ? 1 : 0;
}

// The function runs with command echo off and entity sorting for regenerations on;
// the user's values come back only after a function that succeeded.
int InvokeLispFunction() {
    short cmdecho = 0;
    if (!GetShortVar("CMDECHO", cmdecho)) return FailMain(kLocMainGetCmdecho);
    if (!SetShortVar("CMDECHO", 0)) return FailMain(kLocMainSetCmdecho);
    short sortents = 0;
    if (!GetShortVar("SORTENTS", sortents)) return FailMain(kLocMainGetSortents);
    if (!SetShortVar("SORTENTS", static_cast<short>(sortents | 0x10)))
        return FailMain(kLocMainSetSortents);

    int succeeded = 0;
    switch (acedGetFunCode()) {
        case kCodeCalcNew:
            succeeded = RunCompareJob();
            break;
        case kCodeCalcVersion:
            succeeded = ReturnVersion();
            break;
        default:
            return FailMain(kLocMainFunctionCode);
    }
    if (!succeeded) return FailMain(kLocMainBodyFailed);

    if (!SetShortVar("SORTENTS", sortents)) return FailMain(kLocMainRestoreSortents);
    if (!SetShortVar("CMDECHO", cmdecho)) return FailMain(kLocMainRestoreCmdecho);
    return 1;
}

}  // namespace

void RegisterLispFunctions() {
    for (int code = kCodeCalcNew; code <= kCodeCalcVersion; ++code) {
        if (acedDefun(kFunctionNames[code], code) != RTNORM)
            acedAlert("Error while defining commands");
    }
}

void RunLispCall() {
    AcApDocManager* documents = acDocManagerPtr();
    if (documents) documents->disableDocumentActivation();
    InvokeLispFunction();
    // The job probes for its directory by making candidates current; no job directory
    // stays current after the call.
    [[maybe_unused]] int ignored = chdir("/");
    if (documents) documents->enableDocumentActivation();
}
