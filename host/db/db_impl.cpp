/*
 * Implements DbImpl's object store and header. Stubs get unique handles, their groups are packed
 * into the arena and read back with PackedCursor, and the header is a flat group list indexed by
 * variable name. setTags, setPacked and both header setters bump the change count that changed()
 * and extentsCurrent() compare against. Symbol-table records are found by walking the table stub's
 * children and reading their name group where it is stored.
 */
#include "db/db_impl.h"

#include <algorithm>

#include "arxhost/dbents.h"
#include "arxhost/dbsymtb.h"
#include "db/templates.h"

namespace arxhost::db {

namespace {
struct TableInfo {
    const char* name;
    const AcRxClass* (*table)();
    const AcRxClass* (*record)();
};
// Rows follow the TableKind order because the accessors below index this array by the enum's
// value.
const TableInfo kTables[] = {
    {"VPORT", &AcDbViewportTable::desc, &AcDbViewportTableRecord::desc},
    {"LTYPE", &AcDbLinetypeTable::desc, &AcDbLinetypeTableRecord::desc},
    {"LAYER", &AcDbLayerTable::desc, &AcDbLayerTableRecord::desc},
    {"STYLE", &AcDbTextStyleTable::desc, &AcDbTextStyleTableRecord::desc},
    {"VIEW", &AcDbViewTable::desc, &AcDbViewTableRecord::desc},
    {"UCS", &AcDbUCSTable::desc, &AcDbUCSTableRecord::desc},
    {"APPID", &AcDbRegAppTable::desc, &AcDbRegAppTableRecord::desc},
    {"DIMSTYLE", &AcDbDimStyleTable::desc, &AcDbDimStyleTableRecord::desc},
    {"BLOCK_RECORD", &AcDbBlockTable::desc, &AcDbBlockTableRecord::desc},
};
}  // namespace

const char* tableName(TableKind k) { return kTables[static_cast<int>(k)].name; }
const char* tableRecordType(TableKind k) { return kTables[static_cast<int>(k)].name; }
const AcRxClass* tableClass(TableKind k) { return kTables[static_cast<int>(k)].table(); }
const AcRxClass* tableRecordClass(TableKind k) { return kTables[static_cast<int>(k)].record(); }

ObjStub* DbImpl::newStub(const AcRxClass* cls, ObjStub* owner, std::uint64_t handle) {
    ObjStub* s = stubs.make();
    s->cls = cls;
    s->owner = owner;
    // A requested handle that is zero or already taken is replaced by the next free one, and the
    // loop skips any that collide.
    if (handle == 0 || !handles.insert(handle, s)) {
        handle = takeHandle();
        while (!handles.insert(handle, s)) handle = takeHandle();
    }
    s->handle = handle;
    // Keeps nextHandle above every handle placed: a stub read with handle 0x2A while nextHandle is
    // 5 moves it to 0x2B.
    if (handle >= nextHandle) nextHandle = handle + 1;
    return s;
}

void DbImpl::setPacked(ObjStub* s, std::string_view bytes) {
    ++changes;
    // The stub now points at the new copy; the earlier bytes are not released here.
    s->tagRef = arena.store(bytes);
    s->tagSize = static_cast<std::uint32_t>(bytes.size());
}

void DbImpl::setTags(ObjStub* s, const std::vector<Tag>& tags) {
    std::string bytes;
    packTags(tags, bytes);
    setPacked(s, bytes);
}

std::vector<Tag> DbImpl::unpack(const ObjStub* s) const {
    std::vector<Tag> out;
    PackedCursor c(arena.at(s->tagRef), s->tagSize);
    TagRef t;
    while (c.next(t)) out.push_back({static_cast<std::int16_t>(t.code), std::string(t.value)});
    return out;
}

ObjStub* DbImpl::byHandleText(std::string_view hex) const { return handles.find(parseHandle(hex)); }

void DbImpl::addChild(ObjStub* owner, ObjStub* child) {
    // A child list is allocated only when a stub gets its first child, which is why findRecord
    // treats a null list as no records.
    if (!owner->children) owner->children = new std::vector<ObjStub*>();
    owner->children->push_back(child);
}

std::size_t DbImpl::headerValue(std::string_view name) const {
    auto it = headerIndex.find(upperCase(name));
    // The index points at the 9 group that holds the name, so the first value is the group after
    // it.
    return it == headerIndex.end() ? std::string::npos : it->second + 1;
}

void DbImpl::setHeader(std::string_view name, int code, std::string value) {
    ++changes;
    std::string key = upperCase(name);
    auto it = headerIndex.find(key);
    if (it != headerIndex.end()) {
        std::size_t i = it->second + 1;
        // When a value group follows, it is overwritten in place. Otherwise (another 9 group, or
        // the end) a value is inserted, and every name at or after that position moves up by one.
        if (i < header.size() && header[i].code != 9) {
            header[i].code = static_cast<std::int16_t>(code);
            header[i].value = std::move(value);
            return;
        }
        header.insert(header.begin() + static_cast<std::ptrdiff_t>(i),
                      Tag{static_cast<std::int16_t>(code), std::move(value)});
        for (auto& [k, v] : headerIndex)
            if (v >= i) ++v;
        return;
    }
    // A new variable goes at the end as a name group followed by one value.
    headerIndex[key] = header.size();
    header.push_back({9, key});
    header.push_back({static_cast<std::int16_t>(code), std::move(value)});
}

void DbImpl::setHeaderValues(std::string_view name, std::vector<Tag> values) {
    ++changes;
    std::string key = upperCase(name);
    auto it = headerIndex.find(key);
    if (it == headerIndex.end()) {
        headerIndex[key] = header.size();
        header.push_back({9, key});
        header.insert(header.end(), values.begin(), values.end());
        return;
    }
    // The old values run up to the next 9 group or the end. Replacing three values with one gives
    // a shift of -2, applied to every name stored after this one.
    std::size_t first = it->second + 1, last = first;
    while (last < header.size() && header[last].code != 9) ++last;
    header.erase(header.begin() + static_cast<std::ptrdiff_t>(first),
                 header.begin() + static_cast<std::ptrdiff_t>(last));
    header.insert(header.begin() + static_cast<std::ptrdiff_t>(first), values.begin(), values.end());
    std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(values.size()) -
                           static_cast<std::ptrdiff_t>(last - first);
    for (auto& [k, v] : headerIndex)
        if (v > it->second) v = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(v) + shift);
}

bool DbImpl::storedValue(const ObjStub* s, int code, std::string_view& value) const {
    PackedCursor c(arena.at(s->tagRef), s->tagSize);
    TagRef t;
    while (c.next(t)) {
        // Only the first group with the code is reported; later ones are not reached.
        if (t.code == code) {
            value = t.value;
            return true;
        }
    }
    return false;
}

std::string DbImpl::recordName(const ObjStub* s) const {
    std::string_view name;
    return storedValue(s, 2, name) ? std::string(name) : std::string();
}

ObjStub* DbImpl::findRecord(TableKind k, std::string_view name) const {
    ObjStub* t = table(k);
    if (!t || !t->children) return nullptr;
    // The names are compared where they are stored, with no copy per record.
    for (ObjStub* r : *t->children) {
        if (r->erased()) continue;
        std::string_view stored;  // a record without a name stands for the empty one
        storedValue(r, 2, stored);
        // The first match in child order wins, so of two names differing only in case, the earlier
        // one is found.
        if (equalsNoCase(stored, name)) return r;
    }
    return nullptr;
}

}  // namespace arxhost::db
