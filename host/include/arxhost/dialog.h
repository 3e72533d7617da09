// The dialog base class the modules derive their dialogs from: modal dialogs with a
// nested event loop, modeless dialogs, control access, data exchange with validation,
// command handlers and owner-drawn buttons painted through a small canvas.
//
// A dialog is built from a template of the current resource module (arxhost/resources.h)
// when its window is created. All calls come from the host's user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "arxhost/dialog_template.h"
#include "arxhost/dialogs.h"

struct ArxCursor;
using HCURSOR = ArxCursor*;
// Cursor resource `id` of a module (cursor-<id>.* in its resource folder); null when
// the module has none. Handles live as long as the process.
HCURSOR arxhostLoadCursor(HINSTANCE module, int id);
const char* arxhostCursorPath(HCURSOR cursor);

namespace arxhost {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

enum class Edge { Raised, Sunken };

// What an owner-drawn control may paint with. Rectangles are in dialog units, relative
// to the control's own top left corner.
class Canvas {
  public:
    virtual ~Canvas() = default;
    virtual void fillRect(const Rect& rect, Rgb colour) = 0;
    virtual void drawEdge(const Rect& rect, Edge edge) = 0;
};

struct DrawItem {
    int id = 0;
    Rect rect;  // the whole control: 0, 0, width, height
    bool pressed = false;
    bool disabled = false;
};

// Where a window stands on the screen, in dialog units; saved by a dialog when it
// closes and handed back to the next dialog of its kind.
struct WindowPlacement {
    Rect rect;
    bool valid = false;
};

class Dialog;
struct ControlState;

// One run of data exchange: members to controls (loading) or controls to members
// (saving, with validation). The first failing exchange shows its message, puts the
// focus on the control and makes every later exchange of the run do nothing.
class DataExchange {
  public:
    DataExchange(Dialog& dialog, bool saving) : dialog_(dialog), saving_(saving) {}
    bool saving() const { return saving_; }
    bool failed() const { return failed_; }

    void text(int id, std::string& value);
    // Text of at most maxChars characters (counted as UTF-8 code points).
    void text(int id, std::string& value, std::size_t maxChars);
    void check(int id, int& value);  // 0 clear, 1 ticked
    // The index of the selected button of the radio group that starts at firstId,
    // -1 when none is selected.
    void radio(int firstId, int& value);
    void real(int id, double& value, double minimum, double maximum);
    void integer(int id, int& value, int minimum, int maximum);

  private:
    bool skip() const { return failed_; }
    bool missing(ControlState* control, int id);
    void fail(int id, const std::string& message);

    Dialog& dialog_;
    bool saving_;
    bool failed_ = false;
};

class Dialog {
  public:
    using Handler = std::function<void()>;

    explicit Dialog(int templateId, HWND owner = nullptr);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Runs the dialog until it ends; answers the result given to endDialog (IDOK,
    // IDCANCEL), or -1 when the window could not be created (see lastError).
    int doModal();
    // Creates a modeless window; it is shown at once when its template says visible.
    bool create();
    void destroyWindow();
    bool isWindow() const { return window_ != nullptr; }
    HWND hwnd() const { return window_; }
    int templateId() const { return templateId_; }
    const std::string& lastError() const { return lastError_; }

    void showWindow(bool show);
    bool isVisible() const;
    void enableWindow(bool enable);
    void endDialog(int result);
    // Exchanges data: saveAndValidate true takes the controls into the members.
    bool updateData(bool saveAndValidate = true);

    void centerWindow();
    WindowPlacement placement() const;
    void setPlacement(const WindowPlacement& placement);
    void bringToForeground();
    // Repaints the window at once (owner-drawn controls included).
    void redrawNow();

    // Controls. Calls naming a control the window does not have do nothing and
    // answer empty values.
    void setItemText(int id, std::string_view text);
    std::string itemText(int id) const;
    void setCheck(int id, int state);
    int check(int id) const;
    // Selects `id` in the radio group that starts at firstId (id 0: none).
    void checkRadio(int firstId, int id);
    int radioIndex(int firstId) const;
    void enableItem(int id, bool enable);
    bool itemEnabled(int id) const;
    void showItem(int id, bool show);
    bool itemVisible(int id) const;
    void setFocusItem(int id);
    int focusItem() const;
    void setProgressRange32(int id, int low, int high);
    // Moves the bar by delta, held within its range; answers the position before.
    int progressDeltaPos(int id, int delta);
    int progressPos(int id) const;
    void setHoverCursor(int id, HCURSOR cursor);

  protected:
    // Called once the window and its controls exist; the default loads the members
    // into the controls. Answer true to have the focus put on the first control.
    virtual bool onInitDialog();
    virtual void doDataExchange(DataExchange& dx);
    // OK: saves and validates; ends with IDOK only when that succeeds.
    virtual void onOK();
    // Cancel, Escape and the close box: ends a modal dialog with IDCANCEL, destroys a
    // modeless one.
    virtual void onCancel();
    // The help key (F1).
    virtual void onHelp();
    virtual void onDrawItem(const DrawItem& item, Canvas& canvas);
    // The host's keep-focus query: true keeps the focus with this window.
    virtual bool onKeepFocus();

    void onClicked(int id, Handler handler);
    void onChanged(int id, Handler handler);
    void onSetFocus(int id, Handler handler);
    void onKillFocus(int id, Handler handler);

  private:
    friend struct ::ArxWindow;
    friend class DataExchange;
    struct Handlers;
    enum class Event { Clicked, Changed, SetFocus, KillFocus };

    bool createWindow(bool modal);
    void dispatch(int id, Event event);
    ControlState* control(int id) const;

    int templateId_;
    HWND owner_;
    HWND window_ = nullptr;
    std::string lastError_;
    std::unique_ptr<Handlers> handlers_;
};

}  // namespace arxhost
