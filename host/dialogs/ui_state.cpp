/*
 * Keeps one process-wide UiState, built on first use, that owns the main window, the open windows
 * and the front end. ui::adopt takes ownership of a window, and ui::retire removes it again. If a
 * DispatchGuard is active, the window is parked in retired until the outermost guard ends, so a
 * handler can close its own window safely. The order of open is the stacking order: raise moves a
 * window to the back, and arxhostForegroundWindow searches from the back. The front end is made
 * lazily, scripted in batch mode and console otherwise.
 */
#include "ui_state.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "console_frontend.h"
#include "scripted_frontend.h"

namespace arxhost {
namespace {

struct UiState {
    ArxWindow mainWindow;
    // Bottom to top; the last element is the topmost window.
    std::vector<std::unique_ptr<ArxWindow>> open;
    std::vector<std::unique_ptr<ArxWindow>> retired;
    // Number of DispatchGuards currently alive, counting nested ones.
    int dispatchDepth = 0;
    std::unique_ptr<FrontEnd> frontEnd;
    bool batch = false;
    int unanswered = 0;

    UiState() {
        mainWindow.caption = "arxhost";
        mainWindow.rect = Rect{0, 0, 640, 400};
        mainWindow.visible = true;
    }
};

UiState& state() {
    static UiState s;
    return s;
}

}  // namespace

void FrontEnd::note(const std::string& text) { std::cerr << "arxhost: " << text << '\n'; }

// The choice depends on batch at the first call only; arxhostSetBatchMode replaces a console front
// end made before batch mode was set.
FrontEnd& frontEnd() {
    auto& s = state();
    if (!s.frontEnd) {
        if (s.batch)
            s.frontEnd = std::make_unique<ScriptedFrontEnd>(DialogScript{});
        else
            s.frontEnd = std::make_unique<ConsoleFrontEnd>(std::cin, std::cout);
    }
    return *s.frontEnd;
}

// The caller gets back the previous front end. Passing null makes the next frontEnd() call build a
// default one.
std::unique_ptr<FrontEnd> setFrontEnd(std::unique_ptr<FrontEnd> next) {
    auto& s = state();
    std::swap(s.frontEnd, next);
    return next;
}

std::vector<HWND> openWindows() {
    std::vector<HWND> result;
    for (const auto& w : state().open) result.push_back(w.get());
    return result;
}

namespace ui {

DispatchGuard::DispatchGuard() { ++state().dispatchDepth; }

// Only the outermost guard frees windows. For example, pressEnter calling click goes to depth 2,
// then 1 (nothing freed), then 0 (retired cleared).
DispatchGuard::~DispatchGuard() {
    auto& s = state();
    if (--s.dispatchDepth == 0) s.retired.clear();
}

HWND adopt(std::unique_ptr<ArxWindow> window) {
    auto& s = state();
    s.open.push_back(std::move(window));
    return s.open.back().get();
}

// Unknown handles are ignored. With no dispatch running, owned goes out of scope here and the
// window is freed at once.
void retire(HWND window) {
    auto& s = state();
    const auto it = std::find_if(s.open.begin(), s.open.end(),
                                 [window](const auto& w) { return w.get() == window; });
    if (it == s.open.end()) return;
    auto owned = std::move(*it);
    s.open.erase(it);
    if (s.dispatchDepth > 0) s.retired.push_back(std::move(owned));
}

void raise(HWND window) {
    auto& s = state();
    const auto it = std::find_if(s.open.begin(), s.open.end(),
                                 [window](const auto& w) { return w.get() == window; });
    if (it == s.open.end()) return;
    auto owned = std::move(*it);
    s.open.erase(it);
    s.open.push_back(std::move(owned));
}

// Counts first, then reports through the current front end, creating one if none exists yet.
void unanswered(const std::string& what) {
    ++state().unanswered;
    frontEnd().note(what);
}

}  // namespace ui
}  // namespace arxhost

HWND adsw_acadMainWnd() { return &arxhost::state().mainWindow; }

// The topmost visible window wins; with none visible, the main window is returned.
HWND arxhostForegroundWindow() {
    auto& s = arxhost::state();
    for (auto it = s.open.rbegin(); it != s.open.rend(); ++it) {
        if ((*it)->visible) return it->get();
    }
    return &s.mainWindow;
}

void arxhostSetBatchMode(bool batch) {
    auto& s = arxhost::state();
    s.batch = batch;
    // A terminal front end chosen before would wait for a person who is not there.
    if (batch && dynamic_cast<arxhost::ConsoleFrontEnd*>(s.frontEnd.get()))
        s.frontEnd = std::make_unique<arxhost::ScriptedFrontEnd>(arxhost::DialogScript{});
}

bool arxhostBatchMode() { return arxhost::state().batch; }

int arxhostUnansweredDialogs() { return arxhost::state().unanswered; }

void arxhostPumpEvents() {
    arxhost::ui::DispatchGuard guard;
    arxhost::frontEnd().pump();
}

// Runs a pump and then always answers false with *msg zeroed, so polling loops see an empty queue.
bool PeekMessageW(MSG* msg, HWND window, unsigned filterMin, unsigned filterMax,
                  unsigned removeFlags) {
    arxhostPumpEvents();
    if (msg) *msg = MSG{};
    return false;
}
