// Opening objects by id and the group-list view of entities (entity names, entget).
#pragma once

#include "arxhost/acadstatus.h"
#include "arxhost/dbobject.h"
#include "arxhost/dbid.h"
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
