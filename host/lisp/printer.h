// Printed forms of values: prin1 quotes and escapes strings so the text reads
// back, princ writes them as they are.
#pragma once

#include <string>

#include "value.h"

namespace arxhost::lisp {

enum class PrintStyle { Prin1, Princ };

void printValue(std::string& out, const Value& v, PrintStyle style);
std::string toText(const Value& v, PrintStyle style);
// Reals print with six significant digits: 3.5, 0.333333, 1.0e-05, 1.23457e+07.
std::string formatReal(double r);

}  // namespace arxhost::lisp
