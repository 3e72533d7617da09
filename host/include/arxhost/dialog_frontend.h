// The seam between the dialog toolkit and whatever shows dialogs to a person (a script,
// a terminal, a window system). A front end sees windows as data (caption, controls
// and their states) and acts on them as a person does: typing, clicking, moving the
// focus, pressing Enter, Escape or the help key. Nothing here knows about terminals
// or tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "arxhost/dialog.h"
#include "arxhost/dialogs.h"

namespace arxhost {

struct ControlState {
    ControlTemplate form;  // as the template gave it
    std::string text;
    int check = 0;
    bool enabled = true;
    bool visible = true;
    int low = 0;  // progress range and position
    int high = 100;
    int position = 0;
    HCURSOR cursor = nullptr;
};

}  // namespace arxhost

// A window: the host main window or a dialog's.
struct ArxWindow {
    int templateId = 0;  // 0 for the main window
    std::string caption;
    arxhost::Rect rect;
    std::string fontName;  // the template's dialog font, which its units are measured in
    int fontSize = 8;
    HWND owner = nullptr;
    bool modal = false;
    bool visible = false;
    bool enabled = true;
    bool ended = false;  // a modal dialog that has its result
    int result = 0;
    bool sysMenu = false;
    bool closeBox = false;
    int focus = 0;  // control id with the focus, 0 none
    std::vector<arxhost::ControlState> controls;

    arxhost::ControlState* control(int id);
    const arxhost::ControlState* control(int id) const;

    // A person's actions. Each answers false with the reason when a person could not
    // do it (a control that does not exist, is hidden or disabled).
    bool typeText(int id, const std::string& text, std::string& error);
    bool click(int id, std::string& error);
    bool moveFocus(int id, std::string& error);
    bool pressEnter(std::string& error);
    void pressEscape();
    bool pressCloseBox(std::string& error);
    void pressHelp();
    void moveTo(int x, int y);
    // Paints an owner-drawn control; false when the control is not owner-drawn.
    bool paint(int id, arxhost::Canvas& canvas, bool pressed);
    // The host's keep-focus query to the dialog.
    bool keepsFocus();
    // Whether the window's dialog still exists (false once it ends or is destroyed).
    bool alive() const { return dialog != nullptr; }

    arxhost::Dialog* dialog = nullptr;  // null for the main window and dead windows
};

namespace arxhost {

struct MessageBoxRequest {
    HWND owner = nullptr;
    std::string caption;
    std::string text;
    unsigned type = MB_OK;
};

struct FileRequest {
    std::string title;
    std::string defaultName;
    std::string extension;
    int flags = 0;
};

// Every start of another program, and every help request, for the record.
struct ProgramStart {
    std::string what;  // "viewer", "browser", "help"
    std::string program;
    std::string argument;
    std::string error;  // empty when it started
};

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;

    // Lets the person work with a modal window until it ends (window.ended). Returns
    // early when nobody can answer it; the toolkit then cancels it.
    virtual void runModal(ArxWindow& window) = 0;
    // Serves waiting input for modeless windows; never blocks.
    virtual void pump() = 0;

    virtual void windowCreated(ArxWindow& window) {}
    virtual void windowShown(ArxWindow& window) {}
    virtual void windowRedrawn(ArxWindow& window) {}
    virtual void windowDestroyed(ArxWindow& window) {}

    // Answer a button id, or 0 when nobody can answer (the toolkit cancels it).
    virtual int messageBox(const MessageBoxRequest& request) = 0;
    // Answer RTNORM, RTCAN, or RTNONE when nobody can answer.
    virtual int pickFile(const FileRequest& request, std::string& path) = 0;
    virtual int pickFolder(const std::string& title, std::string& folder) = 0;
    virtual int pickColor(int initialIndex, bool allowByLayerBlock, int& chosen) = 0;

    virtual void programStarted(const ProgramStart& start) {}
    // The drawings on screen are to show their databases as they are now
    // (acedUpdateDisplay); front ends without a picture of them do nothing.
    virtual void updateDisplay() {}
    // A note for the person (unanswered dialogs, script mistakes).
    virtual void note(const std::string& text);
};

// The front end in use (the console front end until another one is set).
FrontEnd& frontEnd();
// Makes `next` the front end; answers the one it replaces.
std::unique_ptr<FrontEnd> setFrontEnd(std::unique_ptr<FrontEnd> next);
// The open windows, oldest first.
std::vector<HWND> openWindows();

}  // namespace arxhost
