#include "db/entity_properties.h"

#include <vector>

#include "db/entity_declarations.h"

namespace arxhost::db {

namespace {

constexpr const char* kEntityMarker = "AcDbEntity";

bool declares(const SubclassDecl& d, int code) {
    for (const GroupDecl& g : d.groups)
        if (g.code == code) return true;
    return false;
}

// Indexes of the groups holding the entity's property, in record order. A subclass the
// host does not declare (or an embedded object after a 101 marker) may use the code for
// something else and keeps its groups.
std::vector<std::size_t> propertyGroups(const TagBuffer& b, int code) {
    std::vector<std::size_t> found;
    const std::size_t end = static_cast<std::size_t>(b.xdataStart());
    bool owned = true;
    int braces = 0;
    for (std::size_t i = 0; i < end; ++i) {
        const Tag& t = b.tags[i];
        if (t.code == 102) braces += !t.value.empty() && t.value[0] == '{' ? 1 : -1;
        if (t.code == 100) {
            const SubclassDecl* d = findSubclass(t.value);
            owned = t.value == kEntityMarker || (d && !declares(*d, code));
            continue;
        }
        if (t.code == 101) owned = false;
        if (owned && braces <= 0 && t.code == code) found.push_back(i);
    }
    return found;
}

bool insideEntitySection(const TagBuffer& b, std::size_t index) {
    for (std::size_t i = index; i-- > 0;)
        if (b.tags[i].code == 100) return b.tags[i].value == kEntityMarker;
    return false;
}

}  // namespace

void setEntityProperty(TagBuffer& b, int code, std::string_view value) {
    std::vector<std::size_t> found = propertyGroups(b, code);
    const bool hasEntityMarker = b.sectionEnd(kEntityMarker) >= 0;
    // The group under the entity's marker stays where it is; in a record without that
    // marker, the first one does. The others go.
    std::size_t keep = b.tags.size();
    for (std::size_t i : found)
        if (insideEntitySection(b, i)) {
            keep = i;
            break;
        }
    if (!hasEntityMarker && !found.empty()) keep = found.front();
    for (std::size_t k = found.size(); k-- > 0;) {
        std::size_t i = found[k];
        if (i == keep) continue;
        b.tags.erase(b.tags.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < keep) --keep;
    }
    if (keep < b.tags.size()) {
        b.tags[keep].value.assign(value);
        return;
    }
    int at = hasEntityMarker ? b.sectionEnd(kEntityMarker) : b.xdataStart();
    b.tags.insert(b.tags.begin() + at, Tag{static_cast<std::int16_t>(code), std::string(value)});
}

void dropEntityProperty(TagBuffer& b, int code) {
    std::vector<std::size_t> found = propertyGroups(b, code);
    for (std::size_t k = found.size(); k-- > 0;)
        b.tags.erase(b.tags.begin() + static_cast<std::ptrdiff_t>(found[k]));
}

}  // namespace arxhost::db
