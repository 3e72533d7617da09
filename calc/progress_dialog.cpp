// Not built yet: no progress dialog can be created.
#include "progress_dialog.h"

class clsNew2 {};

void ProgressDialogDeleter::operator()(clsNew2* dialog) const { delete dialog; }
bool CreateProgressDialog() { return false; }
void SetProgressText(const std::string&) {}
void ProgressStep() {}
bool ProgressDialogExists() { return false; }
void CloseProgressDialog() {}
