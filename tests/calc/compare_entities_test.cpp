// The entity comparison on pairs of small drawings: each case reads an old and a new
// drawing whose entity A1 differs as described, and compares the two A1.
#include "compare_entities.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CL_job.h"
#include "arxhost/db.h"

namespace {

namespace fs = std::filesystem;

// Records are written "code value|code value|..." and become DXF lines here.
std::string Dxf(const std::string& compact) {
    // Each group splits at its first space into a code line and a value line; with no space the
    // value line is empty. Example: "8 0" gives "8\n0\n" and "1 " gives "1\n\n".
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

// Model space 1F; blocks DOOR, WINDOW and the anonymous *U2, *U3, *D1, *D2.
std::string Drawing(const std::string& entities) {
    std::string blocks, records;
    // Block records take handles 20 to 25 in hex, each block's BLOCK and ENDBLK the record's
    // handle plus 0x20 and 0x40: DOOR has record 20, BLOCK 40, ENDBLK 60. None of them meets the
    // A1 to B2 handles the cases use.
    const char* names[] = {"DOOR", "WINDOW", "*U2", "*U3", "*D1", "*D2"};
    int handle = 0x20;
    for (const char* name : names) {
        // Eight bytes hold the two-digit hex handles written here with room to spare.
        char record[8], begin[8], end[8];
        std::snprintf(record, sizeof record, "%X", handle);
        std::snprintf(begin, sizeof begin, "%X", handle + 0x20);
        std::snprintf(end, sizeof end, "%X", handle + 0x40);
        records += std::string("|0 BLOCK_RECORD|5 ") + record +
                   "|330 1|100 AcDbSymbolTableRecord|100 AcDbBlockTableRecord|2 " + name;
        // A name starting with '*' gets flag 70 1, the others 70 0; the trailing "|1 " writes
        // group 1 with an empty value.
        blocks += std::string("|0 BLOCK|5 ") + begin + "|330 " + record +
                  "|100 AcDbEntity|8 0|100 AcDbBlockBegin|2 " + name + "|70 " +
                  (name[0] == '*' ? "1" : "0") + "|10 0|20 0|30 0|3 " + name + "|1 " +
                  "|0 ENDBLK|5 " + end + "|330 " + record + "|100 AcDbEntity|8 0|100 AcDbBlockEnd";
        ++handle;
    }
    // HANDSEED 400 lies above every handle the test drawings use.
    return Dxf(
        "0 SECTION|2 HEADER|9 $ACADVER|1 AC1027|9 $HANDSEED|5 400|0 ENDSEC"
        "|0 SECTION|2 TABLES"
        "|0 TABLE|2 BLOCK_RECORD|5 1|330 0|100 AcDbSymbolTable|70 1"
        "|0 BLOCK_RECORD|5 1F|330 1|100 AcDbSymbolTableRecord|100 AcDbBlockTableRecord"
        "|2 *Model_Space" +
        records + "|0 ENDTAB|0 ENDSEC|0 SECTION|2 BLOCKS" + blocks +
        "|0 ENDSEC|0 SECTION|2 ENTITIES|" + entities + "|0 ENDSEC|0 EOF");
}

// A fresh directory per test, removed with everything in it when the object goes; errors on
// removal are ignored.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "kstv-compare-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in the buffer in place, which is why the buffer is taken by
        // non-const data().
        dir_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

  private:
    fs::path dir_;
};

std::unique_ptr<AcDbDatabase> ReadDrawing(const std::string& path) {
    auto db = std::make_unique<AcDbDatabase>(false, true);
    Acad::ErrorStatus es = db->readDwgFile(path.c_str());
    // A failed read records a test failure with the reader's message; callers get null and must
    // check.
    EXPECT_EQ(es, Acad::eOk) << path << ": " << db->lastErrorMessage();
    return es == Acad::eOk ? std::move(db) : nullptr;
}

std::unique_ptr<AcDbDatabase> DrawingOf(const TempFolder& dir, const std::string& name,
                                        const std::string& entities) {
    std::string path = dir.path(name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read back.
    std::ofstream(path, std::ios::binary) << Drawing(entities);
    return ReadDrawing(path);
}

// The job's settings as a test sets them, and a clean result for each call.
void ResetJob(double precision = 1e-5, int compareXdata = 1) {
    // Clears the message and the returned flag so each comparison's errors and result are its own,
    // not left from an earlier call.
    CalcModuleState& state = CalcState();
    state.precision = precision;
    state.compareXdata = compareXdata;
    state.callMessage.clear();
    state.resultReturned = false;
}

// -1 in either field means the comparison did not run or wrote no verdict.
struct Outcome {
    int answer = -1;
    int equal = -1;
};

Outcome CompareByHandle(AcDbDatabase& oldDb, AcDbDatabase& newDb, const char* handle) {
    Outcome out;
    AcDbObjectId oldId, newId;
    // Both lookups use the same handle, so each drawing must hold an entity under it.
    EXPECT_EQ(oldDb.getAcDbObjectId(oldId, false, AcDbHandle(handle)), Acad::eOk);
    EXPECT_EQ(newDb.getAcDbObjectId(newId, false, AcDbHandle(handle)), Acad::eOk);
    AcDbEntity* oldEntity = nullptr;
    AcDbEntity* newEntity = nullptr;
    // If either entity fails to open, answer stays -1; the old entity is closed in every path
    // after it opened.
    if (acdbOpenAcDbEntity(oldEntity, oldId, AcDb::kForRead) != Acad::eOk) return out;
    if (acdbOpenAcDbEntity(newEntity, newId, AcDb::kForRead) == Acad::eOk) {
        // CompareEntities answers 1 when it ran and writes 1 or 0 into equal; 0 as its answer
        // means failure.
        out.answer = CompareEntities(oldEntity, newEntity, out.equal);
        newEntity->close();
    }
    oldEntity->close();
    return out;
}

// One parameterised case; precision and compareXdata are put into the job state before the
// comparison.
struct Case {
    const char* what;
    const char* oldEntities;
    const char* newEntities;
    bool equal;
    // These defaults match ResetJob's, so most cases name neither.
    double precision = 1e-5;
    int compareXdata = 1;
};

// Every case's entity has handle A1, owner 1F (model space, as Drawing writes it) and layer 0, so
// CompareByHandle finds it in both drawings.
#define LINE_HEAD "0 LINE|5 A1|330 1F|100 AcDbEntity|8 0|"
// 1001 APP starts an extended-data run; cases append their 1000-range groups after it.
#define LINE_XDATA LINE_HEAD "100 AcDbLine|10 0|20 0|30 0|11 10|21 0|31 0|1001 APP"
#define TEXT_HEAD "0 TEXT|5 A1|330 1F|100 AcDbEntity|8 0|100 AcDbText|10 0|20 0|30 0|40 2.5|"
#define MTEXT_HEAD "0 MTEXT|5 A1|330 1F|100 AcDbEntity|8 0|100 AcDbMText|10 0|20 0|30 0|40 2.5|"
#define DIM_HEAD "0 DIMENSION|5 A1|330 1F|100 AcDbEntity|8 0|100 AcDbDimension|"
// Cases put group 2 (the dimension's block) and optionally 1 (its text) between head and tail.
#define DIM_TAIL                                                                \
    "|10 10|20 0|30 0|11 5|21 1|31 0|70 33|3 Standard|100 AcDbAlignedDimension" \
    "|13 0|23 0|33 0|14 10|24 0|34 0"
#define INSERT_HEAD "0 INSERT|5 A1|330 1F|100 AcDbEntity|8 0|100 AcDbBlockReference|"
// Cases add 74 and 75 (hook-line direction and hook line, as the descriptions name them) before
// LEADER_TAIL.
#define LEADER_HEAD \
    "0 LEADER|5 A1|330 1F|100 AcDbEntity|8 0|100 AcDbLeader|3 Standard|71 1|72 0|73 3|"
// 76 2 announces two vertices, given as the two 10 points that follow.
#define LEADER_TAIL "|40 0|41 0|76 2|10 0|20 0|30 0|10 5|20 5|30 0"
// Two alike texts a reference may point to.
#define TARGETS                                                                          \
    "|0 MTEXT|5 B1|330 1F|100 AcDbEntity|8 0|100 AcDbMText|10 5|20 5|30 0|40 2.5|1 Note" \
    "|0 MTEXT|5 B2|330 1F|100 AcDbEntity|8 0|100 AcDbMText|10 5|20 5|30 0|40 2.5|1 Note"
#define HATCH_HEAD "0 HATCH|5 A1|330 1F|100 AcDbEntity|8 0|100 AcDbHatch|"
// One boundary path with one line edge, whose start 10 and end 11 the case supplies after this.
#define HATCH_PATH "|210 0|220 0|230 1|2 SOLID|70 1|71 0|91 1|92 1|93 1|72 1|"
// Ends with one seed point, a 10 group after the path; the cases leave it alike on both sides.
#define HATCH_TAIL "|97 0|75 0|76 1|98 1|10 1|20 1|30 0"
// Cases give the insertion point 10 next, then the U and V vectors, then the size 13, then the
// tail.
#define IMAGE_HEAD "0 IMAGE|5 A1|330 1F|100 AcDbEntity|8 0|100 AcDbRasterImage|90 0|"
#define IMAGE_UV "|11 1|21 0|31 0|12 0|22 1|32 0|"
// 91 2 announces two clip vertices: the first here, the second as the 14 the case appends.
#define IMAGE_TAIL "|70 7|280 0|281 50|282 50|283 0|71 1|91 2|14 -0.5|24 -0.5|34 0|"
// 90 2 announces two vertices: 0,0,0 in the head, the second appended by the case.
#define LWPOLY_HEAD \
    "0 LWPOLYLINE|5 A1|330 1F|100 AcDbEntity|8 0|100 AcDbPolyline|90 2|70 0|43 0|10 0|20 0|30 0|"
// 66 1 says vertices follow; each VERTEX names A1 as its owner and SEQEND closes the run.
#define POLY2D \
    "0 POLYLINE|5 A1|330 1F|100 AcDbEntity|8 0|100 AcDb2dPolyline|66 1|10 0|20 0|30 0|70 0"
// h is the vertex handle and x its x coordinate; owner A1 ties it to the polyline.
#define VERTEX2D(h, x)                                           \
    "|0 VERTEX|5 " h                                             \
    "|330 A1|100 AcDbEntity|8 0|100 AcDbVertex|100 AcDb2dVertex" \
    "|10 " x "|20 0|30 0|70 0"
// The closing SEQEND always has handle AF, so no vertex may use it.
#define SEQEND "|0 SEQEND|5 AF|330 A1|100 AcDbEntity|8 0"
// 70 8 marks the polyline as 3D; its vertices follow as VERTEX3D.
#define POLY3D \
    "0 POLYLINE|5 A1|330 1F|100 AcDbEntity|8 0|100 AcDb3dPolyline|66 1|10 0|20 0|30 0|70 8"
// Every vertex sits at 1,1 and only z varies, set by the case.
#define VERTEX3D(h, z)                          \
    "|0 VERTEX|5 " h                            \
    "|330 A1|100 AcDbEntity|8 0|100 AcDbVertex" \
    "|100 AcDb3dPolylineVertex|10 1|20 1|30 " z "|70 32"
// 71 3 and 72 1: three vertices, then one face record.
#define PFACE                                                                            \
    "0 POLYLINE|5 A1|330 1F|100 AcDbEntity|8 0|100 AcDbPolyFaceMesh|66 1|10 0|20 0|30 0" \
    "|70 64|71 3|72 1"
// Vertices differ only in x; y and z stay 0.
#define PFACE_VERTEX(h, x)                      \
    "|0 VERTEX|5 " h                            \
    "|330 A1|100 AcDbEntity|8 0|100 AcDbVertex" \
    "|100 AcDbPolyFaceMeshVertex|10 " x "|20 0|30 0|70 192"
// The face joins vertices 1, 2 and a, with fixed handle A5; the case with -3 changes only the sign
// of the third index.
#define PFACE_FACE(a)                                             \
    "|0 VERTEX|5 A5|330 A1|100 AcDbEntity|8 0|100 AcDbFaceRecord" \
    "|10 0|20 0|30 0|70 128|71 1|72 2|73 " a
// 71 2 and 72 2 make a 2 by 2 mesh, so four vertices follow.
#define PMESH                                                                           \
    "0 POLYLINE|5 A1|330 1F|100 AcDbEntity|8 0|100 AcDbPolygonMesh|66 1|10 0|20 0|30 0" \
    "|70 16|71 2|72 2"
// Mesh vertices all sit at 0,0 and differ only in z.
#define PMESH_VERTEX(h, z)                      \
    "|0 VERTEX|5 " h                            \
    "|330 A1|100 AcDbEntity|8 0|100 AcDbVertex" \
    "|100 AcDbPolygonMeshVertex|10 0|20 0|30 " z "|70 64"
// The tag is always TAG; the handle and text come from the case.
#define ATTRIB(h, text)                                      \
    "|0 ATTRIB|5 " h                                         \
    "|330 A1|100 AcDbEntity|8 0|100 AcDbText|10 0|20 0|30 0" \
    "|40 2.5|1 " text "|100 AcDbAttribute|2 TAG|70 0"
// 66 1 announces attributes, each an ATTRIB, closed by SEQEND.
#define DOOR_WITH                                                                \
    "0 INSERT|5 A1|330 1F|100 AcDbEntity|8 0|100 AcDbBlockReference|66 1|2 DOOR" \
    "|10 0|20 0|30 0"

// Each row: description, old and new entity groups, whether A1 must read as equal, and optionally
// precision and the extended-data switch.
const Case kCases[] = {
    // Numbers within the precision; points coordinate by coordinate.
    {"line end moved by 1e-6: unchanged", LINE_HEAD "100 AcDbLine|10 0|20 0|30 0|11 10|21 0|31 0",
     LINE_HEAD "100 AcDbLine|10 0|20 0|30 0|11 10.000001|21 0|31 0", true},
    {"line end moved by 2e-5: changed", LINE_HEAD "100 AcDbLine|10 0|20 0|30 0|11 10|21 0|31 0",
     LINE_HEAD "100 AcDbLine|10 0|20 0|30 0|11 10.00002|21 0|31 0", false},
    {"a difference of exactly the precision is within it",
     LINE_HEAD "100 AcDbLine|10 0|20 0|30 0|11 10|21 0|31 0",
     LINE_HEAD "100 AcDbLine|10 0|20 0|30 0|11 10.5|21 0|31 0", true, 0.5},
    {"the job's precision decides: 0.25 beyond 0.125",
     LINE_HEAD "100 AcDbLine|10 0|20 0|30 0|11 10|21 0|31 0",
     LINE_HEAD "100 AcDbLine|10 0|20 0|30 0|11 10.25|21 0|31 0", false, 0.125},
    {"line end moved in z only: changed", LINE_HEAD "100 AcDbLine|10 0|20 0|30 0|11 10|21 0|31 0",
     LINE_HEAD "100 AcDbLine|10 0|20 0|30 0|11 10|21 0|31 1", false},
    {"thickness (a real) changed", LINE_HEAD "100 AcDbLine|39 1|10 0|20 0|30 0|11 10|21 0|31 0",
     LINE_HEAD "100 AcDbLine|39 2|10 0|20 0|30 0|11 10|21 0|31 0", false},

    // Texts without regard to case.
    {"text Door against DOOR: unchanged", TEXT_HEAD "1 Door", TEXT_HEAD "1 DOOR", true},
    {"text Tür against TÜR: unchanged", TEXT_HEAD "1 Tür", TEXT_HEAD "1 TÜR", true},
    {"text Tür against Tur: changed", TEXT_HEAD "1 Tür", TEXT_HEAD "1 Tur", false},
    {"text Tür against TÜREN: changed", TEXT_HEAD "1 Tür", TEXT_HEAD "1 TÜREN", false},
    {"text Door against Doors: changed", TEXT_HEAD "1 Door", TEXT_HEAD "1 Doors", false},
    {"layer name changed in case only: unchanged",
     "0 LINE|5 A1|330 1F|100 AcDbEntity|8 walls|100 AcDbLine|10 0|20 0|30 0|11 1|21 0|31 0",
     "0 LINE|5 A1|330 1F|100 AcDbEntity|8 WALLS|100 AcDbLine|10 0|20 0|30 0|11 1|21 0|31 0", true},

    // Properties, and groups present on one side only.
    {"layer changed",
     "0 LINE|5 A1|330 1F|100 AcDbEntity|8 WALLS|100 AcDbLine|10 0|20 0|30 0|11 1|21 0|31 0",
     "0 LINE|5 A1|330 1F|100 AcDbEntity|8 DOORS|100 AcDbLine|10 0|20 0|30 0|11 1|21 0|31 0", false},
    {"colour (62) changed", LINE_HEAD "62 1|100 AcDbLine|10 0|20 0|30 0|11 1|21 0|31 0",
     LINE_HEAD "62 3|100 AcDbLine|10 0|20 0|30 0|11 1|21 0|31 0", false},
    {"linetype (6) changed", LINE_HEAD "6 BYLAYER|100 AcDbLine|10 0|20 0|30 0|11 1|21 0|31 0",
     LINE_HEAD "6 HIDDEN|100 AcDbLine|10 0|20 0|30 0|11 1|21 0|31 0", false},
    {"colour given in the new drawing only", LINE_HEAD "100 AcDbLine|10 0|20 0|30 0|11 1|21 0|31 0",
     LINE_HEAD "62 1|100 AcDbLine|10 0|20 0|30 0|11 1|21 0|31 0", false},
    {"a group more at the end of the new list",
     LINE_HEAD "100 AcDbLine|10 0|20 0|30 0|11 1|21 0|31 0|300 note",
     LINE_HEAD "100 AcDbLine|10 0|20 0|30 0|11 1|21 0|31 0|300 note|300 more", false},
    {"lineweight (370, a short) changed",
     LINE_HEAD "370 25|100 AcDbLine|10 0|20 0|30 0|11 1|21 0|31 0",
     LINE_HEAD "370 50|100 AcDbLine|10 0|20 0|30 0|11 1|21 0|31 0", false},
    // 440 holds 32 bits: ByBlock 0x01000000 against fully transparent 0x02000000 differ
    // only above the low 16.
    {"transparency ByBlock against an explicit value",
     LINE_HEAD "440 16777216|100 AcDbLine|10 0|20 0|30 0|11 1|21 0|31 0",
     LINE_HEAD "440 33554432|100 AcDbLine|10 0|20 0|30 0|11 1|21 0|31 0", false},
    {"true colour (420) differing in its red part",
     LINE_HEAD "420 16711680|100 AcDbLine|10 0|20 0|30 0|11 1|21 0|31 0",
     LINE_HEAD "420 8388608|100 AcDbLine|10 0|20 0|30 0|11 1|21 0|31 0", false},

    // Extended data, when the job compares it.
    {"equal extended data, texts differing in case",
     LINE_XDATA "|1000 Kitchen|1040 14.6|1070 3|1071 70000",
     LINE_XDATA "|1000 KITCHEN|1040 14.6|1070 3|1071 70000", true},
    {"extended data differing, compared", LINE_XDATA "|1000 Kitchen|1040 14.6",
     LINE_XDATA "|1000 Kitchen|1040 12.5", false},
    {"extended data differing, not compared", LINE_XDATA "|1000 Kitchen|1040 14.6",
     LINE_XDATA "|1000 Kitchen|1040 12.5", true, 1e-5, 0},
    {"extended data on the new entity only, compared",
     LINE_HEAD "100 AcDbLine|10 0|20 0|30 0|11 10|21 0|31 0", LINE_XDATA "|1000 Kitchen", false},
    {"extended data on the old entity only, compared", LINE_XDATA "|1000 Kitchen",
     LINE_HEAD "100 AcDbLine|10 0|20 0|30 0|11 10|21 0|31 0", false},
    {"extended data on the new entity only, not compared",
     LINE_HEAD "100 AcDbLine|10 0|20 0|30 0|11 10|21 0|31 0", LINE_XDATA "|1000 Kitchen", true,
     1e-5, 0},
    // 70000 and 4464 share their low 16 bits.
    {"extended-data long (1071) changed", LINE_XDATA "|1071 70000", LINE_XDATA "|1071 4464", false},
    {"extended-data point (1010) changed in z", LINE_XDATA "|1010 1|1020 2|1030 3",
     LINE_XDATA "|1010 1|1020 2|1030 4", false},
    {"extended-data binary chunk (1004) is not compared", LINE_XDATA "|1004 DEADBEEF",
     LINE_XDATA "|1004 0BADF00D", true},

    // Per-class exceptions.
    {"MText: reported width and height (42, 43) differ",
     MTEXT_HEAD "41 50|71 1|1 Kitchen|42 17.2|43 2.5",
     MTEXT_HEAD "41 50|71 1|1 Kitchen|42 18.9|43 5.1", true},
    {"MText: reference width (41) differs", MTEXT_HEAD "41 50|71 1|1 Kitchen|42 17.2|43 2.5",
     MTEXT_HEAD "41 60|71 1|1 Kitchen|42 17.2|43 2.5", false},
    {"dimension: only its anonymous block (2) differs", DIM_HEAD "2 *D1" DIM_TAIL,
     DIM_HEAD "2 *D2" DIM_TAIL, true},
    {"dimension: its text (1) differs", DIM_HEAD "2 *D1|1 <>" DIM_TAIL,
     DIM_HEAD "2 *D1|1 <> mm" DIM_TAIL, false},
    {"block reference: old block anonymous, new another anonymous one",
     INSERT_HEAD "2 *U2|10 0|20 0|30 0", INSERT_HEAD "2 *U3|10 0|20 0|30 0", true},
    {"block reference: old block anonymous, new a named one", INSERT_HEAD "2 *U2|10 0|20 0|30 0",
     INSERT_HEAD "2 DOOR|10 0|20 0|30 0", true},
    {"block reference: DOOR against WINDOW", INSERT_HEAD "2 DOOR|10 0|20 0|30 0",
     INSERT_HEAD "2 WINDOW|10 0|20 0|30 0", false},
    {"block reference: a named old block against an anonymous new one",
     INSERT_HEAD "2 DOOR|10 0|20 0|30 0", INSERT_HEAD "2 *U2|10 0|20 0|30 0", false},
    {"leader: hook-line direction differs, no hook line on either",
     LEADER_HEAD "74 0|75 0" LEADER_TAIL, LEADER_HEAD "74 1|75 0" LEADER_TAIL, true},
    {"leader: hook-line direction differs, hook line on both", LEADER_HEAD "74 0|75 1" LEADER_TAIL,
     LEADER_HEAD "74 1|75 1" LEADER_TAIL, false},
    {"leader: hook-line direction differs, hook line on the new one only",
     LEADER_HEAD "74 0|75 0" LEADER_TAIL, LEADER_HEAD "74 1|75 1" LEADER_TAIL, false},
    {"leader: same direction, hook line added", LEADER_HEAD "74 0|75 0" LEADER_TAIL,
     LEADER_HEAD "74 0|75 1" LEADER_TAIL, false},
    {"leader: same direction, hook line on both", LEADER_HEAD "74 0|75 1" LEADER_TAIL,
     LEADER_HEAD "74 0|75 1" LEADER_TAIL, true},
    {"leader: offset of the last vertex (213) changed in z",
     LEADER_HEAD "74 0|75 0" LEADER_TAIL "|213 0|223 0|233 0",
     LEADER_HEAD "74 0|75 0" LEADER_TAIL "|213 0|223 0|233 1", false},
    {"3D solid: modeller data (1, 3) differ",
     "0 3DSOLID|5 A1|330 1F|100 AcDbEntity|8 0|100 AcDbModelerGeometry|70 1|1 abc|3 def",
     "0 3DSOLID|5 A1|330 1F|100 AcDbEntity|8 0|100 AcDbModelerGeometry|70 1|1 xyz|3 uvw", true},
    {"3D solid: layer differs",
     "0 3DSOLID|5 A1|330 1F|100 AcDbEntity|8 A|100 AcDbModelerGeometry|70 1|1 abc",
     "0 3DSOLID|5 A1|330 1F|100 AcDbEntity|8 B|100 AcDbModelerGeometry|70 1|1 abc", false},
    {"body: modeller data differ",
     "0 BODY|5 A1|330 1F|100 AcDbEntity|8 0|100 AcDbModelerGeometry|70 1|1 abc",
     "0 BODY|5 A1|330 1F|100 AcDbEntity|8 0|100 AcDbModelerGeometry|70 1|1 xyz", true},
    {"region: modeller data differ",
     "0 REGION|5 A1|330 1F|100 AcDbEntity|8 0|100 AcDbModelerGeometry|70 1|1 abc",
     "0 REGION|5 A1|330 1F|100 AcDbEntity|8 0|100 AcDbModelerGeometry|70 1|1 xyz", true},

    // Points compared in x and y only.
    {"hatch: elevation point (first 10) differs in z",
     HATCH_HEAD "10 0|20 0|30 0" HATCH_PATH "10 0|20 0|30 0|11 5|21 0|31 0" HATCH_TAIL,
     HATCH_HEAD "10 0|20 0|30 2" HATCH_PATH "10 0|20 0|30 0|11 5|21 0|31 0" HATCH_TAIL, false},
    {"hatch: a later 10 and 11 differ in z",
     HATCH_HEAD "10 0|20 0|30 0" HATCH_PATH "10 0|20 0|30 0|11 5|21 0|31 0" HATCH_TAIL,
     HATCH_HEAD "10 0|20 0|30 0" HATCH_PATH "10 0|20 0|30 7|11 5|21 0|31 7" HATCH_TAIL, true},
    {"hatch: a later 11 differs in y",
     HATCH_HEAD "10 0|20 0|30 0" HATCH_PATH "10 0|20 0|30 0|11 5|21 0|31 0" HATCH_TAIL,
     HATCH_HEAD "10 0|20 0|30 0" HATCH_PATH "10 0|20 0|30 0|11 5|21 1|31 0" HATCH_TAIL, false},
    {"image: size (13) and clip vertex (14) differ in z",
     IMAGE_HEAD "10 0|20 0|30 0" IMAGE_UV "13 640|23 480|33 0" IMAGE_TAIL "14 639.5|24 479.5|34 0",
     IMAGE_HEAD "10 0|20 0|30 0" IMAGE_UV "13 640|23 480|33 9" IMAGE_TAIL "14 639.5|24 479.5|34 9",
     true},
    {"image: insertion point (10) differs in z",
     IMAGE_HEAD "10 0|20 0|30 0" IMAGE_UV "13 640|23 480|33 0" IMAGE_TAIL "14 639.5|24 479.5|34 0",
     IMAGE_HEAD "10 0|20 0|30 1" IMAGE_UV "13 640|23 480|33 0" IMAGE_TAIL "14 639.5|24 479.5|34 0",
     false},
    {"image: size differs in x",
     IMAGE_HEAD "10 0|20 0|30 0" IMAGE_UV "13 640|23 480|33 0" IMAGE_TAIL "14 639.5|24 479.5|34 0",
     IMAGE_HEAD "10 0|20 0|30 0" IMAGE_UV "13 800|23 480|33 0" IMAGE_TAIL "14 639.5|24 479.5|34 0",
     false},
    {"lightweight polyline: a vertex differs in z", LWPOLY_HEAD "10 5|20 5|30 0",
     LWPOLY_HEAD "10 5|20 5|30 3", true},
    {"lightweight polyline: a vertex differs in y", LWPOLY_HEAD "10 5|20 5|30 0",
     LWPOLY_HEAD "10 5|20 6|30 0", false},

    // Vertices and attributes.
    {"2D polyline: equal vertices", POLY2D VERTEX2D("A2", "0") VERTEX2D("A3", "5") SEQEND,
     POLY2D VERTEX2D("A2", "0") VERTEX2D("A3", "5.0000001") SEQEND, true},
    {"2D polyline: one vertex more in the new one", POLY2D VERTEX2D("A2", "0") SEQEND,
     POLY2D VERTEX2D("A2", "0") VERTEX2D("A3", "5") SEQEND, false},
    {"2D polyline: one vertex more in the old one",
     POLY2D VERTEX2D("A2", "0") VERTEX2D("A3", "5") SEQEND, POLY2D VERTEX2D("A2", "0") SEQEND,
     false},
    {"2D polyline: a vertex moved", POLY2D VERTEX2D("A2", "0") VERTEX2D("A3", "5") SEQEND,
     POLY2D VERTEX2D("A2", "0") VERTEX2D("A3", "5.5") SEQEND, false},
    {"2D polyline: a vertex made anew under another handle",
     POLY2D VERTEX2D("A2", "0") VERTEX2D("A3", "5") SEQEND,
     POLY2D VERTEX2D("A2", "0") VERTEX2D("A4", "5") SEQEND, false},
    {"3D polyline: a vertex moved in z", POLY3D VERTEX3D("A2", "0") SEQEND,
     POLY3D VERTEX3D("A2", "1") SEQEND, false},
    {"polyface mesh: a face record changed",
     PFACE PFACE_VERTEX("A2", "0") PFACE_VERTEX("A3", "1") PFACE_VERTEX("A4", "2") PFACE_FACE("3")
         SEQEND,
     PFACE PFACE_VERTEX("A2", "0") PFACE_VERTEX("A3", "1") PFACE_VERTEX("A4", "2") PFACE_FACE("-3")
         SEQEND,
     false},
    {"polygon mesh: a vertex moved in z",
     PMESH PMESH_VERTEX("A2", "0") PMESH_VERTEX("A3", "0") PMESH_VERTEX("A4", "0")
         PMESH_VERTEX("A5", "0") SEQEND,
     PMESH PMESH_VERTEX("A2", "0") PMESH_VERTEX("A3", "0") PMESH_VERTEX("A4", "2")
         PMESH_VERTEX("A5", "0") SEQEND,
     false},
    {"block reference: attribute text changed", DOOR_WITH ATTRIB("A2", "D-01") SEQEND,
     DOOR_WITH ATTRIB("A2", "D-02") SEQEND, false},
    {"block reference: attribute text changed in case only", DOOR_WITH ATTRIB("A2", "d-01") SEQEND,
     DOOR_WITH ATTRIB("A2", "D-01") SEQEND, true},
    {"block reference: an attribute added", DOOR_WITH ATTRIB("A2", "D-01") SEQEND,
     DOOR_WITH ATTRIB("A2", "D-01") ATTRIB("A3", "FD30") SEQEND, false},

    // References by the handle of their target.
    {"reference to the same object", LEADER_HEAD "74 0|75 0" LEADER_TAIL "|340 B1" TARGETS,
     LEADER_HEAD "74 0|75 0" LEADER_TAIL "|340 B1" TARGETS, true},
    {"reference to an alike object under another handle",
     LEADER_HEAD "74 0|75 0" LEADER_TAIL "|340 B1" TARGETS,
     LEADER_HEAD "74 0|75 0" LEADER_TAIL "|340 B2" TARGETS, false},
    {"null reference on both", LEADER_HEAD "74 0|75 0" LEADER_TAIL "|340 0",
     LEADER_HEAD "74 0|75 0" LEADER_TAIL "|340 0", true},
    {"reference made null", LEADER_HEAD "74 0|75 0" LEADER_TAIL "|340 B1" TARGETS,
     LEADER_HEAD "74 0|75 0" LEADER_TAIL "|340 0" TARGETS, false},
};

// gtest calls this to show a failing parameter by its description rather than its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// Other tests of the module expect the job's defaults.
class CompareCases : public ::testing::TestWithParam<Case> {
  protected:
    // Runs even after a failed assertion ends the body early, so the defaults always come back.
    void TearDown() override { ResetJob(); }
};

TEST_P(CompareCases, FindTheEntityChangedOrNot) {
    const Case& c = GetParam();
    TempFolder dir;
    auto oldDb = DrawingOf(dir, "old.dxf", c.oldEntities);
    auto newDb = DrawingOf(dir, "new.dxf", c.newEntities);
    // A drawing the reader rejects ends the case here, before any comparison.
    ASSERT_TRUE(oldDb && newDb);
    // Set after both reads, so the comparison that follows sees this case's precision and switch.
    ResetJob(c.precision, c.compareXdata);
    Outcome out = CompareByHandle(*oldDb, *newDb, "A1");
    // Only with answer 1 does equal hold a verdict; otherwise the message tells why the call
    // failed.
    EXPECT_EQ(out.answer, 1) << CalcState().callMessage;
    EXPECT_EQ(out.equal, c.equal ? 1 : 0) << c.what;
}

// Names join the index and the description with every non-alphanumeric byte as '_': case 0 becomes
// "0_line_end_moved_by_1e_6__unchanged". The index keeps names unique, since two descriptions
// could map to the same string.
INSTANTIATE_TEST_SUITE_P(Rules, CompareCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return std::to_string(info.index) + "_" + name;
                         });

// Every failure answers 0 and hands the internal error of CL_new as the call's result.
TEST(CompareFailures, EndTheCallWithAnInternalError) {
    TempFolder dir;
    // 80 is no group an entity may hold.
    const char* odd = LINE_HEAD "80 1|100 AcDbLine|10 0|20 0|30 0|11 1|21 0|31 0";
    auto oldDb = DrawingOf(dir, "old.dxf", odd);
    auto newDb = DrawingOf(dir, "new.dxf", odd);
    ASSERT_TRUE(oldDb && newDb);
    ResetJob();
    // A group the comparison does not know makes it answer 0, not read as changed.
    EXPECT_EQ(CompareByHandle(*oldDb, *newDb, "A1").answer, 0);
    EXPECT_THAT(CalcState().callMessage, ::testing::HasSubstr("File   \t: CL_new\n"));
    // The flag shows the error was handed back as the call's result.
    EXPECT_TRUE(CalcState().resultReturned);

    ResetJob();
    // An empty iterator together with a null first argument: the call must still answer 0.
    AcDbObjectIterator empty({});
    int equal = -1;
    EXPECT_EQ(CompareSubEntities(nullptr, &empty, equal), 0);
    EXPECT_THAT(CalcState().callMessage, ::testing::HasSubstr("File   \t: CL_new\n"));

    // An entity outside any database has no entity name.
    ResetJob();
    // Built in memory and never added to a database, so only the new side has an entity name.
    AcDbLine loose(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    AcDbObjectId id;
    ASSERT_EQ(newDb->getAcDbObjectId(id, false, AcDbHandle("A1")), Acad::eOk);
    AcDbEntity* entity = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(entity, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(CompareEntities(&loose, entity, equal), 0);
    EXPECT_THAT(CalcState().callMessage, ::testing::HasSubstr("File   \t: CL_new\n"));

    ResetJob();
    // entity stays open through this call and is closed right after it.
    EXPECT_EQ(CompareEntities(nullptr, entity, equal), 0);
    entity->close();
    EXPECT_THAT(CalcState().callMessage, ::testing::HasSubstr("File   \t: CL_new\n"));
    // Leaves the defaults for the tests that follow.
    ResetJob();
}

// Compares every model-space entity of newDb with the entity of oldDb that has its handle
// and class; answers the handles of the changed ones and counts the unchanged ones.
void ComparePairs(AcDbDatabase& oldDb, AcDbDatabase& newDb, std::set<std::string>& changed,
                  int& unchanged, const std::string& drawing) {
    AcDbBlockTableRecord* space = nullptr;
    ASSERT_EQ(acdbOpenObject(space, newDb.modelSpaceId(), AcDb::kForRead), Acad::eOk);
    AcDbObjectIterator* it = nullptr;
    space->newIterator(it);
    // Deletes the iterator when the function returns, also after a failed ASSERT.
    std::unique_ptr<AcDbObjectIterator> entities(it);
    for (; !it->done(); it->step()) {
        AcDbEntity* newEntity = nullptr;
        ASSERT_EQ(it->getEntity(newEntity), Acad::eOk);
        AcDbObjectId oldId;
        AcDbEntity* oldEntity = nullptr;
        // The old entity is looked up by the new one's handle; a handle missing from oldDb, as for
        // an added entity, is skipped.
        if (oldDb.getAcDbObjectId(oldId, false, newEntity->handle()) == Acad::eOk &&
            acdbOpenAcDbEntity(oldEntity, oldId, AcDb::kForRead) == Acad::eOk) {
            // Same handle but another class is counted neither changed nor unchanged.
            if (oldEntity->isA() == newEntity->isA()) {
                int equal = -1;
                EXPECT_EQ(CompareEntities(oldEntity, newEntity, equal), 1)
                    << drawing << " " << newEntity->handle().toString() << ": "
                    << CalcState().callMessage;
                // Keeps precision and switch but clears the message and returned flag before the
                // next pair.
                ResetJob(CalcState().precision, CalcState().compareXdata);
                // A failed comparison leaves equal at -1 and so counts as changed.
                if (equal == 1)
                    ++unchanged;
                else
                    changed.insert(newEntity->handle().toString());
            }
            oldEntity->close();
        }
        newEntity->close();
    }
    space->close();
}

// The example revision pair: the planted changes are found, and only those.
TEST(CompareRealDrawings, FindThePlantedChangesOfTheExamplePair) {
    auto oldDb = ReadDrawing(KSTV_EXAMPLES_DIR "/floorplan-rev-A.dxf");
    auto newDb = ReadDrawing(KSTV_EXAMPLES_DIR "/floorplan-rev-B.dxf");
    ASSERT_TRUE(oldDb && newDb);
    ResetJob();
    std::set<std::string> changed;
    int unchanged = 0;
    ComparePairs(*oldDb, *newDb, changed, unchanged, "examples");
    // Seventeen handles, the same the change list test expects as changed.
    const std::set<std::string> planted = {"F2",  "FD",  "ED",  "110", "10C", "116",
                                           "213", "203", "20C", "20B", "138", "139",
                                           "13A", "13B", "13C", "13D", "13E"};
    EXPECT_EQ(changed, planted);
    // Unchanged leaves out the planted ones, the added entities and any pair of differing class.
    EXPECT_EQ(unchanged, 160);
}

// Drawings of many writers, each compared with a second reading of itself: every group
// code they hold is one the comparison knows, and nothing reads as changed.
TEST(CompareRealDrawings, EverySampleEqualsItself) {
    std::error_code ec;
    // Skipped, not failed, when the samples directory is missing or cannot be checked.
    if (!fs::is_directory(KSTV_SAMPLES_DIR, ec)) GTEST_SKIP() << "no samples at " KSTV_SAMPLES_DIR;
    ResetJob();
    int drawings = 0;
    for (const auto& entry : fs::recursive_directory_iterator(KSTV_SAMPLES_DIR)) {
        if (entry.path().extension() != ".dxf") continue;
        // Two separate readings, so every pair is two distinct objects under the same handle.
        auto once = std::make_unique<AcDbDatabase>(false, true);
        auto twice = std::make_unique<AcDbDatabase>(false, true);
        const std::string path = entry.path().string();
        // The bad inputs among the samples are for the reader's tests.
        if (once->readDwgFile(path.c_str()) != Acad::eOk) continue;
        // A file that read once must read a second time.
        ASSERT_EQ(twice->readDwgFile(path.c_str()), Acad::eOk) << path;
        std::set<std::string> changed;
        int unchanged = 0;
        ComparePairs(*once, *twice, changed, unchanged, path);
        EXPECT_THAT(changed, ::testing::IsEmpty()) << path;
        ++drawings;
    }
    // Fails when no sample could be read, so an empty directory cannot pass unnoticed.
    EXPECT_GT(drawings, 0);
}

}  // namespace
