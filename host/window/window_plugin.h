// The one entry of the window plug-in. The programs load the plug-in only when a window
// is asked for, so that a run without a window maps none of Qt's libraries.
#pragma once

#include <functional>

namespace arxhost {
class Session;
}

// Opens the main window around a new session, runs `start` on it and serves the window
// until it closes (see arxhost::window::runWindow).
extern "C" int arxhostRunWindow(int* argc, char** argv,
                                const std::function<bool(arxhost::Session&)>* start);
