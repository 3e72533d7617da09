// Texts and binary chunks inside result buffers use the C heap, so a chain is
// released the same way whichever module built it.
#pragma once

#include <string_view>

char* rbNewString(std::string_view text);
char* rbNewBytes(const char* data, short length);
