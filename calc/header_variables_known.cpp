/*
 * Holds the table of header variables a selection file may name, with a comparison function for
 * each. The table is built once from header_vars.def: each HEADER_VAR entry becomes a lambda that
 * calls the same database accessor on both sides and passes the two values to sameVariable.
 * Overload resolution on the accessor's return type then picks the sameValue rule, and Kind only
 * tells multiline style ids apart from other record ids. Two accessors that hand over allocated
 * texts get sameHostText instead. Every lookup by name is a linear, case-insensitive search in
 * which the first match wins.
 */
#include "header_variables_known.h"

#include <memory>
#include <type_traits>
#include <vector>

#include "arxhost/db.h"
#include "tables_common.h"

namespace {

struct Alias {
    std::string_view word;
    const char* name;
};
// Each entry maps a word, matched ignoring case, to the accessor name the table uses; for example
// "pellipse" becomes "plineellipse".
constexpr Alias kAliases[] = {
    {"cmlstyle", "cmlstyleid"},
    {"delobj", "delusedobj"},
    {"hyperlinkbase", "getHyperlinkBase"},
    {"intersectioncolor", "intersectcolor"},
    {"intersectiondisplay", "intersectdisplay"},
    {"lwdisplay", "lineWeightDisplay"},
    {"obscuredltype", "obscuredLineType"},
    {"pellipse", "plineellipse"},
    {"projectname", "getProjectName"},
    {"proxygraphics", "saveproxygraphics"},
    {"time", "usrtimer"},
};

// How the host keeps a header variable; it decides the comparison rule.
enum class Kind {
    Int16,
    Int32,
    Int64,
    Bool,
    Real,
    Angle,
    Point2d,
    Point3d,
    Text,
    Handle,
    Date,
    Duration,
    Color,
    Char,
    LayerName,
    LinetypeName,
    TextStyleName,
    DimStyleName,
    UcsName,
    BlockName,
    MlStyleName,
};

Verdict verdictOf(bool equal) { return equal ? Verdict::kEqual : Verdict::kDifferent; }

// Flags, whole numbers, enumerations and characters: identical values.
template <class T>
requires std::is_integral_v<T> Verdict sameValue(Kind, T a, T b) { return verdictOf(a == b); }
// Reals are compared with SameReal rather than by exact equality.
Verdict sameValue(Kind, double a, double b) { return verdictOf(SameReal(a, b)); }
Verdict sameValue(Kind, const AcGePoint2d& a, const AcGePoint2d& b) {
    return verdictOf(SamePoint2d(a, b));
}
Verdict sameValue(Kind, const AcGePoint3d& a, const AcGePoint3d& b) {
    return verdictOf(SamePoint3d(a, b));
}
Verdict sameValue(Kind, const std::string& a, const std::string& b) {
    return verdictOf(SameText(a, b));
}
Verdict sameValue(Kind, const AcDbHandle& a, const AcDbHandle& b) {
    // Handles are equal when their numeric values are equal.
    return verdictOf(a.value() == b.value());
}
// Dates have no tolerance: a second apart is a difference whatever the precision.
Verdict sameValue(Kind, const AcDbDate& a, const AcDbDate& b) {
    return verdictOf(a.julianDay() == b.julianDay() && a.julianFraction() == b.julianFraction());
}
Verdict sameValue(Kind, const AcCmColor& a, const AcCmColor& b) {
    // Only the color index is compared; no other part of the color is looked at.
    return verdictOf(a.colorIndex() == b.colorIndex());
}
Verdict sameValue(Kind kind, AcDbObjectId a, AcDbObjectId b) {
    // Record ids are compared by the names of their records, with multiline styles using their own
    // name lookup.
    return kind == Kind::MlStyleName ? SameMlineStyleName(a, b) : SameRecordName(a, b);
}

// Any variable by its value in each drawing.
template <class T>
Verdict sameVariable(Kind kind, const T& a, const T& b, const AcDbDatabase&, const AcDbDatabase&,
                     const char*) {
    return sameValue(kind, a, b);
}
// A variable that names a record which neither drawing holds: the names the drawings
// give still differ or not (two missing layers of different names are no same layer).
Verdict sameVariable(Kind kind, AcDbObjectId a, AcDbObjectId b, const AcDbDatabase& oldDb,
                     const AcDbDatabase& newDb, const char* dxfName) {
    // The header texts decide only when both ids are null; if just one is null, the record-name
    // comparison handles it.
    if (!a.isNull() || !b.isNull()) return sameValue(kind, a, b);
    std::string oldName, newName;
    oldDb.getHeaderText(dxfName, oldName);
    newDb.getHeaderText(dxfName, newName);
    return verdictOf(SameText(oldName, newName));
}

// The two texts the host hands over allocated: absent on both sides, or present on
// both and identical ignoring case.
template <Acad::ErrorStatus (AcDbDatabase::*Get)(char*&) const, int OldLocation, int NewLocation>
Verdict sameHostText(const AcDbDatabase& oldDb, const AcDbDatabase& newDb) {
    char* text = nullptr;
    if ((oldDb.*Get)(text) != Acad::eOk) {
        FailTables(OldLocation);
        return Verdict::kFailed;
    }
    // Each text is owned as soon as its call succeeds, so the old text is still freed when the
    // call for the new one fails.
    std::unique_ptr<char[]> oldText(text);
    text = nullptr;
    if ((newDb.*Get)(text) != Acad::eOk) {
        FailTables(NewLocation);
        return Verdict::kFailed;
    }
    std::unique_ptr<char[]> newText(text);
    // A text missing on one side only is a difference, and a text missing on both sides counts as
    // equal.
    if (!oldText || !newText) return verdictOf(!oldText && !newText);
    return verdictOf(SameText(oldText.get(), newText.get()));
}

struct KnownVariable {
    std::string_view name;
    VariableComparison compare;
    // The group name passed to getHeaderText, both for null-id comparisons and for the value
    // texts.
    const char* dxfName;
};

const std::vector<KnownVariable>& knownVariables() {
    // The lambda runs on the first call only, and every later call returns the same vector.
    static const std::vector<KnownVariable> known = [] {
        std::vector<KnownVariable> v = {
#define HEADER_VAR(acc, name, code, kind, dflt)                         \
    {#acc,                                                              \
     [](const AcDbDatabase& o, const AcDbDatabase& n) {                 \
         return sameVariable(Kind::kind, o.acc(), n.acc(), o, n, name); \
     },                                                                 \
     name},
#define HEADER_VAR_(name, code, kind, dflt)
#include "arxhost/header_vars.def"
#undef HEADER_VAR
#undef HEADER_VAR_
        };
        for (KnownVariable& var : v) {
            // These two accessors hand over allocated char texts, so their generated comparison is
            // replaced with sameHostText and its own failure locations.
            if (var.name == "getHyperlinkBase")
                var.compare = sameHostText<&AcDbDatabase::getHyperlinkBase, kLocVarHyperlinkOld,
                                           kLocVarHyperlinkNew>;
            else if (var.name == "getProjectName")
                var.compare = sameHostText<&AcDbDatabase::getProjectName, kLocVarProjectOld,
                                           kLocVarProjectNew>;
        }
        return v;
    }();
    return known;
}

}  // namespace

std::string ApplyVariableAlias(const std::string& word) {
    for (const Alias& alias : kAliases)
        if (SameText(word, alias.word)) return alias.name;
    return word;
}

VariableComparison FindKnownVariable(std::string_view name) {
    for (const KnownVariable& var : knownVariables())
        if (SameText(var.name, name)) return var.compare;
    return nullptr;
}

std::size_t KnownVariableCount() { return knownVariables().size(); }

std::string KnownVariableText(std::string_view name, const AcDbDatabase& db) {
    for (const KnownVariable& var : knownVariables()) {
        if (!SameText(var.name, name)) continue;
        // The value's groups as the file holds them; a point's coordinates joined.
        std::string text, part;
        // Up to three indexes are read, stopping at the first one getHeaderText has no value for;
        // a point whose groups are "1", "2" and "0" gives "1,2,0".
        for (int index = 0; index < 3 && db.getHeaderText(var.dxfName, part, index); ++index) {
            if (index > 0) text += ',';
            text += part;
        }
        return text;
    }
    // An unknown name gives an empty text, the same as a known variable with no readable groups.
    return {};
}
