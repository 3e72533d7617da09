/*
 * Implements the LispHost calls of one document's LISP interpreter by forwarding each to that
 * document's session, system variables or drawing database. Every method reaches its document
 * through the doc_ reference, so a call always acts on the document that owns this host rather
 * than on whichever document is current. Results come back as HostStatus: Ok on success, Failed
 * when the lookup or change is refused, and Cancelled when the user dismisses a prompt. The entity
 * calls mark the document modified only after the change has succeeded.
 */
#include "runtime/doc_lisp_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "arxhost/aced.h"
#include "arxhost/db.h"
#include "runtime/documents.h"
#include "runtime/entity_groups.h"
#include "runtime/services.h"
#include "runtime/session_impl.h"
#include "runtime/sysvars.h"

namespace arxhost {
namespace {

// One answer of (command ...) as the command line would have it typed.
std::string word(const resbuf& rb) {
    // 96 bytes holds the longest case: three %.16g reals of up to about 23 characters each, plus
    // two commas, is roughly 71.
    char buf[96];
    switch (rb.restype) {
        case RTSTR:
            return rb.resval.rstring ? rb.resval.rstring : "";
        case RTSHORT:
            return std::to_string(rb.resval.rint);
        case RTLONG:
            return std::to_string(rb.resval.rlong);
        case RTREAL:
            // %.16g keeps enough digits to round-trip most doubles without trailing zeros, so 0.5
            // is written as "0.5" and 1e20 as "1e+20".
            std::snprintf(buf, sizeof buf, "%.16g", rb.resval.rreal);
            return buf;
        case RTPOINT:
            // A 2D point becomes "x,y", as it is typed at a prompt; for example (1.5 2) gives
            // "1.5,2".
            std::snprintf(buf, sizeof buf, "%.16g,%.16g", rb.resval.rpoint[0], rb.resval.rpoint[1]);
            return buf;
        case RT3DPOINT:
            std::snprintf(buf, sizeof buf, "%.16g,%.16g,%.16g", rb.resval.rpoint[0],
                          rb.resval.rpoint[1], rb.resval.rpoint[2]);
            return buf;
        case RTENAME:
            // Only the first word of the entity name is printed, in hex.
            std::snprintf(buf, sizeof buf, "<Entity name: %llx>",
                          static_cast<unsigned long long>(rb.resval.rlname[0]));
            return buf;
        default:  // nil and T: Enter
            return {};
    }
}

}  // namespace

void DocLispHost::print(std::string_view text) { doc_.session().print(text); }

HostStatus DocLispHost::getVar(std::string_view name, RbPtr& value) {
    // An unknown name reads as nil, as it does at the command line.
    if (doc_.session().sysvars->get(name, &doc_, value) != RTNORM) value.reset();
    // Always Ok, so LISP cannot tell an unknown variable from one whose value is nil.
    return HostStatus::Ok;
}

HostStatus DocLispHost::setVar(std::string_view name, const resbuf& value) {
    return doc_.session().sysvars->set(name, &doc_, value) == RTNORM ? HostStatus::Ok
                                                                     : HostStatus::Failed;
}

HostStatus DocLispHost::runCommand(const resbuf* args) {
    std::vector<std::string> words;
    // Each argument becomes one answer, in order; for example (command "LINE" '(0 0) '(1 1) nil)
    // gives "LINE", "0,0", "1,1" and an empty answer.
    for (const resbuf* rb = args; rb; rb = rb->rbnext) words.push_back(word(*rb));
    // An empty argument list runs nothing and still succeeds.
    if (words.empty()) return HostStatus::Ok;
    return doc_.session().runCommandFromLisp(words) ? HostStatus::Ok : HostStatus::Failed;
}

HostStatus DocLispHost::alert(std::string_view text) {
    showAlert(doc_.session(), text);
    return HostStatus::Ok;
}

HostStatus DocLispHost::getString(bool allowSpaces, std::string_view prompt, std::string& answer) {
    auto reply = doc_.session().ask(prompt, allowSpaces);
    // An empty optional from ask means the prompt was cancelled, not that an empty string was
    // typed.
    if (!reply) return HostStatus::Cancelled;
    answer = *reply;
    return HostStatus::Ok;
}

HostStatus DocLispHost::getFiled(std::string_view title, std::string_view defaultName,
                                 std::string_view extension, int flags, std::string& answer) {
    resbuf result{};
    int status = acedGetFileD(std::string(title).c_str(), std::string(defaultName).c_str(),
                              std::string(extension).c_str(), flags, &result);
    if (status != RTNORM || result.restype != RTSTR) return HostStatus::Cancelled;
    // The string is copied before it is released with free, which assumes acedGetFileD allocated
    // it with malloc.
    answer = result.resval.rstring ? result.resval.rstring : "";
    std::free(result.resval.rstring);
    return HostStatus::Ok;
}

HostStatus DocLispHost::findFile(std::string_view name, std::string& path) {
    return findSupportFile(&doc_, name, path) ? HostStatus::Ok : HostStatus::Failed;
}

HostStatus DocLispHost::entGet(const ads_name entity, const resbuf* applications, RbPtr& groups) {
    // A non-null application list selects acdbEntGetX, which adds the extended data of those
    // applications to the groups.
    groups.reset(applications ? acdbEntGetX(entity, applications) : acdbEntGet(entity));
    return groups ? HostStatus::Ok : HostStatus::Failed;
}

HostStatus DocLispHost::entMake(const resbuf* groups) {
    if (!groups || !makeEntity(doc_.db(), groups)) return HostStatus::Failed;
    doc_.setModified(true);
    return HostStatus::Ok;
}

HostStatus DocLispHost::entMod(const resbuf* groups) {
    if (!groups || !modifyEntity(doc_.db(), groups)) return HostStatus::Failed;
    doc_.setModified(true);
    return HostStatus::Ok;
}

HostStatus DocLispHost::entDel(const ads_name entity) {
    AcDbObjectId id;
    // This refuses an entity that belongs to another document's drawing.
    if (acdbGetObjectId(id, entity) != Acad::eOk || id.database() != &doc_.db())
        return HostStatus::Failed;
    AcDbObject* obj = nullptr;
    // entdel toggles: a second call brings the entity back.
    if (acdbOpenObject(obj, id, AcDb::kForWrite, true) != Acad::eOk) return HostStatus::Failed;
    // The object is opened with openErased true, so an entity erased earlier can be opened again
    // and restored.
    Acad::ErrorStatus es = obj->erase(!obj->isErased());
    obj->close();
    if (es != Acad::eOk) return HostStatus::Failed;
    doc_.setModified(true);
    return HostStatus::Ok;
}

HostStatus DocLispHost::entLast(ads_name entity) {
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, doc_.db().modelSpaceId(), AcDb::kForRead) != Acad::eOk)
        return HostStatus::Failed;
    AcDbBlockTableRecordIterator* it = nullptr;
    AcDbObjectId last;
    // The iterator walks model space in order, so last ends up holding the final entity; an empty
    // model space leaves it null and the call fails.
    if (space->newIterator(it) == Acad::eOk) {
        for (; !it->done(); it->step()) {
            last = it->objectId();
        }
        delete it;
    }
    space->close();
    ads_name name;
    if (last.isNull() || acdbGetAdsName(name, last) != Acad::eOk) return HostStatus::Failed;
    entity[0] = name[0];
    entity[1] = name[1];
    return HostStatus::Ok;
}

HostStatus DocLispHost::tblSearch(std::string_view table, std::string_view name, bool,
                                  RbPtr& groups) {
    // The setNext flag is ignored, so every call returns the named record of the table.
    return tableRecordGroups(doc_.db(), table, name, groups) ? HostStatus::Ok : HostStatus::Failed;
}

}  // namespace arxhost
