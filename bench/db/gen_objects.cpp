// OBJECTS section: the root dictionary and what every drawing keeps under it (groups, layouts,
// multiline styles, plot settings, plot style names).
#include <string_view>
#include <utility>

#include "drawing_model.h"

namespace kstv::bench {
namespace {

using Entry = std::pair<std::string_view, std::uint64_t>;

// Writes the start shared by every non-root object: type, handle, a reactor list holding only the
// owner, then the owner again in group 330. Callers append their subclass groups afterwards,
// except the placeholder object, which is this head alone.
void object_head(DxfWriter& w, std::string_view type, std::uint64_t handle, std::uint64_t owner) {
    w.str(0, type);
    w.handle(5, handle);
    w.str(102, "{ACAD_REACTORS");
    w.handle(330, owner);
    w.str(102, "}");
    w.handle(330, owner);
}

// Entries are written in the given order as a name (group 3) and a target handle (group 350); an
// empty list yields a dictionary with no entries.
void dictionary_body(DxfWriter& w, std::initializer_list<Entry> entries) {
    w.str(100, "AcDbDictionary");
    w.i16(281, 1);  // keep the entries when their owner is cloned
    for (const Entry& e : entries) {
        w.str(3, e.first);
        w.handle(350, e.second);
    }
}

// Only for dictionaries owned directly by the root dictionary.
void dictionary(DxfWriter& w, std::uint64_t handle, std::initializer_list<Entry> entries) {
    object_head(w, "DICTIONARY", handle, fixed::kRootDict);
    dictionary_body(w, entries);
}

// The Standard style has two elements, at offsets 0.5 and -0.5, which is why group 71 is 2;
// changing the offset list needs that count changed too.
void mline_style(DxfWriter& w) {
    object_head(w, "MLINESTYLE", fixed::kMlineStandard, fixed::kMlineStyleDict);
    w.str(100, "AcDbMlineStyle");
    w.str(2, "Standard");
    w.i16(70, 0);
    w.str(3, "");
    w.i16(62, 256);
    w.real(51, 90.0);
    w.real(52, 90.0);
    w.i16(71, 2);
    for (double offset : {0.5, -0.5}) {
        w.real(49, offset);
        w.i16(62, 256);
        w.str(6, "BYLAYER");
    }
}

// Writes plot settings and then layout data. With model set, the paper name and size are empty and
// the limits span the drawing extents; otherwise the sheet is 841 x 594, matching the A1 paper
// name. record is the block record that owns the layout, and that record points back through its
// group 340.
void layout(DxfWriter& w, std::uint64_t handle, std::string_view name, int order,
            std::uint64_t record, bool model) {
    object_head(w, "LAYOUT", handle, fixed::kLayoutDict);
    w.str(100, "AcDbPlotSettings");
    w.str(1, "");
    w.str(2, "none_device");
    w.str(4, model ? "" : "ISO_A1_(841.00_x_594.00_MM)");
    w.str(6, "");
    for (int code : {40, 41, 42, 43}) w.real(code, 7.5);
    w.real(44, model ? 0.0 : 841.0);
    w.real(45, model ? 0.0 : 594.0);
    for (int code : {46, 47, 48, 49}) w.real(code, 0.0);
    w.real(140, 0.0);
    w.real(141, 0.0);
    w.real(142, 1.0);
    w.real(143, 1.0);
    w.i16(70, model ? 1712 : 688);
    w.i16(72, 1);  // millimetres
    w.i16(73, 0);
    w.i16(74, model ? 0 : 5);
    w.str(7, "");
    w.i16(75, 0);
    w.real(147, 1.0);
    w.i16(76, 0);
    w.i16(77, 2);
    w.i16(78, 300);
    w.real(148, 0.0);
    w.real(149, 0.0);
    w.str(100, "AcDbLayout");
    w.str(1, name);
    w.i16(70, 1);
    // Tab order is 0 for Model and 1 for Layout1, as passed by write_objects.
    w.i16(71, order);
    w.xy(10, model ? kExtMin : Vec2{0.0, 0.0});
    w.xy(11, model ? kExtMax : Vec2{841.0, 594.0});
    w.xyz(12, 0.0, 0.0, 0.0);
    w.xyz(14, model ? kExtMin : Vec2{0.0, 0.0});
    w.xyz(15, model ? kExtMax : Vec2{841.0, 594.0});
    w.real(146, 0.0);
    w.xyz(13, 0.0, 0.0, 0.0);
    w.xyz(16, 1.0, 0.0, 0.0);
    w.xyz(17, 0.0, 1.0, 0.0);
    w.i16(76, 0);
    w.handle(330, record);
    // Only the model layout links to the active viewport record.
    if (model) w.handle(331, fixed::kVportActive);
}

}  // namespace

void write_objects(Drawing& d) {
    DxfWriter& w = d.out;
    w.str(0, "SECTION");
    w.str(2, "OBJECTS");

    // The root dictionary is written by hand rather than with object_head because it has no owner
    // (handle 0) and no reactor list.
    w.str(0, "DICTIONARY");
    w.handle(5, fixed::kRootDict);
    w.handle(330, 0);
    dictionary_body(w, {{"ACAD_GROUP", fixed::kGroupDict},
                        {"ACAD_LAYOUT", fixed::kLayoutDict},
                        {"ACAD_MLINESTYLE", fixed::kMlineStyleDict},
                        {"ACAD_PLOTSETTINGS", fixed::kPlotSettingsDict},
                        {"ACAD_PLOTSTYLENAME", fixed::kPlotStyleDict}});

    // The group and plot-settings dictionaries stay empty, but they must exist because the root
    // dictionary lists them.
    dictionary(w, fixed::kGroupDict, {});
    dictionary(w, fixed::kLayoutDict,
               {{"Layout1", fixed::kPaperLayout}, {"Model", fixed::kModelLayout}});
    dictionary(w, fixed::kMlineStyleDict, {{"Standard", fixed::kMlineStandard}});
    dictionary(w, fixed::kPlotSettingsDict, {});

    // Plot style names: a dictionary whose default entry every layer points to (390).
    object_head(w, "ACDBDICTIONARYWDFLT", fixed::kPlotStyleDict, fixed::kRootDict);
    dictionary_body(w, {{"Normal", fixed::kPlotStyleNormal}});
    w.str(100, "AcDbDictionaryWithDefault");
    w.handle(340, fixed::kPlotStyleNormal);
    // The Normal entry is a bare placeholder with only the common head. Every layer's group 390
    // refers to this handle, so it must be written.
    object_head(w, "ACDBPLACEHOLDER", fixed::kPlotStyleNormal, fixed::kPlotStyleDict);

    mline_style(w);
    layout(w, fixed::kPaperLayout, "Layout1", 1, fixed::kPaperSpaceRecord, false);
    layout(w, fixed::kModelLayout, "Model", 0, fixed::kModelSpaceRecord, true);
    w.str(0, "ENDSEC");
}

}  // namespace kstv::bench
