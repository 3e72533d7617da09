// One state, one description: each case spells one entity as different writers spell it
// (defaults written out or left out, groups in another order or under another marker,
// R12 records without markers, 2D points, numbers with blanks, texts cut in other
// places), and every spelling must give the same group list. Texts count without regard
// to case, as everywhere a name is looked up.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

using namespace kstv::test;

namespace {

// Records are written "code value|code value|..." and become DXF lines here.
std::string Dxf(const std::string& compact) {
    // Dxf splits the compact form on '|' and turns each piece into a code line and a value line.
    // The code is the text before the first space, and the value is everything after that space.
    // So "10    1" gives the code "10" and the value "   1", which is how the spellings with
    // padded numbers reach the reader. A value with spaces of its own keeps them. A piece without
    // any space becomes the code line alone, followed by an empty value line.
    std::string out;
    std::istringstream in(compact);
    std::string group;
    while (std::getline(in, group, '|')) {
        std::size_t space = group.find(' ');
        out += group.substr(0, space) + "\n";
        out += (space == std::string::npos ? "" : group.substr(space + 1)) + "\n";
    }
    return out;
}

// Lower passes each byte through unsigned char first, because handing a negative char to
// std::tolower is undefined. Lower-casing is what lets "7: Standard" and "7: STANDARD", or "6:
// ByLayer" and "6: BYLAYER", compare equal.
std::string Lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// A Spelling is one way of writing entity A1 under one $ACADVER value. Its record is in the
// compact form that Dxf expands.
struct Spelling {
    const char* version;
    const char* record;  // entity A1, with whatever follows it (vertices, their end)
};

// The holds are checked only against the first spelling's list. Every other spelling must equal
// that list exactly (after lower-casing), so it meets the holds through it.
struct Case {
    const char* what;
    std::vector<Spelling> spellings;
    // Groups the description must hold, one per line as group lists show them.
    std::vector<const char*> holds;
};

// The R12 spellings carry no subclass markers and often leave out z values and defaults. They must
// still give the same list as the AC1015 spellings of the same case.
constexpr const char* R2000 = "AC1015";
constexpr const char* R12 = "AC1009";

// ENT relies on string-literal concatenation, so type must be a literal. ENT("LINE") yields "0
// LINE|5 A1|100 AcDbEntity|8 0|", and because it ends in '|' the subclass groups can be appended
// directly.
#define ENT(type) "0 " type "|5 A1|100 AcDbEntity|8 0|"

// Some holds are derived values. The arc's 50 of 90 in the file becomes 90 × π/180 =
// 1.5707963267948966, and its 51 of 180 becomes 3.1415926535897931. The dimension's 50 of 30
// becomes 0.52359877559829882. An ellipse written without 41 and 42 must list 42 as
// 6.2831853071795862, which is 2π, the same as the spelling that writes it out. MTEXT chunks
// concatenate, so "aaaa"+"bbbb"+"cc" and "aa"+"aabb"+"bb"+"cc" must both list "1: aaaabbbbcc", the
// same as a single group 1.
const Case kCases[] = {
    {"line",
     {{R2000, ENT("LINE") "100 AcDbLine|10 1|20 2|30 0|11 4|21 5|31 0"},
      {R2000,
       "0 LINE|5 A1|100 AcDbEntity|67 0|410 Model|6 ByLayer|8 0|62 256|370 -1|48 1.0|"
       "60 0|100 AcDbLine|39 0.0|10 1.0|20 2.0|30 0.0|11 4.0|21 5.0|31 0.0|210 0.0|"
       "220 0.0|230 1.0"},
      {R2000, ENT("LINE") "100 AcDbLine|10    1|20 2|11 4|21   5"},
      {R2000, ENT("LINE") "100 AcDbLine|62 256|6 BYLAYER|10 1|20 2|30 0|11 4|21 5|31 0"},
      {R12, "0 LINE|5 A1|8 0|10 1|20 2|11 4|21 5|31 0"}},
     {"10: 1,2,0", "11: 4,5,0", "210: 0,0,1"}},
    {"line with its colour before or after its own marker",
     {{R2000, ENT("LINE") "62 1|100 AcDbLine|10 1|20 2|30 0|11 4|21 5|31 0"},
      {R2000, ENT("LINE") "100 AcDbLine|10 1|20 2|30 0|11 4|21 5|31 0|62 1"}},
     {"62: 1"}},
    {"arc: angles in radians",
     {{R2000, ENT("ARC") "100 AcDbCircle|10 0|20 0|30 0|40 2|100 AcDbArc|50 90|51 180"},
      {R2000, ENT("ARC") "100 AcDbCircle|39 0|10 0|20 0|30 0|40 2.0|210 0|220 0|230 1|"
                         "100 AcDbArc|50 90.0|51 180.0"},
      {R12, "0 ARC|5 A1|8 0|10 0|20 0|30 0|40 2|50 90|51 180"}},
     {"50: 1.5707963267948966", "51: 3.1415926535897931"}},
    {"circle",
     {{R2000, ENT("CIRCLE") "100 AcDbCircle|10 3|20 4|40 2"},
      {R12, "0 CIRCLE|5 A1|8 0|10 3|20 4|30 0|40 2|39 0"}},
     {"10: 3,4,0", "40: 2"}},
    {"point",
     {{R2000, ENT("POINT") "100 AcDbPoint|10 3|20 4|30 5"},
      {R2000, ENT("POINT") "100 AcDbPoint|10 3|20 4|30 5|39 0|210 0|220 0|230 1|50 0"},
      {R12, "0 POINT|5 A1|8 0|10 3|20 4|30 5"}},
     {"10: 3,4,5"}},
    {"solid",
     {{R2000, ENT("SOLID") "100 AcDbTrace|10 0|20 0|11 1|21 0|12 0|22 1|13 1|23 1"},
      {R12, "0 SOLID|5 A1|8 0|10 0|20 0|30 0|11 1|21 0|31 0|12 0|22 1|32 0|13 1|23 1|33 0"}},
     {"13: 1,1,0"}},
    {"text: style, alignment and one or two markers",
     {{R2000, ENT("TEXT") "100 AcDbText|10 1|20 1|30 0|40 2.5|1 Door|100 AcDbText"},
      {R2000, ENT("TEXT") "100 AcDbText|39 0|10 1|20 1|30 0|40 2.5|1 Door|50 0|41 1|51 0|"
                          "7 Standard|71 0|72 0|210 0|220 0|230 1|100 AcDbText|73 0"},
      {R12, "0 TEXT|5 A1|8 0|10 1|20 1|40 2.5|1 Door|7 STANDARD"}},
     {"1: Door", "7: STANDARD"}},
    {"text rotated: degrees in the file",
     {{R2000, ENT("TEXT") "100 AcDbText|10 1|20 1|30 0|40 2.5|1 Door|50 90|100 AcDbText"},
      {R12, "0 TEXT|5 A1|8 0|10 1|20 1|30 0|40 2.5|50 90.0|1 Door"}},
     {"50: 1.5707963267948966"}},
    {"multiline text cut into chunks in other places",
     {{R2000, ENT("MTEXT") "100 AcDbMText|10 0|20 0|30 0|40 2.5|3 aaaa|3 bbbb|1 cc"},
      {R2000, ENT("MTEXT") "100 AcDbMText|10 0|20 0|30 0|40 2.5|71 1|72 1|3 aa|3 aabb|3 bb|"
                           "1 cc|7 Standard|73 1|44 1.0"},
      {R2000, ENT("MTEXT") "100 AcDbMText|10 0|20 0|30 0|40 2.5|1 aaaabbbbcc|"
                           "11 1|21 0|31 0"}},
     {"1: aaaabbbbcc"}},
    {"block reference",
     {{R2000, ENT("INSERT") "100 AcDbBlockReference|2 DOOR|10 1|20 1|30 0"},
      {R2000, ENT("INSERT") "100 AcDbBlockReference|66 0|2 DOOR|10 1|20 1|30 0|41 1|42 1|"
                            "43 1.0|50 0|210 0|220 0|230 1"},
      {R12, "0 INSERT|5 A1|8 0|2 DOOR|10 1|20 1"}},
     {"2: DOOR", "10: 1,1,0"}},
    {"lightweight polyline: vertex widths written out or not",
     {{R2000, ENT("LWPOLYLINE") "100 AcDbPolyline|90 2|70 0|10 0|20 0|42 0.5|10 3|20 4"},
      {R2000, ENT("LWPOLYLINE") "100 AcDbPolyline|90 2|70 0|43 0|38 0|39 0|10 0|20 0|40 0|"
                                "41 0|42 0.5|10 3|20 4|40 0|41 0|42 0|210 0|220 0|230 1"}},
     {"42: 0.5"}},
    {"spline: counts given or not, weights apart or beside their control points",
     {{R2000, ENT("SPLINE") "100 AcDbSpline|70 4|71 1|72 4|73 2|74 0|40 0|40 0|40 1|40 1|"
                            "41 1|41 2|10 0|20 0|30 0|10 1|20 1|30 0"},
      {R2000, ENT("SPLINE") "100 AcDbSpline|70 4|71 1|42 1e-10|43 1e-10|44 0.0000000001|"
                            "40 0|40 0|40 1|40 1|41 1|10 0|20 0|30 0|41 2|10 1|20 1|30 0"}},
     {"41: 2"}},
    {"rotated dimension: angle under either marker, old files with every point",
     {{R2000, ENT("DIMENSION") "100 AcDbDimension|2 *D1|10 0|20 5|30 0|11 5|21 6|31 0|"
                               "70 0|3 Standard|100 AcDbAlignedDimension|13 0|23 0|33 0|"
                               "14 10|24 0|34 0|50 30|100 AcDbRotatedDimension"},
      {R2000, ENT("DIMENSION") "100 AcDbDimension|2 *D1|10 0|20 5|30 0|11 5|21 6|31 0|"
                               "70 0|71 5|72 1|41 1|53 0|210 0|220 0|230 1|3 STANDARD|"
                               "100 AcDbAlignedDimension|13 0|23 0|33 0|14 10|24 0|34 0|"
                               "100 AcDbRotatedDimension|50 30|52 0"},
      {R12,
       "0 DIMENSION|5 A1|8 0|2 *D1|10 0|20 5|30 0|11 5|21 6|31 0|12 0|22 0|32 0|"
       "13 0|23 0|33 0|14 10|24 0|34 0|15 0|25 0|35 0|16 0|26 0|36 0|40 0|50 30|70 0|"
       "3 STANDARD"}},
     {"50: 0.52359877559829882"}},
    {"leader: defaults of the hook line written out or not, direction vectors",
     {{R2000, ENT("LEADER") "100 AcDbLeader|3 Standard|76 2|10 0|20 0|30 0|10 5|20 5|30 0"},
      {R2000, ENT("LEADER") "100 AcDbLeader|3 Standard|71 1|72 0|73 3|74 1|75 1|40 1|41 1|"
                            "76 2|10 0|20 0|30 0|10 5|20 5|30 0|77 7|210 0|220 0|230 1|"
                            "211 1|221 0|231 0|212 0|222 0|232 0|213 0|223 0|233 0"}},
     {"74: 1", "75: 1"}},
    {"old polyline: the vertices-follow flag",
     {{R2000, ENT("POLYLINE") "100 AcDb2dPolyline|66 1|10 0|20 0|30 0|70 0|"
                              "0 VERTEX|5 A2|100 AcDbEntity|8 0|100 AcDbVertex|100 AcDb2dVertex|"
                              "10 1|20 1|30 0|0 SEQEND|5 A3|100 AcDbEntity|8 0"},
      {R2000, ENT("POLYLINE") "100 AcDb2dPolyline|10 0|20 0|30 0|"
                              "0 VERTEX|5 A2|100 AcDbEntity|8 0|100 AcDbVertex|100 AcDb2dVertex|"
                              "10 1|20 1|30 0|70 0|0 SEQEND|5 A3|100 AcDbEntity|8 0"}},
     {"10: 0,0,0"}},
    {"ellipse: a whole one",
     {{R2000, ENT("ELLIPSE") "100 AcDbEllipse|10 0|20 0|30 0|11 2|21 0|31 0|40 0.5|41 0|"
                             "42 6.283185307179586"},
      {R2000, ENT("ELLIPSE") "100 AcDbEllipse|10 0|20 0|30 0|11 2|21 0|31 0|210 0|220 0|"
                             "230 1|40 0.5"}},
     {"42: 6.2831853071795862"}},
    {"attribute definition: the version group of newer files",
     {{R2000, ENT("ATTDEF") "100 AcDbText|10 0|20 0|30 0|40 1|1 x|100 AcDbAttributeDefinition|"
                            "3 Prompt|2 TAG|70 0"},
      {R2000, ENT("ATTDEF") "100 AcDbText|10 0|20 0|30 0|40 1|1 x|100 AcDbAttributeDefinition|"
                            "280 0|3 Prompt|2 TAG|73 0|74 0"}},
     {"2: TAG"}},
    {"wipeout: null references written out or not",
     {{R2000, ENT("WIPEOUT") "100 AcDbWipeout|10 0|20 0|30 0|11 1|21 0|31 0|12 0|22 1|32 0|"
                             "13 1|23 1|280 1|71 2|91 2|14 -0.5|24 -0.5|14 0.5|24 0.5"},
      {R2000, ENT("WIPEOUT") "100 AcDbWipeout|90 0|10 0|20 0|30 0|11 1|21 0|31 0|12 0|22 1|"
                             "32 0|13 1|23 1|340 0|70 3|280 1|281 50|282 50|283 0|360 0|71 2|"
                             "91 2|14 -0.5|24 -0.5|14 0.5|24 0.5|290 0"}},
     {"280: 1"}},
    {"underlay: extrusion at its default",
     {{R2000, ENT("PDFUNDERLAY") "100 AcDbUnderlayReference|10 1|20 0|30 0|41 2|42 2|43 2|"
                                 "50 0|210 0|220 0|230 1|280 2|281 100|282 0"},
      {R2000, ENT("PDFUNDERLAY") "100 AcDbUnderlayReference|10 1|20 0|30 0|41 2|42 2|43 2|"
                                 "280 2"}},
     {"41: 2"}},
    {"multiline: the vertex count, defaults of scale and flags",
     {{R2000, ENT("MLINE") "100 AcDbMline|2 Standard|40 1|70 0|71 1|72 2|73 2|10 0|20 0|30 0|"
                           "210 0|220 0|230 1|11 0|21 0|31 0|12 1|22 0|32 0|13 0|23 1|33 0|"
                           "74 2|41 0|75 0|41 0|75 0|11 5|21 0|31 0|12 1|22 0|32 0|13 0|23 1|"
                           "33 0|74 2|41 0|75 0|41 0|75 0"},
      {R2000, ENT("MLINE") "100 AcDbMline|2 STANDARD|73 2|10 0|20 0|30 0|11 0|21 0|31 0|12 1|"
                           "22 0|32 0|13 0|23 1|33 0|74 2|41 0|75 0|41 0|75 0|11 5|21 0|31 0|"
                           "12 1|22 0|32 0|13 0|23 1|33 0|74 2|41 0|75 0|41 0|75 0"}},
     {"11: 5,0,0"}},
    {"helix: the version groups",
     {{R2000, ENT("HELIX") "100 AcDbSpline|70 0|71 3|40 0|40 1|10 1|20 0|30 0|10 1|20 0|30 5|"
                           "100 AcDbHelix|90 31|91 8|10 0|20 0|30 0|11 1|21 0|31 0|12 0|22 0|"
                           "32 1|40 1|41 3|42 5|290 1|280 1"},
      {R2000, ENT("HELIX") "100 AcDbSpline|70 0|71 3|40 0|40 1|10 1|20 0|30 0|10 1|20 0|30 5|"
                           "100 AcDbHelix|10 0|20 0|30 0|11 1|21 0|31 0|12 0|22 0|32 1|40 1|"
                           "41 3|42 5|290 1"}},
     {"41: 3"}},
    {"ray and construction line",
     {{R2000, ENT("XLINE") "100 AcDbXline|10 1|20 2|30 0|11 1|21 0|31 0"},
      {R2000, ENT("XLINE") "100 AcDbXline|10 1|20 2|11 1|21 0"}},
     {"11: 1,0,0"}},
    {"3D face: invisible edges at their default",
     {{R2000, ENT("3DFACE") "100 AcDbFace|10 0|20 0|30 0|11 1|21 0|31 0|12 1|22 1|32 0|"
                            "13 0|23 1|33 0|70 0"},
      {R12, "0 3DFACE|5 A1|8 0|10 0|20 0|30 0|11 1|21 0|31 0|12 1|22 1|32 0|13 0|23 1|33 0"}},
     {"12: 1,1,0"}},
    {"shape: defaults of width and angles",
     {{R2000, ENT("SHAPE") "100 AcDbShape|10 1|20 1|30 0|40 2|2 BOX"},
      {R2000, ENT("SHAPE") "100 AcDbShape|39 0|10 1|20 1|30 0|40 2|2 BOX|50 0|41 1|51 0|"
                           "210 0|220 0|230 1"},
      {R12, "0 SHAPE|5 A1|8 0|10 1|20 1|40 2|2 BOX"}},
     {"2: BOX"}},
    {"tolerance: its direction at its default",
     {{R2000, ENT("TOLERANCE") "100 AcDbFcf|3 Standard|10 1|20 1|30 0|1 {\\Fgdt;j}"},
      {R2000, ENT("TOLERANCE") "100 AcDbFcf|3 STANDARD|10 1|20 1|30 0|1 {\\Fgdt;j}|210 0|"
                               "220 0|230 1|11 1|21 0|31 0"}},
     {"10: 1,1,0"}},
    {"hatch: elevation first, boundary in sequence",
     {{R2000, ENT("HATCH") "100 AcDbHatch|10 0|20 0|30 0|210 0|220 0|230 1|2 SOLID|70 1|"
                           "71 0|91 1|92 1|93 1|72 1|10 0|20 0|11 1|21 0|97 0|75 0|76 1|98 0"},
      {R2000, ENT("HATCH") "100 AcDbHatch|10 0|20 0|30 0|2 SOLID|70 1|91 1|92 1|93 1|72 1|"
                           "10 0|20 0|11 1|21 0|97 0|75 0|76 1|98 0"}},
     {"70: 1"}},
    {"image: null references and the class version",
     {{R2000, ENT("IMAGE") "100 AcDbRasterImage|90 0|10 0|20 0|30 0|11 1|21 0|31 0|12 0|22 1|"
                           "32 0|13 64|23 64|340 0|70 3|280 0|281 50|282 50|283 0|360 0|71 1|"
                           "91 2|14 -0.5|24 -0.5|14 63.5|24 63.5"},
      {R2000, ENT("IMAGE") "100 AcDbRasterImage|10 0|20 0|30 0|11 1|21 0|31 0|12 0|22 1|32 0|"
                           "13 64|23 64|14 -0.5|24 -0.5|14 63.5|24 63.5"}},
     {"13: 64,64,0"}},
    {"mesh: version and vertex count",
     {{R2000, ENT("MESH") "100 AcDbSubDMesh|71 2|72 0|91 0|92 3|10 0|20 0|30 0|10 1|20 0|"
                          "30 0|10 0|20 1|30 0|93 4|90 3|90 0|90 1|90 2"},
      {R2000, ENT("MESH") "100 AcDbSubDMesh|10 0|20 0|30 0|10 1|20 0|30 0|10 0|20 1|30 0|"
                          "93 4|90 3|90 0|90 1|90 2"}},
     {"93: 4"}},
    {"multileader: its version before or after the context data",
     {{R2000, ENT("MULTILEADER") "100 AcDbMLeader|270 2|300 CONTEXT_DATA{|40 1|301 }|340 D8"},
      {R2000, ENT("MULTILEADER") "100 AcDbMLeader|300 CONTEXT_DATA{|40 1|301 }|340 D8"}},
     {"300: CONTEXT_DATA{"}},
    {"application data: the reactors before or after the extension dictionary",
     {{R2000, "0 LINE|5 A1|102 {ACAD_REACTORS|330 1F|102 }|102 {ACAD_XDICTIONARY|360 1F|102 }|"
              "100 AcDbEntity|8 0|100 AcDbLine|10 1|20 2|30 0|11 4|21 5|31 0"},
      {R2000, "0 LINE|5 A1|102 {ACAD_XDICTIONARY|360 1F|102 }|102 {ACAD_REACTORS|330 1F|102 }|"
              "100 AcDbEntity|8 0|100 AcDbLine|10 1|20 2|30 0|11 4|21 5|31 0"}},
     {"102: {ACAD_REACTORS"}},
    {"modeller geometry: the format version",
     {{R2000, ENT("3DSOLID") "100 AcDbModelerGeometry|70 1|1 abc"},
      {R2000, ENT("3DSOLID") "100 AcDbModelerGeometry|1 abc"}},
     {"1: abc"}},
};

// The fixture adds nothing to TestWithParam; each instance gets one Case with all of its
// spellings.
class OneState : public ::testing::TestWithParam<Case> {};

TEST_P(OneState, OneDescription) {
    const Case& c = GetParam();
    // One TempDir serves every spelling of a case, and each spelling is written under its own
    // name, "spelling<i>.dxf", inside it.
    TempDir dir;
    std::string first;
    for (std::size_t i = 0; i < c.spellings.size(); ++i) {
        // The trace counts from 1, so a failure names the spelling by its position in the case's
        // list.
        SCOPED_TRACE("spelling " + std::to_string(i + 1));
        // Each spelling is wrapped with its own version, so R12 and AC1015 spellings of one case
        // are read in separate drawings.
        auto db = readDxfText(dir, wrapEntities(Dxf(c.spellings[i].record), c.spellings[i].version),
                              "spelling" + std::to_string(i) + ".dxf");
        ASSERT_TRUE(db);
        AcDbObjectId id;
        // Every record writes handle A1, so the entity is found by handle with no model-space
        // walk. With false as the second argument, a missing handle fails the assert instead of
        // creating an id.
        ASSERT_EQ(db->getAcDbObjectId(id, false, AcDbHandle("A1")), Acad::eOk);
        // The list is compared with groupsRead before case is folded. The whole-list reader and
        // the one-at-a-time reader must therefore agree exactly, letter case included.
        std::string list = groupList(id);
        EXPECT_EQ(groupsRead(id), list);
        // Only after that exact check is the list lowered, for the comparisons between spellings
        // and against the holds.
        list = Lower(list);
        // The first spelling fixes the reference list, and it is the only one searched for the
        // holds.
        if (i == 0) {
            first = list;
            // Each hold is wrapped in newlines so it matches only a whole line. For example, "10:
            // 1,2,0" cannot match inside "110: 1,2,0" or "10: 1,2,0.5". This relies on no hold
            // being the list's first line, which has no newline before it.
            for (const char* group : c.holds)
                EXPECT_NE(list.find(Lower(std::string("\n") + group + "\n")), std::string::npos)
                    << group << " in\n"
                    << list;
        } else {
            // Spellings that differ in defaults, order, markers or letter case must all lower to
            // the same text as the first spelling.
            EXPECT_EQ(list, first);
        }
    }
}

// An instance is named by its index, an underscore, and then the case's what up to the first
// colon, with every character that is not alphanumeric turned into '_'. So "arc: angles in
// radians" at index 2 becomes "2_arc", and "ray and construction line" at index 21 becomes
// "21_ray_and_construction_line". The index prefix keeps two names apart even if their cut texts
// are the same.
INSTANTIATE_TEST_SUITE_P(Spellings, OneState, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p && *p != ':'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return std::to_string(info.index) + "_" + name;
                         });

}  // namespace
