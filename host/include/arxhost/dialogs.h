// The host's user-interface entry points: the main window handle, the dialog script
// and batch switches the host program sets from its command line, the event pump the
// modules call while they work, message boxes and the pickers (file, folder, colour).
//
// Texts are UTF-8. The dialog classes themselves are in arxhost/dialog.h; viewer,
// browser and help starts are in arxhost/ui_services.h.
#pragma once

#include <string>

#include "arxhost/resources.h"

struct resbuf;

// A window of the host: the main window or a dialog. Opaque to callers.
struct ArxWindow;
using HWND = ArxWindow*;

// The host main window, owner of every module dialog and message box.
HWND adsw_acadMainWnd();
// The window that has the foreground now: the top dialog, else the main window.
HWND arxhostForegroundWindow();

// Reads a dialog script (docs/dialogs.md) and makes the scripted front end answer
// every dialog from now on. False with a message naming the file and line when the
// script cannot be read; the front end in use is then unchanged.
bool arxhostLoadDialogScript(const char* path, std::string& error);
// In batch mode nobody sits at the terminal: a dialog, message box or picker that
// the script does not answer is cancelled with a message naming it on stderr
// instead of waiting for input. Without a script, batch mode answers nothing.
void arxhostSetBatchMode(bool batch);
bool arxhostBatchMode();
// Number of dialogs, message boxes and pickers cancelled so far because nobody
// answered them (batch mode); the host program may turn it into its exit status.
int arxhostUnansweredDialogs();

// The event pump: serves whatever input is waiting for the open windows (a modeless
// dialog's buttons among it) and returns at once; never blocks.
void arxhostPumpEvents();

// A message-queue peek in the manner of the window system the modules were written
// for: pumps events, then reports that no message of the range is left waiting.
struct MSG {
    HWND hwnd = nullptr;
    unsigned message = 0;
    unsigned long wParam = 0;
    long lParam = 0;
};
constexpr unsigned PM_NOREMOVE = 0x0000;
constexpr unsigned PM_REMOVE = 0x0001;
constexpr unsigned WM_KEYFIRST = 0x0100;
constexpr unsigned WM_KEYLAST = 0x0109;
bool PeekMessageW(MSG* msg, HWND window, unsigned filterMin, unsigned filterMax,
                  unsigned removeFlags);

// Message boxes: button sets, icons and answers.
constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_OKCANCEL = 0x01;
constexpr unsigned MB_YESNOCANCEL = 0x03;
constexpr unsigned MB_YESNO = 0x04;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
// Shows a message box owned by `owner` (null: the main window) and answers the
// button pressed; a box that is cancelled answers IDCANCEL (IDNO for Yes/No).
int arxhostMessageBox(HWND owner, const char* text, const char* caption, unsigned type);

// The host's file dialog. flags: 1 save (ask before replacing), 4 any extension is
// accepted, 8 no search of the library path. On RTNORM `result` holds the chosen
// path as RTSTR; the text is the caller's, released with std::free (acutRelRb does
// it for a chain). RTCAN when cancelled, RTERROR for bad arguments.
int acedGetFileD(const char* title, const char* defaultName, const char* ext, int flags,
                 resbuf* result);

// The folder chooser: RTNORM with the chosen folder (no trailing separator), RTCAN.
int arxhostChooseFolder(HWND owner, const char* title, std::string& folder);

// The host's colour dialog behind the LISP function acad_colordlg: RTNORM with a
// colour index 1..255 (0 by block and 256 by layer only when allowed), RTCAN.
int arxhostColorDialog(int initialIndex, bool allowByLayerBlock, int* chosen);

namespace arxhost {
class LispFunctionRegistry;
}
// Defines the LISP functions the dialog toolkit provides (acad_colordlg) in a
// registry; the host calls it once when it sets up LISP.
void arxhostDefineDialogLispFunctions(arxhost::LispFunctionRegistry& registry);
