// The progress dialog of a compare job (template 141): a text, a bar and Cancel.
// Pressing Cancel destroys the window; the job reads that as the request to stop.
#pragma once

#include <memory>
#include <string>

#include "CL_job.h"

// Creates the dialog window with the host main window as parent and makes it the
// job's progress dialog; false when it cannot.
bool CreateProgressDialog();
void SetProgressText(const std::string& text);
// Counts one unit of work on the job's progress dialog, when it exists.
void ProgressStep();
// True while the job's progress dialog window exists (false after Cancel).
bool ProgressDialogExists();
// Destroys the job's progress dialog window, when it exists.
void CloseProgressDialog();
