// HEADER and CLASSES sections of the generated drawing.
#include <cstdio>
#include <string>

#include "drawing_model.h"

namespace kstv::bench {
namespace {

// Group 9 carries a header variable's name; each variable below is this call followed by its value
// group.
void var(DxfWriter& w, std::string_view name) { w.str(9, name); }

// Builds a braced GUID-style string from the seed alone, so the same drawing seed always yields
// the same ids; seed*31+salt wraps on overflow, and distinct salts keep the two header ids apart.
std::string guid(std::uint64_t seed, std::uint64_t salt) {
    Rng rng(seed * 31 + salt);
    std::uint64_t a = rng.next(), b = rng.next();
    char buf[40];
    // Fields of 8-4-4-4-12 hex digits take the top 32, middle 16 and low 16 bits of a, then the
    // top 16 and low 48 bits of b; the result is 38 characters plus the terminator, inside the
    // 40-byte buffer.
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                  static_cast<unsigned>(b >> 48),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return buf;
}

}  // namespace

void write_header(Drawing& d) {
    DxfWriter& w = d.out;
    w.str(0, "SECTION");
    w.str(2, "HEADER");
    var(w, "$ACADVER");
    w.str(1, "AC1027");
    var(w, "$ACADMAINTVER");
    w.i16(70, 105);
    var(w, "$DWGCODEPAGE");
    w.str(3, "ANSI_1252");
    var(w, "$LASTSAVEDBY");
    w.str(1, "kstv");
    var(w, "$REQUIREDVERSIONS");
    w.str(160, "0");
    var(w, "$INSBASE");
    w.xyz(10, 0.0, 0.0, 0.0);
    var(w, "$EXTMIN");
    // Extents and limits use the same kExtMin/kExtMax bounds that the active viewport and the
    // model layout use.
    w.xyz(10, kExtMin);
    var(w, "$EXTMAX");
    w.xyz(10, kExtMax);
    var(w, "$LIMMIN");
    w.xy(10, kExtMin);
    var(w, "$LIMMAX");
    w.xy(10, kExtMax);
    var(w, "$ORTHOMODE");
    w.i16(70, 0);
    var(w, "$REGENMODE");
    w.i16(70, 1);
    var(w, "$FILLMODE");
    w.i16(70, 1);
    var(w, "$QTEXTMODE");
    w.i16(70, 0);
    var(w, "$MIRRTEXT");
    w.i16(70, 0);
    var(w, "$LTSCALE");
    w.real(40, 100.0);
    var(w, "$ATTMODE");
    w.i16(70, 1);
    var(w, "$TEXTSIZE");
    w.real(40, 250.0);
    var(w, "$TRACEWID");
    w.real(40, 1.0);
    var(w, "$TEXTSTYLE");
    w.str(7, "Standard");
    var(w, "$CLAYER");
    w.str(8, "0");
    var(w, "$CELTYPE");
    w.str(6, "ByLayer");
    var(w, "$CECOLOR");
    // 256 is ByLayer, matching $CELTYPE above.
    w.i16(62, 256);
    var(w, "$CELTSCALE");
    w.real(40, 1.0);
    // These dimension values repeat the Standard DIMSTYLE record written in the TABLES section, so
    // changing one without the other leaves header and style disagreeing.
    var(w, "$DIMSCALE");
    w.real(40, 100.0);
    var(w, "$DIMASZ");
    w.real(40, 2.5);
    var(w, "$DIMEXO");
    w.real(40, 0.625);
    var(w, "$DIMEXE");
    w.real(40, 1.25);
    var(w, "$DIMTXT");
    w.real(40, 2.5);
    var(w, "$DIMDEC");
    w.i16(70, 0);
    var(w, "$DIMSTYLE");
    w.str(2, "Standard");
    var(w, "$LUNITS");
    w.i16(70, 2);
    var(w, "$LUPREC");
    w.i16(70, 4);
    var(w, "$AUNITS");
    w.i16(70, 0);
    var(w, "$AUPREC");
    w.i16(70, 0);
    var(w, "$MENU");
    w.str(1, ".");
    var(w, "$ELEVATION");
    w.real(40, 0.0);
    var(w, "$THICKNESS");
    w.real(40, 0.0);
    var(w, "$TDCREATE");
    w.real(40, 2460387.416316898);
    var(w, "$TDUPDATE");
    w.real(40, 2460388.623594907);
    var(w, "$HANDSEED");
    // The value is not known here, because the tables still take handles from d.handles; a
    // kHandSeedDigits-wide field is reserved instead, and its return is kept in d.handseed_at.
    d.handseed_at = w.placeholder(5, kHandSeedDigits);
    var(w, "$PDMODE");
    w.i16(70, 0);
    var(w, "$PDSIZE");
    w.real(40, 0.0);
    var(w, "$PLINEWID");
    w.real(40, 0.0);
    var(w, "$PSLTSCALE");
    w.i16(70, 1);
    var(w, "$TILEMODE");
    w.i16(70, 1);
    var(w, "$MEASUREMENT");
    w.i16(70, 1);
    var(w, "$CELWEIGHT");
    w.i16(370, -1);
    var(w, "$LWDISPLAY");
    w.i16(290, 0);
    var(w, "$INSUNITS");
    w.i16(70, 4);  // millimetres
    var(w, "$PSTYLEMODE");
    w.i16(290, 1);
    var(w, "$FINGERPRINTGUID");
    // Salts 1 and 2 make the two ids differ from each other while repeating across runs with the
    // same seed.
    w.str(2, guid(d.seed, 1));
    var(w, "$VERSIONGUID");
    w.str(2, guid(d.seed, 2));
    var(w, "$EXTNAMES");
    w.i16(290, 1);
    var(w, "$SORTENTS");
    w.i16(280, 127);
    var(w, "$INTERFERECOLOR");
    w.i16(62, 1);
    w.str(0, "ENDSEC");
}

void write_classes(Drawing& d) {
    // One CLASS entry: instances goes to group 91 and entity decides group 281.
    struct ClassDef {
        std::string_view dxf_name, cpp_name;
        int instances;
        bool entity;
    };
    // The instance counts match the OBJECTS section, which writes one ACDBDICTIONARYWDFLT, one
    // ACDBPLACEHOLDER and two LAYOUT objects; adding such objects there needs the count raised
    // here.
    static constexpr ClassDef kClasses[] = {
        {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", 1, false},
        {"ACDBPLACEHOLDER", "AcDbPlaceHolder", 1, false},
        {"LAYOUT", "AcDbLayout", 2, false},
    };
    DxfWriter& w = d.out;
    w.str(0, "SECTION");
    w.str(2, "CLASSES");
    for (const ClassDef& c : kClasses) {
        w.str(0, "CLASS");
        w.str(1, c.dxf_name);
        w.str(2, c.cpp_name);
        w.str(3, "ObjectDBX Classes");
        w.i32(90, 0);  // proxy flags
        w.i32(91, c.instances);
        w.i16(280, 0);
        w.i16(281, c.entity ? 1 : 0);
    }
    w.str(0, "ENDSEC");
}

}  // namespace kstv::bench
