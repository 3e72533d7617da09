// The toolkit's process-wide state: the main window, the open windows, the front end,
// and windows waiting to be freed once no handler runs on them any more.
#pragma once

#include <memory>
#include <string>

#include "arxhost/dialog_frontend.h"

namespace arxhost::ui {

// Keeps destroyed windows alive while a handler may still be running on them: a
// dialog may destroy its own window (or delete itself) from inside a handler.
class DispatchGuard {
  public:
    DispatchGuard();
    ~DispatchGuard();
    DispatchGuard(const DispatchGuard&) = delete;
    DispatchGuard& operator=(const DispatchGuard&) = delete;
};

// Takes a new window into the list of open windows.
HWND adopt(std::unique_ptr<ArxWindow> window);
// Removes a window from the open ones; it is freed once no dispatch runs.
void retire(HWND window);
void raise(HWND window);

// Counts a dialog, box or picker nobody answered and tells the person.
void unanswered(const std::string& what);

}  // namespace arxhost::ui
