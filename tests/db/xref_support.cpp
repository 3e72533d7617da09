/*
 * These helpers let the external-reference tests read drawing state through the host's object API
 * without keeping anything open. Each query opens an object by id for read, takes the name, id,
 * type or group value it needs, and closes the object before returning. A failed open gives an
 * empty result instead of an error: a null id, an empty vector or string, or -1. copyPlan and
 * overlay set up the fixture drawing in a host database. blockFlags reaches into the database
 * implementation to find a block's BLOCK record.
 */
#include "xref_support.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "db/db_impl.h"

namespace kstv::test {

// std::filesystem::copy_file throws when the target already exists, so each name can be used only
// once per TempDir.
std::string copyPlan(const TempDir& dir, const std::string& name) {
    std::string path = dir.path(name);
    std::filesystem::copy_file(std::string(KSTV_FIXTURES) + "/xref/plan.dxf", path);
    return path;
}

// Leaves the insertion point and the other optional arguments null, unlike an overlay that is
// given a position.
Acad::ErrorStatus overlay(AcDbDatabase& db, const std::string& path, const char* blockName,
                          AcDbObjectId* block, AcDbObjectId* ref) {
    return acedXrefOverlay(path.c_str(), blockName, block, ref, nullptr, nullptr, nullptr, true,
                           &db);
}

AcDbObjectId recordNamed(AcDbObjectId table, const std::string& name) {
    AcDbSymbolTable* t = nullptr;
    AcDbObjectId id;
    if (acdbOpenObject(t, table, AcDb::kForRead) != Acad::eOk) return id;
    // The status of getAt is ignored; when no record has that name, id stays the null id.
    t->getAt(name.c_str(), id);
    t->close();
    return id;
}

std::vector<std::string> recordNames(AcDbObjectId table) {
    std::vector<std::string> names;
    AcDbSymbolTable* t = nullptr;
    if (acdbOpenObject(t, table, AcDb::kForRead) != Acad::eOk) return names;
    AcDbSymbolTableIterator* it = nullptr;
    t->newIterator(it);
    for (; !it->done(); it->step()) {
        AcDbSymbolTableRecord* r = nullptr;
        // A record that fails to open is skipped, so the list can be shorter than the table.
        if (it->getRecord(r) != Acad::eOk) continue;
        names.push_back(r->name());
        r->close();
    }
    delete it;
    t->close();
    return names;
}

std::string groupText(AcDbObjectId id, int code, int nth) {
    AcDbObject* o = nullptr;
    if (acdbOpenObject(o, id, AcDb::kForRead) != Acad::eOk) return {};
    // find gives a negative index when the object has no nth group with that code, and an empty
    // string is returned in that case.
    int i = o->tags().find(code, nullptr, nth);
    std::string v = i < 0 ? std::string() : o->tags().tags[static_cast<std::size_t>(i)].value;
    o->close();
    return v;
}

// The BLOCK record is not reached through the block table record itself. Its stub is looked up in
// the implementation's blockEnds map, keyed by the record's stub, and -1 means there is no entry
// or the entry is null.
int blockFlags(AcDbObjectId block) {
    auto& ends = block.database()->impl().blockEnds;
    auto it = ends.find(block.stub());
    if (it == ends.end() || !it->second.first) return -1;
    return std::stoi(groupText(AcDbObjectId(it->second.first), 70));
}

std::vector<AcDbObjectId> entitiesOf(AcDbObjectId block) {
    std::vector<AcDbObjectId> ids;
    AcDbBlockTableRecord* b = nullptr;
    if (acdbOpenObject(b, block, AcDb::kForRead) != Acad::eOk) return ids;
    AcDbBlockTableRecordIterator* it = nullptr;
    b->newIterator(it);
    for (; !it->done(); it->step()) ids.push_back(it->objectId());
    delete it;
    b->close();
    return ids;
}

std::string typeOf(AcDbObjectId id) {
    AcDbObject* o = nullptr;
    if (acdbOpenObject(o, id, AcDb::kForRead) != Acad::eOk) return {};
    std::string t = o->dxfRecordType();
    o->close();
    return t;
}

}  // namespace kstv::test
