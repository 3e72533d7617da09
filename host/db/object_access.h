// Opening and closing objects: the one place that knows the open rules.
#pragma once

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
};

// The groups a new object of this class starts with.
std::vector<Tag> newRecordTags(const AcRxClass* cls);

}  // namespace arxhost::db
