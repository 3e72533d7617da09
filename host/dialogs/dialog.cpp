// The dialog base class: window creation from the current resources, the modal loop,
// modeless windows and control access.
#include "arxhost/dialog.h"

#include <map>
#include <utility>

#include "arxhost/dialog_frontend.h"
#include "ui_state.h"

namespace arxhost {

// One handler per control id and event; registering again replaces the earlier one.
struct Dialog::Handlers {
    std::map<std::pair<int, Event>, Handler> map;
};

Dialog::Dialog(int templateId, HWND owner)
    : templateId_(templateId), owner_(owner), handlers_(std::make_unique<Handlers>()) {}

Dialog::~Dialog() { destroyWindow(); }

ControlState* Dialog::control(int id) const { return window_ ? window_->control(id) : nullptr; }

bool Dialog::createWindow(bool modal) {
    if (window_) {
        lastError_ = "dialog " + std::to_string(templateId_) + " already has a window";
        return false;
    }
    DialogTemplate form;
    // The template comes from the current resource module; on failure the loader's message stays
    // in lastError_.
    if (!loadDialogTemplate(arxhostCurrentResourceModule(), templateId_, form, lastError_))
        return false;
    auto w = std::make_unique<ArxWindow>();
    w->templateId = form.id;
    w->caption = form.caption;
    w->rect = form.rect;
    w->fontName = form.fontName;
    w->fontSize = form.fontSize;
    // Without an explicit owner the window belongs to the main window.
    w->owner = owner_ ? owner_ : adsw_acadMainWnd();
    w->modal = modal;
    w->sysMenu = form.has(kSysMenu);
    w->closeBox = form.has(kSysMenu) && !form.has(kNoClose);
    for (const auto& c : form.controls) {
        ControlState state;
        state.form = c;
        state.text = c.text;
        // Enabled and visible states start from the template's style flags.
        state.enabled = !c.has(kDisabled);
        state.visible = !c.has(kHidden);
        w->controls.push_back(std::move(state));
    }
    w->dialog = this;
    window_ = ui::adopt(std::move(w));
    lastError_.clear();

    ui::DispatchGuard guard;
    HWND self = window_;
    frontEnd().windowCreated(*self);
    const bool defaultFocus = onInitDialog();
    if (window_ != self) return true;  // initialisation closed the window again
    // Default focus goes to the first visible, enabled edit, button, check box or radio button in
    // template order, only when onInitDialog asked for it and set no focus itself.
    if (defaultFocus && self->focus == 0) {
        for (const auto& c : self->controls) {
            const auto k = c.form.kind;
            const bool takesFocus = k == ControlKind::Edit || k == ControlKind::Button ||
                                    k == ControlKind::CheckBox || k == ControlKind::Radio;
            if (takesFocus && c.visible && c.enabled) {
                self->focus = c.form.id;
                break;
            }
        }
    }
    // A modeless window is shown only when its template has the visible style; modal windows are
    // shown by doModal.
    if (!modal && form.has(kVisible) && window_ == self) showWindow(true);
    return true;
}

int Dialog::doModal() {
    ui::DispatchGuard guard;
    // -1 means no window could be created, unlike IDCANCEL.
    if (!createWindow(true)) return -1;
    HWND w = window_;
    if (!w) return IDCANCEL;  // initialisation destroyed its own window
    // onInitDialog may already have called endDialog; such a window is neither shown nor run.
    if (!w->ended) {
        w->visible = true;
        frontEnd().windowShown(*w);
    }
    if (!w->ended && w->alive()) {
        frontEnd().runModal(*w);
        // The front end returned without an answer, as the console does at end of input; this is
        // reported and counted as cancel.
        if (!w->ended && w->alive()) {
            ui::unanswered("dialog " + std::to_string(w->templateId) + " \"" + w->caption +
                           "\" was not answered; it is cancelled");
            w->ended = true;
            w->result = IDCANCEL;
        }
    }
    // A dialog that destroyed its window without ending counts as cancelled.
    const int result = w->ended ? w->result : IDCANCEL;
    destroyWindow();
    return result;
}

bool Dialog::create() { return createWindow(false); }

void Dialog::destroyWindow() {
    if (!window_) return;
    HWND w = window_;
    // window_ is cleared before the front end is told, so calls made during windowDestroyed find
    // no window.
    window_ = nullptr;
    w->dialog = nullptr;
    w->visible = false;
    frontEnd().windowDestroyed(*w);
    ui::retire(w);
}

void Dialog::showWindow(bool show) {
    if (!window_) return;
    window_->visible = show;
    if (show) {
        ui::raise(window_);
        frontEnd().windowShown(*window_);
    }
}

bool Dialog::isVisible() const { return window_ && window_->visible; }

void Dialog::enableWindow(bool enable) {
    if (window_) window_->enabled = enable;
}

void Dialog::endDialog(int result) {
    if (!window_) return;
    window_->ended = true;
    window_->result = result;
    // A modeless window hides on ending; a modal one stays until doModal destroys it.
    if (!window_->modal) window_->visible = false;
}

bool Dialog::updateData(bool saveAndValidate) {
    if (!window_) return false;
    ui::DispatchGuard guard;
    DataExchange dx(*this, saveAndValidate);
    doDataExchange(dx);
    // Any failed exchange, including a missing control, makes this false.
    return !dx.failed();
}

void Dialog::centerWindow() {
    if (!window_) return;
    // An owner that has closed in the meantime leaves the main window to centre on.
    HWND owner = adsw_acadMainWnd();
    for (HWND w : openWindows()) {
        if (w == window_->owner) owner = w;
    }
    const Rect& o = owner->rect;
    // With the owner at x 100 and 800 wide and the dialog 200 wide, x becomes 100 + 300 = 400.
    window_->rect.x = o.x + (o.width - window_->rect.width) / 2;
    window_->rect.y = o.y + (o.height - window_->rect.height) / 2;
}

WindowPlacement Dialog::placement() const {
    WindowPlacement p;
    if (window_) {
        p.rect = window_->rect;
        p.valid = true;
    }
    return p;
}

void Dialog::setPlacement(const WindowPlacement& placement) {
    if (window_ && placement.valid) window_->rect = placement.rect;
}

void Dialog::bringToForeground() {
    if (window_) ui::raise(window_);
}

void Dialog::redrawNow() {
    if (!window_) return;
    ui::DispatchGuard guard;
    frontEnd().windowRedrawn(*window_);
}

void Dialog::setItemText(int id, std::string_view text) {
    if (auto* c = control(id)) c->text = std::string(text);
}

std::string Dialog::itemText(int id) const {
    const auto* c = control(id);
    return c ? c->text : std::string();
}

void Dialog::setCheck(int id, int state) {
    if (auto* c = control(id)) c->check = state < 0 ? 0 : state > 2 ? 2 : state;
}

int Dialog::check(int id) const {
    const auto* c = control(id);
    return c ? c->check : 0;
}

namespace {

// The buttons of the radio group that starts at firstId: the radio buttons from it
// up to the next control that starts a group or is no radio button.
std::vector<ControlState*> radioGroup(ArxWindow* w, int firstId) {
    std::vector<ControlState*> group;
    if (!w) return group;
    bool in = false;
    for (auto& c : w->controls) {
        if (!in) {
            in = c.form.id == firstId && c.form.kind == ControlKind::Radio;
            if (in) group.push_back(&c);
            continue;
        }
        if (c.form.kind != ControlKind::Radio || c.form.has(kGroup)) break;
        group.push_back(&c);
    }
    return group;
}

}  // namespace

void Dialog::checkRadio(int firstId, int id) {
    // An id outside the group clears every button.
    for (auto* c : radioGroup(window_, firstId)) c->check = c->form.id == id ? 1 : 0;
}

int Dialog::radioIndex(int firstId) const {
    const auto group = radioGroup(window_, firstId);
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (group[i]->check) return static_cast<int>(i);
    }
    // -1 when no button is checked or the group is empty.
    return -1;
}

void Dialog::enableItem(int id, bool enable) {
    if (auto* c = control(id)) c->enabled = enable;
}

bool Dialog::itemEnabled(int id) const {
    const auto* c = control(id);
    return c && c->enabled;
}

void Dialog::showItem(int id, bool show) {
    if (auto* c = control(id)) c->visible = show;
}

bool Dialog::itemVisible(int id) const {
    const auto* c = control(id);
    return c && c->visible;
}

void Dialog::setFocusItem(int id) {
    if (!window_) return;
    std::string ignored;
    window_->moveFocus(id, ignored);
}

int Dialog::focusItem() const { return window_ ? window_->focus : 0; }

void Dialog::setProgressRange32(int id, int low, int high) {
    auto* c = control(id);
    if (!c || c->form.kind != ControlKind::Progress) return;
    c->low = low;
    // A high below low collapses to low, e.g. low 10, high 5 gives 10..10; the position is then
    // clamped into the new range.
    c->high = high < low ? low : high;
    c->position = c->position < c->low ? c->low : c->position > c->high ? c->high : c->position;
}

// Returns the previous position. The sum is taken in long long and clamped: at 90 in 0..100, a
// delta of 20 stores 100 and returns 90.
int Dialog::progressDeltaPos(int id, int delta) {
    auto* c = control(id);
    if (!c || c->form.kind != ControlKind::Progress) return 0;
    const int before = c->position;
    const long long next = static_cast<long long>(before) + delta;
    c->position = static_cast<int>(next < c->low ? c->low : next > c->high ? c->high : next);
    return before;
}

int Dialog::progressPos(int id) const {
    const auto* c = control(id);
    return c ? c->position : 0;
}

void Dialog::setHoverCursor(int id, HCURSOR cursor) {
    if (auto* c = control(id)) c->cursor = cursor;
}

bool Dialog::onInitDialog() {
    // By default members are loaded into the controls and default focus is requested.
    updateData(false);
    return true;
}

void Dialog::doDataExchange(DataExchange&) {}

void Dialog::onOK() {
    // A failed validation keeps the dialog open.
    if (!updateData(true)) return;
    if (window_ && window_->modal)
        endDialog(IDOK);
    else
        destroyWindow();
}

void Dialog::onCancel() {
    if (window_ && window_->modal)
        endDialog(IDCANCEL);
    else
        destroyWindow();
}

void Dialog::onHelp() {}

void Dialog::onDrawItem(const DrawItem&, Canvas&) {}

bool Dialog::onKeepFocus() { return false; }

void Dialog::onClicked(int id, Handler handler) {
    handlers_->map[{id, Event::Clicked}] = std::move(handler);
}

void Dialog::onChanged(int id, Handler handler) {
    handlers_->map[{id, Event::Changed}] = std::move(handler);
}

void Dialog::onSetFocus(int id, Handler handler) {
    handlers_->map[{id, Event::SetFocus}] = std::move(handler);
}

void Dialog::onKillFocus(int id, Handler handler) {
    handlers_->map[{id, Event::KillFocus}] = std::move(handler);
}

void Dialog::dispatch(int id, Event event) {
    const auto it = handlers_->map.find({id, event});
    if (it != handlers_->map.end()) {
        // A copy: the handler may replace itself or delete the dialog.
        Handler handler = it->second;
        handler();
        return;
    }
    // Without a handler, clicks on IDOK and IDCANCEL fall back to onOK and onCancel, and every
    // other event is ignored; a handler registered for IDOK replaces the default.
    if (event != Event::Clicked) return;
    if (id == IDOK)
        onOK();
    else if (id == IDCANCEL)
        onCancel();
}

}  // namespace arxhost
