// Wild-card matching of texts: # digit, @ letter, . other, * any run, ? any one,
// [...] / [~...] one of / none of, ` escapes, ~ first negates, commas separate
// alternatives. Case sensitive.
#pragma once

#include <string_view>

namespace arxhost::lisp {

bool wcmatch(std::string_view text, std::string_view pattern);

}  // namespace arxhost::lisp
