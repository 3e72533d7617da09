// The group lists that acdbEntGet hands to plug-ins: order, merged points, references
// as entity names, the groups that need a choice (160-169, 480-481), and one list for
// one state however the file spells it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support.h"

using namespace kstv::test;

namespace {

// Model space is block record 1F here; layer L1 is 40.
const char* kTables =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1027\n9\n$HANDSEED\n5\n100\n0\nENDSEC\n"
    "0\nSECTION\n2\nTABLES\n"
    "0\nTABLE\n2\nLAYER\n5\n2\n330\n0\n100\nAcDbSymbolTable\n70\n1\n"
    "0\nLAYER\n5\n40\n330\n2\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n2\nL1\n70\n0\n"
    "62\n5\n6\nContinuous\n"
    "0\nENDTAB\n"
    "0\nTABLE\n2\nBLOCK_RECORD\n5\n1\n330\n0\n100\nAcDbSymbolTable\n70\n1\n"
    "0\nBLOCK_RECORD\n5\n1F\n330\n1\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n2\n*"
    "Model_Space\n"
    "0\nBLOCK_"
    "RECORD\n5\n1E\n330\n1\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n2\nDOOR\n"
    "0\nENDTAB\n0\nENDSEC\n"
    "0\nSECTION\n2\nBLOCKS\n"
    "0\nBLOCK\n5\n50\n330\n1E\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockBegin\n2\nDOOR\n70\n2\n10\n0\n2"
    "0\n0\n30\n0\n3\nDOOR\n1\n\n"
    "0\nENDBLK\n5\n51\n330\n1E\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockEnd\n"
    "0\nENDSEC\n";

// record is the raw DXF of one entity, handle selects it in the drawing, and expected is its full
// list with extended data.
struct Case {
    const char* name;
    const char* record;
    const char* handle;
    const char* expected;
};

// In the line case, 10/20/30 merge into "10: 1.5,2,0", the owner 330 1F is left out, and the
// missing extrusion is listed as "210: 0,0,1". In the proxy case, 160 4 disappears, 310 is shown
// as a byte count with its bytes, 480 40 becomes "340: 40" and 481 0 becomes "340: null". In the
// point case, the extended 1010/1020/1030 merge into "1010: 1,2,3".
const Case kCases[] = {
    {"line: points merged, no owner group for a block's entity, extrusion at its default",
     "0\nLINE\n5\nA1\n330\n1F\n100\nAcDbEntity\n8\nL1\n62\n1\n100\nAcDbLine\n10\n1."
     "5\n20\n2\n30\n0\n11\n4\n21\n5\n31\n6\n",
     "A1",
     "-1: self\n0: LINE\n5: A1\n100: AcDbEntity\n8: L1\n62: 1\n100: AcDbLine\n10: 1.5,2,0\n11: "
     "4,5,6\n210: 0,0,1\n"},
    {"lightweight polyline: 2D vertices with z 0, constant width 0 left out",
     "0\nLWPOLYLINE\n5\nA2\n330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbPolyline\n90\n2\n70\n1\n43\n0"
     "\n10\n0\n20\n0\n42\n0.5\n10\n3\n20\n4\n",
     "A2",
     "-1: self\n0: LWPOLYLINE\n5: A2\n100: AcDbEntity\n8: 0\n100: AcDbPolyline\n90: 2\n70: 1\n210: "
     "0,0,1\n10: 0,0,0\n42: 0.5\n10: 3,4,0\n"},
    {"proxy graphics left out, hard pointers 480-481 as 340, handles 320 as text",
     "0\nACAD_PROXY_"
     "ENTITY\n5\nA3\n330\n1F\n100\nAcDbEntity\n8\n0\n92\n0\n100\nAcDbProxyEntity\n90\n498\n160\n4\n"
     "310\nDEADBEEF\n320\n1E\n480\n40\n481\n0\n94\n0\n",
     "A3",
     "-1: self\n0: ACAD_PROXY_ENTITY\n5: A3\n100: AcDbEntity\n8: 0\n100: AcDbProxyEntity\n90: "
     "498\n310: <4 bytes DEADBEEF>\n320: 1E\n340: 40\n340: null\n94: 0\n"},
    {"extended data follows the record, one point group",
     "0\nPOINT\n5\nA4\n330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbPoint\n10\n1\n20\n1\n30\n1\n1001\nA"
     "PP\n1002\n{\n1010\n1\n1020\n2\n1030\n3\n1040\n0.25\n1071\n70000\n1002\n}\n",
     "A4",
     "-1: self\n0: POINT\n5: A4\n100: AcDbEntity\n8: 0\n100: AcDbPoint\n10: 1,1,1\n210: "
     "0,0,1\n1001: APP\n1002: {\n1010: 1,2,3\n1040: 0.25\n1071: 70000\n1002: }\n"},
};

class GroupLists : public ::testing::TestWithParam<Case> {};

// Each record is placed after kTables, so owner 1F, layer L1 and block record 1E exist when it is
// read.
TEST_P(GroupLists, DescribeTheEntity) {
    const Case& c = GetParam();
    TempDir dir;
    std::string dxf =
        std::string(kTables) + "0\nSECTION\n2\nENTITIES\n" + c.record + "0\nENDSEC\n0\nEOF\n";
    auto db = readDxfText(dir, dxf);
    AcDbObjectId id;
    ASSERT_EQ(db->getAcDbObjectId(id, false, AcDbHandle(c.handle)), Acad::eOk);
    EXPECT_EQ(groupList(id), c.expected);
    // The list without extended data stops at the first 1001.
    std::string plain = groupList(id, false);
    EXPECT_EQ(plain.find("1001"), std::string::npos);
    // Read one group at a time, the groups are the same.
    EXPECT_EQ(groupsRead(id), c.expected);
    EXPECT_EQ(groupsRead(id, false), plain);
}

INSTANTIATE_TEST_SUITE_P(Kinds, GroupLists, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::to_string(info.index); });

// The one-at-a-time reader against the chains, over every object of every sample: the
// real files hold what the small cases cannot foresee (stray coordinates, binary chunks,
// extended data of many applications, records that end in a point's x).
TEST(GroupReader, GivesWhatTheChainsGiveForEveryObjectOfTheSamples) {
    // Files ending in .dxf or .DXF are collected from anywhere under KSTV_SAMPLES. The test is
    // skipped when none are found.
    std::vector<std::string> files;
    if (std::filesystem::is_directory(KSTV_SAMPLES))
        for (const auto& e : std::filesystem::recursive_directory_iterator(KSTV_SAMPLES))
            if (e.is_regular_file() &&
                (e.path().extension() == ".dxf" || e.path().extension() == ".DXF"))
                files.push_back(e.path().string());
    if (files.empty()) GTEST_SKIP() << "no sample drawings at " << KSTV_SAMPLES;
    std::size_t objects = 0;
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        AcDbDatabase db(false, true);
        ASSERT_EQ(db.readDwgFile(f.c_str(), _SH_DENYNO), Acad::eOk) << db.lastErrorMessage();
        std::string seed;
        ASSERT_TRUE(db.getHeaderText("$HANDSEED", seed, 0));
        // $HANDSEED is hexadecimal, and every handle from 1 up to one below it is tried. A seed of
        // "100" tries 255 handles, and handles with no object are skipped.
        const unsigned long long last = std::stoull(seed, nullptr, 16);
        for (unsigned long long h = 1; h < last; ++h) {
            AcDbObjectId id;
            if (db.getAcDbObjectId(id, false, AcDbHandle(h)) != Acad::eOk || id.isNull()) continue;
            ++objects;
            // The first mismatch stops the file, and the message gives the handle in hexadecimal.
            ASSERT_EQ(groupsRead(id, true), groupList(id, true)) << "handle " << std::hex << h;
            ASSERT_EQ(groupsRead(id, false), groupList(id, false)) << "handle " << std::hex << h;
        }
    }
    // The total across all files must exceed 1000 objects, so a nearly empty sample set cannot
    // pass.
    EXPECT_GT(objects, 1000u);
}

// The INSERT's 66 1 announces its attributes. The ATTRIB and the SEQEND are owned by B1 through
// 330, and the LINE is owned by model space.
TEST(SubEntities, AttributesAndVerticesFollowTheirOwner) {
    TempDir dir;
    std::string dxf = std::string(kTables) +
                      "0\nSECTION\n2\nENTITIES\n"
                      "0\nINSERT\n5\nB1\n330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockReference\n6"
                      "6\n1\n2\nDOOR\n10\n1\n20\n2\n30\n0\n"
                      "0\nATTRIB\n5\nB2\n330\nB1\n100\nAcDbEntity\n8\n0\n100\nAcDbText\n10\n1\n20\n"
                      "2\n30\n0\n40\n2.5\n1\nD-01\n100\nAcDbAttribute\n2\nTAG\n70\n0\n"
                      "0\nSEQEND\n5\nB3\n330\nB1\n100\nAcDbEntity\n8\n0\n"
                      "0\nLINE\n5\nB4\n330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n0\n20\n0"
                      "\n30\n0\n11\n1\n21\n1\n31\n0\n"
                      "0\nENDSEC\n0\nEOF\n";
    auto db = readDxfText(dir, dxf);
    std::vector<AcDbObjectId> ms = modelSpace(*db);
    ASSERT_EQ(ms.size(), 2u) << "attributes and SEQEND are not model-space entities";
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, ms[0], AcDb::kForRead), Acad::eOk);
    // The attribute iterator is deleted by the test once the walk is done.
    AcDbObjectIterator* it = ref->attributeIterator();
    ASSERT_FALSE(it->done());
    AcDbAttribute* att = nullptr;
    ASSERT_EQ(acdbOpenObject(att, it->objectId(), AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(att->textString(), "D-01");
    EXPECT_EQ(att->tag(), "TAG");
    EXPECT_EQ(att->ownerId(), ms[0]);
    att->close();
    it->step();
    EXPECT_TRUE(it->done()) << "the sequence end is not an attribute";
    delete it;
    AcDbBlockTableRecord* door = nullptr;
    ASSERT_EQ(acdbOpenObject(door, ref->blockTableRecord(), AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(door->name(), "DOOR");
    AcDbObjectIdArray refs;
    door->getBlockReferenceIds(refs);
    // The DOOR block record reports exactly one reference, the INSERT B1.
    EXPECT_EQ(refs.length(), 1);
    door->close();
    ref->close();
}

// Flag 8 in the POLYLINE's 70 makes it a 3D polyline. The AcDbRotatedDimension marker makes the
// DIMENSION rotated. An unknown type is kept as a zombie entity with its groups.
TEST(Classes, PolylinesAndDimensionsSplitByFlagsAndMarkers) {
    TempDir dir;
    std::string dxf =
        std::string(kTables) +
        "0\nSECTION\n2\nENTITIES\n"
        "0\nPOLYLINE\n5\nC1\n100\nAcDbEntity\n8\n0\n100\nAcDb3dPolyline\n66\n1\n70\n8\n"
        "0\nVERTEX\n5\nC2\n100\nAcDbEntity\n8\n0\n100\nAcDbVertex\n100\nAcDb3dPolylineVertex\n10\n0"
        "\n20\n0\n30\n1\n70\n32\n"
        "0\nSEQEND\n5\nC3\n100\nAcDbEntity\n8\n0\n"
        "0\nDIMENSION\n5\nC4\n100\nAcDbEntity\n8\n0\n100\nAcDbDimension\n2\n*"
        "D1\n70\n32\n100\nAcDbAlignedDimension\n13\n0\n23\n0\n33\n0\n14\n1\n24\n0\n34\n0\n100\nAcDb"
        "RotatedDimension\n"
        "0\nWEIRDTHING\n5\nC5\n100\nAcDbEntity\n8\n0\n1\nkept as it is\n"
        "0\nENDSEC\n0\nEOF\n";
    auto db = readDxfText(dir, dxf);
    std::vector<AcDbObjectId> ms = modelSpace(*db);
    // The VERTEX and SEQEND are not model-space entities, so three remain: the polyline, the
    // dimension and WEIRDTHING.
    ASSERT_EQ(ms.size(), 3u);
    EXPECT_EQ(ms[0].objectClass(), AcDb3dPolyline::desc());
    EXPECT_EQ(ms[1].objectClass(), AcDbRotatedDimension::desc());
    EXPECT_EQ(ms[2].objectClass(), AcDbZombieEntity::desc());
    // The zombie's list still carries the text group from the file, unchanged.
    EXPECT_NE(groupList(ms[2]).find("1: kept as it is"), std::string::npos);
}

}  // namespace
