// The progress dialog clsNew2 and the job's progress counting.
#include "progress_dialog.h"

#include <climits>

#include "arxhost/resource_scope.h"

// The deleter keeps the destruction of the dialog in this file, so holders of the unique_ptr in
// `JobResources` never need the complete class.
void ProgressDialogDeleter::operator()(clsNew2* dialog) const { delete dialog; }

void clsNew2::doDataExchange(arxhost::DataExchange& dx) { dx.text(kProgressTextItem, text); }

bool clsNew2::onInitDialog() {
    Dialog::onInitDialog();
    centerWindow();
    return true;
}

void clsNew2::onCancel() {
    // The window is destroyed before the reset because the reset deletes this object; once it is
    // reset, `ProgressDialogExists` answers false and the job stops.
    destroyWindow();
    JobResources& job = CalcState().job;
    // Deletes this dialog: nothing of it may be touched afterwards.
    if (job.progress.get() == this) job.progress.reset();
}

bool CreateProgressDialog() {
    CalcModuleState& state = CalcState();
    // The module's own resources stay current for the whole creation, so template 141 is looked up
    // in them.
    arxhost::ResourceScope scope(state.resources);
    std::unique_ptr<clsNew2, ProgressDialogDeleter> dialog(new clsNew2(state.mainWindow));
    // When creation fails, `dialog` frees the object on return and `job.progress` keeps whatever
    // it held.
    if (!dialog->create()) return false;
    state.job.progress = std::move(dialog);
    return true;
}

void StartProgress(long objectCount) {
    CalcModuleState& state = CalcState();
    SetProgressText("Comparing entity definitions");
    // The count is clamped to the int range that `setProgressRange32` takes: -5 gives 0, and a
    // count above INT_MAX gives INT_MAX.
    const long range = objectCount < 0 ? 0 : objectCount > INT_MAX ? INT_MAX : objectCount;
    if (clsNew2* dialog = state.job.progress.get()) {
        arxhost::ResourceScope scope(state.resources);
        dialog->setProgressRange32(kProgressBarItem, 0, static_cast<int>(range));
    }
    // This gives about a hundred moves over the bar: a range of 250 gives steps of 3, while a
    // range of 0 or 99 gives steps of 1.
    state.progressStepSize = range / 100 + 1;
    state.progressUnits = 0;
}

void SetProgressText(const std::string& text) {
    CalcModuleState& state = CalcState();
    clsNew2* dialog = state.job.progress.get();
    if (!dialog) return;
    arxhost::ResourceScope scope(state.resources);
    dialog->text = text;
    dialog->updateData(false);
}

void ProgressStep() {
    CalcModuleState& state = CalcState();
    // Calls are counted until a whole step has gathered; only then is the bar moved by the step
    // size and the counter cleared.
    if (++state.progressUnits < state.progressStepSize) return;
    if (clsNew2* dialog = state.job.progress.get()) {
        arxhost::ResourceScope scope(state.resources);
        dialog->progressDeltaPos(kProgressBarItem, static_cast<int>(state.progressStepSize));
    }
    state.progressUnits = 0;
    // The peek lets the host serve the dialog: a Cancel pressed meanwhile lands here.
    arxhost::ResourceScope scope(state.resources);
    MSG message;
    PeekMessageW(&message, state.mainWindow, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE);
}

bool ProgressDialogExists() { return CalcState().job.progress != nullptr; }

void ShowExtentsProgress() {
    CalcModuleState& state = CalcState();
    clsNew2* dialog = state.job.progress.get();
    if (!dialog) return;
    {
        arxhost::ResourceScope scope(state.resources);
        dialog->showItem(kProgressBarItem, false);
    }
    SetProgressText("Calculating extents");
}

void CloseProgressDialog() {
    CalcModuleState& state = CalcState();
    clsNew2* dialog = state.job.progress.get();
    if (!dialog) return;
    arxhost::ResourceScope scope(state.resources);
    // The window is destroyed before `reset` deletes the object through `ProgressDialogDeleter`.
    dialog->destroyWindow();
    state.job.progress.reset();
}
