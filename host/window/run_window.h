// Starts the host with its main window instead of a terminal command line. Nothing here
// needs Qt: the programs that offer a window include only this, and the window itself is
// a plug-in loaded on the first call.
#pragma once

#include <functional>
#include <string>

namespace arxhost {
class Session;
}

namespace arxhost::window {

// Opens the main window around a new session, runs `start` on the session (loading
// modules and LISP files, opening drawings; what it prints shows on the window's
// command line) and serves the window until it closes or QUIT is given. Answers the
// exit status: 1 when `start` or a later step failed, else 0; -1 with the reason in
// `error` when the window's plug-in cannot be loaded.
int runWindow(int& argc, char** argv, const std::function<bool(Session&)>& start,
              std::string& error);

}  // namespace arxhost::window
