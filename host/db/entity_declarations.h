// What an entity's state is made of, declared once per subclass: which groups a subclass
// holds, in which order its description lists them, their defaults and whether the
// description shows a group that holds its default. The description of an entity
// (acdbEntGet) is written from these declarations, so that it depends on the entity's
// state alone and not on how the file that held it was spelled.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace arxhost::db {

// When the description shows a group.
enum class Show : std::uint8_t {
    Always,         // always; the default stands in when the file left the group out
    UnlessDefault,  // only when it holds something else than its default
    IfPresent,      // when the file holds it (no default: absence is a state of its own)
    Never,          // never: the value follows from other state (the owner, a count the
                    // list itself shows) or is a rendering, not state
};

struct GroupDecl {
    std::int16_t code;
    Show show;
    // The default as DXF text ("0", "BYLAYER", "0,0,1" for a point); null for none.
    const char* value = nullptr;
    // The file holds degrees; the description hands out radians, as the host's
    // interface does for every angle.
    bool degrees = false;
};

// A group that repeats as the head of a small record (a lightweight polyline's vertex: 10
// followed by its widths, bulge and id); its members are listed after it in declared
// order, each left out at its default.
struct RecordDecl {
    std::int16_t head;
    std::span<const GroupDecl> members;
};

struct SubclassDecl {
    std::string_view marker;
    std::span<const GroupDecl> groups;
    // Groups the subclass holds in a sequence whose order is state (knots, vertices,
    // boundary paths): kept after the declared groups, in the file's order. A closed
    // subclass gives any group it does not declare to another subclass of the record
    // that declares it; an open one keeps them.
    bool open = false;
    const RecordDecl* records = nullptr;
    // Groups kept in sequence that the description lists code by code in this order,
    // each code's groups in the file's order (a spline's knots, weights, control and fit
    // points).
    std::span<const std::int16_t> sequence = {};
    // Groups of the sequence that are left out where they hold their default (a
    // multileader's line colour, ByBlock unless a line has its own).
    std::span<const GroupDecl> sequenceDefaults = {};
};

// The declaration of a subclass by its marker, or null.
const SubclassDecl* findSubclass(std::string_view marker);

// Where a subclass declares a group code: its index in the subclass's groups, or -1.
int declaredAt(const SubclassDecl& d, int code);

// The subclass holding the groups every entity has.
const SubclassDecl& entitySubclass();

}  // namespace arxhost::db
