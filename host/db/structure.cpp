// What every drawing holds, created where a file (or a new drawing) lacks it.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "arxhost/dbents.h"
#include "arxhost/dbsymtb.h"
#include "db/db_impl.h"
#include "db/object_access.h"
#include "db/templates.h"
#include "db/used_names.h"

namespace arxhost::db {

namespace {

// Puts the owner reference right after the record type, where DXF files keep it.
std::vector<Tag> withOwner(std::vector<Tag> tags, const ObjStub* owner) {
    // A table head names its table first.
    std::size_t at = tags.size() > 1 && tags[0].value == "TABLE" && tags[1].code == 2 ? 2 : 1;
    tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(at),
                Tag{330, owner ? formatHandle(owner->handle) : "0"});
    return tags;
}

ObjStub* makeObject(DbImpl& db, const AcRxClass* cls, ObjStub* owner, std::vector<Tag> tags,
                    bool child = true) {
    ObjStub* s = db.newStub(cls, owner);
    if (cls->isDerivedFrom(AcDbEntity::desc())) s->flags |= ObjStub::kEntity;
    db.setTags(s, withOwner(std::move(tags), owner));
    if (owner && child) db.addChild(owner, s);
    return s;
}

// A name is kept byte for byte: one a file spells with a zero byte inside stays whole.
std::vector<Tag> named(const AcRxClass* cls, std::string_view name) {
    std::vector<Tag> t = newRecordTags(cls);
    for (Tag& g : t)
        if (g.code == 2) {
            g.value = std::string(name);
            break;
        }
    return t;
}

void setGroup(std::vector<Tag>& t, int code, std::string value) {
    for (Tag& g : t)
        if (g.code == code) {
            g.value = std::move(value);
            return;
        }
    t.push_back({static_cast<std::int16_t>(code), std::move(value)});
}

// Dictionary entries as (name, handle text) pairs.
std::vector<std::pair<std::string, std::string>> entriesOf(const std::vector<Tag>& t) {
    std::vector<std::pair<std::string, std::string>> e;
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i].code == 3 && (t[i + 1].code == 350 || t[i + 1].code == 360))
            e.push_back({t[i].value, t[i + 1].value});
    return e;
}

ObjStub* dictEntry(DbImpl& db, ObjStub* dict, const char* key) {
    for (auto& [name, h] : entriesOf(db.unpack(dict)))
        if (equalsNoCase(name, key)) return db.byHandleText(h);
    return nullptr;
}

// The entry's object when it is a live object of the class (or derived), else null.
ObjStub* dictEntryOf(DbImpl& db, ObjStub* dict, const char* key, const AcRxClass* cls) {
    ObjStub* s = dictEntry(db, dict, key);
    return s && !s->erased() && s->cls && s->cls->isDerivedFrom(cls) ? s : nullptr;
}

// Points the key's entry at the object: an entry that led nowhere or to an object of
// another kind is pointed again rather than joined by a second entry of the same key,
// which would make every read of a saved file add one more.
void setDictEntry(DbImpl& db, ObjStub* dict, const char* key, ObjStub* value) {
    std::vector<Tag> t = db.unpack(dict);
    const std::string handle = formatHandle(value->handle);
    bool pointed = false;
    for (std::size_t i = 0; i + 1 < t.size() && !pointed; ++i)
        if (t[i].code == 3 && (t[i + 1].code == 350 || t[i + 1].code == 360) &&
            equalsNoCase(t[i].value, key)) {
            t[i + 1].value = handle;
            pointed = true;
        }
    if (!pointed) {
        // Entries go before the extended data, which end every record.
        auto at = std::find_if(t.begin(), t.end(), [](const Tag& g) { return g.code >= 1000; });
        at = t.insert(at, Tag{350, handle});
        t.insert(at, Tag{3, key});
    }
    db.setTags(dict, t);
}

}  // namespace

ObjStub* DbImpl::ensureBlock(const std::string& name, bool paper) {
    ObjStub* br = findRecord(TableKind::BlockRecord, name);
    if (!br)
        br = makeObject(*this, AcDbBlockTableRecord::desc(), table(TableKind::BlockRecord),
                        named(AcDbBlockTableRecord::desc(), name));
    auto& ends = blockEnds[br];
    if (!ends.first) {
        std::vector<Tag> b = newRecordTags(AcDbBlockBegin::desc());
        setGroup(b, 2, name);
        setGroup(b, 3, name);
        if (paper) b.insert(b.begin() + 2, Tag{67, "1"});
        ends.first = makeObject(*this, AcDbBlockBegin::desc(), br, std::move(b), false);
    }
    if (!ends.second) {
        std::vector<Tag> e = newRecordTags(AcDbBlockEnd::desc());
        if (paper) e.insert(e.begin() + 2, Tag{67, "1"});
        ends.second = makeObject(*this, AcDbBlockEnd::desc(), br, std::move(e), false);
    }
    return br;
}

void DbImpl::ensureStructure() {
    for (int k = 0; k < static_cast<int>(TableKind::Count); ++k) {
        if (tables[k]) continue;
        auto kind = static_cast<TableKind>(k);
        std::vector<Tag> t{{0, "TABLE"}, {2, tableName(kind)}, {100, "AcDbSymbolTable"}, {70, "0"}};
        if (kind == TableKind::DimStyle) {
            t.push_back({100, "AcDbDimStyleTable"});
            t.push_back({71, "0"});
        }
        tables[k] = makeObject(*this, tableClass(kind), nullptr, std::move(t), false);
    }

    auto ensureRecord = [&](TableKind k, const char* name,
                            void (*fill)(std::vector<Tag>&)) -> ObjStub* {
        if (ObjStub* r = findRecord(k, name)) return r;
        std::vector<Tag> t = named(tableRecordClass(k), name);
        if (fill) fill(t);
        return makeObject(*this, tableRecordClass(k), table(k), std::move(t));
    };
    ensureRecord(TableKind::VPort, "*Active", nullptr);
    ensureRecord(TableKind::Ltype, "ByBlock", nullptr);
    ensureRecord(TableKind::Ltype, "ByLayer", nullptr);
    ensureRecord(TableKind::Ltype, "Continuous",
                 [](std::vector<Tag>& t) { setGroup(t, 3, "Solid line"); });
    ensureRecord(TableKind::Layer, "0", nullptr);
    ensureRecord(TableKind::Style, "Standard", nullptr);
    ensureRecord(TableKind::AppId, "ACAD", nullptr);
    ensureRecord(TableKind::DimStyle, "Standard", nullptr);

    modelSpace = ensureBlock("*Model_Space", false);
    paperSpace = ensureBlock("*Paper_Space", true);

    // The named-object dictionary and the dictionaries every drawing has.
    if (!rootDict) {
        rootDict = makeObject(*this, AcDbDictionary::desc(), nullptr,
                              newRecordTags(AcDbDictionary::desc()), false);
        objects.insert(objects.begin(), rootDict);
    }
    auto ensureDict = [&](const char* key) -> ObjStub* {
        if (ObjStub* d = dictEntryOf(*this, rootDict, key, AcDbDictionary::desc())) return d;
        ObjStub* d = makeObject(*this, AcDbDictionary::desc(), rootDict,
                                newRecordTags(AcDbDictionary::desc()), false);
        objects.push_back(d);
        setDictEntry(*this, rootDict, key, d);
        return d;
    };
    ensureDict("ACAD_GROUP");
    ObjStub* mlstyles = ensureDict("ACAD_MLINESTYLE");
    if (!dictEntryOf(*this, mlstyles, "Standard", AcDbMlineStyle::desc())) {
        ObjStub* s = makeObject(*this, AcDbMlineStyle::desc(), mlstyles,
                                newRecordTags(AcDbMlineStyle::desc()), false);
        objects.push_back(s);
        setDictEntry(*this, mlstyles, "Standard", s);
    }
    ObjStub* layouts = ensureDict("ACAD_LAYOUT");
    auto ensureLayout = [&](const char* key, ObjStub* space, int order) {
        if (dictEntryOf(*this, layouts, key, AcDbLayout::desc())) return;
        std::vector<Tag> t = newRecordTags(AcDbLayout::desc());
        for (std::size_t i = 0; i < t.size(); ++i)
            if (t[i].code == 100 && t[i].value == "AcDbLayout") {
                t[i + 1].value = key;
                t[i + 3].value = std::to_string(order);
                break;
            }
        t.push_back({330, formatHandle(space->handle)});
        ObjStub* l = makeObject(*this, AcDbLayout::desc(), layouts, std::move(t), false);
        objects.push_back(l);
        setDictEntry(*this, layouts, key, l);
        // The block record names its layout.
        std::vector<Tag> br = unpack(space);
        bool has340 = false;
        for (Tag& g : br)
            if (g.code == 340) has340 = true;
        if (!has340) {
            auto at = std::find_if(br.begin(), br.end(), [](const Tag& g) {
                return g.code == 70 || g.code == 280 || g.code == 1001;
            });
            br.insert(at, Tag{340, formatHandle(l->handle)});
            setTags(space, br);
        }
    };
    ensureLayout("Model", modelSpace, 0);
    ensureLayout("Layout1", paperSpace, 1);
}

namespace {
// Names are short: their words mixed by multiplication, the length in the seed.
std::uint64_t hashOfName(std::string_view s) {
    std::uint64_t h = s.size() * 0x9E3779B97F4A7C15ull;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    std::uint64_t w = 0;
    std::memcpy(&w, s.data() + i, s.size() - i);
    h = (h ^ w) * 0x94D049BB133111EBull;
    return (h ^ (h >> 29)) | 1;  // never 0, which marks a free slot
}
}  // namespace

bool NamesSeen::first(std::string_view name) {
    if (name == last_) return false;
    last_ = name;
    const std::uint64_t h = hashOfName(name);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.hash == 0) {
            s = {h, name};
            if (++used_ * 2 > slots_.size()) grow();
            break;
        }
        if (s.hash == h && s.name == name) return false;
    }
    return folded_.insert(upperCase(name)).second;
}

void NamesSeen::grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.hash == 0) continue;
        std::size_t i = s.hash & mask;
        while (slots_[i].hash != 0) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

void UsedNames::gather(const DbImpl& db) {
    // The walk only reads: the pool hands out its stubs without a const form.
    const_cast<DbImpl&>(db).stubs.forEachFrom(walked_, [&](const ObjStub& s) {
        if (s.erased()) return;
        // An entity's first layer group before its extended data.
        if (s.flags & ObjStub::kEntity) {
            PackedCursor c(db.arena.at(s.tagRef), s.tagSize);
            TagRef t{};
            while (c.next(t) && t.code != 8 && t.code < 1000) {
            }
            if (t.code == 8 && !t.value.empty() && layersSeen_.first(t.value))
                layers_.push_back(t.value);
        }
        if (!s.cls) return;
        // Whether a class is a block reference, worked out once per class.
        const std::size_t number = s.cls.number;
        if (number >= isReference_.size()) isReference_.resize(number + 1, kUnknown);
        if (isReference_[number] == kUnknown)
            isReference_[number] = s.cls->isDerivedFrom(AcDbBlockReference::desc()) ? kYes : kNo;
        if (isReference_[number] == kNo) return;
        PackedCursor c(db.arena.at(s.tagRef), s.tagSize);
        TagRef t{};
        while (c.next(t) && t.code != 2 && t.code < 1000) {
        }
        if (t.code == 2 && !t.value.empty() && blocksSeen_.first(t.value))
            blocks_.push_back(t.value);
    });
    walked_ = db.stubs.count();
}

void UsedNames::complete(DbImpl& db) {
    gather(db);
    // Looked up only now: a table or a block may come after the entities that name it.
    std::vector<std::string> missingLayers, missingBlocks;
    for (std::string_view name : layers_)
        if (!db.findRecord(TableKind::Layer, name)) missingLayers.emplace_back(name);
    for (std::string_view name : blocks_)
        if (!db.findRecord(TableKind::BlockRecord, name)) missingBlocks.emplace_back(name);
    for (const std::string& name : missingLayers)
        makeObject(db, tableRecordClass(TableKind::Layer), db.table(TableKind::Layer),
                   named(tableRecordClass(TableKind::Layer), name));
    for (const std::string& name : missingBlocks) {
        db.ensureBlock(name, false);
        if (db.audit.size() < 1000)
            db.audit.push_back(db.fileName + ": block " + name +
                               " is inserted but not defined: it is defined empty");
    }
}

}  // namespace arxhost::db
