// The user's own folder for temporary files (TEMPPREFIX).
#pragma once

#include <string>

namespace arxhost {

// $TMPDIR when it is set; otherwise a folder under /tmp that only this user can enter,
// made at first use. Always with a trailing "/".
std::string userTempFolder();

// A folder inside `base` that belongs to this user and that nobody else can enter: the
// user's fixed one (arxhost-UID) when it is such a folder or can be made, else a fresh
// one. Empty when neither can be had.
std::string privateFolderIn(const std::string& base);

}  // namespace arxhost
