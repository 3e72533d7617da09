/*
 * Holds a record's DXF group list, fetched by its ads name and freed by the destructor, and
 * answers lookups on it. `first` finds where a subclass's groups begin, `find` searches onward
 * from there for a code, and the value helpers convert a group whatever its stored kind. When the
 * object is null or its name cannot be had, the list stays empty, and `first`, `find` and `xdata`
 * answer null.
 */
#include "tables_groups.h"

#include <cstring>

namespace {
// Codes 1000 and above are xdata, so searches stop there and an xdata group never passes for a
// property of the record.
bool isXdata(const resbuf* group) { return group->restype >= 1000; }
}  // namespace

RecordGroups::RecordGroups(const AcDbObject* object, const char* xdataApp) {
    ads_name name;
    if (!object || acdbGetAdsName(name, object->objectId()) != Acad::eOk) return;
    if (xdataApp) {
        // The one-name application list limits the xdata fetched to that application; it is freed
        // as soon as the fetch is done.
        resbuf* apps = acutBuildList(RTSTR, xdataApp, 0);
        head_ = acdbEntGetX(name, apps);
        acutRelRb(apps);
    } else {
        head_ = acdbEntGet(name);
    }
}

RecordGroups::~RecordGroups() {
    if (head_) acutRelRb(head_);
}

const resbuf* RecordGroups::first(const char* marker) const {
    if (!marker) return head_;
    // The answer is the group after the marker, which is the subclass's first own group.
    for (const resbuf* g = head_; g && !isXdata(g); g = g->rbnext)
        if (g->restype == 100 && g->resval.rstring && std::strcmp(g->resval.rstring, marker) == 0)
            return g->rbnext;
    // A writer that leaves out the subclass markers: the record's own groups follow its
    // name, type and handle.
    const resbuf* g = head_;
    while (g && (g->restype == -1 || g->restype == 0 || g->restype == 5)) g = g->rbnext;
    // This is null when the list holds only name, type and handle groups.
    return g;
}

const resbuf* RecordGroups::find(const resbuf* from, int code) {
    // A null `from` answers null.
    for (const resbuf* g = from; g && !isXdata(g); g = g->rbnext)
        if (g->restype == code) return g;
    return nullptr;
}

const resbuf* RecordGroups::xdata() const {
    // This walks the whole list to the first 1001 group, the start of the xdata.
    for (const resbuf* g = head_; g; g = g->rbnext)
        if (g->restype == 1001) return g;
    return nullptr;
}

// Reals are truncated toward zero, so 2.9 gives 2; text, names and other kinds give 0.
long RecordGroups::intValue(const resbuf* group) {
    switch (acutRbKind(group->restype)) {
        case RbKind::Short:
            return group->resval.rint;
        case RbKind::Long:
            return group->resval.rlong;
        case RbKind::Int64:
            return static_cast<long>(group->resval.mnInt64);
        case RbKind::Real:
            return static_cast<long>(group->resval.rreal);
        default:
            return 0;
    }
}

double RecordGroups::realValue(const resbuf* group) {
    if (acutRbKind(group->restype) == RbKind::Real) return group->resval.rreal;
    // Non-real groups go through `intValue`, so a text group gives 0.0.
    return static_cast<double>(intValue(group));
}

std::string RecordGroups::textValue(const resbuf* group) {
    RbKind kind = acutRbKind(group->restype);
    // A null string reads as empty.
    if ((kind == RbKind::Text || kind == RbKind::Handle) && group->resval.rstring)
        return group->resval.rstring;
    return {};
}

AcDbObjectId RecordGroups::idValue(const resbuf* group) {
    AcDbObjectId id;
    // A group that holds no entity name gives the null id.
    if (acutRbKind(group->restype) == RbKind::Name) acdbGetObjectId(id, group->resval.rlname);
    return id;
}
