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

// Index of the first extended-data group (1001), or the count of groups.
template <class Group>
std::size_t xdataStart(const std::vector<Group>& groups) {
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i].code == 1001) return i;
    return groups.size();
}

// Indexes of the groups holding the entity's property, in record order. A subclass the
// host does not declare (or an embedded object after a 101 marker) may use the code for
// something else and keeps its groups.
template <class Group>
std::vector<std::size_t> propertyGroups(const std::vector<Group>& groups, int code) {
    std::vector<std::size_t> found;
    const std::size_t end = xdataStart(groups);
    bool owned = true;
    int braces = 0;
    for (std::size_t i = 0; i < end; ++i) {
        const Group& t = groups[i];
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

template <class Group>
bool insideEntitySection(const std::vector<Group>& groups, std::size_t index) {
    for (std::size_t i = index; i-- > 0;)
        if (groups[i].code == 100) return groups[i].value == kEntityMarker;
    return false;
}

// One past the last group of the entity's section (its marker's), or -1 without one.
template <class Group>
int entitySectionEnd(const std::vector<Group>& groups) {
    std::size_t i = 0, end = groups.size();
    for (; i < end; ++i)
        if (groups[i].code == 100 && groups[i].value == kEntityMarker) break;
    if (i == end) return -1;
    for (++i; i < end; ++i)
        if (groups[i].code == 100 || groups[i].code >= 1000) break;
    return static_cast<int>(i);
}

}  // namespace

void setEntityProperty(TagBuffer& b, int code, std::string_view value) {
    std::vector<std::size_t> found = propertyGroups(b.tags, code);
    const bool hasEntityMarker = b.sectionEnd(kEntityMarker) >= 0;
    // The group under the entity's marker stays where it is; in a record without that
    // marker, the first one does. The others go.
    std::size_t keep = b.tags.size();
    for (std::size_t i : found)
        if (insideEntitySection(b.tags, i)) {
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
    std::vector<std::size_t> found = propertyGroups(b.tags, code);
    for (std::size_t k = found.size(); k-- > 0;)
        b.tags.erase(b.tags.begin() + static_cast<std::ptrdiff_t>(found[k]));
}

bool setColorIndexPacked(std::string_view in, std::string_view index, std::string& out) {
    std::vector<TagRef> groups;
    PackedCursor cursor(in.data(), in.size());
    for (TagRef t; cursor.next(t);) groups.push_back(t);

    // What dropEntityProperty (420, 430) and then setEntityProperty (62) would remove, and
    // the colour group they would keep.
    std::vector<bool> dropped(groups.size());
    for (int code : {420, 430})
        for (std::size_t i : propertyGroups(groups, code)) dropped[i] = true;
    const std::vector<std::size_t> found = propertyGroups(groups, 62);
    const int sectionEnd = entitySectionEnd(groups);
    std::size_t keep = groups.size();
    for (std::size_t i : found)
        if (insideEntitySection(groups, i)) {
            keep = i;
            break;
        }
    if (sectionEnd < 0 && !found.empty()) keep = found.front();
    bool same = keep < groups.size() && groups[keep].value == index;
    for (std::size_t i : found)
        if (i != keep) dropped[i] = true;
    for (bool d : dropped) same = same && !d;
    if (same) return false;

    // A new group goes where the setter puts it: at the end of the entity's section, else
    // before the extended data. Only colour groups go, so that place stays the same.
    const std::size_t insertAt = keep < groups.size() ? groups.size() + 1
                                 : sectionEnd >= 0    ? static_cast<std::size_t>(sectionEnd)
                                                      : xdataStart(groups);
    out.clear();
    out.reserve(in.size() + index.size() + 8);
    for (std::size_t i = 0; i <= groups.size(); ++i) {
        if (i == insertAt) appendPacked(out, 62, index);
        if (i == groups.size()) break;
        if (dropped[i]) continue;
        appendPacked(out, groups[i].code, i == keep ? index : groups[i].value);
    }
    return true;
}

}  // namespace arxhost::db
