// The module's LISP functions, their dispatch and the result protocol of their calls.
#include "CL_main.h"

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

namespace {
thread_local int failuresHeld = 0;
}  // namespace

FailuresHeld::FailuresHeld() { ++failuresHeld; }
FailuresHeld::~FailuresHeld() { --failuresHeld; }
bool FailuresAreHeld() { return failuresHeld != 0; }

void FailCall(const std::string& text) {
    if (FailuresAreHeld()) return;
    CalcState().callMessage = text;
    ReturnFailure();
}

void FailInternal(std::string_view unit, int location) {
    if (FailuresAreHeld()) return;
    CalcState().callMessage = InternalErrorText(unit, location);
    ReturnFailure();
}

void ReturnFailure() {
    CalcModuleState& state = CalcState();
    if (state.resultReturned) return;
    resbuf* list = acutBuildList(RTLB, RTNIL, RTSTR, "", RTSTR, state.callMessage.c_str(), RTLE, 0);
    acedRetList(list);
    acutRelRb(list);
    // The report files close now. The databases and the progress dialog stay until the
    // job has unwound (RunCompareJob releases them), so that every object a step still
    // holds open is closed while its database exists.
    state.job.summary.reset();
    state.job.readme.reset();
    state.job.tableDetail.reset();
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
    RouteSettingsFailures();
}

void RouteSettingsFailures() {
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

// A system variable set for the length of a call; the user's value comes back however
// the call ends, a failed or cancelled job included.
class SystemVariableOverride {
  public:
    SystemVariableOverride(const char* name, int restoreLocation)
        : name_(name), restoreLocation_(restoreLocation) {}
    ~SystemVariableOverride() {
        if (saved_ && !SetShortVar(name_, value_)) FailMain(restoreLocation_);
    }
    SystemVariableOverride(const SystemVariableOverride&) = delete;
    SystemVariableOverride& operator=(const SystemVariableOverride&) = delete;

    // Reads the user's value (false when it cannot be read).
    bool Read() {
        saved_ = GetShortVar(name_, value_) != 0;
        return saved_;
    }
    short value() const { return value_; }

  private:
    const char* name_;
    int restoreLocation_;
    bool saved_ = false;
    short value_ = 0;
};

// The function runs with command echo off and entity sorting for regenerations on.
// The overrides are undone in the reverse order: SORTENTS, then CMDECHO.
int InvokeLispFunction() {
    SystemVariableOverride cmdecho("CMDECHO", kLocMainRestoreCmdecho);
    if (!cmdecho.Read()) return FailMain(kLocMainGetCmdecho);
    if (!SetShortVar("CMDECHO", 0)) return FailMain(kLocMainSetCmdecho);
    SystemVariableOverride sortents("SORTENTS", kLocMainRestoreSortents);
    if (!sortents.Read()) return FailMain(kLocMainGetSortents);
    if (!SetShortVar("SORTENTS", static_cast<short>(sortents.value() | 0x10)))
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
    // The current folder is the user's: the job leaves it as it found it.
    InvokeLispFunction();
    if (documents) documents->enableDocumentActivation();
}
