// Opening objects by id and the group-list view of entities (entity names, entget).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "arxhost/acadstatus.h"
#include "arxhost/dbid.h"
#include "arxhost/dbobject.h"
#include "arxhost/resbuf.h"

class AcDbObject;
class AcDbEntity;

Acad::ErrorStatus acdbOpenObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode,
                                 bool openErased = false);
Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased = false);
Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& ent, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased = false);
template <class T>
Acad::ErrorStatus acdbOpenObject(T*& obj, AcDbObjectId id, AcDb::OpenMode mode,
                                 bool openErased = false) {
    AcDbObject* o = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(o, id, mode, openErased);
    if (es != Acad::eOk) return es;
    obj = T::cast(o);
    if (!obj) {
        o->close();
        return Acad::eNotThatKindOfClass;
    }
    return Acad::eOk;
}

Acad::ErrorStatus acdbGetAdsName(ads_name& name, AcDbObjectId id);
Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name);

// The entity's groups in the order its DXF record holds them: -1 (its name) first, then
// 0 (type), 5 (handle), the rest; a point's coordinate groups as one point group;
// references (320-369, 480-481) as entity names; no extended data. Null when the name does
// not name a live object. The caller releases the chain with acutRelRb.
resbuf* acdbEntGet(const ads_name ent);
// The same with the extended data of the named applications ("*" for all) appended.
resbuf* acdbEntGetX(const ads_name ent, const resbuf* apps);

// Whether two entities (of one drawing or of two) are stored alike, so that acdbEntGetX
// gives both the same groups but for the names, whose targets carry the same handles: the
// same handle and class, the same groups with the same texts in the same order (extended
// data included), the same owning entity, and each reference names an object in both
// drawings or in neither. False too, so that the caller looks at the values itself, when
// `comparable` (where given) refuses a group's code, or when a real's text may give a
// number that is not finite. Far cheaper than reading both entities' groups.
bool arxhostEntitiesStoredAlike(const ads_name a, const ads_name b, bool (*comparable)(int code));

// Hands out an entity's groups one at a time, exactly as acdbEntGet does, followed when
// asked by the extended data of all applications as xData() gives them; nothing is
// built, so a caller that stops at the first group it needs reads no further. The group
// next() fills (its text or binary chunk included, rbnext null) stays valid until the
// following call or the reader's end. The reader reads the database's own copy of the
// groups: the entity must not change while it is read.
namespace arxhost::db {
class EntityDescription;
}

class AcDbEntityGroupReader {
  public:
    AcDbEntityGroupReader(const ads_name ent, bool withXdata);
    ~AcDbEntityGroupReader();
    AcDbEntityGroupReader(const AcDbEntityGroupReader&) = delete;
    AcDbEntityGroupReader& operator=(const AcDbEntityGroupReader&) = delete;

    // False when the name does not name a live object (where acdbEntGet gives null).
    bool valid() const { return stub_ != nullptr; }
    // Fills group with the next group; false after the last.
    bool next(resbuf& group);

  private:
    enum class Stage : unsigned char { Name, Type, Handle, Groups, SkipToXdata, Xdata, End };
    const void* stub_ = nullptr;
    std::unique_ptr<arxhost::db::EntityDescription> description_;
    std::size_t described_ = 0;  // the description's groups handed out
    const char* at_ = nullptr;   // the packed extended data still to read
    const char* end_ = nullptr;
    // A group read ahead while looking for a point's y and z.
    int pendingCode_ = 0;
    const char* pendingValue_ = nullptr;
    std::size_t pendingSize_ = 0;
    bool havePending_ = false;
    bool withXdata_ = false;
    Stage stage_ = Stage::End;
    std::string value_;  // the text or binary chunk of the last group
};
