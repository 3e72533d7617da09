// Structural equality, shared by equal, member, assoc, subst and friends.
#pragma once

#include "value.h"

namespace arxhost::lisp {

// Numbers compare by value within fuzz (1 and 1.0 are equal), strings by
// content, lists element by element, anything else by identity.
bool valuesEqual(const Value& a, const Value& b, double fuzz = 0.0);

}  // namespace arxhost::lisp
