// Entities are the same entity in both drawings when they carry the same handle, have
// exactly the same class and belong to the block being compared. The new record is walked
// once with one handle look-up per entity; the old entities without a partner are what
// the old record still shows after the matched ones are erased.
#include "match_entities.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "CL_main.h"
#include "arxhost/aced.h"
#include "arxhost/db.h"
#include "change_list_step.h"
#include "compare_entities.h"
#include "match_new_entities.h"
#include "progress_dialog.h"

namespace {

// Internal error locations of this unit's steps (CL_new, 9300-9399).
enum Location : int {
    kNewIterator = 9310,
    kOpenNewEntity = 9311,
    kCloseNewEntity = 9312,
    kOpenOldObject = 9313,
    kCloseOldObject = 9314,
    kCloseOldEntity = 9315,
    kOpenOldReferencedBlock = 9316,
    kCloseOldReferencedBlock = 9317,
    kOldIterator = 9320,
    kOpenOldEntity = 9321,
    kCloseOldUnpaired = 9322,
    kVertexIterator = 9330,
    kAttributeIterator = 9331,
    kOpenReferencedBlock = 9340,
    kUpgradeReference = 9341,
    kEraseReference = 9342,
    kCloseReferencedBlock = 9343,
    kTooManyClasses = 9350,
    kOpenToErase = 9360,
    kErase = 9361,
    kCloseErased = 9362,
    kOpenToRestore = 9363,
    kRestore = 9364,
    kCloseRestored = 9365,
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x != y && std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

}  // namespace

ClassCountRow* FindCountRow(std::string_view name, std::vector<ClassCountRow>& rows) {
    for (ClassCountRow& row : rows)
        if (EqualsNoCase(row.name, name)) return &row;
    return nullptr;
}

StepOutcome CountName(std::string_view name, CountColumn column, std::vector<ClassCountRow>& rows) {
    if (ClassCountRow* row = FindCountRow(name, rows)) {
        ++row->counts[column];
        return kStepOk;
    }
    if (rows.size() >= kMaxClassCountRows) return kTooManyClasses;
    ClassCountRow& row = rows.emplace_back();
    row.name.assign(name);
    row.counts[column] = 1;
    return kStepOk;
}

namespace {

StepOutcome CountName(std::string_view name, CountColumn column) {
    return CountName(name, column, CalcState().classCounts);
}

// What the lists ask of an entity's class.
enum class Kind {
    Plain,
    Kept,
    Polyline2d,
    Polyline3d,
    PolyFaceMesh,
    PolygonMesh,
    Reference,
    Dimension
};

Kind ComputeKind(const AcRxClass* cls) {
    auto is = [cls](const AcRxClass* base) { return cls->isDerivedFrom(base); };
    if (is(AcDbViewport::desc()) || is(AcDbProxyEntity::desc())) return Kind::Kept;
    if (is(AcDb2dPolyline::desc())) return Kind::Polyline2d;
    if (is(AcDb3dPolyline::desc())) return Kind::Polyline3d;
    if (is(AcDbPolyFaceMesh::desc())) return Kind::PolyFaceMesh;
    if (is(AcDbPolygonMesh::desc())) return Kind::PolygonMesh;
    if (is(AcDbBlockReference::desc())) return Kind::Reference;
    if (is(AcDbDimension::desc())) return Kind::Dimension;
    return Kind::Plain;
}

// A drawing uses few classes: a small cache per thread spares the walks up the class
// tree that every entity listed would otherwise take.
Kind KindOf(const AcDbEntity* entity) {
    struct Slot {
        const AcRxClass* cls = nullptr;
        Kind kind = Kind::Plain;
    };
    thread_local Slot cache[64];
    const AcRxClass* cls = entity->isA();
    Slot& slot = cache[cls->number() & 63];  // the classes' addresses share their low bits
    if (slot.cls != cls) slot = {cls, ComputeKind(cls)};
    return slot.kind;
}

// Viewports and proxy entities are never erased, so they stay out of the category lists.
bool IsKept(const AcDbEntity* entity) { return KindOf(entity) == Kind::Kept; }

// The vertices or attributes of an entity whose class has them (hasSubEntities); missing
// names the failure when the host gives no iterator.
AcDbObjectIterator* SubEntityIterator(const AcDbEntity* entity, bool& hasSubEntities,
                                      Location& missing) {
    hasSubEntities = true;
    missing = kVertexIterator;
    switch (KindOf(entity)) {
        case Kind::Polyline2d:
            return static_cast<const AcDb2dPolyline*>(entity)->vertexIterator();
        case Kind::Polyline3d:
            return static_cast<const AcDb3dPolyline*>(entity)->vertexIterator();
        case Kind::PolyFaceMesh:
            return static_cast<const AcDbPolyFaceMesh*>(entity)->vertexIterator();
        case Kind::PolygonMesh:
            return static_cast<const AcDbPolygonMesh*>(entity)->vertexIterator();
        case Kind::Reference:
            missing = kAttributeIterator;
            return static_cast<const AcDbBlockReference*>(entity)->attributeIterator();
        case Kind::Plain:
        case Kind::Kept:
        case Kind::Dimension:
            break;
    }
    hasSubEntities = false;
    return nullptr;
}

StepOutcome AddTo(AcDbObjectIdArray& list, AcDbObjectIdArray& keep, const AcDbEntity* entity) {
    (IsKept(entity) ? keep : list).append(entity->objectId());
    bool hasSubEntities = false;
    Location missing = kVertexIterator;
    std::unique_ptr<AcDbObjectIterator> subs(SubEntityIterator(entity, hasSubEntities, missing));
    if (!hasSubEntities) return kStepOk;
    if (!subs) return missing;
    for (; !subs->done(); subs->step()) list.append(subs->objectId());
    return kStepOk;
}

// Lists an entity that differs (either side null where it has none) and, when asked,
// describes it while it is open. False after the call was failed.
bool List(CategoryLists& lists, ChangeCategory category, AcDbEntity* oldEntity,
          AcDbEntity* newEntity, std::string_view className) {
    lists.listed.push_back({category, oldEntity ? oldEntity->objectId() : AcDbObjectId(),
                            newEntity ? newEntity->objectId() : AcDbObjectId(), className});
    if (!lists.describe) return true;
    return DescribeEntity(category, oldEntity, newEntity, className,
                          lists.described.emplace_back()) != 0;
}

// A reference to an external drawing found beside the job's thread is left to it
// (kStepOnJobThread), as erasing writes to the drawing.
StepOutcome XrefReference(AcDbEntity* entity, bool& isXref, bool onJobThread = true) {
    isXref = false;
    auto* reference = AcDbBlockReference::cast(entity);
    if (!reference) return kStepOk;
    OpenedObject<AcDbBlockTableRecord> block;
    if (acdbOpenObject(block.out(), reference->blockTableRecord(), AcDb::kForRead) != Acad::eOk)
        return kOpenReferencedBlock;
    if (block->xrefStatus() != AcDb::kXrfNotAnXref) {
        if (!onJobThread) return kStepOnJobThread;
        if (entity->upgradeOpen() != Acad::eOk) return kUpgradeReference;
        if (entity->erase() != Acad::eOk) return kEraseReference;
        isXref = true;
    }
    return block.close() == Acad::eOk ? kStepOk : kCloseReferencedBlock;
}

// Opens the old entity that carries the new entity's handle (left open in oldEntity even
// when it is no partner) and tells whether it is the new entity's partner.
StepOutcome FindPartner(const AcDbEntity* newEntity, const AcDbBlockTableRecord* oldRecord,
                        OpenedObject<AcDbEntity>& oldEntity, bool& paired) {
    paired = false;
    AcDbObjectId oldId;
    if (oldRecord->database()->getAcDbObjectId(oldId, false, newEntity->handle()) != Acad::eOk ||
        oldId.isNull())
        return kStepOk;
    AcDbObject* oldObject = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(oldObject, oldId, AcDb::kForRead);
    if (es == Acad::eWasErased) return kStepOk;
    if (es != Acad::eOk) return kOpenOldObject;
    oldEntity.reset(AcDbEntity::cast(oldObject));
    if (!oldEntity) return oldObject->close() == Acad::eOk ? kStepOk : kCloseOldObject;
    if (oldEntity->isA() != newEntity->isA()) return kStepOk;
    if (auto* reference = AcDbBlockReference::cast(oldEntity.get())) {
        OpenedObject<AcDbBlockTableRecord> block;
        if (acdbOpenObject(block.out(), reference->blockTableRecord(), AcDb::kForRead) != Acad::eOk)
            return kOpenOldReferencedBlock;
        bool xref = block->xrefStatus() != AcDb::kXrfNotAnXref;
        if (block.close() != Acad::eOk) return kCloseOldReferencedBlock;
        if (xref) return kStepOk;
    }
    paired = oldEntity->blockId() == oldRecord->objectId();
    return kStepOk;
}

// The entities of the new record, as its iterator shows them (erased ones left out).
// Matching erases no entity but the one it is at, so the list stays what the iterator
// would show step by step.
StepOutcome NewEntities(const AcDbBlockTableRecord* newRecord, std::vector<AcDbObjectId>& ids) {
    AcDbBlockTableRecordIterator* raw = nullptr;
    if (newRecord->newIterator(raw) != Acad::eOk || !raw) return kNewIterator;
    std::unique_ptr<AcDbBlockTableRecordIterator> it(raw);
    for (; !it->done(); it->step()) ids.push_back(it->objectId());
    return kStepOk;
}

StepOutcome MatchNewRecord(const AcDbBlockTableRecord* oldRecord,
                           const AcDbBlockTableRecord* newRecord, CategoryLists& lists,
                           const MatchServices& services) {
    std::vector<AcDbObjectId> ids;
    if (StepOutcome s = NewEntities(newRecord, ids); s != kStepOk) return s;
    if (services.entitiesPerShare && ids.size() > services.entitiesPerShare)
        return MatchNewEntitiesInShares(ids, oldRecord, lists, services);
    NewEntityMatching matching{oldRecord,        lists, CalcState().classCounts,
                               services.compare, true,  MatchSteps::ToJob(services.progressStep)};
    return MatchNewEntitiesInTurn(ids, matching, services.stopRequested);
}

// Pass 2: what the old record still shows has no partner, apart from the kept
// viewports and proxy entities, which were never erased.
StepOutcome CollectErased(const AcDbBlockTableRecord* oldRecord, CategoryLists& lists,
                          const MatchServices& services) {
    AcDbBlockTableRecordIterator* raw = nullptr;
    if (oldRecord->newIterator(raw) != Acad::eOk || !raw) return kOldIterator;
    std::unique_ptr<AcDbBlockTableRecordIterator> it(raw);
    // Only viewports and proxy entities can be in the keep list; those met in pass 1 are
    // looked up in a sorted copy, so many of them cost no quadratic search.
    AcDbObjectIdArray kept = lists.keep;
    std::sort(kept.begin(), kept.end());
    for (; !it->done(); it->step()) {
        services.progressStep();
        OpenedObject<AcDbEntity> entity;
        if (it->getEntity(entity.out(), AcDb::kForRead) != Acad::eOk) return kOpenOldEntity;
        bool xref = false;
        if (StepOutcome s = XrefReference(entity.get(), xref); s != kStepOk) return s;
        StepOutcome s = kStepOk;
        if (xref) {
            s = CountName("Xref", kCountErased);
            if (s == kStepOk && !List(lists, ChangeCategory::Erased, entity.get(), nullptr, "Xref"))
                s = kStepReported;
        } else if (!IsKept(entity.get()) ||
                   !std::binary_search(kept.begin(), kept.end(), entity->objectId())) {
            s = AddTo(lists.odl, lists.keep, entity.get());
            if (s == kStepOk) s = CountName(DisplayName(entity.get()), kCountErased);
            if (s == kStepOk && !List(lists, ChangeCategory::Erased, entity.get(), nullptr,
                                      DisplayName(entity.get())))
                s = kStepReported;
        }
        if (s != kStepOk) return s;
        if (entity.close() != Acad::eOk) return kCloseOldUnpaired;
    }
    return kStepOk;
}

bool UserAskedToStop() { return acedUsrBrk() != 0 || !ProgressDialogExists(); }

}  // namespace

// Steps 3 to 11 of pass 1 for one new entity.
StepOutcome MatchNewEntity(const AcDbObjectId& id, NewEntityMatching& m) {
    CategoryLists& lists = m.lists;
    OpenedObject<AcDbEntity> newEntity;
    if (acdbOpenAcDbEntity(newEntity.out(), id, AcDb::kForRead) != Acad::eOk) return kOpenNewEntity;
    bool xref = false;
    if (StepOutcome s = XrefReference(newEntity.get(), xref, m.onJobThread); s != kStepOk) return s;
    if (xref) {
        if (!List(lists, ChangeCategory::Added, nullptr, newEntity.get(), "Xref"))
            return kStepReported;
        if (newEntity.close() != Acad::eOk) return kCloseNewEntity;
        return CountName("Xref", kCountAdded, m.counts);
    }

    OpenedObject<AcDbEntity> oldEntity;
    bool paired = false;
    if (StepOutcome s = FindPartner(newEntity.get(), m.oldRecord, oldEntity, paired); s != kStepOk)
        return s;
    StepOutcome s = kStepOk;
    if (paired) {
        m.steps.step();
        int equal = 0;
        if (!m.compare(oldEntity.get(), newEntity.get(), equal)) return kStepReported;
        if (equal) {
            s = AddTo(lists.nun, lists.keep, newEntity.get());
            if (s == kStepOk) s = AddTo(lists.oun, lists.keep, oldEntity.get());
            if (s == kStepOk)
                s = CountName(DisplayName(newEntity.get()), kCountUnchanged, m.counts);
        } else {
            s = AddTo(lists.nch, lists.keep, newEntity.get());
            if (s == kStepOk) s = AddTo(lists.och, lists.keep, oldEntity.get());
            if (s == kStepOk) s = CountName(DisplayName(newEntity.get()), kCountChanged, m.counts);
            if (s == kStepOk && !List(lists, ChangeCategory::Changed, oldEntity.get(),
                                      newEntity.get(), DisplayName(newEntity.get())))
                s = kStepReported;
        }
    } else {
        s = AddTo(lists.nad, lists.keep, newEntity.get());
        if (s == kStepOk) s = CountName(DisplayName(newEntity.get()), kCountAdded, m.counts);
        if (s == kStepOk && !List(lists, ChangeCategory::Added, nullptr, newEntity.get(),
                                  DisplayName(newEntity.get())))
            s = kStepReported;
    }
    if (s != kStepOk) return s;
    if (newEntity.close() != Acad::eOk) return kCloseNewEntity;
    if (oldEntity && oldEntity.close() != Acad::eOk) return kCloseOldEntity;
    return kStepOk;
}

StepOutcome MatchNewEntitiesInTurn(std::span<const AcDbObjectId> ids, NewEntityMatching& m,
                                   bool (*stopRequested)()) {
    for (const AcDbObjectId& id : ids) {
        if (stopRequested()) return kStepAbort;
        m.steps.step();
        if (StepOutcome s = MatchNewEntity(id, m); s != kStepOk) return s;
    }
    return kStepOk;
}

StepOutcome SwitchErased(const AcDbObjectIdArray& list, bool erasing) {
    for (const AcDbObjectId& id : list) {
        OpenedObject<AcDbEntity> entity;
        if (acdbOpenAcDbEntity(entity.out(), id, AcDb::kForWrite, !erasing) != Acad::eOk)
            return erasing ? kOpenToErase : kOpenToRestore;
        StepOutcome s = kStepOk;
        if (entity->erase(erasing) != Acad::eOk) {
            s = erasing ? kErase : kRestore;
        } else if (entity->isKindOf(AcDbDimension::desc())) {
            // Closing a changed dimension would rebuild its block; its graphics are as read.
            if (entity->recordGraphicsModified(false) != Acad::eOk) s = erasing ? kErase : kRestore;
        }
        if (s == kStepOk && entity.close() != Acad::eOk)
            s = erasing ? kCloseErased : kCloseRestored;
        if (s != kStepOk) {
            entity.close();
            return s;
        }
    }
    return kStepOk;
}

int ReportStep(StepOutcome step) {
    if (step == kStepOk) return 1;
    if (step == kStepAbort)
        FailCall("User requested abort.");
    else if (step != kStepReported)
        FailInternal(kUnitNew, step);
    return 0;
}

const MatchServices& JobMatchServices() {
    // Shares of a thousand entities: small enough that both threads end together, large
    // enough that joining their lists costs little.
    static const MatchServices services{CompareEntities, ProgressStep, UserAskedToStop, 1024};
    return services;
}

int MatchEntities(AcDbBlockTableRecord* oldRecord, AcDbBlockTableRecord* newRecord,
                  CategoryLists& lists) {
    return MatchEntities(oldRecord, newRecord, lists, JobMatchServices());
}

int MatchEntities(AcDbBlockTableRecord* oldRecord, AcDbBlockTableRecord* newRecord,
                  CategoryLists& lists, const MatchServices& services) {
    if (!ReportStep(MatchNewRecord(oldRecord, newRecord, lists, services))) return 0;
    // Every matched old entity disappears from the old record, so pass 2 meets only
    // the old entities without a partner.
    if (!EraseAll(lists.oun) || !EraseAll(lists.och)) return 0;
    if (!ReportStep(CollectErased(oldRecord, lists, services))) return 0;
    return UneraseAll(lists.oun) && UneraseAll(lists.och) ? 1 : 0;
}

int EraseAll(const AcDbObjectIdArray& list) { return ReportStep(SwitchErased(list, true)); }
int UneraseAll(const AcDbObjectIdArray& list) { return ReportStep(SwitchErased(list, false)); }

int CountClass(const std::string& displayName, CountColumn column) {
    return ReportStep(CountName(displayName, column));
}

int CountEntity(const AcDbEntity* entity, CountColumn column) {
    return ReportStep(CountName(DisplayName(entity), column));
}

int AddEntity(AcDbObjectIdArray& list, AcDbObjectIdArray& keep, AcDbEntity* entity) {
    return ReportStep(AddTo(list, keep, entity));
}

int IsXrefReference(AcDbEntity* entity, bool& isXref) {
    return ReportStep(XrefReference(entity, isXref));
}

std::string_view DisplayName(const AcDbEntity* entity) {
    std::string_view name = entity->isA()->name();
    if (name.size() >= 4 && EqualsNoCase(name.substr(0, 4), "AcDb")) name.remove_prefix(4);
    if (EqualsNoCase(name, "Fcf")) return "Fcf (tolerance)";
    if (EqualsNoCase(name, "Polyline")) return "Polyline (LW)";
    if (EqualsNoCase(name, "ZombieEntity")) return "ZombieEntity (proxy)";
    return name;
}
