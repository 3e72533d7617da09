// A person's actions on a window, turned into the notifications its dialog handles.
#include <string>

#include "arxhost/dialog_frontend.h"
#include "ui_state.h"

using arxhost::ControlKind;
using arxhost::ControlState;

namespace {

// Only these four kinds take the focus. Statics, group boxes, progress bars and pictures never do.
bool focusable(const ControlState& c) {
    switch (c.form.kind) {
        case ControlKind::Button:
        case ControlKind::CheckBox:
        case ControlKind::Radio:
        case ControlKind::Edit:
            return true;
        default:
            return false;
    }
}

// Finds a control a person can reach, or says why not.
ControlState* reachable(ArxWindow& w, int id, std::string& error) {
    if (!w.alive()) {
        error = "the window is closed";
        return nullptr;
    }
    if (!w.visible) {
        error = "the window is hidden";
        return nullptr;
    }
    if (!w.enabled) {
        error = "the window is disabled";
        return nullptr;
    }
    ControlState* c = w.control(id);
    if (!c) {
        error = "control " + std::to_string(id) + " does not exist";
        return nullptr;
    }
    if (!c->visible) {
        error = "control " + std::to_string(id) + " is hidden";
        return nullptr;
    }
    if (!c->enabled) {
        error = "control " + std::to_string(id) + " is disabled";
        return nullptr;
    }
    return c;
}

}  // namespace

// kNoControlId matches nothing, even though controls without an id carry it.
ControlState* ArxWindow::control(int id) {
    if (id == arxhost::kNoControlId) return nullptr;
    for (auto& c : controls) {
        if (c.form.id == id) return &c;
    }
    return nullptr;
}

const ControlState* ArxWindow::control(int id) const {
    return const_cast<ArxWindow*>(this)->control(id);
}

// The target must be reachable and focusable. A focus of 0 means no control had it, so no
// KillFocus is sent.
bool ArxWindow::moveFocus(int id, std::string& error) {
    arxhost::ui::DispatchGuard guard;
    ControlState* c = reachable(*this, id, error);
    if (!c) return false;
    if (!focusable(*c)) {
        error = "control " + std::to_string(id) + " cannot take the focus";
        return false;
    }
    // Refocusing the focused control sends no events.
    if (focus == id) return true;
    const int old = focus;
    focus = id;
    // Focus is set before the events. If the KillFocus handler closes the window or moves the
    // focus elsewhere, SetFocus is not sent.
    if (old != 0 && alive()) dialog->dispatch(old, arxhost::Dialog::Event::KillFocus);
    if (alive() && focus == id) dialog->dispatch(id, arxhost::Dialog::Event::SetFocus);
    return true;
}

// Only an edit box without kReadOnly accepts typing. It gets the focus first; its text is then
// replaced as a whole, not appended, followed by Changed.
bool ArxWindow::typeText(int id, const std::string& text, std::string& error) {
    arxhost::ui::DispatchGuard guard;
    ControlState* c = reachable(*this, id, error);
    if (!c) return false;
    if (c->form.kind != ControlKind::Edit || c->form.has(arxhost::kReadOnly)) {
        error = "control " + std::to_string(id) + " is no edit box one can type into";
        return false;
    }
    if (!moveFocus(id, error)) return false;
    // The focus handlers may have changed the window; look the control up again.
    c = reachable(*this, id, error);
    if (!c) return false;
    c->text = text;
    dialog->dispatch(id, arxhost::Dialog::Event::Changed);
    return true;
}

// Buttons, check boxes and radios are clickable, and statics only with kNotify. Focusable kinds
// take the focus before the state change and Clicked.
bool ArxWindow::click(int id, std::string& error) {
    arxhost::ui::DispatchGuard guard;
    ControlState* c = reachable(*this, id, error);
    if (!c) return false;
    const auto kind = c->form.kind;
    const bool clickable = kind == ControlKind::Button || kind == ControlKind::CheckBox ||
                           kind == ControlKind::Radio ||
                           (kind == ControlKind::Static && c->form.has(arxhost::kNotify));
    if (!clickable) {
        error = "control " + std::to_string(id) + " takes no clicks";
        return false;
    }
    if (focusable(*c)) {
        if (!moveFocus(id, error)) return false;
        c = reachable(*this, id, error);
        if (!c) return false;
    }
    if (kind == ControlKind::CheckBox) {
        // Any nonzero check becomes 0 and 0 becomes 1.
        c->check = c->check ? 0 : 1;
    } else if (kind == ControlKind::Radio) {
        // Clear the other buttons of the group: back to its start, forward to its end.
        std::size_t at = static_cast<std::size_t>(c - controls.data());
        // Example: radios A (kGroup), B, C and D (kGroup); a click on C (at 2). The walk back goes
        // from 2 to 0, stopping at A because it starts the group. The loop forward clears A and B,
        // sets C and stops at D. D is left unchanged.
        std::size_t first = at;
        while (first > 0 && !controls[first].form.has(arxhost::kGroup) &&
               controls[first - 1].form.kind == ControlKind::Radio)
            --first;
        for (std::size_t i = first; i < controls.size(); ++i) {
            if (controls[i].form.kind != ControlKind::Radio) break;
            if (i > first && controls[i].form.has(arxhost::kGroup)) break;
            controls[i].check = i == at ? 1 : 0;
        }
    }
    dialog->dispatch(id, arxhost::Dialog::Event::Clicked);
    return true;
}

// Only a focused push button counts; a focused check box falls through. Next comes the first
// visible, enabled default button in control order.
bool ArxWindow::pressEnter(std::string& error) {
    arxhost::ui::DispatchGuard guard;
    if (!alive() || !visible || !enabled) {
        error = !alive() ? "the window is closed" : "the window cannot take keys";
        return false;
    }
    // Enter presses the focused push button, else the default button.
    const ControlState* focused = control(focus);
    if (focused && focused->form.kind == ControlKind::Button) return click(focus, error);
    for (const auto& c : controls) {
        if (c.form.has(arxhost::kDefaultButton) && c.visible && c.enabled)
            return click(c.form.id, error);
    }
    // Without such a button, the dialog still gets IDOK, as if an OK button had been clicked.
    dialog->dispatch(IDOK, arxhost::Dialog::Event::Clicked);
    return true;
}

// A closed, hidden or disabled window ignores it silently, while pressCloseBox reports why.
void ArxWindow::pressEscape() {
    arxhost::ui::DispatchGuard guard;
    if (alive() && visible && enabled) dialog->dispatch(IDCANCEL, arxhost::Dialog::Event::Clicked);
}

// Only being alive and having a close box are checked, so this also works on a hidden or disabled
// window.
bool ArxWindow::pressCloseBox(std::string& error) {
    arxhost::ui::DispatchGuard guard;
    if (!alive()) {
        error = "the window is closed";
        return false;
    }
    if (!closeBox) {
        error = "the window has no close box";
        return false;
    }
    dialog->dispatch(IDCANCEL, arxhost::Dialog::Event::Clicked);
    return true;
}

void ArxWindow::pressHelp() {
    arxhost::ui::DispatchGuard guard;
    if (alive() && visible && enabled) dialog->onHelp();
}

void ArxWindow::moveTo(int x, int y) {
    rect.x = x;
    rect.y = y;
}

// The item rect starts at 0,0 with the template's size: a control at {10, 20, 50, 14} draws into
// {0, 0, 50, 14}. A disabled control is still painted, with disabled set.
bool ArxWindow::paint(int id, arxhost::Canvas& canvas, bool pressed) {
    arxhost::ui::DispatchGuard guard;
    const ControlState* c = control(id);
    if (!alive() || !c || !c->visible || !c->form.has(arxhost::kOwnerDraw)) return false;
    arxhost::DrawItem item;
    item.id = id;
    item.rect = arxhost::Rect{0, 0, c->form.rect.width, c->form.rect.height};
    item.pressed = pressed;
    item.disabled = !c->enabled;
    dialog->onDrawItem(item, canvas);
    return true;
}

bool ArxWindow::keepsFocus() {
    arxhost::ui::DispatchGuard guard;
    return alive() && dialog->onKeepFocus();
}
