// Opening and closing objects: the one place that knows the open rules.
#pragma once

#include <string>

#include "arxhost/dbobject.h"
#include "db/db_impl.h"

namespace arxhost::db {

class ObjectAccess {
public:
    static Acad::ErrorStatus open(AcDbObject*& obj, ObjStub* s, AcDb::OpenMode mode,
                                  bool openErased);
    // Gives a new object (made with new) its place in a database; it stays open for write.
    static Acad::ErrorStatus attach(AcDbObject* obj, DbImpl& db, ObjStub* owner);
    static DbImpl* dbOf(const AcDbObject* o);
    // The value of the object's first group of the code, read from its stored groups
    // without unpacking them; false (nothing read) when it has none or holds groups of
    // its own (written or new), which only tags() shows.
    static bool firstStoredValue(const AcDbObject* o, int code, std::string_view& value);
    // Replaces the stored groups of an object open for write with what `rewrite` makes of
    // them (it answers false when they stay as they are), as long as nothing was written
    // through the object's own group list yet; false, with nothing done, once it was.
    template <class Rewrite>
    static bool rewriteStored(AcDbObject* obj, Rewrite&& rewrite);
};

template <class Rewrite>
bool ObjectAccess::rewriteStored(AcDbObject* obj, Rewrite&& rewrite) {
    DbImpl* db = dbOf(obj);
    if (!db || obj->owned_ || !obj->isWriteEnabled()) return false;
    std::string bytes;
    if (rewrite(db->packed(obj->stub_), bytes)) {
        db->setPacked(obj->stub_, bytes);
        obj->view_.reset();
    } else {
        ++db->changes;  // a write counts as a change even when it writes what was there
    }
    return true;
}

// The groups a new object of this class starts with.
std::vector<Tag> newRecordTags(const AcRxClass* cls);

}  // namespace arxhost::db
