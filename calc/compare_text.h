// Equality of two UTF-8 texts without regard to letter case.
#pragma once

// Null reads as the empty text. Letters beyond ASCII compare by their Unicode upper case
// (Tür equals TÜR), whatever locale the program runs in.
bool EqualNoCase(const char* a, const char* b);
