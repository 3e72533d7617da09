/*
 * Holds one failure description per thread in a thread-local string that the settings calls set
 * and clear, and that arxhostRegistryLastError returns as a copy.
 */
#include "settings/last_error.h"

#include "arxhost/registry.h"

namespace {

thread_local std::string lastErrorText;

}  // namespace

namespace arxhost::settings {

void setLastError(std::string message) { lastErrorText = std::move(message); }
void clearLastError() { lastErrorText.clear(); }
// The reference names the calling thread's own string.
const std::string& lastError() { return lastErrorText; }

}  // namespace arxhost::settings

std::string arxhostRegistryLastError() { return arxhost::settings::lastError(); }
