// An entity's description: its main groups (before extended data) written from the
// declarations of its subclasses, so that two files that spell one state differently
// (defaults written or left out, groups in another order, a point without z, angles in
// degrees) describe it alike.
#pragma once

#include <cstdint>
#include <memory>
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
    // One value: a single group, or a point's x, y and z; in the file's order, each with
    // the subclass it belongs to (-1: the prelude).
    struct Item {
        int code = 0;
        std::string_view v[3];
        std::int16_t part = -1;
        std::uint8_t n = 1;
        bool used = false;
    };
    struct Part {
        const void* decl;  // the subclass's declaration, or null
        TagRef marker;
    };
    std::string_view keep(std::string_view a, std::string_view b = {});
    void emit(const Item& it);

    // Every buffer is kept from one entity to the next, so that describing allocates
    // nothing once they have grown.
    std::vector<TagRef> file_;
    std::vector<Item> items_;
    std::vector<Part> parts_;
    std::vector<int> slots_;  // per declared group of a subclass: its item, or -1
    std::vector<TagRef> out_;
    std::string owner_;
    std::vector<std::unique_ptr<std::string>> made_;  // texts made here (radians, joins)
    std::size_t madeUsed_ = 0;
};

}  // namespace arxhost::db
