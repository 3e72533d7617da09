// The result protocol of the module's LISP calls.
#include "CL_main.h"

#include "CL_job.h"
#include "SH_product.h"
#include "arxhost/aced.h"
#include "arxhost/adscodes.h"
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
