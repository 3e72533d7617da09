// Writes an entity's description from its subclass declarations.
//
// A record is split into its prelude (application data in braces, the owner) and its
// subclass segments. A segment of a declared subclass lists its declared groups first,
// in declared order, each shown or left out by its rule, then the groups it keeps in
// sequence, in the file's order. A group a writer put under the wrong marker (a colour
// after the line's own marker, a rotation under the rotated dimension's marker) goes to
// the subclass that declares it, as a reader of a CAD program puts it into that field.
#include "db/entity_description.h"

#include <array>
#include <cmath>

#include "db/db_impl.h"
#include "db/entity_declarations.h"
#include "db/group_codes.h"

namespace arxhost::db {

namespace {

// One value of the description: a single group, or a point's x, y and z.
struct Item {
    int code = 0;
    std::array<std::string_view, 3> v{};
    std::uint8_t n = 1;
    bool used = false;
};

// Points as the description joins them: the DXF reference's points, and the direction
// vectors 211-219 that the host hands out as three reals.
bool isPoint(int code) { return dxf::isPointX(code) || (code >= 211 && code <= 219); }

// Groups of every entity that a writer may put after its subclass marker: a reader
// takes them for the entity's own, also from a subclass that keeps sequences.
bool isCommonProperty(int code) {
    switch (code) {
        case 6:
        case 8:
        case 62:
        case 370:
        case 48:
        case 60:
        case 420:
        case 430:
        case 440:
            return true;
        default:
            return false;
    }
}

// The groups from i on as items, a point's coordinates joined.
std::vector<Item> itemsOf(const std::vector<TagRef>& g, std::size_t from, std::size_t to) {
    std::vector<Item> out;
    out.reserve(to - from);
    for (std::size_t i = from; i < to; ++i) {
        Item it;
        it.code = g[i].code;
        it.v[0] = g[i].value;
        if (isPoint(it.code)) {
            if (i + 1 < to && g[i + 1].code == it.code + 10) {
                it.v[1] = g[++i].value;
                it.n = 2;
                if (i + 1 < to && g[i + 1].code == it.code + 20) {
                    it.v[2] = g[++i].value;
                    it.n = 3;
                }
            }
        }
        out.push_back(it);
    }
    return out;
}

const GroupDecl* declared(const SubclassDecl* d, int code) {
    if (!d) return nullptr;
    for (const GroupDecl& g : d->groups)
        if (g.code == code) return &g;
    return nullptr;
}

// The default of a declaration as an item.
Item defaultItem(const GroupDecl& d) {
    Item it;
    it.code = d.code;
    std::string_view v = d.value ? d.value : "";
    if (!isPoint(d.code)) {
        it.v[0] = v;
        return it;
    }
    for (std::size_t k = 0; k < 3; ++k) {
        std::size_t comma = v.find(',');
        it.v[k] = v.substr(0, comma);
        v = comma == std::string_view::npos ? std::string_view() : v.substr(comma + 1);
    }
    it.n = 3;
    return it;
}

bool holdsDefault(const Item& it, const GroupDecl& d) {
    if (!d.value) return false;
    Item def = defaultItem(d);
    if (isPoint(it.code)) {
        for (std::size_t k = 0; k < 3; ++k)
            if (parseReal(k < it.n ? it.v[k] : "0") != parseReal(def.v[k])) return false;
        return true;
    }
    switch (dxf::kindOf(it.code)) {
        case dxf::ValueKind::Real:
            return parseReal(it.v[0]) == parseReal(def.v[0]);
        case dxf::ValueKind::Int16:
        case dxf::ValueKind::Int32:
        case dxf::ValueKind::Int64:
        case dxf::ValueKind::Bool:
            return parseInt(it.v[0]) == parseInt(def.v[0]);
        case dxf::ValueKind::Handle:
            return parseHandle(it.v[0]) == parseHandle(def.v[0]);
        default:
            return equalsNoCase(it.v[0], def.v[0]);
    }
}

}  // namespace

std::string_view EntityDescription::keep(std::string value) {
    made_.push_front(std::move(value));
    return made_.front();
}

const char* EntityDescription::build(PackedCursor groups, std::string_view owner) {
    file_.clear();
    out_.clear();
    made_.clear();
    TagRef t;
    const char* xdata = groups.position();
    while (groups.next(t) && t.code < 1000) {
        file_.push_back(t);
        xdata = groups.position();
    }

    // The prelude ends at the first subclass marker; a record of a class the host does
    // not declare keeps the file's groups.
    std::size_t first = 0;
    while (first < file_.size() && file_[first].code != 100) ++first;
    bool anyDeclared = false;
    for (std::size_t i = first; i < file_.size(); ++i)
        if (file_[i].code == 100 && findSubclass(file_[i].value)) anyDeclared = true;
    if (!anyDeclared) {
        out_ = file_;
        return xdata;
    }

    // Subclasses begin at their markers (100), objects embedded in an entity at theirs
    // (101); a subclass whose marker a writer repeats is one subclass.
    struct Part {
        const SubclassDecl* decl;
        TagRef marker;
        std::vector<Item> items;
    };
    std::vector<Part> parts;
    std::vector<Item> prelude = itemsOf(file_, 0, first);
    for (std::size_t i = first; i < file_.size();) {
        std::size_t j = i + 1;
        while (j < file_.size() && file_[j].code != 100 && file_[j].code != 101) ++j;
        std::vector<Item> items = itemsOf(file_, i + 1, j);
        Part* same = nullptr;
        for (Part& p : parts)
            if (p.marker.code == 100 && file_[i].code == 100 && p.marker.value == file_[i].value)
                same = &p;
        if (same)
            same->items.insert(same->items.end(), items.begin(), items.end());
        else
            parts.push_back({file_[i].code == 100 ? findSubclass(file_[i].value) : nullptr,
                             file_[i], std::move(items)});
        i = j;
    }

    // The owner: the one the database holds, wherever the file put its group.
    owner_.assign(owner);
    std::string_view ownerValue = owner_;
    auto takeOwner = [&](std::vector<Item>& items) {
        int depth = 0;
        for (Item& it : items) {
            if (it.code == 102) depth += it.v[0].starts_with("{") ? 1 : -1;
            if (it.code == 330 && depth <= 0 && !it.used) {
                it.used = true;
                return true;
            }
        }
        return false;
    };
    if (!takeOwner(prelude))
        for (Part& p : parts)
            if (p.decl == &entitySubclass() && takeOwner(p.items)) break;

    // Groups under a marker that does not declare them, and groups of the prelude, go to
    // the subclass that declares them when it has none of its own.
    auto rehome = [&](Item& it, const Part* from) {
        for (Part& p : parts) {
            if (&p == from || !declared(p.decl, it.code)) continue;
            for (const Item& mine : p.items)
                if (mine.code == it.code && !mine.used) return;
            p.items.push_back(it);
            it.used = true;
            return;
        }
    };
    for (Item& it : prelude)
        if (!it.used && it.code != 102 && it.code != 330 && it.code != 360) rehome(it, nullptr);
    for (Part& p : parts) {
        if (!p.decl) continue;
        for (std::size_t k = 0; k < p.items.size(); ++k)
            if (!p.items[k].used && !declared(p.decl, p.items[k].code) &&
                (!p.decl->open || isCommonProperty(p.items[k].code))) {
                Item it = p.items[k];
                rehome(it, &p);
                p.items[k].used = it.used;
            }
    }

    auto emit = [&](const Item& it) {
        out_.push_back({it.code, it.v[0]});
        if (isPoint(it.code)) {
            out_.push_back({it.code + 10, it.n >= 2 ? it.v[1] : std::string_view("0")});
            out_.push_back({it.code + 20, it.n >= 3 ? it.v[2] : std::string_view("0")});
        }
    };

    // Application data in braces; an empty set of reactors is no state.
    for (std::size_t k = 0; k < prelude.size(); ++k) {
        const Item& it = prelude[k];
        if (it.used) continue;
        if (it.code == 102 && it.v[0].starts_with("{") && k + 1 < prelude.size() &&
            prelude[k + 1].code == 102 && !prelude[k + 1].v[0].starts_with("{")) {
            ++k;
            continue;
        }
        if (it.code == 330 || it.code == 102 || it.code == 360) emit(it);
    }
    if (!ownerValue.empty()) out_.push_back({330, ownerValue});
    for (const Item& it : prelude)
        if (!it.used && it.code != 102 && it.code != 330 && it.code != 360) emit(it);

    for (Part& p : parts) {
        out_.push_back(p.marker);
        if (!p.decl) {
            for (const Item& it : p.items)
                if (!it.used) emit(it);
            continue;
        }
        auto show = [&](const GroupDecl& d, Item& it) {
            if (d.show == Show::Never) return;
            if (d.show == Show::UnlessDefault && holdsDefault(it, d)) return;
            if (d.degrees) it.v[0] = keep(formatReal(parseReal(it.v[0]) * M_PI / 180.0));
            emit(it);
        };
        for (const GroupDecl& d : p.decl->groups) {
            Item* found = nullptr;
            for (Item& it : p.items)
                if (!it.used && it.code == d.code) {
                    found = &it;
                    break;
                }
            if (found) {
                found->used = true;
                Item it = *found;
                // A long text comes in chunks (group 3) before its last part; writers
                // cut it in different places.
                if (d.code == 1 && p.decl->open) {
                    std::string whole;
                    bool chunks = false;
                    for (Item& c : p.items)
                        if (c.code == 3 && !c.used) {
                            whole += c.v[0];
                            c.used = chunks = true;
                        }
                    if (chunks) it.v[0] = keep(whole + std::string(it.v[0]));
                }
                show(d, it);
            } else if (d.show == Show::Always && d.value) {
                Item it = defaultItem(d);
                show(d, it);
            }
        }
        for (std::int16_t code : p.decl->sequence)
            for (Item& it : p.items)
                if (!it.used && it.code == code) {
                    it.used = true;
                    emit(it);
                }
        const RecordDecl* rec = p.decl->records;
        for (std::size_t k = 0; k < p.items.size(); ++k) {
            Item& it = p.items[k];
            if (it.used) continue;
            bool dropped = false;
            for (const GroupDecl& d : p.decl->sequenceDefaults)
                if (d.code == it.code && holdsDefault(it, d)) dropped = true;
            if (dropped) continue;
            emit(it);
            if (!rec || it.code != rec->head) continue;
            std::size_t end = k + 1;
            while (end < p.items.size() && p.items[end].code != rec->head) ++end;
            for (const GroupDecl& m : rec->members)
                for (std::size_t q = k + 1; q < end; ++q)
                    if (!p.items[q].used && p.items[q].code == m.code) {
                        p.items[q].used = true;
                        show(m, p.items[q]);
                        break;
                    }
        }
    }
    return xdata;
}

}  // namespace arxhost::db
