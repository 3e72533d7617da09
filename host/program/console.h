// The interactive command line: line editing and history, and Ctrl+C.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace arxhost {
class Session;
}

namespace arxhost::program {

// Reads a line with editing and history; nullopt at the end of input.
std::optional<std::string> readLine(std::string_view prompt);
// Ctrl+C interrupts the session's running command instead of ending the program.
void installInterruptHandler(Session& session);
// Reads and runs command lines until QUIT or the end of input.
void interactiveLoop(Session& session);

}  // namespace arxhost::program
