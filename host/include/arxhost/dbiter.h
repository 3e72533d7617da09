// Iterators over the entities of a block, the vertices of a polyline and the attributes
// of a block reference. They start at the first member and skip erased ones.
#pragma once

#include <vector>

#include "arxhost/acadstatus.h"
#include "arxhost/dbid.h"

class AcDbObject;
class AcDbEntity;

class AcDbObjectIterator {
public:
    explicit AcDbObjectIterator(std::vector<AcDbObjectId> ids, bool skipErased = true);
    bool done() const { return pos_ >= ids_.size(); }
    void step();
    void start() {
        pos_ = 0;
        skip();
    }
    AcDbObjectId objectId() const { return done() ? AcDbObjectId() : ids_[pos_]; }
    // Opens the current member; the caller closes it.
    Acad::ErrorStatus getEntity(AcDbEntity*& ent, AcDb::OpenMode mode = AcDb::kForRead,
                                bool openErased = false) const;
    AcDbEntity* entity() const;  // opened for read; null on failure

private:
    void skip();
    std::vector<AcDbObjectId> ids_;
    std::size_t pos_ = 0;
    bool skipErased_;
};

using AcDbBlockTableRecordIterator = AcDbObjectIterator;
