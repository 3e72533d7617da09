/*
 * Turns one differing group found by the entity comparison into a GroupChange: a property name and
 * the old and new values as a user reads them. DescribeDifference names the group from the
 * kProperties table, or names extended data by its application. It renders each side with
 * ValueText, which chooses a rendering by the entry's Form first and by the group's resbuf kind
 * otherwise. A side lacking the group is shown with the entry's default, parsed from DXF text by
 * AbsentGroup into a temporary resbuf so it renders like a present value. DecimalsFor and
 * NumberText set how many decimals reals show.
 */
#include "change_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "arxhost/db.h"
#include "arxhost/resbuf.h"

namespace {

// How a group's value reads.
enum class Form : unsigned char {
    // Rendered by the group's resbuf kind alone; a group with no table entry is rendered this way
    // too.
    Plain,
    Angle,         // radians, shown in degrees
    Colour,        // index: BYLAYER, BYBLOCK, the seven named ones, else the index
    TrueColour,    // 0x00RRGGBB
    Lineweight,    // hundredths of a millimetre, or BYLAYER, BYBLOCK, DEFAULT
    Transparency,  // BYBLOCK, or an alpha in the low byte
    Visibility,
};

struct Property {
    // In FindProperty an entry with a record type wins over a common entry of the same code, and
    // the record type must match exactly.
    const char* recordType;  // null: every entity
    int code;
    const char* name;
    Form form = Form::Plain;
    // When set, DescribeDifference shows this value for a side that lacks the group; when null,
    // that side gets no value at all.
    const char* absent = nullptr;  // the value without the group, as DXF text
};

// Names of the groups most entities have, then of the groups of each record type; the
// defaults are those an entity has where its list leaves the group out.
// clang-format off
constexpr Property kProperties[] = {
    {nullptr, 1, "text"},
    {nullptr, 5, "handle"},
    {nullptr, 6, "linetype", Form::Plain, "BYLAYER"},
    {nullptr, 8, "layer"},
    {nullptr, 39, "thickness", Form::Plain, "0"},
    {nullptr, 48, "linetype scale", Form::Plain, "1"},
    {nullptr, 60, "visibility", Form::Visibility, "0"},
    {nullptr, 62, "colour", Form::Colour, "256"},
    {nullptr, 100, "subclass"},
    {nullptr, 102, "application data"},
    {nullptr, 210, "extrusion direction", Form::Plain, "0,0,1"},
    {nullptr, 284, "shadow mode", Form::Plain, "0"},
    {nullptr, 330, "owner"},
    {nullptr, 347, "material"},
    {nullptr, 360, "extension dictionary"},
    {nullptr, 370, "lineweight", Form::Lineweight, "-1"},
    {nullptr, 390, "plot style"},
    {nullptr, 420, "true colour", Form::TrueColour},
    {nullptr, 430, "colour name"},
    {nullptr, 440, "transparency", Form::Transparency},

    {"LINE", 10, "start point"}, {"LINE", 11, "end point"},
    {"POINT", 10, "location"}, {"POINT", 50, "x axis angle", Form::Angle, "0"},
    {"CIRCLE", 10, "centre"}, {"CIRCLE", 40, "radius"},
    {"ARC", 10, "centre"}, {"ARC", 40, "radius"},
    {"ARC", 50, "start angle", Form::Angle}, {"ARC", 51, "end angle", Form::Angle},
    {"ELLIPSE", 10, "centre"}, {"ELLIPSE", 11, "major axis end point"},
    {"ELLIPSE", 40, "ratio of minor to major axis"}, {"ELLIPSE", 41, "start parameter"},
    {"ELLIPSE", 42, "end parameter"},
    {"SOLID", 10, "first corner"}, {"SOLID", 11, "second corner"},
    {"SOLID", 12, "third corner"}, {"SOLID", 13, "fourth corner"},
    {"TRACE", 10, "first corner"}, {"TRACE", 11, "second corner"},
    {"TRACE", 12, "third corner"}, {"TRACE", 13, "fourth corner"},
    {"3DFACE", 10, "first corner"}, {"3DFACE", 11, "second corner"},
    {"3DFACE", 12, "third corner"}, {"3DFACE", 13, "fourth corner"},
    {"3DFACE", 70, "invisible edges", Form::Plain, "0"},
    {"RAY", 10, "base point"}, {"RAY", 11, "direction"},
    {"XLINE", 10, "base point"}, {"XLINE", 11, "direction"},
    {"SHAPE", 2, "shape name"}, {"SHAPE", 10, "insertion point"}, {"SHAPE", 40, "size"},
    {"SHAPE", 41, "width factor", Form::Plain, "1"},
    {"SHAPE", 50, "rotation", Form::Angle, "0"}, {"SHAPE", 51, "oblique angle", Form::Angle, "0"},

    {"TEXT", 7, "text style"}, {"TEXT", 10, "insertion point"}, {"TEXT", 11, "alignment point"},
    {"TEXT", 40, "height"}, {"TEXT", 41, "width factor", Form::Plain, "1"},
    {"TEXT", 50, "rotation", Form::Angle, "0"}, {"TEXT", 51, "oblique angle", Form::Angle, "0"},
    {"TEXT", 71, "mirroring", Form::Plain, "0"},
    {"TEXT", 72, "horizontal alignment", Form::Plain, "0"},
    {"TEXT", 73, "vertical alignment", Form::Plain, "0"},
    {"ATTRIB", 2, "tag"}, {"ATTRIB", 7, "text style"}, {"ATTRIB", 10, "insertion point"},
    {"ATTRIB", 11, "alignment point"}, {"ATTRIB", 40, "height"},
    {"ATTRIB", 41, "width factor", Form::Plain, "1"},
    {"ATTRIB", 50, "rotation", Form::Angle, "0"},
    {"ATTRIB", 51, "oblique angle", Form::Angle, "0"},
    {"ATTRIB", 70, "attribute flags", Form::Plain, "0"},
    {"ATTRIB", 72, "horizontal alignment", Form::Plain, "0"},
    {"ATTRIB", 74, "vertical alignment", Form::Plain, "0"},
    {"ATTDEF", 2, "tag"}, {"ATTDEF", 3, "prompt"}, {"ATTDEF", 7, "text style"},
    {"ATTDEF", 10, "insertion point"}, {"ATTDEF", 11, "alignment point"},
    {"ATTDEF", 40, "height"}, {"ATTDEF", 50, "rotation", Form::Angle, "0"},
    {"ATTDEF", 70, "attribute flags", Form::Plain, "0"},
    {"MTEXT", 3, "text"}, {"MTEXT", 7, "text style"}, {"MTEXT", 10, "insertion point"},
    {"MTEXT", 11, "direction", Form::Plain, "1,0,0"}, {"MTEXT", 40, "text height"},
    {"MTEXT", 41, "width", Form::Plain, "0"}, {"MTEXT", 44, "line spacing factor", Form::Plain, "1"},
    {"MTEXT", 46, "defined height", Form::Plain, "0"},
    {"MTEXT", 50, "rotation", Form::Angle, "0"},
    {"MTEXT", 71, "attachment point", Form::Plain, "1"},
    {"MTEXT", 72, "drawing direction", Form::Plain, "1"},
    {"MTEXT", 73, "line spacing style", Form::Plain, "1"},
    {"MTEXT", 90, "background fill", Form::Plain, "0"},
    {"MTEXT", 63, "background colour", Form::Colour},

    {"INSERT", 2, "block name"}, {"INSERT", 10, "insertion point"},
    {"INSERT", 41, "x scale", Form::Plain, "1"}, {"INSERT", 42, "y scale", Form::Plain, "1"},
    {"INSERT", 43, "z scale", Form::Plain, "1"}, {"INSERT", 50, "rotation", Form::Angle, "0"},
    {"INSERT", 70, "column count", Form::Plain, "1"}, {"INSERT", 71, "row count", Form::Plain, "1"},
    {"INSERT", 44, "column spacing", Form::Plain, "0"},
    {"INSERT", 45, "row spacing", Form::Plain, "0"},

    {"LWPOLYLINE", 10, "location"}, {"LWPOLYLINE", 38, "elevation", Form::Plain, "0"},
    {"LWPOLYLINE", 40, "start width", Form::Plain, "0"},
    {"LWPOLYLINE", 41, "end width", Form::Plain, "0"}, {"LWPOLYLINE", 42, "bulge", Form::Plain, "0"},
    {"LWPOLYLINE", 43, "constant width", Form::Plain, "0"},
    {"LWPOLYLINE", 70, "polyline flags", Form::Plain, "0"},
    {"LWPOLYLINE", 90, "number of vertices"},
    {"POLYLINE", 10, "elevation point"}, {"POLYLINE", 40, "default start width", Form::Plain, "0"},
    {"POLYLINE", 41, "default end width", Form::Plain, "0"},
    {"POLYLINE", 70, "polyline flags", Form::Plain, "0"},
    {"POLYLINE", 71, "mesh M vertex count", Form::Plain, "0"},
    {"POLYLINE", 72, "mesh N vertex count", Form::Plain, "0"},
    {"POLYLINE", 75, "smooth surface type", Form::Plain, "0"},
    {"VERTEX", 10, "location"}, {"VERTEX", 40, "start width", Form::Plain, "0"},
    {"VERTEX", 41, "end width", Form::Plain, "0"}, {"VERTEX", 42, "bulge", Form::Plain, "0"},
    {"VERTEX", 50, "curve fit tangent direction", Form::Angle, "0"},
    {"VERTEX", 70, "vertex flags", Form::Plain, "0"},
    {"SPLINE", 10, "control point"}, {"SPLINE", 11, "fit point"}, {"SPLINE", 12, "start tangent"},
    {"SPLINE", 13, "end tangent"}, {"SPLINE", 40, "knot"}, {"SPLINE", 41, "weight"},
    {"SPLINE", 42, "knot tolerance"}, {"SPLINE", 43, "control point tolerance"},
    {"SPLINE", 44, "fit tolerance"}, {"SPLINE", 70, "spline flags", Form::Plain, "0"},
    {"SPLINE", 71, "degree", Form::Plain, "3"},

    {"DIMENSION", 1, "text override", Form::Plain, ""}, {"DIMENSION", 3, "dimension style"},
    {"DIMENSION", 10, "definition point"}, {"DIMENSION", 11, "text position"},
    {"DIMENSION", 13, "first extension line point"},
    {"DIMENSION", 14, "second extension line point"}, {"DIMENSION", 15, "definition point"},
    {"DIMENSION", 16, "arc point"}, {"DIMENSION", 40, "leader length"},
    {"DIMENSION", 42, "measurement"}, {"DIMENSION", 50, "rotation", Form::Angle, "0"},
    {"DIMENSION", 51, "horizontal direction", Form::Angle, "0"},
    {"DIMENSION", 52, "oblique angle", Form::Angle, "0"},
    {"DIMENSION", 53, "text rotation", Form::Angle, "0"},
    {"DIMENSION", 70, "dimension type", Form::Plain, "0"},
    {"DIMENSION", 71, "attachment point", Form::Plain, "5"},
    {"LEADER", 3, "dimension style"}, {"LEADER", 10, "vertex"},
    {"LEADER", 40, "text height", Form::Plain, "1"}, {"LEADER", 41, "text width", Form::Plain, "1"},
    {"LEADER", 71, "arrowhead", Form::Plain, "1"}, {"LEADER", 72, "path type", Form::Plain, "0"},
    {"LEADER", 73, "annotation type", Form::Plain, "3"}, {"LEADER", 75, "hook line"},
    {"LEADER", 340, "annotation"},
    {"TOLERANCE", 1, "text"}, {"TOLERANCE", 3, "dimension style"},
    {"TOLERANCE", 10, "insertion point"}, {"TOLERANCE", 11, "direction", Form::Plain, "1,0,0"},
    {"HATCH", 2, "pattern name"}, {"HATCH", 41, "pattern scale"}, {"HATCH", 52, "pattern angle"},
    {"HATCH", 70, "solid fill", Form::Plain, "0"}, {"HATCH", 71, "associativity", Form::Plain, "0"},
    {"HATCH", 75, "hatch style"}, {"HATCH", 76, "pattern type"},
    {"HATCH", 91, "number of boundary paths"}, {"HATCH", 10, "point"},
    {"MLINE", 2, "style name"}, {"MLINE", 10, "start point"}, {"MLINE", 11, "vertex"},
    {"MLINE", 40, "scale", Form::Plain, "1"}, {"MLINE", 70, "justification", Form::Plain, "0"},
    {"IMAGE", 10, "insertion point"}, {"IMAGE", 11, "u vector"}, {"IMAGE", 12, "v vector"},
    {"IMAGE", 13, "image size"}, {"IMAGE", 340, "image definition"},
    {"IMAGE", 281, "brightness", Form::Plain, "50"}, {"IMAGE", 282, "contrast", Form::Plain, "50"},
    {"IMAGE", 283, "fade", Form::Plain, "0"},
};
// clang-format on

const Property* FindProperty(std::string_view recordType, int code) {
    // Scans the whole table, returning an entry of the given record type at once and keeping a
    // common one in case none follows. LINE with 10 gives "start point", and LINE with 62 falls
    // back to the common "colour". Code 10 on a record type with no entry of its own gives null,
    // as no common entry has 10.
    const Property* common = nullptr;
    for (const Property& p : kProperties) {
        if (p.code != code) continue;
        if (!p.recordType) {
            common = &p;
        } else if (recordType == p.recordType) {
            return &p;
        }
    }
    return common;
}

// Indexed by colour index minus one, for indexes 1 to 7.
constexpr const char* kColourNames[] = {"red",  "yellow",  "green", "cyan",
                                        "blue", "magenta", "white"};

std::string TransparencyText(long value) {
    // Only this exact value is BYBLOCK, and any other high bits are dropped by the mask. Alpha 255
    // gives 0 % and alpha 0 gives 100 %. Alpha 128 gives 100 - 50.196 = 49.8, rounded to 50 %.
    if (value == 0x01000000) return "BYBLOCK";
    // The alpha in the low byte: 255 is opaque, transparency 0 %.
    const long alpha = value & 0xFF;
    return std::to_string(std::lround(100.0 - static_cast<double>(alpha) * 100.0 / 255.0)) + " %";
}

// Bytes from high to low are red, green and blue, so 0x00FF8000 reads RGB 255,128,0.
std::string TrueColourText(long value) {
    return "RGB " + std::to_string((value >> 16) & 0xFF) + "," +
           std::to_string((value >> 8) & 0xFF) + "," + std::to_string(value & 0xFF);
}

long WholeValue(const resbuf& group) {
    switch (acutRbKind(group.restype)) {
        case RbKind::Short:
            return group.resval.rint;
        case RbKind::Long:
            return group.resval.rlong;
        case RbKind::Int64:
            return static_cast<long>(group.resval.mnInt64);
        case RbKind::Real:
            return std::lround(group.resval.rreal);
        default:
            return 0;
    }
}

std::string ReferenceText(const resbuf& group) {
    const std::int64_t* name = group.resval.rlname;
    // A null entity name, or one that does not convert to a non-null id, reads "none". Otherwise
    // the target is named by its handle, which is what the comparison compares.
    if (name[0] == 0 && name[1] == 0) return "none";
    AcDbObjectId id;
    if (acdbGetObjectId(id, name) != Acad::eOk || id.isNull()) return "none";
    return "handle " + id.handle().toString();
}

// A group with the value an entity has without it, from the DXF text of the default.
// The text the group points to lives in `text`.
resbuf AbsentGroup(int code, const char* dxfText, std::string& text) {
    // Zero-initialised, so any field the chosen kind does not set stays 0 and rbnext is null.
    resbuf group{};
    group.restype = static_cast<short>(code);
    switch (acutRbKind(code)) {
        case RbKind::Point: {
            const char* at = dxfText;
            // Reads up to three comma-separated numbers, so "0,0,1" gives 0, 0 and 1. After each
            // number the cursor steps past one comma. At the end of the text it stays put and
            // strtod reads 0 there, so a shorter default leaves the remaining coordinates 0.
            for (double& v : group.resval.rpoint) {
                char* end = nullptr;
                v = std::strtod(at, &end);
                at = *end == ',' ? end + 1 : end;
            }
            break;
        }
        case RbKind::Real:
            group.resval.rreal = std::strtod(dxfText, nullptr);
            break;
        case RbKind::Short:
            // Whole numbers are parsed in base 10 and narrowed to the width of the field they go
            // into.
            group.resval.rint = static_cast<short>(std::strtol(dxfText, nullptr, 10));
            break;
        case RbKind::Long:
            group.resval.rlong = static_cast<std::int32_t>(std::strtol(dxfText, nullptr, 10));
            break;
        case RbKind::Int64:
            group.resval.mnInt64 = std::strtoll(dxfText, nullptr, 10);
            break;
        default:
            // The resbuf only points at the text, so the caller's string must outlive every use of
            // the group and stay unchanged meanwhile.
            text = dxfText;
            group.resval.rstring = text.data();
            break;
    }
    return group;
}

}  // namespace

// Index 1 gives red and 7 gives white. Every other index, negative ones included, gives the number
// itself, so 257 reads 257.
std::string ColourIndexText(long index) {
    if (index == 256) return "BYLAYER";
    if (index == 0) return "BYBLOCK";
    if (index >= 1 && index <= 7) return kColourNames[index - 1];
    return std::to_string(index);
}

// Other values are divided by 100 and shown with at most 2 decimals. So 25 reads 0.25 mm, and 100
// reads 1 mm because trailing zeros are dropped.
std::string LineweightText(long value) {
    if (value == -1) return "BYLAYER";
    if (value == -2) return "BYBLOCK";
    if (value == -3) return "DEFAULT";
    return NumberText(static_cast<double>(value) / 100.0, 2) + " mm";
}

// Precision 0.001 gives -log10 of 3, ceiling 3, plus 1, so 4 decimals. Precision 0.005 gives
// 2.301, ceiling 3, so 4 as well. Precision 10 gives 0, and 1000 gives -2, which is raised to 0.
// Precision 1e-20 would give 21, capped at 15. Zero, negative and NaN precisions fail the test,
// NaN because it compares false, and give -1.
int DecimalsFor(double precision) {
    if (!(precision > 0)) return -1;
    const double digits = std::ceil(-std::log10(precision)) + 1;
    if (digits < 0) return 0;
    return digits > 15 ? 15 : static_cast<int>(digits);
}

std::string NumberText(double value, int decimals) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    // Large enough for %f of any finite double with up to 15 decimals, as DecimalsFor gives. The
    // largest double needs 309 integer digits, a sign, a point and 15 digits: 326 characters.
    char text[400];
    if (decimals < 0) {
        // Gives the shortest text that reads back as the same double. Negative zero would print as
        // -0 and is shown as 0.
        const auto r = std::to_chars(text, text + sizeof text, value);
        std::string out(text, r.ptr);
        return out == "-0" ? "0" : out;
    }
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string out = text;
    // Only text containing a point loses trailing zeros, so 100 with 0 decimals keeps its zeros.
    // With 4 decimals, 1.5 prints 1.5000 and becomes 1.5. The value 2 prints 2.0000, then becomes
    // 2. and finally 2. The value -0.00001 prints -0.0000 and ends as -0, then 0.
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    return out == "-0" ? "0" : out;
}

namespace {

// The entry's Form decides first, and a null entry counts as Plain. Angles expect a real group in
// radians, so pi/2 reads 90. Colour, true colour, lineweight, transparency and visibility read the
// group through WholeValue. A visibility of 1 reads invisible, and any other value reads visible.
std::string ValueText(const Property* p, const resbuf& group, bool flat, int decimals) {
    const int code = group.restype;
    switch (p ? p->form : Form::Plain) {
        case Form::Angle:
            return NumberText(group.resval.rreal * 180.0 / std::numbers::pi, decimals);
        case Form::Colour:
            return ColourIndexText(WholeValue(group));
        case Form::TrueColour:
            return TrueColourText(WholeValue(group));
        case Form::Lineweight:
            return LineweightText(WholeValue(group));
        case Form::Transparency:
            return TransparencyText(WholeValue(group));
        case Form::Visibility:
            return WholeValue(group) == 1 ? "invisible" : "visible";
        case Form::Plain:
            break;
    }
    switch (acutRbKind(code)) {
        case RbKind::Text:
        case RbKind::Handle:
            return group.resval.rstring ? group.resval.rstring : "";
        // A flat point drops z, as the comparison does for 2D groups. So (1.25, 2, 0) with 3
        // decimals reads 1.25,2.
        case RbKind::Point: {
            const ads_real* v = group.resval.rpoint;
            std::string out = NumberText(v[0], decimals) + "," + NumberText(v[1], decimals);
            if (!flat) out += "," + NumberText(v[2], decimals);
            return out;
        }
        case RbKind::Real:
            return NumberText(group.resval.rreal, decimals);
        // Whole numbers ignore decimals and print in full.
        case RbKind::Short:
        case RbKind::Long:
        case RbKind::Int64:
            return std::to_string(WholeValue(group));
        case RbKind::Name:
            return ReferenceText(group);
        // Kinds with no text form here show as empty.
        default:
            return {};
    }
}

}  // namespace

GroupChange DescribeDifference(const GroupDifference& d, int decimals) {
    GroupChange change;
    change.group = d.code;
    // Codes 1000 and up are extended data. They get no table entry, so no Form or default applies,
    // and the property names the application of the new side's group if there is one, else the old
    // side's. Other codes without an entry are named by the code itself.
    const Property* p = d.code < 1000 ? FindProperty(d.recordType, d.code) : nullptr;
    if (d.code >= 1000)
        change.property = "extended data of " + std::string(d.newGroup ? d.newApp : d.oldApp);
    else
        change.property = p ? p->name : std::to_string(d.code);
    change.sub = std::string(d.sub);
    // A present group renders directly. A missing one renders the entry's default through the same
    // path, so a missing colour reads BYLAYER. With no entry or no default, the side has no value.
    // The temporary resbuf and its text live only for this call, while ValueText returns a new
    // string.
    auto value = [&](const resbuf* group) -> std::optional<std::string> {
        if (group) return ValueText(p, *group, d.flat, decimals);
        if (!p || !p->absent) return std::nullopt;
        std::string text;
        const resbuf absent = AbsentGroup(d.code, p->absent, text);
        return ValueText(p, absent, d.flat, decimals);
    };
    change.oldValue = value(d.oldGroup);
    change.newValue = value(d.newGroup);
    return change;
}
