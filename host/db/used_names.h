// The layers and blocks that a drawing's entities name, gathered while the drawing is read
// so that each entity's groups are looked at while they are still in the cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace arxhost::db {

class DbImpl;

// Table names met in a walk over every entity, where most entities repeat a few names:
// a spelling met before costs one probe of an open table, and only a new spelling is
// case-folded. The views point into the arena, which keeps every value where it was stored.
class NamesSeen {
  public:
    // True the first time a name is met in any spelling.
    bool first(std::string_view name);

  private:
    struct Slot {
        std::uint64_t hash = 0;
        std::string_view name;
    };
    void grow();
    std::string_view last_;
    std::vector<Slot> slots_ = std::vector<Slot>(64);  // a power of two, at most half full
    std::size_t used_ = 0;
    std::unordered_set<std::string> folded_;
};

class UsedNames {
  public:
    // Looks at the objects made since the last call.
    void gather(const DbImpl& db);
    // Looks at the rest, then does what a drawing's reader does: creates the layers that
    // entities name and the layer table does not hold (a file with an entities section
    // only names layers it never defines), and defines, empty and with a note, the blocks
    // that references insert and the drawing does not define (the references stay).
    void complete(DbImpl& db);

  private:
    std::size_t walked_ = 0;
    NamesSeen layersSeen_, blocksSeen_;
    // Each name in the spelling first met, in the order first met.
    std::vector<std::string_view> layers_, blocks_;
    enum Answer : std::uint8_t { kUnknown, kYes, kNo };
    std::vector<Answer> isReference_;  // by class number
};

}  // namespace arxhost::db
