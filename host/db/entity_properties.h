// The groups every entity has (layer, linetype, colour, visibility, ...) where a file may
// have put them: writers place them under the entity's own marker, before any marker, or
// after a subclass marker that does not declare them. A setter replaces the group wherever
// it is, so that no reader finds two values of one property.
#pragma once

#include <string>
#include <string_view>

#include "db/tags.h"

namespace arxhost::db {

// Gives the entity's property group `code` the value: one group remains, under the
// entity's marker when the record has one, otherwise where the file had it (or before
// the extended data).
void setEntityProperty(TagBuffer& b, int code, std::string_view value);

// Removes every group holding the entity's property `code`.
void dropEntityProperty(TagBuffer& b, int code);

// The packed groups `in` of an entity with its colour index set as the setter of the
// colour index sets it (true colour and colour name dropped, group 62 set), into `out`;
// false, with `out` untouched, when `in` holds that colour already.
bool setColorIndexPacked(std::string_view in, std::string_view index, std::string& out);

}  // namespace arxhost::db
