// Helpers every unit of the user-interface module uses: one error box per user
// operation, message boxes, saved and restored system variables, help topics and the
// status window with its cancel flag.
#pragma once

#include <string>
#include <string_view>

#include "arxhost/dialog.h"
#include "arxhost/dialogs.h"

// Source units named by internal error reports.
inline constexpr std::string_view kUnitUiMain = "UI_main";
inline constexpr std::string_view kUnitUiNew = "UI_new";
inline constexpr std::string_view kUnitUiOpen = "UI_open";
inline constexpr std::string_view kUnitUiFast = "UI_fast";
inline constexpr std::string_view kUnitUiVisibility = "UI_Visibility";
inline constexpr std::string_view kUnitUiPreferences = "UI_preferences";
inline constexpr std::string_view kUnitUiReports = "UI_reports";
inline constexpr std::string_view kUnitUiClose = "UI_close";
inline constexpr std::string_view kUnitUiUtil = "UI_util";

// Module-wide state of the user-interface module, set at load.
struct UiModuleState {
    std::string moduleFolder;       // folder of kstv_ui.arx, ending with "/"
    HINSTANCE resources = nullptr;  // the module's own dialog resources
    HWND mainWindow = nullptr;      // adsw_acadMainWnd, owner of every dialog
    bool errorShown = false;        // at most one error box per user operation
    bool cancelRequested = false;   // set by the status window's Cancel
    // Where the two visibility dialogs stood when they last closed; emptied at load.
    arxhost::WindowPlacement visCombPlacement;
    arxhost::WindowPlacement visBasicPlacement;
};
UiModuleState& UiState();

// Clears ErrorShown: the start of every command or host message that can fail.
void BeginOperation();
// Shows "<text>\n\nOperation canceled." once per operation.
void ReportOnce(const std::string& text);
void ReportInternalError(std::string_view unit, int location);
// The settings store's failures: the internal error text, and beside it the store's file
// and what went wrong there.
void ReportSettingsFailure(std::string_view unit, int location);
// Message boxes: "Kestrovale error" with an error icon owned by the main window, and
// "Kestrovale" without an icon owned by the foreground window. The texts are shown as
// given (no formatting).
void ShowErrorBox(const std::string& text);
void ShowInfoBox(const std::string& text);
// True (after telling the user) when the host runs one document at a time.
bool IsSdiMode();
// Saves a system variable and sets a short value; PopSysVar restores the top one.
bool PushSysVar(const std::string& name, int value);
bool PopSysVar(const std::string& name);
// Number of saved system variables not restored yet.
std::size_t SysVarDepth();
// Shows a topic ("Kestrovale.chm::/...") of the help file in the module folder.
void ShowHelpTopic(const std::string& topic);

// The modeless status window (dialog 145) of a long operation. Its Cancel button (or
// Escape) sets CancelRequested and shows "Canceling"; the window stays until the
// operation that created it destroys it.
class clsDialogStatus : public arxhost::Dialog {
  public:
    static constexpr int kDialogId = 145;
    static constexpr int kTextId = 1152;

    explicit clsDialogStatus(HWND owner);
    std::string text;

  protected:
    bool onInitDialog() override;
    void doDataExchange(arxhost::DataExchange& dx) override;
    void onCancel() override;
    bool onKeepFocus() override;
};
