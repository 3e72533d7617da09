/*
 * Reads record properties that the host's record classes do not hand out, taking them from each
 * record's DXF group list through RecordGroups. The text style, linetype and multiline style views
 * walk the groups after their subclass marker once in the constructor and copy what they need into
 * fields, so their accessors only read fields. The text style font and the dimension style values
 * instead go back to the groups on each call; DimStyleView keeps its group list open for its whole
 * life to do so. A dimension style group that the record leaves out falls back to the default text
 * of the header variable it shares, and a record default is resolved by name in the style's own
 * database.
 */
#include "tables_record_views.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string_view>

namespace {

// For example, 30 degrees times pi/180 gives about 0.5236 radians.
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// DXF files keep these angles in degrees; the accessors answer radians.
double degreesToRadians(double degrees) { return degrees * kRadiansPerDegree; }

// The value a new drawing holds for a header variable, as its DXF text.
struct HeaderDefault {
    std::string_view name;
    const char* text;
};
// Filled from header_vars.def through both macro forms; each entry keeps only the variable's name
// and its default text.
constexpr HeaderDefault kHeaderDefaults[] = {
#define HEADER_VAR(acc, name, code, kind, dflt) {name, dflt},
#define HEADER_VAR_(name, code, kind, dflt) {name, dflt},
#include "arxhost/header_vars.def"
#undef HEADER_VAR
#undef HEADER_VAR_
};

// Scans the whole table in order; a name that is not in it answers an empty string.
const char* headerDefault(std::string_view name) {
    for (const HeaderDefault& d : kHeaderDefaults)
        if (d.name == name) return d.text;
    return "";
}

// A record of a table of the database by name; null when there is none.
template <class Table>
AcDbObjectId recordByName(AcDbDatabase* database, const std::string& name) {
    // The default-constructed id is null. It is the answer for a missing database, an empty name
    // or a table that will not open.
    AcDbObjectId id;
    Table* table = nullptr;
    if (!database || name.empty() || database->getSymbolTable(table, AcDb::kForRead) != Acad::eOk)
        return id;
    table->getAt(name.c_str(), id);
    // Only the id leaves this function, so the table is closed at once.
    table->close();
    return id;
}

}  // namespace

int LayerLineWeight(const AcDbLayerTableRecord* layer) {
    RecordGroups groups(layer);
    // The search starts after the layer subclass marker, so a 370 group earlier in the record is
    // not taken.
    const resbuf* g = RecordGroups::find(groups.first("AcDbLayerTableRecord"), 370);
    return g ? static_cast<int>(RecordGroups::intValue(g)) : -3;  // by the default weight
}

// --- text styles ----------------------------------------------------------------------

TextStyleView::TextStyleView(const AcDbTextStyleTableRecord* style) : style_(style) {
    // The group list lives only for the constructor; style_ is kept so that font() can read the
    // extended data later.
    RecordGroups groups(style);
    valid_ = groups.valid();
    const resbuf* start = groups.first("AcDbTextStyleTableRecord");
    // Each find starts again from start, so the order of groups 71, 70 and 50 in the record does
    // not matter.
    if (const resbuf* g = RecordGroups::find(start, 71))
        flagBits_ = static_cast<int>(RecordGroups::intValue(g));
    // Only bit 4 of group 70 is kept; for example, flags 5 read as vertical and flags 3 do not.
    if (const resbuf* g = RecordGroups::find(start, 70)) vertical_ = RecordGroups::intValue(g) & 4;
    if (const resbuf* g = RecordGroups::find(start, 50))
        obliquing_ = degreesToRadians(RecordGroups::realValue(g));
}

// Reads the record again with its ACAD extended data on each call. The font is reset first so that
// nothing from an earlier call survives. It answers false only when no group list comes back; a
// style without that extended data answers true with hasTypeface false.
bool TextStyleView::font(TextStyleFont& font) const {
    font = {};
    // A TrueType font is named in the record's extended data of ACAD: the typeface, then
    // one number holding pitch and family, character set, italic and bold.
    RecordGroups groups(style_, "ACAD");
    if (!groups.valid()) return false;
    for (const resbuf* g = groups.xdata(); g; g = g->rbnext) {
        // Only the first non-empty 1000 group becomes the typeface; an empty one leaves a later
        // one still to be taken.
        if (g->restype == 1000 && !font.hasTypeface) {
            font.typeface = RecordGroups::textValue(g);
            font.hasTypeface = !font.typeface.empty();
        } else if (g->restype == 1071) {
            // For example, 0x02000022 gives pitchAndFamily 0x22, charset 0, italic false and bold
            // true. A later 1071 group overwrites an earlier one.
            long bits = RecordGroups::intValue(g);
            font.pitchAndFamily = static_cast<int>(bits & 0xFF);
            font.charset = static_cast<int>((bits >> 8) & 0xFF);
            font.italic = bits & 0x1000000;
            font.bold = bits & 0x2000000;
        }
    }
    return true;
}

// --- linetypes --------------------------------------------------------------------------

LinetypeView::LinetypeView(const AcDbLinetypeTableRecord* linetype) {
    RecordGroups groups(linetype);
    valid_ = groups.valid();
    Dash* current = nullptr;
    // The walk ends at the first extended data group, code 1000 or more, or at the end of the
    // list.
    for (const resbuf* g = groups.first("AcDbLinetypeTableRecord"); g && g->restype < 1000;
         g = g->rbnext) {
        if (g->restype == 49) {
            // Each 49 group starts a new dash, and the groups after it fill that dash until the
            // next 49. current is taken afresh from emplace_back, so it always points at the
            // newest element even when dashes_ reallocates.
            current = &dashes_.emplace_back();
            current->length = RecordGroups::realValue(g);
            continue;
        }
        // Groups before the first 49 belong to no dash and are passed over.
        if (!current) continue;
        switch (g->restype) {
            case 74:
                current->elementType = static_cast<int>(RecordGroups::intValue(g));
                break;
            case 75:
                current->shapeNumber = static_cast<int>(RecordGroups::intValue(g));
                break;
            case 340:
                current->style = RecordGroups::idValue(g);
                break;
            case 46:
                current->scale = RecordGroups::realValue(g);
                break;
            case 50:
                current->rotation = RecordGroups::realValue(g);
                break;
            case 44:
                current->offset.x = RecordGroups::realValue(g);
                break;
            case 45:
                current->offset.y = RecordGroups::realValue(g);
                break;
            case 9:
                current->text = RecordGroups::textValue(g);
                break;
            default:
                break;
        }
    }
}

// This is the bounds check every accessor shares. A null answer becomes each accessor's plain-dash
// value: length 0, scale 1, a null style and an origin offset.
const LinetypeView::Dash* LinetypeView::dash(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= dashes_.size()) return nullptr;
    return &dashes_[static_cast<std::size_t>(index)];
}

Acad::ErrorStatus LinetypeView::textAt(int index, std::string& text) const {
    text.clear();
    const Dash* d = dash(index);
    if (!d) return Acad::eInvalidIndex;
    // Only dashes with bit 2 of group 74 carry text; for example, elementType 4 answers
    // eNotApplicable and leaves the text empty.
    if (!(d->elementType & 2)) return Acad::eNotApplicable;
    text = d->text;
    return Acad::eOk;
}

double LinetypeView::dashLengthAt(int index) const {
    const Dash* d = dash(index);
    return d ? d->length : 0.0;
}
bool LinetypeView::shapeIsUcsOrientedAt(int index) const {
    const Dash* d = dash(index);
    return d && (d->elementType & 1);
}
int LinetypeView::shapeNumberAt(int index) const {
    const Dash* d = dash(index);
    return d ? d->shapeNumber : 0;
}
double LinetypeView::shapeRotationAt(int index) const {
    const Dash* d = dash(index);
    return d ? d->rotation : 0.0;
}
double LinetypeView::shapeScaleAt(int index) const {
    const Dash* d = dash(index);
    // The fallback 1 equals Dash's own default, so a bad index reads like a dash without a 46
    // group.
    return d ? d->scale : 1.0;
}
AcDbObjectId LinetypeView::shapeStyleAt(int index) const {
    const Dash* d = dash(index);
    return d ? d->style : AcDbObjectId();
}
AcGePoint2d LinetypeView::shapeOffsetAt(int index) const {
    const Dash* d = dash(index);
    return d ? d->offset : AcGePoint2d();
}

// --- multiline styles -------------------------------------------------------------------

MlineStyleView::MlineStyleView(const AcDbMlineStyle* style) {
    RecordGroups groups(style);
    valid_ = groups.valid();
    const resbuf* start = groups.first("AcDbMlineStyle");
    // These flags feed the bit accessors in the header; for example, 17 reads as filled with a
    // square start cap.
    if (const resbuf* g = RecordGroups::find(start, 70)) flags_ = RecordGroups::intValue(g);
    if (const resbuf* g = RecordGroups::find(start, 3)) description_ = RecordGroups::textValue(g);
    // Groups 51 and 52 hold degrees; 90 becomes pi/2.
    if (const resbuf* g = RecordGroups::find(start, 51))
        startAngle_ = degreesToRadians(RecordGroups::realValue(g));
    if (const resbuf* g = RecordGroups::find(start, 52))
        endAngle_ = degreesToRadians(RecordGroups::realValue(g));
}

// --- dimension styles -------------------------------------------------------------------

const std::vector<DimVar>& ComparedDimVars() {
    using R = DimVarRule;
    // clang-format off
    static const std::vector<DimVar> vars = {
        {"dimalt", 170, R::kFlag, "$DIMALT"},       {"dimlim", 72, R::kFlag, "$DIMLIM"},
        {"dimsah", 173, R::kFlag, "$DIMSAH"},       {"dimsd1", 281, R::kFlag, "$DIMSD1"},
        {"dimsd2", 282, R::kFlag, "$DIMSD2"},       {"dimse1", 75, R::kFlag, "$DIMSE1"},
        {"dimse2", 76, R::kFlag, "$DIMSE2"},        {"dimsoxd", 175, R::kFlag, "$DIMSOXD"},
        {"dimtih", 73, R::kFlag, "$DIMTIH"},        {"dimtix", 174, R::kFlag, "$DIMTIX"},
        {"dimtofl", 172, R::kFlag, "$DIMTOFL"},     {"dimtoh", 74, R::kFlag, "$DIMTOH"},
        {"dimtol", 71, R::kFlag, "$DIMTOL"},        {"dimupt", 288, R::kFlag, "$DIMUPT"},

        {"dimadec", 179, R::kWhole, "$DIMADEC"},    {"dimaltd", 171, R::kWhole, "$DIMALTD"},
        {"dimalttd", 274, R::kWhole, "$DIMALTTD"},  {"dimalttz", 286, R::kWhole, "$DIMALTTZ"},
        {"dimaltu", 273, R::kWhole, "$DIMALTU"},    {"dimaltz", 285, R::kWhole, "$DIMALTZ"},
        {"dimaunit", 275, R::kWhole, "$DIMAUNIT"},  {"dimazin", 79, R::kWhole, "$DIMAZIN"},
        {"dimdec", 271, R::kWhole, "$DIMDEC"},      {"dimjust", 280, R::kWhole, "$DIMJUST"},
        {"dimlunit", 277, R::kWhole, "$DIMLUNIT"},  {"dimlwd", 371, R::kWhole, "$DIMLWD"},
        {"dimlwe", 372, R::kWhole, "$DIMLWE"},      {"dimtad", 77, R::kWhole, "$DIMTAD"},
        {"dimtdec", 272, R::kWhole, "$DIMTDEC"},    {"dimtmove", 279, R::kWhole, "$DIMTMOVE"},
        {"dimtolj", 283, R::kWhole, "$DIMTOLJ"},    {"dimtzin", 284, R::kWhole, "$DIMTZIN"},
        {"dimzin", 78, R::kWhole, "$DIMZIN"},

        {"dimdsep", 278, R::kCharacter, "$DIMDSEP"},

        {"dimaltf", 143, R::kReal, "$DIMALTF"},     {"dimaltrnd", 148, R::kReal, "$DIMALTRND"},
        {"dimasz", 41, R::kReal, "$DIMASZ"},        {"dimcen", 141, R::kReal, "$DIMCEN"},
        {"dimdle", 46, R::kReal, "$DIMDLE"},        {"dimdli", 43, R::kReal, "$DIMDLI"},
        {"dimexe", 44, R::kReal, "$DIMEXE"},        {"dimexo", 42, R::kReal, "$DIMEXO"},
        {"dimgap", 147, R::kReal, "$DIMGAP"},       {"dimlfac", 144, R::kReal, "$DIMLFAC"},
        {"dimrnd", 45, R::kReal, "$DIMRND"},        {"dimscale", 40, R::kReal, "$DIMSCALE"},
        {"dimtfac", 146, R::kReal, "$DIMTFAC"},     {"dimtm", 48, R::kReal, "$DIMTM"},
        {"dimtp", 47, R::kReal, "$DIMTP"},          {"dimtsz", 142, R::kReal, "$DIMTSZ"},
        {"dimtvp", 145, R::kReal, "$DIMTVP"},       {"dimtxt", 140, R::kReal, "$DIMTXT"},

        {"dimclrd", 176, R::kColorIndex, "$DIMCLRD"},
        {"dimclre", 177, R::kColorIndex, "$DIMCLRE"},
        {"dimclrt", 178, R::kColorIndex, "$DIMCLRT"},

        {"dimtxsty", 340, R::kRecord, "$DIMTXSTY"}, {"dimldrblk", 341, R::kRecord, "$DIMLDRBLK"},
        {"dimblk", 342, R::kRecord, "$DIMBLK"},     {"dimblk1", 343, R::kRecord, "$DIMBLK1"},
        {"dimblk2", 344, R::kRecord, "$DIMBLK2"},

        {"dimapost", 4, R::kText, "$DIMAPOST"},     {"dimpost", 3, R::kText, "$DIMPOST"},
    };
    // clang-format on
    return vars;
}

// start_ is set from groups_, which is declared before it in the class, and it points into a group
// list that stays open as long as the view does.
DimStyleView::DimStyleView(const AcDbDimStyleTableRecord* style)
    : style_(style), groups_(style), start_(groups_.first("AcDbDimStyleTableRecord")) {}

// Each lookup searches forward from the subclass marker for the first group with the code.
const resbuf* DimStyleView::group(int code) const { return RecordGroups::find(start_, code); }

long DimStyleView::wholeValue(const DimVar& var) const {
    if (const resbuf* g = group(var.code)) return RecordGroups::intValue(g);
    // A missing group falls back to the header default text read as a base-10 integer.
    return std::strtol(headerDefault(var.headerName), nullptr, 10);
}

double DimStyleView::realValue(const DimVar& var) const {
    if (const resbuf* g = group(var.code)) return RecordGroups::realValue(g);
    // A missing group falls back to the header default text read as a floating-point number.
    return std::strtod(headerDefault(var.headerName), nullptr);
}

std::string DimStyleView::textValue(const DimVar& var) const {
    if (const resbuf* g = group(var.code)) return RecordGroups::textValue(g);
    return headerDefault(var.headerName);
}

// A group present in the record gives its id directly. Otherwise the default is a name resolved in
// the style's own database: the text style code 340 is looked up in the text style table, and the
// arrow block codes are looked up in the block table.
AcDbObjectId DimStyleView::recordValue(const DimVar& var) const {
    if (const resbuf* g = group(var.code)) return RecordGroups::idValue(g);
    AcDbDatabase* database = style_->database();
    if (var.code == 340)
        return recordByName<AcDbTextStyleTable>(database, headerDefault(var.headerName));
    // Files of release 12 name the arrow blocks by groups 5, 6 and 7.
    int nameCode = var.code == 342 ? 5 : var.code == 343 ? 6 : var.code == 344 ? 7 : 0;
    const resbuf* named = nameCode ? group(nameCode) : nullptr;
    std::string name = named ? RecordGroups::textValue(named) : headerDefault(var.headerName);
    // An empty name answers a null id without opening the block table.
    return recordByName<AcDbBlockTable>(database, name);
}
