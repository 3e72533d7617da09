// The names the command line completes: the session's commands, the LISP layer's user
// commands (C: functions, without the prefix) and the LISP functions of the current
// document.
#pragma once

#include <QStringList>

namespace arxhost {
class SessionImpl;
}

namespace arxhost::window {

QStringList completionNames(SessionImpl& session);

}  // namespace arxhost::window
