// An entity's description: its main groups (before extended data) written from the
// declarations of its subclasses, so that two files that spell one state differently
// (defaults written or left out, groups in another order, a point without z, angles in
// degrees) describe it alike.
#pragma once

#include <forward_list>
#include <string>
#include <vector>

#include "db/tags.h"

namespace arxhost::db {

class EntityDescription {
  public:
    // Builds the description of the groups of one record, which follow its type group;
    // `owner` is the handle of the owner the description shows, empty for none (the
    // file's owner group is then left out too). The groups of a record with no declared
    // subclass stay as they are.
    // Answers where the extended data begin in the packed groups (their end when there
    // are none).
    const char* build(PackedCursor groups, std::string_view owner);

    // The groups, up to the extended data; a point's coordinates follow its x group as
    // y and z groups.
    const std::vector<TagRef>& groups() const { return out_; }

  private:
    std::string_view keep(std::string value);

    std::vector<TagRef> file_;
    std::vector<TagRef> out_;
    std::string owner_;
    std::forward_list<std::string> made_;  // texts the description made (defaults, radians, joins)
};

}  // namespace arxhost::db
