/*
 * Walks the old drawing's model space and looks up each entity's handle in the new drawing. Pairs
 * of the same class go through CompareEntities, and each pair that fails or differs is recorded
 * with either the call's message or the first group where their Described texts part. After each
 * pair the module's call state is cleared. Old entities with no same-class partner are listed
 * first, then a second pass lists new entities whose handle the old drawing lacks.
 */
#include "model_space_changes.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>

#include "CL_job.h"
#include "compare_entities.h"

namespace kstv::test {

namespace {

// One group as a line of text: enough to see where two descriptions part.
std::string GroupText(const resbuf& g) {
    std::ostringstream out;
    // Nine significant digits, so reals that differ past the default six still print differently.
    out.precision(9);
    out << g.restype << ": ";
    switch (acutRbKind(g.restype)) {
        case RbKind::Point:
            out << g.resval.rpoint[0] << "," << g.resval.rpoint[1] << "," << g.resval.rpoint[2];
            break;
        case RbKind::Real:
            out << g.resval.rreal;
            break;
        case RbKind::Short:
            out << g.resval.rint;
            break;
        case RbKind::Long:
            out << g.resval.rlong;
            break;
        case RbKind::Int64:
            out << g.resval.mnInt64;
            break;
        case RbKind::Text:
        case RbKind::Handle:
            out << (g.resval.rstring ? g.resval.rstring : "");
            break;
        case RbKind::Name: {
            AcDbObjectId id;
            // A name is printed as its entity's handle, which two readings of one drawing share,
            // or as "null" when it resolves to no object.
            out << (acdbGetObjectId(id, g.resval.rlname) == Acad::eOk && !id.isNull()
                        ? id.handle().toString()
                        : std::string("null"));
            break;
        }
        default:
            out << "<value>";
            break;
    }
    return out.str();
}

std::vector<std::string> Groups(const AcDbObjectId& id) {
    ads_name name;
    std::vector<std::string> lines;
    // An id without an ads name gives no groups, and FirstDifference then sees an empty
    // description.
    if (acdbGetAdsName(name, id) != Acad::eOk) return lines;
    AcDbEntityGroupReader reader(name, true);
    resbuf g;
    while (reader.next(g)) lines.push_back(GroupText(g));
    return lines;
}

// Where the descriptions of the two entities part.
std::string FirstDifference(const AcDbObjectId& oldId, const AcDbObjectId& newId) {
    // Both sides go through Described, so vertices and attributes are compared too, each behind
    // its "sub-entity" line.
    auto a = Described(oldId), b = Described(newId);
    // Texts are compared without regard to case, as the comparison does.
    auto same = [](const std::string& x, const std::string& y) {
        return x.size() == y.size() &&
               std::equal(x.begin(), x.end(), y.begin(), [](char p, char q) {
                   return std::tolower(static_cast<unsigned char>(p)) ==
                          std::tolower(static_cast<unsigned char>(q));
               });
    };
    // i stops at the first unlike line or at the end of the shorter list; with 5 lines against 7
    // and the first 5 alike, the text is "group 5: (end) | " plus the new side's sixth line.
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && same(a[i], b[i])) ++i;
    auto at = [i](const std::vector<std::string>& v) {
        return i < v.size() ? v[i] : std::string("(end)");
    };
    return "group " + std::to_string(i) + ": " + at(a) + " | " + at(b);
}

// Entities of the new drawing whose handle names nothing in the old one.
void UnmatchedNew(AcDbDatabase& oldDb, AcDbDatabase& newDb, Changes& result) {
    AcDbBlockTableRecord* space = nullptr;
    // If the model space cannot be opened, no new-only entries are added.
    if (acdbOpenObject(space, newDb.modelSpaceId(), AcDb::kForRead) != Acad::eOk) return;
    AcDbObjectIterator* it = nullptr;
    space->newIterator(it);
    std::unique_ptr<AcDbObjectIterator> entities(it);
    for (; !it->done(); it->step()) {
        AcDbEntity* newEntity = nullptr;
        if (it->getEntity(newEntity) != Acad::eOk) continue;
        AcDbObjectId oldId;
        // Only a handle missing from the old drawing counts here. A retyped entity, whose handle
        // is in both, is listed once, by the old pass in CompareModelSpaces.
        if (oldDb.getAcDbObjectId(oldId, false, newEntity->handle()) != Acad::eOk)
            result.unmatched.push_back(newEntity->handle().toString() + " " +
                                       newEntity->isA()->name() + " only in the new drawing");
        newEntity->close();
    }
    space->close();
}

}  // namespace

std::vector<std::string> Described(const AcDbObjectId& id) {
    std::vector<std::string> lines = Groups(id);
    AcDbEntity* e = nullptr;
    // An entity that cannot be opened is described by its own groups alone.
    if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) return lines;
    AcDbObjectIterator* it = nullptr;
    if (auto* p = AcDb2dPolyline::cast(e))
        it = p->vertexIterator();
    else if (auto* p3 = AcDb3dPolyline::cast(e))
        it = p3->vertexIterator();
    else if (auto* pf = AcDbPolyFaceMesh::cast(e))
        it = pf->vertexIterator();
    else if (auto* pm = AcDbPolygonMesh::cast(e))
        it = pm->vertexIterator();
    else if (auto* r = AcDbBlockReference::cast(e))
        it = r->attributeIterator();
    // The entity is closed before its vertices or attributes are read; each of those is then read
    // through Groups by its id.
    e->close();
    std::unique_ptr<AcDbObjectIterator> subs(it);
    // it stays null for entities of none of the five kinds, so the loop is skipped.
    for (; it && !it->done(); it->step()) {
        lines.push_back("sub-entity " + it->objectId().handle().toString());
        auto more = Groups(it->objectId());
        lines.insert(lines.end(), more.begin(), more.end());
    }
    return lines;
}

Changes CompareModelSpaces(AcDbDatabase& oldDb, AcDbDatabase& newDb) {
    Changes result;
    AcDbBlockTableRecord* space = nullptr;
    // Without the old model space the result is empty with compared at 0, and the new-only pass is
    // not run.
    if (acdbOpenObject(space, oldDb.modelSpaceId(), AcDb::kForRead) != Acad::eOk) return result;
    AcDbObjectIterator* it = nullptr;
    space->newIterator(it);
    std::unique_ptr<AcDbObjectIterator> entities(it);
    for (; !it->done(); it->step()) {
        AcDbEntity* oldEntity = nullptr;
        if (it->getEntity(oldEntity) != Acad::eOk) continue;
        AcDbObjectId newId;
        AcDbEntity* newEntity = nullptr;
        bool matched = false;
        if (newDb.getAcDbObjectId(newId, false, oldEntity->handle()) == Acad::eOk &&
            acdbOpenAcDbEntity(newEntity, newId, AcDb::kForRead) == Acad::eOk) {
            // A handle reused by another class counts as unmatched, not as changed.
            matched = oldEntity->isA() == newEntity->isA();
            if (matched) {
                int equal = -1;
                int answer = CompareEntities(oldEntity, newEntity, equal);
                ++result.compared;
                // A failed call (answer not 1) is reported by its message, and a completed
                // comparison with equal not 1 by its first parting group.
                if (answer != 1 || equal != 1)
                    result.changed.push_back(
                        oldEntity->handle().toString() + " " + oldEntity->isA()->name() + ": " +
                        (answer != 1 ? CalcState().callMessage
                                     : FirstDifference(oldEntity->objectId(), newId)));
                // Each comparison starts with an empty message and no returned result, so one
                // failure's text is not carried into the next record.
                CalcState().callMessage.clear();
                CalcState().resultReturned = false;
            }
            newEntity->close();
        }
        if (!matched)
            result.unmatched.push_back(oldEntity->handle().toString() + " " +
                                       oldEntity->isA()->name() + " only in the old drawing");
        oldEntity->close();
    }
    space->close();
    // Runs after the old pass, so "only in the new drawing" entries follow the old ones in
    // unmatched.
    UnmatchedNew(oldDb, newDb, result);
    return result;
}

}  // namespace kstv::test
