// Two matched entities are walked group by group as acdbEntGet lists them. Nothing here
// allocates beyond what the host's iterators need: the walk keeps its state in a few
// flags and compares texts in place.
#include "compare_entities.h"

#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "CL_job.h"
#include "CL_main.h"
#include "arxhost/aced.h"
#include "arxhost/db.h"
#include "compare_group_kinds.h"
#include "compare_text.h"
#include "group_alignment.h"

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
// small cache spares the walk up the class tree for every entity. One per thread, as
// the matching compares on two.
unsigned TraitsOf(const AcRxClass* cls) {
    struct Slot {
        const AcRxClass* cls = nullptr;
        unsigned traits = 0;
    };
    // By the host's number of the class: the classes' addresses share their low bits.
    thread_local Slot cache[64];
    Slot& slot = cache[cls->number() & 63];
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

// Groups whose values the comparison passes over, whatever they are.
bool NotCompared(const Walk& walk, const resbuf* group, GroupKind kind) {
    const int code = group->restype;
    if ((walk.traits & kMText) && (code == 42 || code == 43)) return true;
    if (kind == GroupKind::None) return true;
    return kind == GroupKind::Text && TextSkipped(walk, code, group->resval.rstring);
}
bool NotCompared(const Walk& walk, const resbuf* group) {
    return NotCompared(walk, group, GroupKindOf(group->restype));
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

    const bool flat = FlatPoint(walk, code);
    if (code == 10) walk.metGroup10 = true;
    const GroupKind kind = GroupKindOf(code);
    if (NotCompared(walk, o, kind)) return Verdict::Equal;
    switch (kind) {
        case GroupKind::Unknown:
            walk.unknownCode = code;
            FailInternal(kUnitNew, 9404);
            return Verdict::Failed;
        case GroupKind::None:
            return Verdict::Equal;
        case GroupKind::Text:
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

bool WalkKnows(int code) { return GroupKindOf(code) != GroupKind::Unknown; }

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
    // Most pairs of a revision are stored byte for byte alike; their lists are then equal
    // without being read, unless a value could be unequal to itself (a precision below
    // zero, a number that is not finite) or a group would stop the walk.
    if (walk.precision >= 0 && arxhostEntitiesStoredAlike(oldName, newName, WalkKnows))
        return Verdict::Equal;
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
        // which entity and which group, for whoever has to find it in the drawing (once:
        // not where the failure is held for the job's thread to redo).
        if (walk.unknownCode && !FailuresAreHeld())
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

// --- the list of differing groups -------------------------------------------------------

namespace {

// The groups of one entity as the comparison reads them, kept with their texts.
struct KeptGroups {
    std::string recordType;
    std::vector<resbuf> groups;
    std::deque<std::string> texts;  // a deque, so a text's address stays as more are kept
    std::vector<std::size_t> app;   // per group: the index of its 1001 group, or kNoApp
    static constexpr std::size_t kNoApp = static_cast<std::size_t>(-1);

    std::string_view appOf(std::size_t i) const {
        if (app[i] == kNoApp) return {};
        const char* name = groups[app[i]].resval.rstring;
        return name ? name : "";
    }
    const resbuf* find(int code) const {
        for (const resbuf& g : groups)
            if (g.restype == code) return &g;
        return nullptr;
    }
};

bool Keep(AcDbEntity* entity, KeptGroups& kept, int location) {
    ads_name name;
    if (acdbGetAdsName(name, entity->objectId()) != Acad::eOk) {
        FailInternal(kUnitNew, location);
        return false;
    }
    AcDbEntityGroupReader reader(name, CalcState().compareXdata);
    if (!reader.valid()) {
        FailInternal(kUnitNew, location);
        return false;
    }
    kept.recordType = entity->dxfRecordType();
    std::size_t app = KeptGroups::kNoApp;
    resbuf group;
    while (reader.next(group)) {
        resbuf copy = group;
        copy.rbnext = nullptr;
        switch (acutRbKind(group.restype)) {
            case RbKind::Text:
            case RbKind::Handle:
                if (group.resval.rstring) {
                    copy.resval.rstring = kept.texts.emplace_back(group.resval.rstring).data();
                }
                break;
            case RbKind::Binary:
                copy.resval.rbinary = {0, nullptr};  // never compared
                break;
            default:
                break;
        }
        if (group.restype == 1001) app = kept.groups.size();
        kept.app.push_back(group.restype >= 1000 ? app : KeptGroups::kNoApp);
        kept.groups.push_back(copy);
    }
    return true;
}

// What the walk in step knows when it reaches a group: whether a group 10 came before
// it, and whether the leader's hook line groups differed.
struct WalkContext {
    const Walk& base;
    std::vector<bool> oldMet10;
    bool hookLineChanged = false;

    Walk At(std::size_t oldIndex) const {
        Walk walk = base;
        walk.metGroup10 = oldIndex < oldMet10.size() && oldMet10[oldIndex];
        walk.hookLineChanged = hookLineChanged;
        return walk;
    }
};

std::vector<bool> Met10Before(const KeptGroups& kept) {
    std::vector<bool> met(kept.groups.size());
    bool seen = false;
    for (std::size_t i = 0; i < kept.groups.size(); ++i) {
        met[i] = seen;
        seen = seen || kept.groups[i].restype == 10;
    }
    return met;
}

bool SameCodes(const KeptGroups& o, const KeptGroups& n) {
    if (o.groups.size() != n.groups.size()) return false;
    for (std::size_t i = 0; i < o.groups.size(); ++i)
        if (o.groups[i].restype != n.groups[i].restype) return false;
    return true;
}

// "vertex N" for a group of a lightweight polyline's Nth vertex, else empty.
std::string VertexOf(const KeptGroups& kept, std::size_t index) {
    const int code = kept.groups[index].restype;
    if (code != 10 && code != 40 && code != 41 && code != 42 && code != 91) return {};
    std::size_t vertex = 0;
    for (std::size_t i = 0; i <= index; ++i)
        if (kept.groups[i].restype == 10) ++vertex;
    return vertex ? "vertex " + std::to_string(vertex) : std::string();
}

class DifferenceLister {
  public:
    explicit DifferenceLister(const GroupDifferenceSink& sink) : sink_(sink) {}
    bool failed() const { return failed_; }

    void ListGroups(const KeptGroups& o, const KeptGroups& n, unsigned traits,
                    std::string_view sub) {
        const Walk base{traits, CalcState().precision};
        WalkContext context{base, Met10Before(o)};
        if (traits & kLeader) {
            const resbuf* a = o.find(74);
            const resbuf* b = n.find(74);
            context.hookLineChanged = a && b && a->resval.rint != b->resval.rint;
        }
        auto verdict = [&](std::size_t i, std::size_t j) {
            const resbuf* a = &o.groups[i];
            const resbuf* b = &n.groups[j];
            if (a->restype != b->restype) return Verdict::Differ;
            // A code the comparison does not know would fail the job; here it only differs.
            if (GroupKindOf(a->restype) == GroupKind::Unknown) return Verdict::Differ;
            Walk walk = context.At(i);
            const Verdict v = ComparePair(walk, a, b);
            if (v == Verdict::Failed) failed_ = true;
            return v;
        };
        // Most changes keep every group in its place (a point moved, a colour set): the
        // groups pair by position without looking for an alignment.
        std::vector<AlignedPair> pairs;
        if (SameCodes(o, n)) {
            pairs.reserve(o.groups.size());
            for (std::size_t i = 0; i < o.groups.size(); ++i) pairs.push_back({i, i});
        } else {
            pairs = AlignSequences(
                o.groups.size(), n.groups.size(),
                [&](std::size_t i, std::size_t j) { return verdict(i, j) == Verdict::Equal; },
                [&](std::size_t i, std::size_t j) {
                    return o.groups[i].restype == n.groups[j].restype;
                });
        }
        if (failed_) return;
        for (const AlignedPair& p : pairs) {
            const bool hasOld = p.oldIndex != AlignedPair::kNone;
            const bool hasNew = p.newIndex != AlignedPair::kNone;
            const resbuf* a = hasOld ? &o.groups[p.oldIndex] : nullptr;
            const resbuf* b = hasNew ? &n.groups[p.newIndex] : nullptr;
            const Walk walk = context.At(hasOld ? p.oldIndex : 0);
            if (a && b) {
                if (verdict(p.oldIndex, p.newIndex) == Verdict::Equal) continue;
            } else if (NotCompared(walk, a ? a : b) &&
                       GroupKindOf((a ? a : b)->restype) != GroupKind::Unknown) {
                continue;
            }
            GroupDifference d;
            d.recordType = n.recordType;
            d.sub = sub;
            d.code = (a ? a : b)->restype;
            // A lightweight polyline's vertices are runs of its own groups, each from a 10.
            std::string vertex;
            if (sub.empty() && n.recordType == "LWPOLYLINE") {
                vertex = VertexOf(b ? n : o, b ? p.newIndex : p.oldIndex);
                d.sub = vertex;
            }
            d.oldGroup = a;
            d.newGroup = b;
            d.flat = FlatPoint(walk, d.code);
            if (a) d.oldApp = o.appOf(p.oldIndex);
            if (b) d.newApp = n.appOf(p.newIndex);
            sink_(d);
        }
    }

    // A vertex or attribute only one side has, named by its location or its text.
    void ListLoneSub(const KeptGroups& kept, bool isOld, std::string_view sub) {
        const resbuf* g = kept.find(kept.recordType == "ATTRIB" ? 1 : 10);
        if (!g) return;
        GroupDifference d;
        d.recordType = kept.recordType;
        d.sub = sub;
        d.code = g->restype;
        (isOld ? d.oldGroup : d.newGroup) = g;
        sink_(d);
    }

    // A vertex or attribute made anew under another handle: its handle changed.
    void ListReplacedSub(AcDbEntity* o, AcDbEntity* n, std::string_view sub) {
        std::string oldHandle = o->handle().toString(), newHandle = n->handle().toString();
        resbuf a{}, b{};
        a.restype = b.restype = 5;
        a.resval.rstring = oldHandle.data();
        b.resval.rstring = newHandle.data();
        const std::string recordType = n->dxfRecordType();
        GroupDifference d;
        d.recordType = recordType;
        d.sub = sub;
        d.code = 5;
        d.oldGroup = &a;
        d.newGroup = &b;
        sink_(d);
    }

  private:
    const GroupDifferenceSink& sink_;
    bool failed_ = false;
};

std::string SubLabel(AcDbEntity* sub, int index) {
    if (auto* attribute = AcDbAttribute::cast(sub)) return "attribute " + attribute->tag();
    return "vertex " + std::to_string(index);
}

int ListSubEntityDifferences(AcDbEntity* oldEntity, AcDbEntity* newEntity,
                             DifferenceLister& lister) {
    std::unique_ptr<AcDbObjectIterator> oldSubs(SubEntities(oldEntity));
    std::unique_ptr<AcDbObjectIterator> newSubs(SubEntities(newEntity));
    if (!oldSubs || !newSubs) {
        FailInternal(kUnitNew, 9420);
        return 0;
    }
    int index = 1;
    for (; !oldSubs->done() || !newSubs->done(); ++index) {
        OpenedEntity oldSub, newSub;
        if (!oldSubs->done() && oldSubs->getEntity(oldSub.slot(), AcDb::kForRead) != Acad::eOk) {
            FailInternal(kUnitNew, 9421);
            return 0;
        }
        if (!newSubs->done() && newSubs->getEntity(newSub.slot(), AcDb::kForRead) != Acad::eOk) {
            FailInternal(kUnitNew, 9422);
            return 0;
        }
        KeptGroups o, n;
        if (oldSub.get() && !Keep(oldSub.get(), o, 9423)) return 0;
        if (newSub.get() && !Keep(newSub.get(), n, 9424)) return 0;
        const std::string label = SubLabel(newSub.get() ? newSub.get() : oldSub.get(), index);
        if (!newSub.get()) {
            lister.ListLoneSub(o, true, label);
        } else if (!oldSub.get()) {
            lister.ListLoneSub(n, false, label);
        } else if (oldSub.get()->handle() != newSub.get()->handle()) {
            lister.ListReplacedSub(oldSub.get(), newSub.get(), label);
        } else {
            lister.ListGroups(o, n, TraitsOf(oldSub.get()->isA()), label);
            if (lister.failed()) return 0;
        }
        if (!oldSubs->done()) oldSubs->step();
        if (!newSubs->done()) newSubs->step();
    }
    return 1;
}

}  // namespace

int ListEntityDifferences(AcDbEntity* oldEntity, AcDbEntity* newEntity,
                          const GroupDifferenceSink& sink) {
    if (!oldEntity || !newEntity) {
        FailInternal(kUnitNew, 9430);
        return 0;
    }
    KeptGroups o, n;
    if (!Keep(oldEntity, o, 9431) || !Keep(newEntity, n, 9432)) return 0;
    const unsigned traits = TraitsOf(oldEntity->isA());
    DifferenceLister lister(sink);
    lister.ListGroups(o, n, traits, {});
    if (lister.failed()) return 0;
    if (traits & (kVertexOwner | kBlockReference))
        return ListSubEntityDifferences(oldEntity, newEntity, lister);
    return 1;
}
