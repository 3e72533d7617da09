// Key paths and value names as the store compares them: split at backslashes,
// checked, and folded to upper case the way the registry ignores case.
#pragma once

#include <string>
#include <vector>

#include "arxhost/registry.h"

namespace arxhost::settings {

struct Name {
    std::string text;  // as the caller wrote it; kept when the name is first stored
    std::string fold;  // what lookups compare
};

// Upper case of each code point (simple mapping, as the registry compares names).
std::string foldCase(const std::string& utf8);

// Splits "A\\B\\C" into its parts. Null or "" gives no parts (the key itself); one
// trailing backslash is allowed. A leading backslash or an empty part gives
// ERROR_BAD_PATHNAME; invalid UTF-8 or a part longer than 255 characters gives
// ERROR_INVALID_PARAMETER.
LONG parseKeyPath(const char* path, std::vector<Name>& parts);

// Null and "" both name the key's default value.
LONG parseValueName(const char* name, Name& out);

}  // namespace arxhost::settings
