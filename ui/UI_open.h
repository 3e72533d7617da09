// Opening the results of a compare job: the job directory being opened, the status
// window of the running sequence, the many-drawings check and the open dialog.
#pragma once

#include <string>

#include "arxhost/dialog.h"

// The job directory being opened; from the start of the open sequence on it ends with
// "/". The markup documents and the clean-up read it.
std::string& CurrentJobDir();
// File name of the document being built, shown in the status window's first line;
// empty when no document is being built.
std::string& CurrentDocName();

// Document names and their category lists, in the order the categories are overlaid.
inline constexpr const char* kOldDocName = "Kestrovale - Old drawing.dwg";
inline constexpr const char* kNewDocName = "Kestrovale - New drawing.dwg";
inline constexpr const char* kCombinedDocName = "Kestrovale - Combined drawing.dwg";
inline constexpr const char* kOldCategories = "OUN OCH ODL";
inline constexpr const char* kNewCategories = "NUN NCH NAD";
inline constexpr const char* kCombinedCategories = "NUN OCH NCH ODL NAD";

// False when the user chose to close some of many open drawings first (or a setting
// could not be read or written).
bool CheckOpenDrawings();
// The open sequence on CurrentJobDir(): the open dialog, then the chosen documents and
// reports. rememberOptions: the dialog starts with, and stores, the Show... settings.
void OpenResults(bool rememberOptions);

// The status window of the running sequence: opening it (with the module's resources
// current, owned by the main window) clears CancelRequested; closing destroys it.
void OpenStatusWindow();
void CloseStatusWindow();
// Shows CurrentDocName() and the step's text in the status window and serves its
// Cancel button.
void ShowStatus(const std::string& text);

// Shows a report in the text viewer (report display unit); always 1.
int ShowTextFile(const std::string& path);

// Dialog 146: the warning before many drawings are opened.
class clsDialogManyDwgs : public arxhost::Dialog {
  public:
    static constexpr int kDialogId = 146;
    explicit clsDialogManyDwgs(HWND owner) : Dialog(kDialogId, owner) {}
    std::string message;
    int dontWarn = 0;

  protected:
    void doDataExchange(arxhost::DataExchange& dx) override;
};

// Dialog 140: the job directory and what to open from it.
class clsDialogOpen : public arxhost::Dialog {
  public:
    static constexpr int kDialogId = 140;
    explicit clsDialogOpen(HWND owner);
    int combined = 0;
    std::string directory;
    int newDrawing = 0;
    int old = 0;
    int summary = 0;
    int table = 0;
    std::string directoryNote;

    // Fills the directory note and enables the check boxes from the files present.
    void ScanJobDir();

  protected:
    bool onInitDialog() override;
    void doDataExchange(arxhost::DataExchange& dx) override;
    void onOK() override;
    void onHelp() override;

  private:
    void Browse();
    void DirectoryChanged();
    void DirectoryLeft();
};
