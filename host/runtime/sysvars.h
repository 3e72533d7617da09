// System variables: their types, defaults and scope (the session, or the drawing).
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "arxhost/lisp.h"

namespace arxhost {

class DocumentImpl;

class SysVars {
  public:
    // Reads a variable into one result buffer; RTERROR for an unknown name.
    int get(std::string_view name, DocumentImpl* doc, RbPtr& value) const;
    // RTREJ for a read-only variable, a value of the wrong type or out of range;
    // RTERROR for an unknown name.
    int set(std::string_view name, DocumentImpl* doc, const resbuf& value);
    // Every name the host knows beside the drawing header's, sorted.
    static std::vector<std::string> names();

  private:
    std::map<std::string, RbPtr, std::less<>> session_;
};

}  // namespace arxhost
