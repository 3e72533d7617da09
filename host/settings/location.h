// Where the store file lives, and making its folder.
#pragma once

#include <string>

#include "arxhost/registry.h"

namespace arxhost::settings {

// Creates every missing folder above the file with mode 0700 (existing folders
// are left as they are) and the file itself, empty, with mode 0600.
LONG prepareStoreFile(const std::string& path, std::string& error);

}  // namespace arxhost::settings
