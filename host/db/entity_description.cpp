// Writes an entity's description from its subclass declarations.
//
// A record is split into its prelude (application data in braces, the owner) and its
// subclass segments. A segment of a declared subclass lists its declared groups first,
// in declared order, each shown or left out by its rule, then the groups it keeps in
// sequence, in the file's order. A group a writer put under the wrong marker (a colour
// after the line's own marker, a rotation under the rotated dimension's marker) goes to
// the subclass that declares it, as a reader of a CAD program puts it into that field.
#include "db/entity_description.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "db/db_impl.h"
#include "db/entity_declarations.h"
#include "db/group_codes.h"

namespace arxhost::db {

namespace {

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

const SubclassDecl* declOf(const void* d) { return static_cast<const SubclassDecl*>(d); }

const GroupDecl* declared(const SubclassDecl* d, int code) {
    if (!d) return nullptr;
    const int at = declaredAt(*d, code);
    return at < 0 ? nullptr : &d->groups[static_cast<std::size_t>(at)];
}

// The k-th coordinate of a default ("0,0,1").
std::string_view defaultPart(const GroupDecl& d, std::size_t k) {
    std::string_view v = d.value ? d.value : "";
    for (; k > 0; --k) {
        std::size_t comma = v.find(',');
        v = comma == std::string_view::npos ? std::string_view() : v.substr(comma + 1);
    }
    return v.substr(0, v.find(','));
}

template <class ItemT>
bool holdsDefault(const ItemT& it, const GroupDecl& d) {
    if (!d.value) return false;
    if (isPoint(it.code)) {
        for (std::size_t k = 0; k < 3; ++k)
            if (parseReal(k < it.n ? it.v[k] : "0") != parseReal(defaultPart(d, k))) return false;
        return true;
    }
    switch (dxf::kindOf(it.code)) {
        case dxf::ValueKind::Real:
            return parseReal(it.v[0]) == parseReal(d.value);
        case dxf::ValueKind::Int16:
        case dxf::ValueKind::Int32:
        case dxf::ValueKind::Int64:
        case dxf::ValueKind::Bool:
            return parseInt(it.v[0]) == parseInt(d.value);
        case dxf::ValueKind::Handle:
            return parseHandle(it.v[0]) == parseHandle(d.value);
        default:
            return equalsNoCase(it.v[0], d.value);
    }
}

}  // namespace

std::string_view EntityDescription::keep(std::string_view a, std::string_view b) {
    if (madeUsed_ == made_.size()) made_.push_back(std::make_unique<std::string>());
    std::string& s = *made_[madeUsed_++];
    s.assign(a);
    s.append(b);
    return s;
}

void EntityDescription::emit(const Item& it) {
    out_.push_back({it.code, it.v[0]});
    if (isPoint(it.code)) {
        out_.push_back({it.code + 10, it.n >= 2 ? it.v[1] : std::string_view("0")});
        out_.push_back({it.code + 20, it.n >= 3 ? it.v[2] : std::string_view("0")});
    }
}

const char* EntityDescription::build(PackedCursor groups, std::string_view owner) {
    file_.clear();
    items_.clear();
    parts_.clear();
    out_.clear();
    madeUsed_ = 0;
    TagRef t;
    const char* xdata = groups.position();
    while (groups.next(t) && t.code < 1000) {
        file_.push_back(t);
        xdata = groups.position();
    }

    // Subclasses begin at their markers (100), objects embedded in an entity at theirs
    // (101); a subclass whose marker a writer repeats is one subclass. A record of a class
    // the host does not declare keeps the file's groups.
    bool anyDeclared = false;
    std::int16_t part = -1;
    for (std::size_t i = 0; i < file_.size(); ++i) {
        const TagRef& g = file_[i];
        if (g.code == 100 || g.code == 101) {
            part = -1;
            if (g.code == 100)
                for (std::size_t p = 0; p < parts_.size(); ++p)
                    if (parts_[p].marker.code == 100 && parts_[p].marker.value == g.value)
                        part = static_cast<std::int16_t>(p);
            if (part < 0) {
                const SubclassDecl* d = g.code == 100 ? findSubclass(g.value) : nullptr;
                anyDeclared = anyDeclared || d;
                parts_.push_back({d, g});
                part = static_cast<std::int16_t>(parts_.size() - 1);
            }
            continue;
        }
        Item it;
        it.code = g.code;
        it.v[0] = g.value;
        it.part = part;
        if (isPoint(it.code) && i + 1 < file_.size() && file_[i + 1].code == it.code + 10) {
            it.v[1] = file_[++i].value;
            it.n = 2;
            if (i + 1 < file_.size() && file_[i + 1].code == it.code + 20) {
                it.v[2] = file_[++i].value;
                it.n = 3;
            }
        }
        items_.push_back(it);
    }
    if (!anyDeclared) {
        out_ = file_;
        return xdata;
    }

    // The owner: the one the database holds, wherever the file put its group (before
    // the first marker or among the entity's common groups), outside application data.
    owner_.assign(owner);
    const SubclassDecl* entity = &entitySubclass();
    int depth = 0;
    for (Item& it : items_) {
        const bool common = it.part < 0 || declOf(parts_[it.part].decl) == entity;
        if (!common) continue;
        if (it.code == 102) depth += it.v[0].starts_with("{") ? 1 : -1;
        if (it.code == 330 && depth <= 0) {
            it.used = true;
            break;
        }
    }

    // Groups under a marker that does not declare them, and groups of the prelude, go to
    // the subclass that declares them when it has none of its own.
    auto holds = [&](std::int16_t p, int code) {
        for (const Item& it : items_)
            if (it.part == p && it.code == code && !it.used) return true;
        return false;
    };
    for (Item& it : items_) {
        if (it.used) continue;
        const SubclassDecl* from = it.part >= 0 ? declOf(parts_[it.part].decl) : nullptr;
        if (it.part < 0) {
            if (it.code == 102 || it.code == 330 || it.code == 360) continue;
        } else if (!from || declared(from, it.code) || (from->open && !isCommonProperty(it.code))) {
            continue;
        }
        for (std::size_t p = 0; p < parts_.size(); ++p) {
            if (static_cast<std::int16_t>(p) == it.part ||
                !declared(declOf(parts_[p].decl), it.code))
                continue;
            if (!holds(static_cast<std::int16_t>(p), it.code))
                it.part = static_cast<std::int16_t>(p);
            break;
        }
    }

    // Application data in braces (an empty set of reactors is no state), the owner, and
    // what else the prelude holds. The reactors and then the extension dictionary come
    // after other applications' data wherever the file put them: writers order the two
    // either way, and the order is no state.
    auto rank = [](const Item& open) {
        if (open.code != 102 || !open.v[0].starts_with("{")) return 0;
        if (equalsNoCase(open.v[0], "{ACAD_REACTORS")) return 1;
        return equalsNoCase(open.v[0], "{ACAD_XDICTIONARY") ? 2 : 0;
    };
    for (int pass = 0; pass < 3; ++pass) {
        int inBlock = -1;  // rank of the set of braces being passed, -1 outside one
        for (std::size_t k = 0; k < items_.size(); ++k) {
            const Item& it = items_[k];
            if (it.used || it.part >= 0) continue;
            if (it.code == 102 && it.v[0].starts_with("{")) {
                inBlock = rank(it);
                if (k + 1 < items_.size() && items_[k + 1].part < 0 && items_[k + 1].code == 102 &&
                    !items_[k + 1].v[0].starts_with("{")) {
                    ++k;
                    inBlock = -1;
                    continue;
                }
            }
            const bool closes = it.code == 102 && !it.v[0].starts_with("{");
            if ((it.code == 330 || it.code == 102 || it.code == 360) && std::max(inBlock, 0) == pass)
                emit(it);
            if (closes) inBlock = -1;
        }
    }
    if (!owner_.empty()) out_.push_back({330, owner_});
    for (const Item& it : items_)
        if (!it.used && it.part < 0 && it.code != 102 && it.code != 330 && it.code != 360) emit(it);

    for (std::size_t p = 0; p < parts_.size(); ++p) {
        const auto part = static_cast<std::int16_t>(p);
        const SubclassDecl* decl = declOf(parts_[p].decl);
        out_.push_back(parts_[p].marker);
        if (!decl) {
            for (const Item& it : items_)
                if (it.part == part && !it.used) emit(it);
            continue;
        }
        auto show = [&](const GroupDecl& d, Item it) {
            if (d.show == Show::Never) return;
            if (d.show == Show::UnlessDefault && holdsDefault(it, d)) return;
            if (d.degrees) {
                char text[32];
                const double radians = parseReal(it.v[0]) * M_PI / 180.0;
                const auto r = std::to_chars(text, text + sizeof text, radians);
                it.v[0] = keep(std::string_view(text, static_cast<std::size_t>(r.ptr - text)));
            }
            emit(it);
        };
        // The first unused item of each declared code, in one pass over the items.
        slots_.assign(decl->groups.size(), -1);
        for (std::size_t k = 0; k < items_.size(); ++k) {
            const Item& it = items_[k];
            if (it.part != part || it.used) continue;
            const int at = declaredAt(*decl, it.code);
            if (at >= 0 && slots_[static_cast<std::size_t>(at)] < 0)
                slots_[static_cast<std::size_t>(at)] = static_cast<int>(k);
        }
        for (std::size_t g = 0; g < decl->groups.size(); ++g) {
            const GroupDecl& d = decl->groups[g];
            Item* found = slots_[g] < 0 ? nullptr : &items_[static_cast<std::size_t>(slots_[g])];
            if (found) {
                found->used = true;
                Item it = *found;
                // A long text comes in chunks (group 3) before its last part; writers
                // cut it in different places.
                if (d.code == 1 && decl->open) {
                    std::string_view whole;
                    bool chunks = false;
                    for (Item& c : items_)
                        if (c.part == part && c.code == 3 && !c.used) {
                            whole = keep(whole, c.v[0]);
                            c.used = chunks = true;
                        }
                    if (chunks) it.v[0] = keep(whole, it.v[0]);
                }
                show(d, it);
            } else if (d.show == Show::Always && d.value) {
                Item it;
                it.code = d.code;
                it.n = isPoint(d.code) ? 3 : 1;
                for (std::size_t k = 0; k < it.n; ++k)
                    it.v[k] = isPoint(d.code) ? defaultPart(d, k) : std::string_view(d.value);
                show(d, it);
            }
        }
        for (std::int16_t code : decl->sequence)
            for (Item& it : items_)
                if (it.part == part && !it.used && it.code == code) {
                    it.used = true;
                    emit(it);
                }
        const RecordDecl* rec = decl->records;
        for (std::size_t k = 0; k < items_.size(); ++k) {
            Item& it = items_[k];
            if (it.part != part || it.used) continue;
            bool dropped = false;
            for (const GroupDecl& d : decl->sequenceDefaults)
                if (d.code == it.code && holdsDefault(it, d)) dropped = true;
            if (dropped) continue;
            emit(it);
            if (!rec || it.code != rec->head) continue;
            std::size_t end = k + 1;
            while (end < items_.size() &&
                   !(items_[end].part == part && items_[end].code == rec->head))
                ++end;
            for (const GroupDecl& m : rec->members)
                for (std::size_t q = k + 1; q < end; ++q)
                    if (items_[q].part == part && !items_[q].used && items_[q].code == m.code) {
                        items_[q].used = true;
                        show(m, items_[q]);
                        break;
                    }
        }
    }
    return xdata;
}

}  // namespace arxhost::db
