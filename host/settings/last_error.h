// The per-thread description behind a failed status, for arxhostRegistryLastError.
#pragma once

#include <string>

namespace arxhost::settings {

void setLastError(std::string message);
void clearLastError();
const std::string& lastError();

}  // namespace arxhost::settings
