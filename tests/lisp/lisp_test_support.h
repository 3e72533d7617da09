// A fresh environment on an in-memory host, and a helper that evaluates text and
// gives what the command line would show.
#pragma once

#include <string>
#include <string_view>

#include "arxhost/lisp.h"

namespace lisptest {

struct Session {
    arxhost::StringLispHost host;
    arxhost::LispEnvironment env{host};

    // The printed value, or "; error: ..." as the command line shows it.
    std::string eval(std::string_view text) {
        host.output.clear();
        arxhost::LispResult r = env.evaluate(text);
        if (r.status != RTNORM) return "; error: " + r.error;
        return r.value;
    }
};

}  // namespace lisptest
