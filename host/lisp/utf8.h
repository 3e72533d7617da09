// Strings are UTF-8; string functions count characters, not bytes.
#pragma once

#include "arxhost/utf8.h"

namespace arxhost::lisp {
using arxhost::appendUtf8;
using arxhost::byteOffset;
using arxhost::countCodePoints;
using arxhost::nextCodePoint;
}  // namespace arxhost::lisp
