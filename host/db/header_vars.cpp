// Header variables: the table, the values a drawing holds and the accessors.
#include <cmath>
#include <cstring>
#include <map>

#include "arxhost/dbdatabase.h"
#include "arxhost/dbsymtb.h"
#include "db/db_impl.h"
#include "db/header_table.h"

namespace arxhost::db {

// Each HEADER_VAR and HEADER_VAR_ line of the .def file expands to one entry, in file order. The
// static vector is built on first call and never changes, so pointers into it stay valid.
const std::vector<HeaderVarInfo>& headerVarTable() {
    static const std::vector<HeaderVarInfo> t = {
#define HEADER_VAR(acc, name, code, kind, dflt) {#acc, name, code, HeaderKind::kind, dflt},
#define HEADER_VAR_(name, code, kind, dflt) {"", name, code, HeaderKind::kind, dflt},
#include "arxhost/header_vars.def"
#undef HEADER_VAR
#undef HEADER_VAR_
    };
    return t;
}

const HeaderVarInfo* headerVarInfo(std::string_view name) {
    // Built once from the table. Only the lookup key is upper-cased, so matches depend on the
    // table's names being written in upper case. If a name occurs twice, emplace keeps the first
    // entry.
    static const std::map<std::string, const HeaderVarInfo*> byName = [] {
        std::map<std::string, const HeaderVarInfo*> m;
        for (const HeaderVarInfo& v : headerVarTable()) m.emplace(v.name, &v);
        return m;
    }();
    auto it = byName.find(upperCase(name));
    return it == byName.end() ? nullptr : it->second;
}

// Splits at every comma with no trimming: "0,0,0" gives three parts, "a,,b" gives "a", "" and "b",
// and an empty default gives one empty part.
std::vector<std::string> splitDefault(const char* dflt) {
    std::vector<std::string> parts;
    std::string cur;
    for (const char* p = dflt; *p; ++p) {
        if (*p == ',') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    parts.push_back(cur);
    return parts;
}

}  // namespace arxhost::db

using namespace arxhost::db;

// NaN fails the >= test, so NaN, negatives and values above 1e9 all give a default-constructed
// date. For example, 2451545.75 gives day 2451545 and msec 0.75 * 86400000 + 0.5 = 64800000.
// Rounding can reach a full day when the fraction is within half a millisecond of 1, and that case
// carries into the next day.
AcDbDate AcDbDate::fromJulian(double julian) {
    AcDbDate d;
    if (!(julian >= 0) || julian > 1e9) return d;
    d.day_ = static_cast<long>(julian);
    d.msec_ = static_cast<long>((julian - static_cast<double>(d.day_)) * 86400000.0 + 0.5);
    if (d.msec_ >= 86400000) {
        ++d.day_;
        d.msec_ -= 86400000;
    }
    return d;
}

// Stored values win over the table default. Part index counts the groups after the variable's
// first value, and a code-9 group starts the next variable. So for a point stored as 10, 20, 30,
// index 2 reads the 30 group, and index 3 fails at the boundary.
bool AcDbDatabase::getHeaderText(const char* dxfName, std::string& value, int index) const {
    const DbImpl& db = impl();
    std::size_t i = db.headerValue(dxfName);
    if (i != std::string::npos) {
        for (int k = 0; k < index; ++k) {
            ++i;
            if (i >= db.header.size() || db.header[i].code == 9) return false;
        }
        if (i >= db.header.size() || db.header[i].code == 9) return false;
        value = db.header[i].value;
        return true;
    }
    // The variable is not stored in this drawing: the answer comes from the comma-separated
    // default of the known variable, or false for an unknown name.
    const HeaderVarInfo* info = headerVarInfo(dxfName);
    if (!info) return false;
    std::vector<std::string> parts = splitDefault(info->dflt);
    if (index < 0 || static_cast<std::size_t>(index) >= parts.size()) return false;
    value = parts[static_cast<std::size_t>(index)];
    return true;
}

Acad::ErrorStatus AcDbDatabase::setHeaderText(const char* dxfName, const std::string& value,
                                              int index) {
    DbImpl& db = impl();
    std::size_t i = db.headerValue(dxfName);
    const HeaderVarInfo* info = headerVarInfo(dxfName);
    // Before any part can be addressed, the whole default is stored as groups code, code+10,
    // code+20, and so on. For example, a point with code 10 and default "0,0,0" becomes groups 10,
    // 20 and 30.
    if (i == std::string::npos) {
        if (!info) return Acad::eInvalidInput;
        std::vector<std::string> parts = splitDefault(info->dflt);
        std::vector<Tag> values;
        for (std::size_t k = 0; k < parts.size(); ++k)
            values.push_back({static_cast<std::int16_t>(info->code + static_cast<int>(k) * 10), parts[k]});
        db.setHeaderValues(info->name, std::move(values));
        i = db.headerValue(dxfName);
    }
    // Every group from the first value through part index must belong to this variable; reaching
    // the end of the header or a code-9 group gives eInvalidIndex.
    std::size_t j = i + static_cast<std::size_t>(index);
    for (std::size_t k = i; k <= j; ++k)
        if (k >= db.header.size() || db.header[k].code == 9) return Acad::eInvalidIndex;
    db.header[j].value = value;
    return Acad::eOk;
}

// A missing variable reads as 0.0; the int and point readers below do the same with 0 and with the
// default-constructed coordinate for each missing part.
double AcDbDatabase::headerReal(const char* dxfName) const {
    std::string v;
    return getHeaderText(dxfName, v) ? parseReal(v) : 0.0;
}
int AcDbDatabase::headerInt(const char* dxfName) const {
    std::string v;
    return getHeaderText(dxfName, v) ? static_cast<int>(parseInt(v)) : 0;
}
AcGePoint3d AcDbDatabase::headerPoint(const char* dxfName) const {
    AcGePoint3d p;
    std::string v;
    if (getHeaderText(dxfName, v, 0)) p.x = parseReal(v);
    if (getHeaderText(dxfName, v, 1)) p.y = parseReal(v);
    if (getHeaderText(dxfName, v, 2)) p.z = parseReal(v);
    return p;
}

namespace {

std::string headerText(const AcDbDatabase& db, const char* name) {
    std::string v;
    db.getHeaderText(name, v);
    return v;
}

// An empty name gives a null id without searching the symbol table.
AcDbObjectId recordByName(const AcDbDatabase& db, TableKind k, const char* name) {
    std::string v = headerText(db, name);
    if (v.empty()) return {};
    return AcDbObjectId(db.impl().findRecord(k, v));
}

// One reader per HeaderKind, named hv_ plus the kind, so the macro below can pick it by token
// pasting. Which readers get called depends only on the .def entries.
short hv_Int16(const AcDbDatabase& db, const char* n) { return static_cast<short>(db.headerInt(n)); }
[[maybe_unused]] int hv_Int32(const AcDbDatabase& db, const char* n) { return db.headerInt(n); }
[[maybe_unused]] long long hv_Int64(const AcDbDatabase& db, const char* n) { return parseInt(headerText(db, n)); }
bool hv_Bool(const AcDbDatabase& db, const char* n) { return db.headerInt(n) != 0; }
double hv_Real(const AcDbDatabase& db, const char* n) { return db.headerReal(n); }
double hv_Angle(const AcDbDatabase& db, const char* n) { return db.headerReal(n); }
AcGePoint2d hv_Point2d(const AcDbDatabase& db, const char* n) {
    AcGePoint3d p = db.headerPoint(n);
    return {p.x, p.y};
}
AcGePoint3d hv_Point3d(const AcDbDatabase& db, const char* n) { return db.headerPoint(n); }
std::string hv_Text(const AcDbDatabase& db, const char* n) { return headerText(db, n); }
AcDbHandle hv_Handle(const AcDbDatabase& db, const char* n) {
    // $HANDSEED comes from the database's running handle counter rather than from the stored
    // header text.
    if (std::strcmp(n, "$HANDSEED") == 0) return AcDbHandle(db.impl().nextHandle);
    return AcDbHandle(parseHandle(headerText(db, n)));
}
// Dates and durations both go through the Julian conversion, so a duration of 1.5 reads as day 1
// and 43200000 msec.
AcDbDate hv_Date(const AcDbDatabase& db, const char* n) { return AcDbDate::fromJulian(db.headerReal(n)); }
AcDbDate hv_Duration(const AcDbDatabase& db, const char* n) {
    return AcDbDate::fromJulian(db.headerReal(n));
}
AcCmColor hv_Color(const AcDbDatabase& db, const char* n) {
    AcCmColor c;
    c.setColorIndex(static_cast<short>(db.headerInt(n)));
    return c;
}
char hv_Char(const AcDbDatabase& db, const char* n) { return static_cast<char>(db.headerInt(n)); }
AcDbObjectId hv_LayerName(const AcDbDatabase& db, const char* n) {
    return recordByName(db, TableKind::Layer, n);
}
AcDbObjectId hv_LinetypeName(const AcDbDatabase& db, const char* n) {
    return recordByName(db, TableKind::Ltype, n);
}
AcDbObjectId hv_TextStyleName(const AcDbDatabase& db, const char* n) {
    return recordByName(db, TableKind::Style, n);
}
AcDbObjectId hv_DimStyleName(const AcDbDatabase& db, const char* n) {
    return recordByName(db, TableKind::DimStyle, n);
}
AcDbObjectId hv_UcsName(const AcDbDatabase& db, const char* n) {
    return recordByName(db, TableKind::Ucs, n);
}
AcDbObjectId hv_BlockName(const AcDbDatabase& db, const char* n) {
    return recordByName(db, TableKind::BlockRecord, n);
}
// Multiline style names are looked up in the multiline style dictionary, which is closed again
// after the lookup. The cast is needed because that getter is not const.
AcDbObjectId hv_MlStyleName(const AcDbDatabase& db, const char* n) {
    std::string v = headerText(db, n);
    AcDbDictionary* d = nullptr;
    AcDbObjectId id;
    if (v.empty() || const_cast<AcDbDatabase&>(db).getMLStyleDictionary(d) != Acad::eOk) return id;
    d->getAt(v.c_str(), id);
    d->close();
    return id;
}

}  // namespace

// Defines one const accessor for each HEADER_VAR entry, returning the type named by ARXHOST_HV_
// plus its kind. HEADER_VAR_ entries get no accessor and are reached only by name.
#define HEADER_VAR(acc, name, code, kind, dflt) \
    ARXHOST_HV_##kind AcDbDatabase::acc() const { return hv_##kind(*this, name); }
#define HEADER_VAR_(name, code, kind, dflt)
#include "arxhost/header_vars.def"
#undef HEADER_VAR
#undef HEADER_VAR_

namespace {
// A missing or empty value yields a null pointer and still eOk. Otherwise the caller receives a
// new[] copy with its terminator and must release it with delete[].
Acad::ErrorStatus allocatedText(const AcDbDatabase& db, const char* name, char*& text) {
    text = nullptr;
    std::string v;
    if (!db.getHeaderText(name, v) || v.empty()) return Acad::eOk;
    text = new char[v.size() + 1];
    std::memcpy(text, v.c_str(), v.size() + 1);
    return Acad::eOk;
}
}  // namespace

Acad::ErrorStatus AcDbDatabase::setLtscale(double scale) {
    // !(scale > 0) also catches NaN, so zero, negatives, NaN and infinities are all refused before
    // anything is stored.
    if (!(scale > 0) || !std::isfinite(scale)) return Acad::eInvalidInput;
    return setHeaderText("$LTSCALE", formatReal(scale));
}
Acad::ErrorStatus AcDbDatabase::setCeltscale(double scale) {
    if (!(scale > 0) || !std::isfinite(scale)) return Acad::eInvalidInput;
    return setHeaderText("$CELTSCALE", formatReal(scale));
}
// Stored as the text "1" or "0", the form headerInt later parses.
Acad::ErrorStatus AcDbDatabase::setPsltscale(bool scale) {
    return setHeaderText("$PSLTSCALE", scale ? "1" : "0");
}

Acad::ErrorStatus AcDbDatabase::getHyperlinkBase(char*& text) const {
    return allocatedText(*this, "$HYPERLINKBASE", text);
}
Acad::ErrorStatus AcDbDatabase::getProjectName(char*& text) const {
    return allocatedText(*this, "$PROJECTNAME", text);
}
