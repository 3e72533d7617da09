// TABLES section: viewports, line types, layers, text style, application ids, the dimension
// style and one block record per block (layouts, user blocks, dimension blocks).
#include <algorithm>

#include "drawing_model.h"

namespace kstv::bench {
namespace {

// Opens a symbol table with no owner (330 is 0) and the record count in group 70. The count is a
// 16-bit value, so callers keep it within that range.
void table_begin(DxfWriter& w, std::string_view name, std::uint64_t handle, int count) {
    w.str(0, "TABLE");
    w.str(2, name);
    w.handle(5, handle);
    w.handle(330, 0);
    w.str(100, "AcDbSymbolTable");
    w.i16(70, count);
}

void table_end(DxfWriter& w) { w.str(0, "ENDTAB"); }

// Writes the fields every table record shares, and the flags in group 70 are always 0. handle_code
// defaults to 5; the DIMSTYLE record passes 105 instead, because that table's records carry their
// handle under that code.
void record_begin(DxfWriter& w, std::string_view type, std::uint64_t handle, std::uint64_t table,
                  std::string_view subclass, std::string_view name, int handle_code = 5) {
    w.str(0, type);
    w.handle(handle_code, handle);
    w.handle(330, table);
    w.str(100, "AcDbSymbolTableRecord");
    w.str(100, subclass);
    w.str(2, name);
    w.i16(70, 0);
}

// A single *Active viewport centred on the drawing extents, with a view height of the extents'
// height plus 5%. For extents from (0,0) to (1000,500), the centre is (500,250) and the height is
// 525.
void write_vports(DxfWriter& w) {
    table_begin(w, "VPORT", fixed::kVportTable, 1);
    record_begin(w, "VPORT", fixed::kVportActive, fixed::kVportTable, "AcDbViewportTableRecord",
                 "*Active");
    w.xy(10, {0.0, 0.0});
    w.xy(11, {1.0, 1.0});
    w.xy(12, {(kExtMin.x + kExtMax.x) / 2.0, (kExtMin.y + kExtMax.y) / 2.0});
    w.xy(13, {0.0, 0.0});
    w.xy(14, {10.0, 10.0});
    w.xy(15, {10.0, 10.0});
    w.xyz(16, 0.0, 0.0, 1.0);
    w.xyz(17, 0.0, 0.0, 0.0);
    w.real(40, (kExtMax.y - kExtMin.y) * 1.05);
    w.real(41, 1.894736842105263);
    w.real(42, 50.0);
    w.real(43, 0.0);
    w.real(44, 0.0);
    w.real(50, 0.0);
    w.real(51, 0.0);
    w.i16(71, 0);
    w.i16(72, 1000);
    w.i16(73, 1);
    w.i16(74, 3);
    w.i16(75, 0);
    w.i16(76, 0);
    w.i16(77, 0);
    w.i16(78, 0);
    w.i16(281, 0);
    w.i16(65, 1);
    w.xyz(110, 0.0, 0.0, 0.0);
    w.xyz(111, 1.0, 0.0, 0.0);
    w.xyz(112, 0.0, 1.0, 0.0);
    w.i16(79, 0);
    w.real(146, 0.0);
    table_end(w);
}

// Four records are written: three plain types with fixed handles and no dash pattern, then DASHED,
// whose handle is taken from d.handles.
void write_ltypes(Drawing& d) {
    DxfWriter& w = d.out;
    table_begin(w, "LTYPE", fixed::kLtypeTable, 4);
    struct Plain {
        std::uint64_t handle;
        std::string_view name, description;
    };
    const Plain plain[] = {{fixed::kLtypeByBlock, "ByBlock", ""},
                           {fixed::kLtypeByLayer, "ByLayer", ""},
                           {fixed::kLtypeContinuous, "Continuous", "Solid line"}};
    for (const Plain& p : plain) {
        record_begin(w, "LTYPE", p.handle, fixed::kLtypeTable, "AcDbLinetypeTableRecord", p.name);
        w.str(3, p.description);
        w.i16(72, 65);
        w.i16(73, 0);
        w.real(40, 0.0);
    }
    record_begin(w, "LTYPE", d.handles.take(), fixed::kLtypeTable, "AcDbLinetypeTableRecord",
                 "DASHED");
    w.str(3, "Dashed __ __ __ __ __ __ __ __ __ __ __ __ __ _");
    w.i16(72, 65);
    // Two dash elements follow. The total length of 19.05 is the sum of their magnitudes: 12.7
    // drawn plus a 6.35 gap, which is written as negative in group 49.
    w.i16(73, 2);
    w.real(40, 19.05);
    w.real(49, 12.7);
    w.i16(74, 0);
    w.real(49, -6.35);
    w.i16(74, 0);
    table_end(w);
}

// Layer 0 keeps its fixed handle, and every other layer takes the next handle from d.handles in
// the order layers() returns them.
void write_layers(Drawing& d) {
    DxfWriter& w = d.out;
    auto all = layers();
    table_begin(w, "LAYER", fixed::kLayerTable, static_cast<int>(all.size()));
    for (const LayerDef& layer : all) {
        std::uint64_t handle = layer.name == "0" ? fixed::kLayer0 : d.handles.take();
        record_begin(w, "LAYER", handle, fixed::kLayerTable, "AcDbLayerTableRecord", layer.name);
        w.i16(62, layer.color);
        w.str(6, layer.linetype);
        if (layer.name == "Defpoints") w.i16(290, 0);  // never plotted
        w.i16(370, -3);
        // Each layer points to the Normal placeholder object written in the OBJECTS section.
        w.handle(390, fixed::kPlotStyleNormal);
    }
    table_end(w);
}

void write_styles(DxfWriter& w) {
    table_begin(w, "STYLE", fixed::kStyleTable, 1);
    record_begin(w, "STYLE", fixed::kStyleStandard, fixed::kStyleTable, "AcDbTextStyleTableRecord",
                 "Standard");
    w.real(40, 0.0);
    w.real(41, 1.0);
    w.real(50, 0.0);
    w.i16(71, 0);
    w.real(42, 2.5);
    w.str(3, "txt");
    w.str(4, "");
    table_end(w);
}

// ACAD has a fixed handle, while the kXDataApp id takes one from d.handles; the count of 2 has to
// follow the number of records.
void write_appids(Drawing& d) {
    DxfWriter& w = d.out;
    table_begin(w, "APPID", fixed::kAppidTable, 2);
    record_begin(w, "APPID", fixed::kAppidAcad, fixed::kAppidTable, "AcDbRegAppTableRecord",
                 "ACAD");
    record_begin(w, "APPID", d.handles.take(), fixed::kAppidTable, "AcDbRegAppTableRecord",
                 kXDataApp);
    table_end(w);
}

// This table adds its own subclass marker, a count in group 71 and a 340 link to the Standard
// record written next.
void write_dimstyles(DxfWriter& w) {
    table_begin(w, "DIMSTYLE", fixed::kDimstyleTable, 1);
    w.str(100, "AcDbDimStyleTable");
    w.i16(71, 1);
    w.handle(340, fixed::kDimstyleStandard);
    record_begin(w, "DIMSTYLE", fixed::kDimstyleStandard, fixed::kDimstyleTable,
                 "AcDbDimStyleTableRecord", "Standard", 105);
    w.real(40, 100.0);   // DIMSCALE
    w.real(41, 2.5);     // DIMASZ
    w.real(42, 0.625);   // DIMEXO
    w.real(44, 1.25);    // DIMEXE
    w.real(140, 2.5);    // DIMTXT
    w.real(147, 0.625);  // DIMGAP
    w.i16(77, 1);        // DIMTAD: text above the line
    w.i16(271, 0);       // DIMDEC
    // Links the dimension style to the Standard text style record from write_styles.
    w.handle(340, fixed::kStyleStandard);
    table_end(w);
}

// layout is the LAYOUT object this record belongs to, or 0 for user and dimension blocks. For the
// two layout records it pairs with that LAYOUT's group 330 link back here.
void block_record(DxfWriter& w, std::uint64_t handle, std::string_view name, std::uint64_t layout) {
    w.str(0, "BLOCK_RECORD");
    w.handle(5, handle);
    w.handle(330, fixed::kBlockRecordTable);
    w.str(100, "AcDbSymbolTableRecord");
    w.str(100, "AcDbBlockTableRecord");
    w.str(2, name);
    w.handle(340, layout);
    w.i16(70, 4);  // insertion units: millimetres
    w.i16(280, 1);
    w.i16(281, 0);
}

// Records follow a fixed order: model space, paper space, one per user block, then one per
// dimension entity.
void write_block_records(Drawing& d) {
    DxfWriter& w = d.out;
    const auto& blocks = user_blocks();
    // The count is a 16-bit group; readers take the records as they come, so a capped count
    // is harmless where the dimensions outnumber it.
    std::size_t count =
        std::min<std::size_t>(2 + blocks.size() + d.dimension_entities.size(), 32767);
    table_begin(w, "BLOCK_RECORD", fixed::kBlockRecordTable, static_cast<int>(count));
    block_record(w, fixed::kModelSpaceRecord, "*Model_Space", fixed::kModelLayout);
    block_record(w, fixed::kPaperSpaceRecord, "*Paper_Space", fixed::kPaperLayout);
    for (const BlockDef& b : blocks) {
        // Handles are appended in user_blocks() order, so index i of d.user_block_records belongs
        // to block i.
        d.user_block_records.push_back(d.handles.take());
        block_record(w, d.user_block_records.back(), b.name, 0);
    }
    for (std::size_t i = 0; i < d.dimension_entities.size(); ++i) {
        std::uint64_t h = d.handles.take();
        // Only the first dimension record's handle is kept. With no dimension entities,
        // first_dimension_record is left as it was.
        if (i == 0) d.first_dimension_record = h;
        // Each entry of d.dimension_entities gets one record, named by dimension_block_name(i).
        block_record(w, h, dimension_block_name(i), 0);
    }
    table_end(w);
}

void empty_table(DxfWriter& w, std::string_view name, std::uint64_t handle) {
    table_begin(w, name, handle, 0);
    table_end(w);
}

}  // namespace

// Handles from d.handles are drawn in this call order: DASHED, layers, the second application id,
// user blocks, then dimension blocks. Reordering these calls changes which handle each record
// receives.
void write_tables(Drawing& d) {
    DxfWriter& w = d.out;
    w.str(0, "SECTION");
    w.str(2, "TABLES");
    write_vports(w);
    write_ltypes(d);
    write_layers(d);
    write_styles(w);
    // The VIEW and UCS tables are written empty, with a count of 0.
    empty_table(w, "VIEW", fixed::kViewTable);
    empty_table(w, "UCS", fixed::kUcsTable);
    write_appids(d);
    write_dimstyles(w);
    write_block_records(d);
    w.str(0, "ENDSEC");
}

}  // namespace kstv::bench
