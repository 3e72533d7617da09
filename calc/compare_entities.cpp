// Two matched entities are walked group by group as acdbEntGet lists them. Nothing here
// allocates beyond what the host's iterators need: the walk keeps its state in a few
// flags and compares texts in place.
#include "compare_entities.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "CL_job.h"
#include "CL_main.h"
#include "arxhost/aced.h"
#include "arxhost/db.h"
#include "compare_group_kinds.h"
#include "compare_text.h"

namespace {

// An entity opened here, closed on every way out.
class OpenedEntity {
  public:
    OpenedEntity() = default;
    ~OpenedEntity() {
        if (entity_) entity_->close();
    }
    OpenedEntity(const OpenedEntity&) = delete;
    OpenedEntity& operator=(const OpenedEntity&) = delete;
    AcDbEntity*& slot() { return entity_; }
    AcDbEntity* get() const { return entity_; }
    bool Close() {
        AcDbEntity* entity = entity_;
        entity_ = nullptr;
        return entity->close() == Acad::eOk;
    }

  private:
    AcDbEntity* entity_ = nullptr;
};

// What the class of a compared pair changes in the walk (both have the same class).
enum Trait : unsigned {
    kHatch = 1u << 0,            // 10 and 11 after the first 10 are 2D
    kImage = 1u << 1,            // 13 and 14 are 2D
    kLightweightPoly = 1u << 2,  // 10 is 2D
    kLeader = 1u << 3,           // 74 and 75: the hook line
    kMText = 1u << 4,            // 42 and 43 skipped
    kDimension = 1u << 5,        // 2 skipped (its anonymous block)
    kBlockReference = 1u << 6,   // 2 skipped after an anonymous old name; has attributes
    kModelerData = 1u << 7,      // 1 and 3 skipped (solid modeller data)
    kVertexOwner = 1u << 8,      // has vertices
};

unsigned ComputeTraits(const AcRxClass* cls) {
    auto is = [cls](const AcRxClass* base) { return cls->isDerivedFrom(base); };
    unsigned traits = 0;
    if (is(AcDbHatch::desc())) traits |= kHatch;
    if (is(AcDbImage::desc())) traits |= kImage;
    if (is(AcDbPolyline::desc())) traits |= kLightweightPoly;
    if (is(AcDbLeader::desc())) traits |= kLeader;
    if (is(AcDbMText::desc())) traits |= kMText;
    if (is(AcDbDimension::desc())) traits |= kDimension;
    if (is(AcDbBlockReference::desc())) traits |= kBlockReference;
    if (is(AcDb3dSolid::desc()) || is(AcDbBody::desc()) || is(AcDbRegion::desc()))
        traits |= kModelerData;
    if (is(AcDb2dPolyline::desc()) || is(AcDb3dPolyline::desc()) || is(AcDbPolyFaceMesh::desc()) ||
        is(AcDbPolygonMesh::desc()))
        traits |= kVertexOwner;
    return traits;
}

// A drawing uses few classes, and owners alternate with their vertices or attributes; a
// small cache spares the walk up the class tree for every entity.
unsigned TraitsOf(const AcRxClass* cls) {
    struct Slot {
        const AcRxClass* cls = nullptr;
        unsigned traits = 0;
    };
    static Slot cache[16];
    Slot& slot = cache[(reinterpret_cast<std::uintptr_t>(cls) >> 4) & 15];
    if (slot.cls != cls) slot = {cls, ComputeTraits(cls)};
    return slot.traits;
}

// The state of one walk over a pair of lists.
struct Walk {
    unsigned traits;
    double precision;
    bool hookLineChanged = false;
    bool metGroup10 = false;
    int unknownCode = 0;  // the group that stopped the walk with an internal error
};

enum class Verdict { Equal, Differ, Failed };

Verdict Of(bool equal) { return equal ? Verdict::Equal : Verdict::Differ; }

// A difference that is not a number (NaN) is never within.
bool Within(double a, double b, double precision) { return std::fabs(a - b) <= precision; }

bool FlatPoint(const Walk& walk, int code) {
    if ((walk.traits & kHatch) && (code == 10 || code == 11)) return walk.metGroup10;
    if ((walk.traits & kImage) && (code == 13 || code == 14)) return true;
    return (walk.traits & kLightweightPoly) && code == 10;
}

bool TextSkipped(const Walk& walk, int code, const char* oldText) {
    if (code == 2) {
        if (walk.traits & kDimension) return true;
        if ((walk.traits & kBlockReference) && oldText && oldText[0] == '*') return true;
    }
    return (walk.traits & kModelerData) && (code == 1 || code == 3);
}

// The entity name null (the host's name for a reference that leads nowhere) stands for
// the null id; any other name must convert.
bool IdOfName(const ads_name name, AcDbObjectId& id, int location) {
    if (name[0] == 0 && name[1] == 0) {
        id = AcDbObjectId::kNull;
        return true;
    }
    if (acdbGetObjectId(id, name) == Acad::eOk) return true;
    FailInternal(kUnitNew, location);
    return false;
}

// References of the two drawings are alike when their targets carry the same handle. The
// handle comes with the id, so the targets need not be opened (an erased target, which a
// reference may still name, then compares like any other).
Verdict SameTarget(const resbuf* oldGroup, const resbuf* newGroup) {
    AcDbObjectId oldId, newId;
    if (!IdOfName(oldGroup->resval.rlname, oldId, 9405)) return Verdict::Failed;
    if (!IdOfName(newGroup->resval.rlname, newId, 9406)) return Verdict::Failed;
    if (oldId.isNull() || newId.isNull()) return Of(oldId.isNull() && newId.isNull());
    return Of(oldId.handle() == newId.handle());
}

Verdict ComparePair(Walk& walk, const resbuf* o, const resbuf* n) {
    const int code = o->restype;
    if (code != n->restype) return Verdict::Differ;
    const ads_u_val& a = o->resval;
    const ads_u_val& b = n->resval;

    if (walk.traits & kLeader) {
        // A leader without a hook line reports a direction for it that may change freely.
        if (code == 74 && a.rint != b.rint) {
            walk.hookLineChanged = true;
            return Verdict::Equal;
        }
        if (code == 75 && walk.hookLineChanged) return Of(a.rint == 0 && b.rint == 0);
    }
    if ((walk.traits & kMText) && (code == 42 || code == 43)) return Verdict::Equal;

    const bool flat = FlatPoint(walk, code);
    if (code == 10) walk.metGroup10 = true;
    switch (GroupKindOf(code)) {
        case GroupKind::Unknown:
            walk.unknownCode = code;
            FailInternal(kUnitNew, 9404);
            return Verdict::Failed;
        case GroupKind::None:
            return Verdict::Equal;
        case GroupKind::Text:
            if (TextSkipped(walk, code, a.rstring)) return Verdict::Equal;
            return Of(EqualNoCase(a.rstring, b.rstring));
        case GroupKind::Point:
            return Of(Within(a.rpoint[0], b.rpoint[0], walk.precision) &&
                      Within(a.rpoint[1], b.rpoint[1], walk.precision) &&
                      (flat || Within(a.rpoint[2], b.rpoint[2], walk.precision)));
        case GroupKind::Real:
            return Of(Within(a.rreal, b.rreal, walk.precision));
        case GroupKind::Short:
            return Of(a.rint == b.rint);
        case GroupKind::Long:
            return Of(a.rlong == b.rlong);
        case GroupKind::Name:
            return SameTarget(o, n);
    }
    return Verdict::Differ;
}

// Walks both entities' groups in step until the first unequal pair or the end of either.
Verdict WalkGroups(Walk& walk, AcDbEntityGroupReader& o, AcDbEntityGroupReader& n) {
    resbuf a, b;
    for (;;) {
        const bool haveOld = o.next(a);
        const bool haveNew = n.next(b);
        if (!haveOld || !haveNew) return Of(!haveOld && !haveNew);
        Verdict pair = ComparePair(walk, &a, &b);
        if (pair != Verdict::Equal) return pair;
    }
}

// The vertices or attributes of an entity; null for one that has none.
AcDbObjectIterator* SubEntities(AcDbEntity* entity) {
    if (auto* p = AcDb2dPolyline::cast(entity)) return p->vertexIterator();
    if (auto* p = AcDb3dPolyline::cast(entity)) return p->vertexIterator();
    if (auto* p = AcDbPolyFaceMesh::cast(entity)) return p->vertexIterator();
    if (auto* p = AcDbPolygonMesh::cast(entity)) return p->vertexIterator();
    if (auto* p = AcDbBlockReference::cast(entity)) return p->attributeIterator();
    return nullptr;
}

// The group lists of both entities, walked in step; the extended data (when the job
// compares it) continue each list. The groups are read one at a time, as acdbEntGet
// would list them: most pairs of a revision are equal, and the lists would be built
// only to be walked once. Where one list is longer, the other's extended data (codes
// of 1000 and up) or its end meets one of its groups: unequal either way.
Verdict CompareGroups(AcDbEntity* oldEntity, AcDbEntity* newEntity, Walk& walk) {
    ads_name oldName, newName;
    if (acdbGetAdsName(oldName, oldEntity->objectId()) != Acad::eOk) {
        FailInternal(kUnitNew, 9401);
        return Verdict::Failed;
    }
    if (acdbGetAdsName(newName, newEntity->objectId()) != Acad::eOk) {
        FailInternal(kUnitNew, 9402);
        return Verdict::Failed;
    }
    const bool xdata = CalcState().compareXdata;
    AcDbEntityGroupReader oldGroups(oldName, xdata);
    AcDbEntityGroupReader newGroups(newName, xdata);
    if (!oldGroups.valid() || !newGroups.valid()) {
        FailInternal(kUnitNew, 9403);
        return Verdict::Failed;
    }
    return WalkGroups(walk, oldGroups, newGroups);
}

}  // namespace

int CompareEntities(AcDbEntity* oldEntity, AcDbEntity* newEntity, int& equal) {
    equal = 0;
    if (!oldEntity || !newEntity) {
        FailInternal(kUnitNew, 9400);
        return 0;
    }
    Walk walk{TraitsOf(oldEntity->isA()), CalcState().precision};
    Verdict verdict = CompareGroups(oldEntity, newEntity, walk);
    if (verdict == Verdict::Failed) {
        // The internal error text names only the step; the host's command line shows
        // which entity and which group, for whoever has to find it in the drawing.
        if (walk.unknownCode)
            acutPrintf("\nThe comparison stopped at entity %s of the old drawing: group %d.\n",
                       oldEntity->handle().toString().c_str(), walk.unknownCode);
        return 0;
    }
    if (verdict == Verdict::Differ) return 1;
    if (walk.traits & (kVertexOwner | kBlockReference)) {
        std::unique_ptr<AcDbObjectIterator> oldSubs(SubEntities(oldEntity));
        std::unique_ptr<AcDbObjectIterator> newSubs(SubEntities(newEntity));
        return CompareSubEntities(oldSubs.get(), newSubs.get(), equal);
    }
    equal = 1;
    return 1;
}

int CompareSubEntities(AcDbObjectIterator* oldIterator, AcDbObjectIterator* newIterator,
                       int& equal) {
    equal = 0;
    if (!oldIterator || !newIterator) {
        FailInternal(kUnitNew, 9410);
        return 0;
    }
    for (; !oldIterator->done() && !newIterator->done(); oldIterator->step(), newIterator->step()) {
        OpenedEntity oldSub, newSub;
        if (oldIterator->getEntity(oldSub.slot(), AcDb::kForRead) != Acad::eOk) {
            FailInternal(kUnitNew, 9411);
            return 0;
        }
        if (newIterator->getEntity(newSub.slot(), AcDb::kForRead) != Acad::eOk) {
            FailInternal(kUnitNew, 9412);
            return 0;
        }
        // A vertex or attribute made anew under another handle is a change of its owner.
        int same = oldSub.get()->handle() == newSub.get()->handle();
        if (same && !CompareEntities(oldSub.get(), newSub.get(), same)) return 0;
        if (!oldSub.Close()) {
            FailInternal(kUnitNew, 9413);
            return 0;
        }
        if (!newSub.Close()) {
            FailInternal(kUnitNew, 9414);
            return 0;
        }
        if (!same) return 1;
    }
    equal = oldIterator->done() && newIterator->done();
    return 1;
}
