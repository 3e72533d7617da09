/*
 * Reads and writes system variables in three tiers. The host's own variables come from a table:
 * each is either computed from the document by a getter (read-only), kept per session in SysVars,
 * or kept per drawing in the document's vars. Any other name is looked up as a drawing header
 * variable by prefixing '$'. A stored variable that was never set reads as its default, parsed
 * from the table's text form. Writes pass through convert, which checks the type and, for
 * integers, the range before anything is stored; header writes also mark the document modified.
 */
#include "runtime/sysvars.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "db/db_impl.h"
#include "db/header_table.h"
#include "runtime/command_line.h"
#include "runtime/documents.h"
#include "runtime/temp_folder.h"

namespace fs = std::filesystem;

namespace arxhost {
namespace {

// Kind decides the result buffer type: Short is RTSHORT, Long RTLONG, Real RTREAL, Text RTSTR,
// Point2 RTPOINT and Point3 RT3DPOINT.
enum class Kind { Short, Long, Real, Text, Point2, Point3 };
enum class Scope { Session, Drawing };
using Getter = RbPtr (*)(DocumentImpl&);

// One row of the host's own variables. A row with a getter is never stored and rejects writes.
struct Def {
    const char* name;
    Kind kind;
    Scope scope;
    const char* dflt;         // text form; points "x,y,z"
    int min = 0, max = 0;     // range of a short; min == max: any
    Getter getter = nullptr;  // read-only, computed
};

// Each helper makes a fresh one-element result buffer; text copies the string with strdup.
RbPtr text(std::string s) {
    RbPtr rb(acutNewRb(RTSTR));
    rb->resval.rstring = strdup(s.c_str());
    return rb;
}
RbPtr shortValue(int v) {
    RbPtr rb(acutNewRb(RTSHORT));
    // Narrows to short without a check; range checks happen in convert, not here.
    rb->resval.rint = static_cast<short>(v);
    return rb;
}
RbPtr real(double v) {
    RbPtr rb(acutNewRb(RTREAL));
    rb->resval.rreal = v;
    return rb;
}
RbPtr point(const AcGePoint3d& p) {
    RbPtr rb(acutNewRb(RT3DPOINT));
    rb->resval.rpoint[0] = p.x;
    rb->resval.rpoint[1] = p.y;
    rb->resval.rpoint[2] = p.z;
    return rb;
}

RbPtr dwgName(DocumentImpl& d) { return text(fs::path(d.fileName()).filename().string()); }
// The folder name with a trailing '/': the drawing's folder, or the current folder when untitled.
// For example, /home/a/plan.dwg gives /home/a/.
RbPtr dwgPrefix(DocumentImpl& d) {
    fs::path folder = d.titled() ? fs::path(d.fileName()).parent_path() : fs::current_path();
    std::string s = folder.string();
    if (s.empty() || s.back() != '/') s += '/';
    return text(s);
}
RbPtr dwgTitled(DocumentImpl& d) { return shortValue(d.titled() ? 1 : 0); }
RbPtr dbMod(DocumentImpl& d) { return shortValue(d.modified() ? 1 : 0); }
RbPtr viewDir(DocumentImpl& d) {
    const AcGeVector3d& v = d.view.direction;
    // The direction is converted as a displacement, not as a position.
    return point(worldToUser(d.db(), {v.x, v.y, v.z}, true));
}
RbPtr lensLength(DocumentImpl& d) { return real(d.view.lensLength); }
RbPtr viewTwist(DocumentImpl& d) { return real(d.view.twist); }
RbPtr frontZ(DocumentImpl& d) { return real(d.view.frontZ); }
RbPtr backZ(DocumentImpl& d) { return real(d.view.backZ); }
RbPtr viewMode(DocumentImpl& d) { return shortValue(d.view.mode); }
RbPtr target(DocumentImpl& d) { return point(worldToUser(d.db(), d.view.target, false)); }
RbPtr viewCtr(DocumentImpl& d) {
    // The centre is kept in display coordinates; it goes to world and then to user coordinates,
    // taking z as 0 in display space.
    AcGePoint3d c = displayToWorld(d.view, {d.view.center.x, d.view.center.y, 0}, false);
    return point(worldToUser(d.db(), c, false));
}
RbPtr viewSize(DocumentImpl& d) { return real(d.view.height); }
RbPtr tempPrefixVar(DocumentImpl&) { return text(userTempFolder()); }

// Kept in alphabetical order, which names() hands out as is. The bounds are checked for integer
// rows only, and equal bounds such as 0,0 mean no range.
const Def kDefs[] = {
    {"BACKZ", Kind::Real, Scope::Drawing, "0", 0, 0, backZ},
    {"CMDDIA", Kind::Short, Scope::Session, "1", 0, 1},
    {"CMDECHO", Kind::Short, Scope::Session, "1", 0, 1},
    {"CVPORT", Kind::Short, Scope::Drawing, "2", 1, 32767},
    {"DBMOD", Kind::Short, Scope::Drawing, "0", 0, 0, dbMod},
    {"DWGNAME", Kind::Text, Scope::Drawing, "", 0, 0, dwgName},
    {"DWGPREFIX", Kind::Text, Scope::Drawing, "", 0, 0, dwgPrefix},
    {"DWGTITLED", Kind::Short, Scope::Drawing, "0", 0, 0, dwgTitled},
    {"ERRNO", Kind::Short, Scope::Session, "0", 0, 0},
    {"EXPERT", Kind::Short, Scope::Session, "0", 0, 5},
    {"FILEDIA", Kind::Short, Scope::Session, "1", 0, 1},
    {"FRONTZ", Kind::Real, Scope::Drawing, "0", 0, 0, frontZ},
    {"LENSLENGTH", Kind::Real, Scope::Drawing, "50", 0, 0, lensLength},
    {"LISPINIT", Kind::Short, Scope::Session, "1", 0, 1},
    {"SDI", Kind::Short, Scope::Session, "0", 0, 3},
    {"TARGET", Kind::Point3, Scope::Drawing, "0,0,0", 0, 0, target},
    {"TEMPPREFIX", Kind::Text, Scope::Session, "", 0, 0, tempPrefixVar},
    {"VIEWCTR", Kind::Point3, Scope::Drawing, "0,0,0", 0, 0, viewCtr},
    {"VIEWDIR", Kind::Point3, Scope::Drawing, "0,0,1", 0, 0, viewDir},
    {"VIEWMODE", Kind::Short, Scope::Drawing, "0", 0, 0, viewMode},
    {"VIEWSIZE", Kind::Real, Scope::Drawing, "9", 0, 0, viewSize},
    {"VIEWTWIST", Kind::Real, Scope::Drawing, "0", 0, 0, viewTwist},
    {"XLOADCTL", Kind::Short, Scope::Session, "2", 0, 2},
};

// Ranges of drawing variables the header keeps, where a wrong value would break readers.
struct HeaderRange {
    const char* name;
    int min, max;
};
// Names must be upper case, because set compares them exactly with the upper-cased name.
const HeaderRange kHeaderRanges[] = {{"TILEMODE", 0, 1}, {"SORTENTS", 0, 127}};

// A case-insensitive linear search; null means the name is not one of the host's own.
const Def* findDef(std::string_view name) {
    for (const Def& d : kDefs)
        if (equalsIgnoringCase(d.name, name)) return &d;
    return nullptr;
}

// Builds a value from text with atoi, atof and strtod, so bad text reads as 0 rather than failing.
// Points read up to three comma-separated numbers and leave missing ones at 0, so "1,2" gives
// (1,2,0).
RbPtr parse(Kind kind, const std::string& textValue) {
    switch (kind) {
        case Kind::Short:
            return shortValue(std::atoi(textValue.c_str()));
        case Kind::Long: {
            RbPtr rb(acutNewRb(RTLONG));
            rb->resval.rlong = std::atoi(textValue.c_str());
            return rb;
        }
        case Kind::Real:
            return real(std::atof(textValue.c_str()));
        case Kind::Text:
            return text(textValue);
        case Kind::Point2:
        case Kind::Point3: {
            AcGePoint3d p;
            double* c[3] = {&p.x, &p.y, &p.z};
            const char* s = textValue.c_str();
            for (int i = 0; i < 3 && *s; ++i) {
                *c[i] = std::strtod(s, nullptr);
                s = std::strchr(s, ',');
                if (!s) break;
                ++s;
            }
            RbPtr rb = point(p);
            // A 2D point keeps the same storage and only changes its type.
            if (kind == Kind::Point2) rb->restype = RTPOINT;
            return rb;
        }
    }
    return nullptr;
}

bool isNumber(const resbuf& v) {
    return v.restype == RTSHORT || v.restype == RTLONG || v.restype == RTREAL;
}
// Reads whichever member the type selects, widened to double; callers check isNumber or the type
// first.
double number(const resbuf& v) {
    return v.restype == RTSHORT  ? v.resval.rint
           : v.restype == RTLONG ? v.resval.rlong
                                 : v.resval.rreal;
}

// The value as the kind wants it, or null when it does not fit.
RbPtr convert(Kind kind, const resbuf& v, int min, int max) {
    switch (kind) {
        case Kind::Short:
        case Kind::Long: {
            // Integers only: a real is rejected even when it is whole, so 2.0 does not set a
            // Short.
            if (v.restype != RTSHORT && v.restype != RTLONG) return nullptr;
            long n = static_cast<long>(number(v));
            // With CVPORT's range of 1 to 32767, a value of 0 is rejected. With 0,0 any value
            // passes this check, but a Short must still fit in 16 bits.
            if (min != max && (n < min || n > max)) return nullptr;
            if (kind == Kind::Short && (n < -32768 || n > 32767)) return nullptr;
            if (kind == Kind::Short) return shortValue(static_cast<int>(n));
            RbPtr rb(acutNewRb(RTLONG));
            rb->resval.rlong = static_cast<std::int32_t>(n);
            return rb;
        }
        case Kind::Real:
            return isNumber(v) ? real(number(v)) : nullptr;
        case Kind::Text:
            // A text buffer whose string is null is stored as empty text.
            return v.restype == RTSTR ? text(v.resval.rstring ? v.resval.rstring : "") : nullptr;
        case Kind::Point2:
        case Kind::Point3: {
            if (v.restype != RTPOINT && v.restype != RT3DPOINT) return nullptr;
            AcGePoint3d p(v.resval.rpoint[0], v.resval.rpoint[1],
                          v.restype == RT3DPOINT ? v.resval.rpoint[2] : 0.0);
            RbPtr rb = point(p);
            if (kind == Kind::Point2) rb->restype = RTPOINT;
            return rb;
        }
    }
    return nullptr;
}

// Maps a header variable's stored kind to a buffer kind: flags, colours and characters read as
// shorts, dates and durations as reals, and anything not listed as text.
Kind headerKind(db::HeaderKind k) {
    using H = db::HeaderKind;
    switch (k) {
        case H::Int16:
        case H::Bool:
        case H::Color:
        case H::Char:
            return Kind::Short;
        case H::Int32:
        case H::Int64:
            return Kind::Long;
        case H::Real:
        case H::Angle:
        case H::Date:
        case H::Duration:
            return Kind::Real;
        case H::Point2d:
            return Kind::Point2;
        case H::Point3d:
            return Kind::Point3;
        default:
            return Kind::Text;
    }
}

// Text for one header slot. `index` picks the point coordinate and is ignored for other types; an
// unknown type gives empty text.
std::string headerText(const resbuf& v, int index) {
    switch (v.restype) {
        case RTSHORT:
            return std::to_string(v.resval.rint);
        case RTLONG:
            return std::to_string(v.resval.rlong);
        case RTREAL:
            return db::formatReal(v.resval.rreal);
        case RTPOINT:
        case RT3DPOINT:
            return db::formatReal(v.resval.rpoint[index]);
        case RTSTR:
            return v.resval.rstring ? v.resval.rstring : "";
    }
    return {};
}

}  // namespace

// Host variables come first: a getter needs a document, a stored session or drawing value is
// copied out, and otherwise the default is parsed afresh. A drawing variable asked for with no
// document gives RTERROR.
int SysVars::get(std::string_view name, DocumentImpl* doc, RbPtr& value) const {
    std::string upper = upperAscii(name);
    if (const Def* d = findDef(upper)) {
        if (d->getter) {
            if (!doc) return RTERROR;
            value = d->getter(*doc);
            return RTNORM;
        }
        // With no document, the session store is chosen only so the reference binds; the next line
        // rejects that case for drawing variables.
        const auto& store = d->scope == Scope::Session ? session_ : (doc ? doc->vars : session_);
        if (d->scope == Scope::Drawing && !doc) return RTERROR;
        auto it = store.find(d->name);
        value = it != store.end() ? rbCopyChain(it->second.get()) : parse(d->kind, d->dflt);
        return RTNORM;
    }
    // Any other name is treated as a drawing header variable, looked up as "$NAME"; these need a
    // document.
    const db::HeaderVarInfo* info = db::headerVarInfo("$" + upper);
    if (!info || !doc) return RTERROR;
    Kind kind = headerKind(info->kind);
    std::string v;
    if (kind == Kind::Point2 || kind == Kind::Point3) {
        std::string parts;
        for (int i = 0; i < (kind == Kind::Point2 ? 2 : 3); ++i) {
            // Points are read one coordinate at a time and joined as "x,y,z"; a coordinate the
            // header cannot give reads as 0.
            if (!doc->db().getHeaderText(info->name, v, i)) v.assign(1, '0');
            if (i) parts += ',';
            parts += v;
        }
        value = parse(kind, parts);
        return RTNORM;
    }
    // Non-point header values are parsed from the header's text in the kind that headerKind chose.
    if (!doc->db().getHeaderText(info->name, v)) return RTERROR;
    value = parse(kind, v);
    return RTNORM;
}

// The value is converted before anything is stored, so a rejected write leaves the old value in
// place.
int SysVars::set(std::string_view name, DocumentImpl* doc, const resbuf& value) {
    std::string upper = upperAscii(name);
    if (const Def* d = findDef(upper)) {
        if (d->getter) return RTREJ;
        if (d->scope == Scope::Drawing && !doc) return RTERROR;
        RbPtr v = convert(d->kind, value, d->min, d->max);
        if (!v) return RTREJ;
        auto& store = d->scope == Scope::Session ? session_ : doc->vars;
        // Kept under the table's own spelling, so a read in any case finds it.
        store[d->name] = std::move(v);
        return RTNORM;
    }
    const db::HeaderVarInfo* info = db::headerVarInfo("$" + upper);
    if (!info || !doc) return RTERROR;
    Kind kind = headerKind(info->kind);
    // Only TILEMODE and SORTENTS get a range; other header integers take any value that fits their
    // kind.
    int min = 0, max = 0;
    for (const HeaderRange& r : kHeaderRanges)
        if (upper == r.name) min = r.min, max = r.max;
    RbPtr v = convert(kind, value, min, max);
    if (!v) return RTREJ;
    // Each point coordinate is written to its own slot; a single value goes to slot 0.
    int count = kind == Kind::Point2 ? 2 : kind == Kind::Point3 ? 3 : 1;
    for (int i = 0; i < count; ++i)
        if (doc->db().setHeaderText(info->name, headerText(*v, i), i) != Acad::eOk) return RTREJ;
    // Only header writes mark the drawing as changed; host variables kept in the document do not.
    doc->setModified(true);
    return RTNORM;
}

// Only the host's own names, in table order.
std::vector<std::string> SysVars::names() {
    std::vector<std::string> out;
    for (const Def& d : kDefs) out.push_back(d.name);
    return out;
}

}  // namespace arxhost
