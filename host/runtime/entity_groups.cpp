/*
 * Converts LISP group lists (resbuf chains) into the drawing's stored tag records, for creating
 * and modifying entities. makeEntity reads the type from group 0, creates that class in model
 * space and applies the groups; modifyEntity finds an existing entity by its -1 name group and
 * applies the groups to it. applyGroups does the shared work: each non-reserved group replaces the
 * matching occurrence of its code or is inserted as a new tag, and everything after a -3 marker
 * goes to setXData. A layer record is handled apart, and an entity naming a missing layer creates
 * that layer afterwards.
 */
#include "runtime/entity_groups.h"

#include <map>
#include <string>
#include <vector>

#include "arxhost/db.h"
#include "db/classes.h"
#include "db/db_impl.h"
#include "db/tags.h"

namespace arxhost {
namespace {

// Groups the host keeps for itself: name, type, handle, subclass markers, owners.
bool reserved(int code) {
    // These groups are skipped by applyGroups, so a list taken from entget can be passed back
    // without rewriting identity or ownership.
    return code == -1 || code == 0 || code == 5 || code == 100 || code == 102 || code == 330 ||
           code == 360 || code == -3;
}

// DXF codes of properties shared by all entities, such as 8 layer and 62 colour; when new, they
// are inserted in the AcDbEntity section.
bool commonGroup(int code) {
    switch (code) {
        case 6:
        case 8:
        case 48:
        case 60:
        case 62:
        case 67:
        case 284:
        case 347:
        case 370:
        case 390:
        case 420:
        case 430:
        case 440:
            return true;
    }
    return false;
}

// A group's value as the drawing file holds it; a point becomes its three groups.
std::vector<db::Tag> tagsOf(const resbuf& rb) {
    int code = rb.restype;
    auto tag = [&](int c, std::string v) {
        return db::Tag{static_cast<std::int16_t>(c), std::move(v)};
    };
    switch (acutRbKind(code)) {
        // A point group gives three tags at code, code+10 and code+20; for example group 10
        // holding (1 2 3) becomes 10 "1", 20 "2" and 30 "3".
        case RbKind::Point:
            return {tag(code, db::formatReal(rb.resval.rpoint[0])),
                    tag(code + 10, db::formatReal(rb.resval.rpoint[1])),
                    tag(code + 20, db::formatReal(rb.resval.rpoint[2]))};
        case RbKind::Real:
            return {tag(code, db::formatReal(rb.resval.rreal))};
        case RbKind::Short:
            return {tag(code, std::to_string(rb.resval.rint))};
        case RbKind::Long:
            return {tag(code, std::to_string(rb.resval.rlong))};
        case RbKind::Int64:
            return {tag(code, std::to_string(rb.resval.mnInt64))};
        case RbKind::Name: {
            // The first word of the name is read as a pointer to the object's stub; a null one is
            // written as handle "0".
            auto* stub = reinterpret_cast<db::ObjStub*>(rb.resval.rlname[0]);
            return {tag(code, stub ? db::formatHandle(stub->handle) : "0")};
        }
        case RbKind::Text:
        case RbKind::Handle:
            return {tag(code, rb.resval.rstring ? rb.resval.rstring : "")};
        default:
            // An unhandled kind gives no tags, which applyGroups treats as failure.
            return {};
    }
}

bool applyGroups(AcDbObject& obj, const resbuf* groups) {
    db::TagBuffer& t = obj.mutableTags();
    // Matching by occurrence lets repeated codes work: the second group 10 given replaces the
    // second 10 already stored.
    std::map<int, int> seen;  // code -> how many given so far
    const resbuf* xdata = nullptr;
    for (const resbuf* rb = groups; rb; rb = rb->rbnext) {
        if (rb->restype == -3) {
            // Groups after -3 are extended data and are not applied as tags.
            xdata = rb->rbnext;
            break;
        }
        if (reserved(rb->restype)) continue;
        std::vector<db::Tag> tags = tagsOf(*rb);
        // Failing here leaves the tags already written by earlier groups changed.
        if (tags.empty()) return false;
        int nth = seen[rb->restype]++;
        int at = t.find(rb->restype, nullptr, nth);
        if (at >= 0) {
            for (std::size_t k = 0; k < tags.size(); ++k) {
                std::size_t i = static_cast<std::size_t>(at) + k;
                // A tag is written only where the stored code matches at that offset, so a point
                // updates its 10, 20 and 30 only when they sit in sequence.
                if (i < t.tags.size() && t.tags[i].code == tags[k].code)
                    t.tags[i].value = tags[k].value;
            }
        } else {
            // Properties every entity has go with the entity's own groups, the rest at
            // the end of the record, before its extended data.
            int end = commonGroup(rb->restype) ? t.sectionEnd("AcDbEntity") : -1;
            auto pos = t.tags.begin() + (end >= 0 ? end : t.xdataStart());
            t.tags.insert(pos, tags.begin(), tags.end());
        }
    }
    // With no extended data given, the result rests on the tags alone.
    return !xdata || obj.setXData(xdata) == Acad::eOk;
}

}  // namespace

namespace {

// Returns the first text group with the code, or null when there is none.
const char* textGroup(const resbuf* groups, int code) {
    for (const resbuf* rb = groups; rb; rb = rb->rbnext)
        if (rb->restype == code && acutRbKind(code) == RbKind::Text) return rb->resval.rstring;
    return nullptr;
}

// A layer record from its group list (2 name, 62 colour, 6 linetype, 70 flags, ...);
// refused when the layer exists already.
bool makeLayer(AcDbDatabase& db, const resbuf* groups) {
    const char* name = textGroup(groups, 2);
    if (!name || !*name) return false;
    AcDbLayerTable* table = nullptr;
    if (db.getSymbolTable(table, AcDb::kForWrite) != Acad::eOk) return false;
    bool ok = false;
    if (!table->has(name)) {
        auto* layer = new AcDbLayerTableRecord();
        layer->setName(name);
        AcDbObjectId id;
        if (table->add(id, layer) == Acad::eOk) {
            // The groups are applied after the record joins the table, so on failure it is erased
            // rather than deleted.
            ok = applyGroups(*layer, groups);
            // A layer given no linetype gets "Continuous".
            if (!textGroup(groups, 6)) {
                resbuf continuous{nullptr, 6, {}};
                continuous.resval.rstring = const_cast<char*>("Continuous");
                ok = ok && applyGroups(*layer, &continuous);
            }
            if (!ok) layer->erase();
            layer->close();
        } else {
            delete layer;
        }
    }
    table->close();
    return ok;
}

// An entity on a layer the drawing lacks brings the layer, as a CAD program does.
void ensureLayer(AcDbDatabase& db, const resbuf* groups) {
    const char* name = textGroup(groups, 8);
    if (!name || !*name) return;
    AcDbLayerTable* table = nullptr;
    if (db.getSymbolTable(table, AcDb::kForRead) != Acad::eOk) return;
    bool has = table->has(name);
    table->close();
    if (has) return;
    resbuf nameGroup{nullptr, 2, {}};
    // The name points into the caller's list, which stays alive for this call.
    nameGroup.resval.rstring = const_cast<char*>(name);
    makeLayer(db, &nameGroup);
}

}  // namespace

bool makeEntity(AcDbDatabase& db, const resbuf* groups) {
    const char* type = nullptr;
    for (const resbuf* rb = groups; rb; rb = rb->rbnext)
        if (rb->restype == 0 && rb->resval.rstring) type = rb->resval.rstring;
    if (!type) return false;
    // The check against "LAYER" ignores case, so "layer" is also made as a layer record.
    if (db::upperCase(type) == "LAYER") return makeLayer(db, groups);
    const AcRxClass* cls = db::classForRecord(db::upperCase(type), db::RecordTraits{}, false);
    // A type the host does not know would become a stand-in it cannot draw or check.
    if (!cls || db::upperCase(cls->dxfName()) != db::upperCase(type)) return false;
    AcRxObject* made = cls->create();
    AcDbEntity* ent = AcDbEntity::cast(made);
    if (!ent) {
        delete made;
        return false;
    }
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, db.modelSpaceId(), AcDb::kForWrite) != Acad::eOk) {
        delete ent;
        return false;
    }
    // Until it is appended the database does not own the entity, so a failed append deletes it;
    // after that, a failure erases it instead.
    bool ok = space->appendAcDbEntity(ent) == Acad::eOk;
    if (ok) {
        ok = applyGroups(*ent, groups);
        if (!ok) ent->erase();
        ent->close();
        // The layer is added only after the entity is closed and the groups took.
        if (ok) ensureLayer(db, groups);
    } else {
        delete ent;
    }
    space->close();
    return ok;
}

bool modifyEntity(AcDbDatabase& db, const resbuf* groups) {
    const resbuf* name = groups;
    while (name && name->restype != -1) name = name->rbnext;
    AcDbObjectId id;
    if (!name || acdbGetObjectId(id, name->resval.rlname) != Acad::eOk || id.database() != &db)
        return false;
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, id, AcDb::kForWrite) != Acad::eOk) return false;
    bool ok = applyGroups(*ent, groups);
    ent->close();
    return ok;
}

}  // namespace arxhost
