#include "db/xref_copy.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "arxhost/dbents.h"
#include "arxhost/dbsymtb.h"
#include "db/object_access.h"

namespace arxhost::db {

namespace {

constexpr int kDependentFlags = 16 | 32;

int slot(TableKind k) { return static_cast<int>(k); }

// The tables whose records travel with an external reference.
constexpr TableKind kCopiedTables[] = {TableKind::AppId,    TableKind::Ltype,
                                       TableKind::Style,    TableKind::Layer,
                                       TableKind::DimStyle, TableKind::BlockRecord};

bool isLayoutName(std::string_view upper) {
    return upper.starts_with("*MODEL_SPACE") || upper.starts_with("*PAPER_SPACE");
}

// A name group and the table whose record it names.
struct NameGroup {
    int code;
    TableKind kind;
};

// The groups of a record type that name symbols (entities also name their layer and
// linetype). Groups of the same code mean other things in other types: group 2 of an
// attribute is its tag, group 7 of a layout its plot style table.
std::vector<NameGroup> nameGroupsOf(std::string_view type, bool entity) {
    std::vector<NameGroup> g;
    if (entity) {
        g.push_back({8, TableKind::Layer});
        g.push_back({6, TableKind::Ltype});
    }
    if (type == "INSERT") g.push_back({2, TableKind::BlockRecord});
    if (type == "DIMENSION" || type == "ARC_DIMENSION" || type == "LARGE_RADIAL_DIMENSION") {
        g.push_back({2, TableKind::BlockRecord});
        g.push_back({3, TableKind::DimStyle});
    }
    if (type == "LEADER" || type == "TOLERANCE") g.push_back({3, TableKind::DimStyle});
    if (type == "TEXT" || type == "ATTRIB" || type == "ATTDEF" || type == "MTEXT" ||
        type == "TABLESTYLE")
        g.push_back({7, TableKind::Style});
    if (type == "ACAD_TABLE") {
        g.push_back({2, TableKind::BlockRecord});
        g.push_back({7, TableKind::Style});
    }
    if (type == "LAYER" || type == "MLINESTYLE") g.push_back({6, TableKind::Ltype});
    return g;
}

std::string groupText(const DbImpl& db, const ObjStub* s, int code) {
    PackedCursor c(db.arena.at(s->tagRef), s->tagSize);
    TagRef t;
    while (c.next(t))
        if (t.code == code) return std::string(t.value);
    return {};
}

// Names of nested dependents ("A|B") cannot keep their bar once bound.
std::string withoutBars(std::string_view name) {
    std::string s;
    for (char ch : name) {
        if (ch == '|')
            s += "$0$";
        else
            s += ch;
    }
    return s;
}

int adjustedFlags(int flags, SymbolNaming naming) {
    return naming == SymbolNaming::Dependent ? flags | kDependentFlags : flags & ~kDependentFlags;
}

}  // namespace

std::vector<DictEntry> dictionaryEntries(const DbImpl& db, const ObjStub* dict) {
    std::vector<DictEntry> out;
    PackedCursor c(db.arena.at(dict->tagRef), dict->tagSize);
    TagRef t;
    std::string key;
    bool haveKey = false;
    int depth = 0;
    while (c.next(t)) {
        if (t.code == 102)
            depth += !t.value.empty() && t.value[0] == '{' ? 1 : t.value == "}" ? -1 : 0;
        if (depth > 0 || t.code >= 1000) continue;
        if (t.code == 3) {
            key.assign(t.value);
            haveKey = true;
        } else if (haveKey && (t.code == 350 || t.code == 360)) {
            out.push_back({key, t.code, parseHandle(t.value)});
            haveKey = false;
        }
    }
    return out;
}

XrefCopier::XrefCopier(DbImpl& host, DbImpl& xref, ObjStub* block, SymbolNaming naming)
    : dst_(host), src_(xref), block_(block), prefix_(host.recordName(block)), naming_(naming) {}

void XrefCopier::run() {
    // A bind maps every object of the drawing: the table is sized once.
    map_.reserve(src_.stubs.count());
    takeHostNames();
    for (TableKind k : kCopiedTables) planRecords(k);
    // Scanning may add copies (objects the copies own or use): the list grows meanwhile.
    for (std::size_t i = 0; i < copies_.size(); ++i) scan(copies_[i]);
    if (naming_ != SymbolNaming::Dependent) eraseStaleDependents();
    std::string packed;
    for (const Copy& c : copies_) {
        translate(c, packed);
        dst_.setPacked(c.dst, packed);
    }
    applyPendingEntries();
}

void XrefCopier::takeHostNames() {
    for (TableKind k : kCopiedTables) {
        ObjStub* t = dst_.table(k);
        if (!t || !t->children) continue;
        for (ObjStub* r : *t->children)
            if (!r->erased()) taken_[slot(k)].insert(upperCase(dst_.recordName(r)));
    }
}

void XrefCopier::planRecords(TableKind kind) {
    ObjStub* t = src_.table(kind);
    if (!t || !t->children || !dst_.table(kind)) return;
    for (ObjStub* r : *t->children)
        if (!r->erased()) planRecord(kind, r);
}

void XrefCopier::planRecord(TableKind kind, ObjStub* rec) {
    std::string name = src_.recordName(rec);
    std::string upper = upperCase(name);
    bool dependent = naming_ == SymbolNaming::Dependent;
    if (kind == TableKind::BlockRecord) {
        if (rec == src_.modelSpace) {
            map_[rec] = block_;
            symbolNames_[slot(kind)][upper] = prefix_;
            if (!dependent) planEntities(rec, block_);
            return;
        }
        if (rec == src_.paperSpace || isLayoutName(upper)) return;
        if (name.starts_with('*')) {
            if (!dependent) copyRecord(kind, rec, anonymousName(name), nullptr);
            return;
        }
    }
    ObjStub* own = nullptr;
    if (kind == TableKind::Layer && name == "0") own = dst_.findRecord(kind, "0");
    if (kind == TableKind::Layer && name.starts_with('*')) {
        // A system layer ("*ADSK_SYSTEM_LIGHTS") keeps its name in every drawing: a prefix
        // before the star would make the name invalid. The host's own layer of that name
        // serves, else the layer comes under its own name.
        own = dst_.findRecord(kind, name);
        if (!own) {
            copyRecord(kind, rec, name, nullptr);
            return;
        }
    }
    if (kind == TableKind::Ltype &&
        (upper == "BYLAYER" || upper == "BYBLOCK" || upper == "CONTINUOUS"))
        own = dst_.findRecord(kind, name);
    if (kind == TableKind::AppId) {
        // Application names are the same in every drawing.
        if (ObjStub* h = dst_.findRecord(kind, name))
            mapOnly(kind, rec, h);
        else
            copyRecord(kind, rec, name, nullptr);
        return;
    }
    if (kind == TableKind::Style && name.empty()) {
        // A shape file's style has no name: the host's style of the same file serves.
        if (dependent) return;
        std::string file = upperCase(groupText(src_, rec, 3));
        if (ObjStub* t = dst_.table(kind); t && t->children)
            for (ObjStub* r : *t->children)
                if (!r->erased() && dst_.recordName(r).empty() &&
                    upperCase(groupText(dst_, r, 3)) == file)
                    own = r;
        if (!own) {
            copyRecord(kind, rec, "", nullptr);
            return;
        }
    }
    if (own) {
        mapOnly(kind, rec, own);
        return;
    }
    ObjStub* overlaid = dst_.findRecord(kind, prefix_ + "|" + name);
    switch (naming_) {
        case SymbolNaming::Dependent:
            copyRecord(kind, rec, prefix_ + "|" + name, overlaid);
            return;
        case SymbolNaming::Bound:
            copyRecord(kind, rec, boundName(kind, name), overlaid);
            return;
        case SymbolNaming::Insert: {
            // The host's own record of that name wins; the reference's own block cannot,
            // since it would then insert itself.
            ObjStub* same = dst_.findRecord(kind, name);
            if (same && same != block_) {
                mapOnly(kind, rec, same);
                return;
            }
            copyRecord(kind, rec, same ? boundName(kind, name) : name, overlaid);
            return;
        }
    }
}

void XrefCopier::mapOnly(TableKind kind, ObjStub* src, ObjStub* dst) {
    map_[src] = dst;
    symbolNames_[slot(kind)][upperCase(src_.recordName(src))] = dst_.recordName(dst);
}

ObjStub* XrefCopier::copyRecord(TableKind kind, ObjStub* src, const std::string& name,
                                ObjStub* reuse) {
    ObjStub* table = dst_.table(kind);
    ObjStub* d = reuse;
    if (d) {
        taken_[slot(kind)].erase(upperCase(dst_.recordName(d)));
        reused_.insert(d);
    } else {
        d = dst_.newStub(src->cls, table);
        dst_.addChild(table, d);
    }
    // The name at once, so that lookups by name find the record before its groups come.
    dst_.setTags(d, {{0, tableRecordType(kind)}, {2, name}});
    taken_[slot(kind)].insert(upperCase(name));
    map_[src] = d;
    names_[d] = name;
    symbolNames_[slot(kind)][upperCase(src_.recordName(src))] = name;
    copies_.push_back({src, d});
    if (kind != TableKind::BlockRecord) return d;

    auto ends = src_.blockEnds.find(src);
    auto& mine = dst_.blockEnds[d];
    auto endCopy = [&](ObjStub* from, ObjStub*& to, const AcRxClass* cls) {
        if (!to) {
            to = dst_.newStub(cls, d);
            to->flags |= ObjStub::kEntity;
        }
        if (from) {
            map_[from] = to;
            copies_.push_back({from, to});
            return;
        }
        // A block the file gave no BLOCK or ENDBLK record still gets its own.
        std::vector<Tag> tags = newRecordTags(cls);
        for (Tag& t : tags)
            if (t.code == 2 || t.code == 3) t.value = name;
        tags.insert(tags.begin() + 1, Tag{330, formatHandle(d->handle)});
        dst_.setTags(to, tags);
    };
    bool known = ends != src_.blockEnds.end();
    endCopy(known ? ends->second.first : nullptr, mine.first, AcDbBlockBegin::desc());
    endCopy(known ? ends->second.second : nullptr, mine.second, AcDbBlockEnd::desc());
    names_[mine.first] = name;
    if (naming_ != SymbolNaming::Dependent) planEntities(src, d);
    return d;
}

void XrefCopier::planEntities(ObjStub* srcOwner, ObjStub* dstOwner) {
    if (!srcOwner->children) return;
    for (ObjStub* e : *srcOwner->children) {
        if (e->erased() || !(e->flags & ObjStub::kEntity)) continue;
        ObjStub* d = dst_.newStub(e->cls, dstOwner);
        d->flags |= e->flags & (ObjStub::kEntity | ObjStub::kSubEntity);
        dst_.addChild(dstOwner, d);
        map_[e] = d;
        copies_.push_back({e, d});
        planEntities(e, d);
    }
}

ObjStub* XrefCopier::cloneObject(ObjStub* src, ObjStub* dstOwner) {
    ObjStub* d = dst_.newStub(src->cls, dstOwner);
    dst_.objects.push_back(d);
    map_[src] = d;
    copies_.push_back({src, d});
    return d;
}

void XrefCopier::scan(Copy c) {
    PackedCursor cur(src_.arena.at(c.src->tagRef), c.src->tagSize);
    TagRef t;
    if (!cur.next(t)) return;  // the record type
    int depth = 0;
    bool reactors = false, sawOwner = false;
    while (cur.next(t)) {
        if (t.code == 1001) break;  // extended data is translated, never followed
        if (t.code == 102) {
            if (!t.value.empty() && t.value[0] == '{') {
                ++depth;
                reactors = t.value == "{ACAD_REACTORS";
            } else if (t.value == "}" && depth > 0) {
                --depth;
                reactors = false;
            }
            continue;
        }
        if (!isTranslatedHandleCode(t.code)) continue;
        if (t.code == 330 && depth == 0 && !sawOwner) {
            sawOwner = true;
            continue;
        }
        // Reactors name objects that watch this one; they come along only when copied anyway.
        if (reactors) continue;
        ObjStub* target = src_.byHandleText(t.value);
        if (!target || target->erased() || target == c.src) continue;
        resolve(target, c, t.code);
    }
}

void XrefCopier::resolve(ObjStub* target, const Copy& referrer, int code) {
    if (map_.count(target)) return;
    if (target == src_.rootDict) {
        map_[target] = dst_.rootDict;
        return;
    }
    for (TableKind k : kCopiedTables)
        if (target == src_.table(k)) {
            map_[target] = dst_.table(k);
            return;
        }
    // Entities outside the copied blocks and records that are not copied (layouts'
    // blocks, views) stay behind; references to them are dropped.
    if (target->flags & ObjStub::kEntity) return;
    if (target->owner && target->owner->cls->isDerivedFrom(AcDbSymbolTable::desc())) return;
    if (target->cls->isDerivedFrom(AcDbSymbolTable::desc())) return;
    // What a copy owns is copied with it.
    if ((code >= 360 && code <= 369) || target->owner == referrer.src) {
        cloneObject(target, referrer.dst);
        return;
    }
    resolveNamedObject(target);
}

// Objects kept under a name (styles of multilines, multileaders and tables, materials,
// scales, image definitions ...): the host's object of that name, else a copy under it.
void XrefCopier::resolveNamedObject(ObjStub* target) {
    ObjStub* dict = target->owner;
    if (!dict || !dict->cls->isDerivedFrom(AcDbDictionary::desc())) return;
    auto keyIn = [&](const DbImpl& db, const ObjStub* d, const ObjStub* member, int* code) {
        for (const DictEntry& e : dictionaryEntries(db, d))
            if (e.handle == member->handle) {
                if (code) *code = e.code;
                return e.name;
            }
        return std::string();
    };
    auto hostEntry = [&](ObjStub* d, const std::string& key) -> ObjStub* {
        auto pend = pendingIndex_.find({d, upperCase(key)});
        if (pend != pendingIndex_.end()) return pend->second;
        for (const DictEntry& e : dictionaryEntries(dst_, d))
            if (equalsNoCase(e.name, key)) {
                ObjStub* s = dst_.byHandle(e.handle);
                if (s && !s->erased()) return s;
            }
        return nullptr;
    };
    auto addEntry = [&](ObjStub* d, const std::string& key, int code, ObjStub* value) {
        pending_.push_back({d, key, code, value});
        pendingIndex_[{d, upperCase(key)}] = value;
    };

    if (dict == src_.rootDict) {
        int code = 350;
        std::string key = keyIn(src_, dict, target, &code);
        if (key.empty()) return;
        if (ObjStub* own = hostEntry(dst_.rootDict, key)) {
            map_[target] = own;
            return;
        }
        addEntry(dst_.rootDict, key, code, cloneObject(target, dst_.rootDict));
        return;
    }
    if (dict->owner != src_.rootDict) return;
    int code = 350;
    std::string key = keyIn(src_, src_.rootDict, dict, nullptr);
    std::string name = keyIn(src_, dict, target, &code);
    if (key.empty() || name.empty()) return;
    ObjStub* hostDict = hostEntry(dst_.rootDict, key);
    if (!hostDict) {
        // The host has no such dictionary: it takes the external one whole, which brings
        // this entry with it.
        if (!map_.count(dict)) resolveNamedObject(dict);
        return;
    }
    if (ObjStub* own = hostEntry(hostDict, name)) {
        map_[target] = own;
        return;
    }
    addEntry(hostDict, name, code, cloneObject(target, hostDict));
}

void XrefCopier::eraseStaleDependents() {
    std::string mark = upperCase(prefix_ + "|");
    for (TableKind k : kCopiedTables) {
        ObjStub* t = dst_.table(k);
        if (!t || !t->children) continue;
        for (ObjStub* r : *t->children)
            if (!r->erased() && !reused_.count(r) &&
                upperCase(dst_.recordName(r)).starts_with(mark))
                r->flags |= ObjStub::kErased;
    }
}

std::string XrefCopier::boundName(TableKind kind, const std::string& name) const {
    std::string base = withoutBars(name);
    for (int n = 0;; ++n) {
        std::string candidate = prefix_ + "$" + std::to_string(n) + "$" + base;
        if (!taken_[slot(kind)].count(upperCase(candidate))) return candidate;
    }
}

std::string XrefCopier::anonymousName(const std::string& name) {
    // "*D12" stays a "*D" block under the next number free in the host.
    std::size_t letters = 1;
    while (letters < name.size() && std::isalpha(static_cast<unsigned char>(name[letters])))
        ++letters;
    std::string stem = letters > 1 ? upperCase(name.substr(0, letters)) : "*U";
    int& n = anonymousCounters_[stem];
    std::string candidate;
    do candidate = stem + std::to_string(++n);
    while (taken_[slot(TableKind::BlockRecord)].count(candidate));
    return candidate;
}

void XrefCopier::translate(const Copy& c, std::string& out) const {
    // Read and written packed: most groups pass unchanged, and a bind translates every
    // object of the drawing.
    out.clear();
    std::string_view in = src_.packed(c.src);
    PackedCursor cursor(in.data(), in.size());
    TagRef t;
    if (!cursor.next(t)) return;
    bool entity = c.src->flags & ObjStub::kEntity;
    std::vector<NameGroup> groups = nameGroupsOf(t.value, entity);
    bool blockBegin = c.src->cls == AcDbBlockBegin::desc();
    // Records and the BLOCK records of blocks are renamed; other entities never are.
    const std::string* newName = nullptr;
    if (!entity || blockBegin)
        if (auto named = names_.find(c.dst); named != names_.end()) newName = &named->second;
    // A block record's group 70 counts units; its block's flags are on the BLOCK record.
    bool flagsHere = newName && c.src->cls != AcDbBlockTableRecord::desc();

    auto mapped = [&](std::string_view hex) -> ObjStub* {
        ObjStub* s = src_.byHandleText(hex);
        auto it = s ? map_.find(s) : map_.end();
        return it == map_.end() ? nullptr : it->second;
    };
    auto symbol = [&](TableKind k, std::string_view value) {
        auto it = symbolNames_[slot(k)].find(upperCase(value));
        return it == symbolNames_[slot(k)].end() ? std::string(value) : it->second;
    };

    out.reserve(in.size() + 16);
    appendPacked(out, t.code, t.value);
    bool sawOwner = false, sawName = false, sawName3 = false, sawFlags = false, xdata = false;
    int depth = 0;
    while (cursor.next(t)) {
        if (t.code == 1001) xdata = true;
        if (xdata) {
            if (t.code == 1003) {
                appendPacked(out, t.code, symbol(TableKind::Layer, t.value));
                continue;
            }
            if (t.code == 1005)
                if (ObjStub* m = mapped(t.value)) {
                    appendPacked(out, t.code, formatHandle(m->handle));
                    continue;
                }
            appendPacked(out, t.code, t.value);
            continue;
        }
        if (t.code == 102) {
            if (!t.value.empty() && t.value[0] == '{')
                ++depth;
            else if (t.value == "}" && depth > 0)
                --depth;
            appendPacked(out, t.code, t.value);
            continue;
        }
        if (isTranslatedHandleCode(t.code)) {
            if (t.code == 330 && depth == 0 && !sawOwner) {
                sawOwner = true;
                appendPacked(out, t.code, formatHandle(c.dst->owner ? c.dst->owner->handle : 0));
            } else if (ObjStub* m = mapped(t.value)) {
                appendPacked(out, t.code, formatHandle(m->handle));
            } else if (depth > 0 || t.code == 347 || t.code == 348 || t.code == 390) {
                continue;  // lists and optional references simply lose what stayed behind
            } else if (parseHandle(t.value) != 0) {
                appendPacked(out, t.code, "0");
            } else {
                appendPacked(out, t.code, t.value);
            }
            continue;
        }
        if (depth == 0 && newName) {
            if (t.code == 2 && !sawName) {
                sawName = true;
                appendPacked(out, t.code, *newName);
                continue;
            }
            if (blockBegin && t.code == 3 && !sawName3) {
                sawName3 = true;
                appendPacked(out, t.code, *newName);
                continue;
            }
            if (flagsHere && t.code == 70 && !sawFlags) {
                sawFlags = true;
                appendPacked(
                    out, t.code,
                    std::to_string(adjustedFlags(static_cast<int>(parseInt(t.value)), naming_)));
                continue;
            }
        }
        const NameGroup* name = nullptr;
        if (depth == 0)
            for (const NameGroup& g : groups)
                if (g.code == t.code) {
                    name = &g;
                    break;
                }
        if (name)
            appendPacked(out, t.code, symbol(name->kind, t.value));
        else
            appendPacked(out, t.code, t.value);
    }
}

void XrefCopier::applyPendingEntries() {
    for (const PendingEntry& p : pending_) {
        std::vector<Tag> t = dst_.unpack(p.dict);
        auto at = std::find_if(t.begin(), t.end(), [](const Tag& g) { return g.code == 1001; });
        at = t.insert(at, Tag{3, p.key});
        t.insert(at + 1, Tag{static_cast<std::int16_t>(p.code), formatHandle(p.value->handle)});
        dst_.setTags(p.dict, t);
    }
}

}  // namespace arxhost::db
