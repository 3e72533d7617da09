// Damaged and foreign input: a clear reason naming the file and the place, or a repair
// noted in the audit log; never a crash, and the file is never changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

#include "support.h"

using namespace kstv::test;

namespace {

struct Bad {
    const char* name;
    std::string bytes;
    const char* reason;  // expected in the message after the file name
};

const Bad kRefused[] = {
    {"DWG file", "AC1027\x00\x00\x00\x00\x00\x00\x00\x00\x00", "DWG drawing"},
    {"empty file", "", "no DXF sections"},
    {"plain text", "hello\nworld\n", "group code expected, found \"hello\""},
    {"odd line count", "0\nSECTION\n2\nENTITIES\n0\n", "line 5: the file ends after group code 0"},
    {"non-numeric group code", "0\nSECTION\n2\nENTITIES\nX0\nLINE\n",
     "line 5: group code expected"},
    {"non-numeric value", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nabc\n",
     "line 7: group 10 needs a number"},
    {"integer out of range", "0\nSECTION\n2\nENTITIES\n0\nLINE\n62\n99999\n",
     "line 7: group 62 value 99999 is out of range"},
    {"whole number beyond 64 bits written as a real",
     "0\nSECTION\n2\nENTITIES\n0\nLINE\n62\n1e70\n", "line 7: group 62 value 1e70 is out of range"},
    {"whole number beyond 64 bits",
     "0\nSECTION\n2\nENTITIES\n0\nLINE\n62\n-123456789012345678901234\n",
     "line 7: group 62 value -123456789012345678901234 is out of range"},
    {"whole number beyond 64 bits in a 64-bit group",
     "0\nSECTION\n2\nENTITIES\n0\nLINE\n160\n123456789012345678901234\n",
     "line 7: group 160 value 123456789012345678901234 is out of range"},
    {"fraction in an integer", "0\nSECTION\n2\nENTITIES\n0\nLINE\n70\n1.5\n",
     "needs a whole number"},
    {"unterminated section", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n",
     "ENTITIES section is not closed"},
    {"unterminated header", "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1027\n",
     "HEADER section is not closed"},
    {"invalid group code", "0\nSECTION\n2\nENTITIES\n0\nLINE\n5000\nx\n",
     "invalid group code 5000"},
    {"section without name", "0\nSECTION\n8\nX\n", "SECTION without a name"},
    {"binary file cut short",
     std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + std::string("\0\0SECTION\0\x02\0", 12),
     "the file ends"},
    // Group code 12545 (0x3101) with a text after it; refused as in an ASCII file.
    {"binary file with an invalid group code",
     std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) +
         std::string("\0\0SECTION\0\x02\0ENTITIES\0\0\0LINE\0\x01\x31x\0", 32),
     "byte 50: invalid group code 12545"},
    // A circle's radius that is not a number: no ASCII file could hold it either.
    {"binary file with a real that is not a number",
     std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) +
         std::string("\0\0SECTION\0\x02\0ENTITIES\0\0\0CIRCLE\0\x28\0\0\0\0\0\0\0\xf8\x7f", 40),
     "byte 54: group 40 holds no finite number"},
};

class Refused : public ::testing::TestWithParam<Bad> {};

TEST_P(Refused, WithAReasonAndTheFileUnchanged) {
    const Bad& b = GetParam();
    TempDir dir;
    std::string path = dir.path("bad.dxf");
    writeFile(path, b.bytes);
    AcDbDatabase db(false, true);
    EXPECT_NE(db.readDwgFile(path.c_str()), Acad::eOk);
    const std::string& msg = db.lastErrorMessage();
    EXPECT_EQ(msg.rfind(path, 0), 0u) << msg;
    EXPECT_NE(msg.find(b.reason), std::string::npos) << msg;
    EXPECT_EQ(readFile(path), b.bytes);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Refused, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::to_string(info.index); });

struct Repaired {
    const char* name;
    std::string entities;
    const char* audit;  // expected in the audit log
    std::size_t modelSpaceCount;
};

const Repaired kRepaired[] = {
    {"duplicate handles",
     "0\nLINE\n5\n80\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n0\nLINE\n5\n80\n8\n0\n10\n0\n20\n0\n11\n2\n"
     "21\n2\n",
     "duplicate handle 80 replaced", 2},
    {"vertex without polyline", "0\nVERTEX\n8\n0\n10\n0\n20\n0\n", "VERTEX without its POLYLINE",
     0},
    {"sequence without end",
     "0\nPOLYLINE\n8\n0\n66\n1\n0\nVERTEX\n8\n0\n10\n0\n20\n0\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n"
     "21\n1\n",
     "sequence without SEQEND closed", 2},
    {"integers written as reals", "0\nCIRCLE\n8\n0\n62\n1.0\n10\n0\n20\n0\n40\n1\n",
     "whole numbers written as reals", 1},
    // A stray record ends the polyline before any vertex; its SEQEND comes too late.
    {"sequence with nothing in it",
     "0\nPOLYLINE\n8\n0\n66\n1\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n0\nSEQEND\n",
     "sequence without SEQEND closed", 2},
    // A table record (here from a file spliced into another) is no entity.
    {"table record among the entities",
     "0\nBLOCK_RECORD\n5\n1F\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n2\n*Model_"
     "Space\n"
     "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n",
     "BLOCK_RECORD among the entities skipped", 1},
    {"reference to a block the drawing does not define",
     "0\nINSERT\n8\n0\n2\nCHAIR\n10\n0\n20\n0\n",
     "block CHAIR is inserted but not defined: it is defined empty", 1},
    // The layer and the block made for names with a zero byte inside keep the whole name:
    // cut at the zero, they would not be found again, and each read would add another.
    {"names with a zero byte inside",
     std::string("0\nINSERT\n8\nA\0B\n2\nC\0D\n10\n0\n20\n0\n", 31),
     "is inserted but not defined: it is defined empty", 1},
    {"block end among the entities",
     "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDBLK\n5\n90\n8\n0\n",
     "ENDBLK outside the BLOCKS section skipped", 1},
};

class RepairedInput : public ::testing::TestWithParam<Repaired> {};

TEST_P(RepairedInput, IsReadWithANote) {
    const Repaired& r = GetParam();
    TempDir dir;
    auto db = readDxfText(dir, wrapEntities(r.entities, "AC1009"));
    EXPECT_TRUE(audited(*db, r.audit)) << r.audit;
    EXPECT_EQ(modelSpace(*db).size(), r.modelSpaceCount);
    // What was repaired saves and reads back as it was, every sequence with its end.
    const std::string saved = savedTwiceTheSame(*db, dir);
    auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = saved.find(what); at != std::string::npos;
             at = saved.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("\nSEQEND\n"), count("\nPOLYLINE\n"));
}

INSTANTIATE_TEST_SUITE_P(Inputs, RepairedInput, ::testing::ValuesIn(kRepaired),
                         [](const auto& info) { return std::to_string(info.index); });

// Layers and blocks that entities name are looked for once the whole file is read: a
// block may insert one defined after it, and a file may hold its tables after its
// entities. Only what no part of the file defines is made, once, in the spelling first met.
TEST(RepairedInputs, NamesDefinedLaterInTheFileAreNotMadeAgain) {
    const std::string dxf =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
        "0\nSECTION\n2\nBLOCKS\n"
        "0\nBLOCK\n8\n0\n2\nOUTER\n70\n0\n10\n0\n20\n0\n"
        "0\nINSERT\n8\n0\n2\ninner\n10\n0\n20\n0\n0\nENDBLK\n8\n0\n"
        "0\nBLOCK\n8\n0\n2\nINNER\n70\n0\n10\n0\n20\n0\n0\nENDBLK\n8\n0\n"
        "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
        "0\nLINE\n8\nWALLS\n10\n0\n20\n0\n11\n1\n21\n1\n"
        "0\nLINE\n8\nDoors\n10\n0\n20\n0\n11\n1\n21\n1\n"
        "0\nINSERT\n8\nDOORS\n2\nOUTER\n10\n0\n20\n0\n"
        "0\nINSERT\n8\nwalls\n2\nTABLE\n10\n0\n20\n0\n"
        "0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n"
        "0\nLAYER\n2\nwalls\n70\n0\n62\n1\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n0\nEOF\n";
    TempDir dir;
    auto db = readDxfText(dir, dxf);
    ASSERT_TRUE(db);
    auto names = [](AcDbSymbolTable* table) {
        std::vector<std::string> out;
        AcDbSymbolTableIterator* it = nullptr;
        table->newIterator(it);
        for (; !it->done(); it->step()) {
            AcDbSymbolTableRecord* rec = nullptr;
            if (it->getRecord(rec) != Acad::eOk) continue;
            std::string name;
            rec->getName(name);
            rec->close();
            out.push_back(name);
        }
        delete it;
        table->close();
        return out;
    };
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db->getLayerTable(layers), Acad::eOk);
    const std::vector<std::string> layerNames = names(layers);
    for (const char* name : {"walls", "Doors"})
        EXPECT_EQ(std::count(layerNames.begin(), layerNames.end(), name), 1) << name;
    EXPECT_EQ(layerNames.size(), 3u);  // with layer 0
    AcDbBlockTable* blocks = nullptr;
    ASSERT_EQ(db->getBlockTable(blocks), Acad::eOk);
    const std::vector<std::string> blockNames = names(blocks);
    for (const char* name : {"OUTER", "INNER", "TABLE"})
        EXPECT_EQ(std::count(blockNames.begin(), blockNames.end(), name), 1) << name;
    EXPECT_TRUE(audited(*db, "block TABLE is inserted but not defined"));
    EXPECT_FALSE(audited(*db, "block inner is inserted"));
    EXPECT_FALSE(audited(*db, "block OUTER is inserted"));
}

// Values of any length, and values the reader rewrites (a whole number written as a real,
// blanks around a number), come out whole wherever they fall in a large file read ahead
// on a second thread: at the edge of 16-bit lengths, longer than a block of the file.
TEST(RepairedInputs, LongAndRewrittenValuesOfALargeFileReadWhole) {
    const std::size_t lengths[] = {65534, 65535, 65536, 70000, 300000, 3};
    std::string entities;
    for (int round = 0; round < 3; ++round)
        for (std::size_t n : lengths) {
            for (int i = 0; i < 8000; ++i)
                entities += "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n";
            entities += "0\nTEXT\n8\n0\n62\n  " + std::to_string(n % 7 + 1) +
                        ".0 \n10\n0\n20\n0\n40\n1\n1\n" +
                        std::string(n, static_cast<char>('a' + n % 26)) + "\n";
        }
    TempDir dir;
    const std::string dxf = wrapEntities(entities, "AC1009");
    ASSERT_GT(dxf.size(), 5u << 20);
    auto db = readDxfText(dir, dxf);
    ASSERT_TRUE(db);
    std::size_t texts = 0;
    for (AcDbObjectId id : modelSpace(*db)) {
        const std::string groups = groupList(id);
        if (groups.find("0: TEXT") == std::string::npos) continue;
        const std::size_t n = lengths[texts++ % std::size(lengths)];
        const std::string text = "\n1: " + std::string(n, static_cast<char>('a' + n % 26)) + "\n";
        EXPECT_NE(groups.find(text), std::string::npos)
            << "text " << texts << " of " << n << " bytes";
        EXPECT_NE(groups.find("\n62: " + std::to_string(n % 7 + 1) + "\n"), std::string::npos)
            << groups.substr(0, 200);
    }
    EXPECT_EQ(texts, 3 * std::size(lengths));
    EXPECT_TRUE(audited(*db, "whole numbers written as reals were read as whole numbers"));
}

// A file read in many blocks (and ahead, on a second thread, as large files are) names
// the right line for a note far past its first block, and for a refusal.
TEST(RepairedInputs, PlacesFarIntoALargeFileNameTheirLines) {
    const std::string line = "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n";  // 12 lines
    std::string entities;
    for (int i = 0; i < 180000; ++i) entities += line;
    TempDir dir;
    const std::string dxf = wrapEntities(entities + "0\nVERTEX\n8\n0\n10\n0\n20\n0\n", "AC1009");
    ASSERT_GT(dxf.size(), 5u << 20);
    const auto countLines = [](const std::string& text, std::size_t end) {
        return static_cast<long>(std::count(text.begin(), text.begin() + end, '\n')) + 1;
    };
    const long vertexLine = countLines(dxf, dxf.find("VERTEX")) - 1;
    auto db = readDxfText(dir, dxf);
    const std::string note = "line " + std::to_string(vertexLine) + ": VERTEX without its POLYLINE";
    EXPECT_TRUE(audited(*db, note)) << note;

    std::string bad = dxf;
    const std::size_t at = bad.find("10\n0\n", bad.size() - 2000);
    bad.replace(at, 5, "10\nx\n");
    const std::string path = dir.path("bad.dxf");
    writeFile(path, bad);
    AcDbDatabase refused(false, true);
    EXPECT_NE(refused.readDwgFile(path.c_str()), Acad::eOk);
    EXPECT_NE(refused.lastErrorMessage().find("line " + std::to_string(countLines(bad, at)) +
                                              ": group 10 needs a number"),
              std::string::npos)
        << refused.lastErrorMessage();
}

// A record of a type this host does not know has no subclass markers, in the file it
// came from or in a saved one: each read gives it its owner once, not once more.
TEST(RepairedInputs, ARecordOfAnUnknownTypeSavesTheSameEveryTime) {
    TempDir dir;
    auto db = readDxfText(dir, wrapEntities("0\nVERTEP\n8\n0\n10\n1\n20\n2\n", "AC1009"));
    const std::string saved = savedTwiceTheSame(*db, dir);
    const std::size_t record = saved.find("\nVERTEP\n");
    ASSERT_NE(record, std::string::npos);
    const std::string groups = saved.substr(record, saved.find("\n  0\n", record) - record);
    EXPECT_EQ(groups.find("330\n"), groups.rfind("330\n")) << groups;
}

// Section names with blanks around them name the same sections; a section of a name
// this host does not know is saved as it was read, its name whole even with a NUL in it.
TEST(RepairedInputs, SectionNamesAreReadWithoutBlanksAroundThemAndSavedWhole) {
    TempDir dir;
    std::string dxf = wrapEntities("0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n");
    dxf.replace(dxf.find("ENTITIES"), 8, "ENTITIES  ");
    dxf.insert(dxf.rfind("0\nEOF\n"),
               "0\nSECTION\n2\n OBJECTS \n0\nDICTIONARY\n5\nA\n330\n0\n100\nAcDbDictionary\n"
               "3\nKSTV_NOTE\n350\nB\n0\nXRECORD\n5\nB\n330\nA\n100\nAcDbXrecord\n1\nkept\n"
               "0\nENDSEC\n");
    const std::string unknown = std::string("0\nSECTION\n2\nOBJECTS\0X\n1\nkept\n0\nENDSEC\n", 38);
    dxf.insert(dxf.rfind("0\nEOF\n"), unknown);
    auto db = readDxfText(dir, dxf);
    EXPECT_EQ(modelSpace(*db).size(), 1u);
    AcDbDictionary* root = nullptr;
    ASSERT_EQ(db->getNamedObjectsDictionary(root, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(root->has("KSTV_NOTE"));
    root->close();
    const std::string saved = savedTwiceTheSame(*db, dir);
    EXPECT_NE(saved.find(std::string("\nOBJECTS\0X\n", 11)), std::string::npos);
}

TEST(RepairedInputs, ABlockThatInsertsItselfLosesThatReference) {
    TempDir dir;
    std::string dxf =
        "0\nSECTION\n2\nBLOCKS\n"
        "0\nBLOCK\n8\n0\n2\nLOOP\n70\n0\n10\n0\n20\n0\n30\n0\n3\nLOOP\n"
        "0\nINSERT\n8\n0\n2\nLOOP\n10\n1\n20\n1\n30\n0\n"
        "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n"
        "0\nENDBLK\n8\n0\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nLOOP\n10\n0\n20\n0\n30\n0\n0\nENDSEC\n0\nEOF"
        "\n";
    auto db = readDxfText(dir, dxf);
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(db->getBlockTable(bt), Acad::eOk);
    AcDbBlockTableRecord* loop = nullptr;
    ASSERT_EQ(bt->getAt("LOOP", loop, AcDb::kForRead), Acad::eOk);
    bt->close();
    AcDbObjectIterator* it = nullptr;
    loop->newIterator(it);
    int n = 0;
    for (; !it->done(); it->step()) {
        EXPECT_EQ(it->objectId().objectClass(), AcDbLine::desc());
        ++n;
    }
    delete it;
    loop->close();
    EXPECT_EQ(n, 1);
    EXPECT_EQ(modelSpace(*db).size(), 1u) << "the outer reference stays";
}

// A block defined twice (here the second time in a section of its own, as in two files
// spliced together) keeps its first definition; the table never holds two records of a
// name, so saving and reading again adds nothing.
TEST(RepairedInputs, ASecondDefinitionOfABlockIsSkipped) {
    TempDir dir;
    std::string dxf =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1027\n0\nENDSEC\n"
        "0\nSECTION\n2\nBLOCKS\n"
        "0\nBLOCK\n8\n0\n2\nDOOR\n70\n0\n10\n0\n20\n0\n30\n0\n3\nDOOR\n"
        "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n"
        "0\nENDBLK\n8\n0\n0\nENDSEC\n"
        "0\nSECTION\n2\nBLOCKS\n"
        "0\nBLOCK\n8\n0\n2\nDOOR\n70\n0\n10\n0\n20\n0\n30\n0\n3\nDOOR\n"
        "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n"
        "0\nENDBLK\n8\n0\n"
        "0\nBLOCK\n8\n0\n2\nWINDOW\n70\n0\n10\n0\n20\n0\n30\n0\n3\nWINDOW\n"
        "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n"
        "0\nENDBLK\n8\n0\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nDOOR\n10\n0\n20\n0\n30\n0\n"
        "0\nENDSEC\n0\nEOF\n";
    auto db = readDxfText(dir, dxf);
    EXPECT_TRUE(audited(*db, "second definition of block \"DOOR\" skipped"));
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(db->getBlockTable(bt), Acad::eOk);
    AcDbBlockTableRecord* door = nullptr;
    ASSERT_EQ(bt->getAt("DOOR", door, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(bt->has("WINDOW")) << "the block after the skipped one is read";
    bt->close();
    AcDbObjectIterator* it = nullptr;
    door->newIterator(it);
    std::vector<const AcRxClass*> classes;
    for (; !it->done(); it->step()) classes.push_back(it->objectId().objectClass());
    delete it;
    door->close();
    EXPECT_EQ(classes, std::vector<const AcRxClass*>{AcDbLine::desc()});

    savedTwiceTheSame(*db, dir);
}

// An entity whose owner group names a block record the file defines only later is put
// in model space, and its owner group says so: saved as it was, the next read would move
// it into that block.
TEST(RepairedInputs, AnEntityKeepsTheOwnerItWasGiven) {
    TempDir dir;
    std::string dxf =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1027\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n"
        "0\nLINE\n5\n90\n330\n50\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n"
        "10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n0\nENDSEC\n"
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nBLOCK_RECORD\n5\n1\n330\n0\n100\nAcDbSymbolTable\n"
        "0\nBLOCK_RECORD\n5\n50\n330\n1\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n"
        "2\nDOOR\n0\nENDTAB\n0\nENDSEC\n"
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n5\n51\n330\n50\n100\nAcDbEntity\n8\n0\n"
        "100\nAcDbBlockBegin\n2\nDOOR\n70\n0\n10\n0\n20\n0\n30\n0\n3\nDOOR\n"
        "0\nENDBLK\n5\n52\n330\n50\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockEnd\n0\nENDSEC\n"
        "0\nEOF\n";
    auto db = readDxfText(dir, dxf);
    EXPECT_TRUE(audited(*db, "owner 50 of entity 90"));
    ASSERT_EQ(modelSpace(*db).size(), 1u);
    savedTwiceTheSame(*db, dir);
    AcDbDatabase back(false, true);
    ASSERT_EQ(back.readDwgFile(dir.path("saved-once.dxf").c_str()), Acad::eOk);
    EXPECT_EQ(modelSpace(back).size(), 1u);
}

// A paper-space entity defined in the blocks section without an owner group or paper
// flag is saved among the entities: it gets the owner group that keeps it in paper space.
TEST(RepairedInputs, APaperSpaceEntityWithoutItsOwnerStaysInPaperSpace) {
    TempDir dir;
    std::string dxf =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1027\n0\nENDSEC\n"
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\n*Paper_Space\n70\n0\n10\n0\n20\n0\n30\n0\n"
        "3\n*Paper_Space\n0\nLINE\n5\n90\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n"
        "10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n0\nENDBLK\n8\n0\n0\nENDSEC\n0\nEOF\n";
    auto db = readDxfText(dir, dxf);
    savedTwiceTheSame(*db, dir);
    AcDbDatabase back(false, true);
    ASSERT_EQ(back.readDwgFile(dir.path("saved-once.dxf").c_str()), Acad::eOk);
    EXPECT_TRUE(modelSpace(back).empty());
    AcDbObjectId line;
    ASSERT_EQ(back.getAcDbObjectId(line, false, AcDbHandle(0x90)), Acad::eOk);
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, line, AcDb::kForRead), Acad::eOk);
    EXPECT_NE(e->blockId(), back.modelSpaceId());
    e->close();
}

// Two records of one name (the case aside) in a table: the first stands. Viewport
// records of one configuration share their name and all stay.
TEST(RepairedInputs, ASecondRecordOfANameIsSkipped) {
    TempDir dir;
    std::string dxf =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1027\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n"
        "0\nTABLE\n2\nVPORT\n5\n8\n330\n0\n100\nAcDbSymbolTable\n"
        "0\nVPORT\n5\n80\n330\n8\n100\nAcDbSymbolTableRecord\n100\nAcDbViewportTableRecord\n2\n*"
        "Active\n"
        "0\nVPORT\n5\n81\n330\n8\n100\nAcDbSymbolTableRecord\n100\nAcDbViewportTableRecord\n2\n*"
        "Active\n"
        "0\nENDTAB\n0\nTABLE\n2\nLAYER\n5\n2\n330\n0\n100\nAcDbSymbolTable\n"
        "0\nLAYER\n5\n90\n330\n2\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n2\nWALLS\n"
        "62\n1\n"
        "0\nLAYER\n5\n91\n330\n2\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n2\nwalls\n"
        "62\n5\n"
        // A record is named by its first group 2, however many follow.
        "0\nLAYER\n5\n92\n330\n2\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n2\n\n2\nDO"
        "ORS\n"
        "0\nLAYER\n5\n93\n330\n2\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n2\nDOORS\n"
        "0\nENDTAB\n0\nENDSEC\n0\nEOF\n";
    auto db = readDxfText(dir, dxf);
    EXPECT_TRUE(audited(*db, "second LAYER record \"walls\" skipped"));
    AcDbObjectId id;
    for (unsigned h : {0x80u, 0x81u}) {
        EXPECT_EQ(db->getAcDbObjectId(id, false, AcDbHandle(h)), Acad::eOk);
        EXPECT_FALSE(id.isNull()) << "viewport " << std::hex << h;
    }
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db->getLayerTable(layers), Acad::eOk);
    AcDbSymbolTableIterator* it = nullptr;
    ASSERT_EQ(layers->newIterator(it), Acad::eOk);
    int records = 0;
    for (; !it->done(); it->step()) ++records;
    delete it;
    EXPECT_EQ(records, 4) << "layer 0, WALLS, DOORS and the one without a name";
    for (auto [name, handle] : {std::pair{"WALLS", "90"}, std::pair{"DOORS", "93"}}) {
        AcDbLayerTableRecord* layer = nullptr;
        ASSERT_EQ(layers->getAt(name, layer, AcDb::kForRead), Acad::eOk) << name;
        EXPECT_EQ(layer->objectId().handle().toString(), handle) << name;
        layer->close();
    }
    layers->close();
    savedTwiceTheSame(*db, dir);
}

TEST(RepairedInputs, TrailingDataAfterEofIsIgnored) {
    TempDir dir;
    auto db = readDxfText(dir, wrapEntities("") + "garbage\nmore garbage\n");
    ASSERT_FALSE(db->auditLog().empty());
    EXPECT_NE(db->auditLog().back().find("data after EOF ignored"), std::string::npos);
}

TEST(Locks, AFileHeldForWritingIsNotRead) {
    TempDir dir;
    std::string path = dir.path("locked.dxf");
    writeFile(path, wrapEntities(""));
    int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    AcDbDatabase db(false, true);
    EXPECT_EQ(db.readDwgFile(path.c_str(), _SH_DENYWR), Acad::eFileLockedByACAD);
    EXPECT_NE(db.lastErrorMessage().find("open for writing"), std::string::npos);
    EXPECT_EQ(db.readDwgFile(path.c_str(), _SH_DENYNO), Acad::eOk) << "no share restriction asked";
    ::close(fd);
    EXPECT_EQ(db.readDwgFile(path.c_str(), _SH_DENYWR), Acad::eOk);
}

// A drawing of entities only names layers no table defines: they exist once it is
// read, as they do in the program that drew it, and a save holds their records.
TEST(RepairedInputs, LayersTheEntitiesNameExist) {
    TempDir dir;
    auto db = readDxfText(dir, wrapEntities("0\nLINE\n8\nWalls\n10\n0\n20\n0\n11\n1\n21\n1\n"
                                            "0\nCIRCLE\n8\nWALLS\n10\n0\n20\n0\n40\n1\n"
                                            "0\nPOINT\n8\nDoors\n10\n0\n20\n0\n",
                                            "AC1009"));
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db->getLayerTable(layers), Acad::eOk);
    EXPECT_TRUE(layers->has("Walls"));
    EXPECT_TRUE(layers->has("Doors"));
    layers->close();
    const std::string saved = savedTwiceTheSame(*db, dir);
    EXPECT_NE(saved.find("  2\nWalls\n"), std::string::npos);
    EXPECT_EQ(saved.find("  2\nWALLS\n"), std::string::npos) << "one record for Walls and WALLS";
}

// The named-object dictionary of this file carries extended data; the entries the
// reader adds (groups, layouts, multiline styles) go before it, where other readers
// look for them.
TEST(RepairedInputs, EntriesAddedToADictionaryGoBeforeItsExtendedData) {
    TempDir dir;
    const std::string dxf =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1027\n0\nENDSEC\n"
        "0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n"
        "281\n1\n1001\nACAD\n1000\nnote\n0\nENDSEC\n0\nEOF\n";
    auto db = readDxfText(dir, dxf);
    const std::string saved = savedTwiceTheSame(*db, dir);
    const std::size_t dict = saved.find("\nDICTIONARY\n");
    ASSERT_NE(dict, std::string::npos);
    const std::size_t end = saved.find("\n  0\n", dict + 1);
    const std::string record = saved.substr(dict, end - dict);
    EXPECT_LT(record.find("ACAD_GROUP"), record.find("1001")) << record;
    EXPECT_LT(record.find("ACAD_LAYOUT"), record.find("1001")) << record;
}

}  // namespace
