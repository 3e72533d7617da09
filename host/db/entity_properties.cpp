#include "db/entity_properties.h"

#include <algorithm>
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
    // One pass over the groups finds what dropEntityProperty (420, 430) and then
    // setEntityProperty (62) would remove and keep; the bytes between them are copied as
    // they are. Colouring a drawing calls this for every entity.
    struct Group {
        int code;
        std::string_view value;
        std::size_t begin, end;  // byte offsets in `in`
    };
    thread_local std::vector<Group> groups;
    thread_local std::vector<std::size_t> colors, dropped;
    groups.clear();
    colors.clear();
    dropped.clear();
    PackedCursor cursor(in.data(), in.size());
    for (TagRef t;;) {
        const auto begin = static_cast<std::size_t>(cursor.position() - in.data());
        if (!cursor.next(t)) break;
        groups.push_back(
            {t.code, t.value, begin, static_cast<std::size_t>(cursor.position() - in.data())});
    }
    const std::size_t n = groups.size();
    std::size_t xdata = n;
    int sectionEnd = -1;
    for (std::size_t i = 0; i < n; ++i) {
        if (groups[i].code == 1001 && xdata == n) xdata = i;
        if (sectionEnd < 0 && groups[i].code == 100 && groups[i].value == kEntityMarker) {
            std::size_t j = i + 1;
            while (j < n && groups[j].code != 100 && groups[j].code < 1000) ++j;
            sectionEnd = static_cast<int>(j);
        }
    }

    bool owned62 = true, owned420 = true, owned430 = true, inEntitySection = false;
    std::size_t keep = n;
    int braces = 0;
    for (std::size_t i = 0; i < xdata; ++i) {
        const Group& g = groups[i];
        if (g.code == 102) braces += !g.value.empty() && g.value[0] == '{' ? 1 : -1;
        if (g.code == 100) {
            inEntitySection = g.value == kEntityMarker;
            const SubclassDecl* d = inEntitySection ? nullptr : findSubclass(g.value);
            auto owns = [&](int code) {
                return inEntitySection || (d && declaredAt(*d, code) < 0);
            };
            owned62 = owns(62), owned420 = owns(420), owned430 = owns(430);
            continue;
        }
        if (g.code == 101) owned62 = owned420 = owned430 = false;
        if (braces > 0) continue;
        if ((g.code == 420 && owned420) || (g.code == 430 && owned430)) dropped.push_back(i);
        if (g.code == 62 && owned62) {
            colors.push_back(i);
            if (keep == n && inEntitySection) keep = i;
        }
    }
    if (sectionEnd < 0 && !colors.empty()) keep = colors.front();
    for (std::size_t i : colors)
        if (i != keep) dropped.push_back(i);
    if (dropped.empty() && keep < n && groups[keep].value == index) return false;
    std::sort(dropped.begin(), dropped.end());

    // A new group goes where the setter puts it: at the end of the entity's section, else
    // before the extended data. Only colour groups go, so that place stays the same.
    const std::size_t insertAt = keep < n          ? n + 1
                                 : sectionEnd >= 0 ? static_cast<std::size_t>(sectionEnd)
                                                   : xdata;
    out.clear();
    out.reserve(in.size() + index.size() + 8);
    std::size_t copied = 0;  // bytes of `in` before this offset are in `out`
    auto copyTo = [&](std::size_t offset) {
        out.append(in.data() + copied, offset - copied);
        copied = offset;
    };
    std::size_t nextDrop = 0;
    for (std::size_t i = 0; i <= n; ++i) {
        const std::size_t at = i < n ? groups[i].begin : in.size();
        if (i == insertAt) {
            copyTo(at);
            appendPacked(out, 62, index);
        }
        if (i == n) break;
        const bool drop = nextDrop < dropped.size() && dropped[nextDrop] == i;
        if (drop) ++nextDrop;
        if (!drop && i != keep) continue;
        copyTo(at);
        if (i == keep) appendPacked(out, 62, index);
        copied = groups[i].end;
    }
    copyTo(in.size());
    return true;
}

}  // namespace arxhost::db
