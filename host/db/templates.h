// Group lists of the objects the host creates itself: a new drawing's tables, records,
// blocks, dictionaries and layouts, and new entities made by plug-ins.
#pragma once

#include <vector>

#include "db/tags.h"

class AcRxClass;

namespace arxhost::db {

// Parses "code\nvalue\n" pairs.
std::vector<Tag> tagsFromText(const char* text);

}  // namespace arxhost::db
