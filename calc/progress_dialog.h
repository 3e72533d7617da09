// The progress dialog of a compare job (template 141): a text, a bar and Cancel.
// Pressing Cancel destroys the window; the job reads that as the request to stop.
#pragma once

#include <memory>
#include <string>

#include "CL_job.h"
#include "arxhost/dialog.h"

// Ids of template 141.
enum ProgressDialogItem : int {
    kProgressDialogId = 141,
    kProgressBarItem = 1115,
    kProgressTextItem = 1118,
};

class clsNew2 : public arxhost::Dialog {
  public:
    explicit clsNew2(HWND parent) : Dialog(kProgressDialogId, parent) {}
    // The line above the bar (item 1118); the dialog opens with it.
    std::string text = "Comparing entity definitions";

  protected:
    void doDataExchange(arxhost::DataExchange& dx) override;
    bool onInitDialog() override;
    // Destroys the window and, for the job's dialog, forgets it: the Cancel signal.
    void onCancel() override;
};

// Creates the dialog window with the host main window as parent and makes it the
// job's progress dialog; false when it cannot.
bool CreateProgressDialog();
// Shows "Comparing entity definitions" and a bar over the objects of both drawings,
// advancing about a hundredth of its range at a time.
void StartProgress(long objectCount);
void SetProgressText(const std::string& text);
// Counts one unit of work on the job's progress dialog, when it exists.
void ProgressStep();
// True while the job's progress dialog window exists (false after Cancel).
bool ProgressDialogExists();
// Hides the bar and shows "Calculating extents", when the dialog still exists.
void ShowExtentsProgress();
// Destroys the job's progress dialog window, when it exists.
void CloseProgressDialog();
