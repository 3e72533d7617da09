// The module's answer to the host: load and unload, the LISP functions of every
// document, and the commands of the group "KSTV".
#pragma once

#include <string>

#include "arxhost/rxmodule.h"

// The host's messages to the module; always answers kRetOK.
AcRx::AppRetCode UiEntryPoint(AcRx::AppMsgCode message, void* packet);

// The address the query of KSTV_UI_UPDATES is appended to.
inline constexpr const char* kUpdatesPage = "https://www.kestrovale.org/updates";
// The address KSTV_UI_UPDATES opens: the updates page with the module's file name
// under "p" and its version under "v".
std::string UpdatesAddress();
