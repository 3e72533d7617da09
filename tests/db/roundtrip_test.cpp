// Saving and reading again changes nothing: every object's group list and every header
// value of each sample drawing is the same after a round trip through an AC1027 file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "db/db_impl.h"
#include "support.h"

using namespace kstv::test;
namespace fs = std::filesystem;

namespace {

std::map<std::uint64_t, std::string> everyObject(AcDbDatabase& db) {
    std::map<std::uint64_t, std::string> out;
    db.impl().stubs.forEach([&](arxhost::db::ObjStub& s) {
        if (!s.erased()) out[s.handle] = groupList(AcDbObjectId(&s));
    });
    return out;
}

// Every header value as the database reports it, stored or not.
std::map<std::string, std::string> header(AcDbDatabase& db, const AcDbDatabase& other) {
    std::map<std::string, std::string> out;
    std::set<std::string> names;
    for (const AcDbDatabase* d : std::initializer_list<const AcDbDatabase*>{&db, &other})
        for (const auto& t : d->impl().header)
            if (t.code == 9) names.insert(t.value);
    for (const std::string& n : names) {
        std::string v;
        for (int i = 0; db.getHeaderText(n.c_str(), v, i); ++i) out[n] += v + ";";
    }
    return out;
}

std::vector<std::string> samples() {
    std::vector<std::string> files;
    if (!fs::is_directory(KSTV_SAMPLES)) return files;
    for (const auto& e : fs::recursive_directory_iterator(KSTV_SAMPLES))
        if (e.is_regular_file() && e.path().extension() == ".dxf")
            files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(RoundTrip, EverySampleReadsBackAsItWasRead) {
    std::vector<std::string> files = samples();
    if (files.empty()) GTEST_SKIP() << "no sample drawings at " << KSTV_SAMPLES;
    TempDir dir;
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        AcDbDatabase first(false, true);
        // Other tests may have a sample open at the same time: no share restriction here.
        ASSERT_EQ(first.readDwgFile(f.c_str(), _SH_DENYNO), Acad::eOk) << first.lastErrorMessage();
        std::string out = dir.path("copy.dxf");
        ASSERT_EQ(first.saveAs(out.c_str()), Acad::eOk) << first.lastErrorMessage();
        AcDbDatabase second(false, true);
        ASSERT_EQ(second.readDwgFile(out.c_str()), Acad::eOk) << second.lastErrorMessage();
        EXPECT_TRUE(second.auditLog().empty()) << second.auditLog().front();
        auto a = everyObject(first), b = everyObject(second);
        EXPECT_EQ(a.size(), b.size());
        for (auto& [h, list] : a) {
            auto it = b.find(h);
            if (it == b.end()) {
                ADD_FAILURE() << "object " << std::hex << h << " lost";
                continue;
            }
            EXPECT_EQ(list, it->second) << "object " << std::hex << h;
        }
        EXPECT_EQ(header(first, second), header(second, first));
    }
}

TEST(Save, KeepsTheOldFileAsBakAndNeverLeavesAHalfFile) {
    TempDir dir;
    std::string path = dir.path("plan.dxf");
    writeFile(path, "old content");
    AcDbDatabase db;
    ASSERT_EQ(db.saveAs(path.c_str()), Acad::eOk);
    EXPECT_EQ(readFile(dir.path("plan.bak")), "old content");
    AcDbDatabase back(false, true);
    EXPECT_EQ(back.readDwgFile(path.c_str()), Acad::eOk);
    // A folder that cannot be written: the save fails and names the file.
    std::string bad = dir.path("missing/plan.dxf");
    EXPECT_NE(db.saveAs(bad.c_str()), Acad::eOk);
    EXPECT_NE(db.lastErrorMessage().find(bad), std::string::npos);
    for (const auto& e : fs::directory_iterator(dir.path("")))
        EXPECT_EQ(e.path().filename().string().find(".plan.dxf."), std::string::npos)
            << "temporary file left: " << e.path();
}

TEST(Save, AgainWithNothingChangedKeepsTheFileAndMakesTheSameBackup) {
    // A second save of an unchanged drawing writes nothing, yet leaves the files as a
    // save that writes would: the drawing in the file and the file it replaced as .bak.
    TempDir dir;
    std::string path = dir.path("plan.dxf"), bak = dir.path("plan.bak");
    auto db = readDxfText(dir, wrapEntities("0\nLINE\n5\n30\n8\n0\n10\n0\n20\n0\n30\n0\n"
                                            "11\n4\n21\n0\n31\n0\n"));
    ASSERT_EQ(db->saveAs(path.c_str()), Acad::eOk);
    const std::string first = readFile(path);
    ASSERT_EQ(db->saveAs(path.c_str()), Acad::eOk);
    EXPECT_EQ(readFile(path), first);
    EXPECT_EQ(readFile(bak), first);

    // Someone else wrote the file meanwhile: the save writes the drawing again.
    writeFile(path, "edited elsewhere");
    ASSERT_EQ(db->saveAs(path.c_str()), Acad::eOk);
    EXPECT_EQ(readFile(path), first);
    EXPECT_EQ(readFile(bak), "edited elsewhere");

    // A header value written without counting as a change is saved too.
    ASSERT_EQ(db->setHeaderText("$LTSCALE", "7.5"), Acad::eOk);
    ASSERT_EQ(db->saveAs(path.c_str()), Acad::eOk);
    EXPECT_NE(readFile(path).find("$LTSCALE\n 40\n7.5\n"), std::string::npos);
    EXPECT_EQ(readFile(bak), first);

    // The backup made without writing is a file of its own.
    const std::string second = readFile(path);
    ASSERT_EQ(db->saveAs(path.c_str()), Acad::eOk);
    writeFile(path, "changed in place");
    EXPECT_EQ(readFile(bak), second);
}

TEST(Save, ErasedObjectsAndTheirDictionaryEntriesAreLeftOut) {
    TempDir dir;
    AcDbDatabase db;
    AcDbDictionary* root = nullptr;
    ASSERT_EQ(db.getNamedObjectsDictionary(root, AcDb::kForWrite), Acad::eOk);
    auto* x = new AcDbXrecord();
    AcDbObjectId xid;
    ASSERT_EQ(root->setAt("KSTV_NOTE", x, xid), Acad::eOk);
    x->close();
    root->close();
    AcDbObject* o = nullptr;
    ASSERT_EQ(acdbOpenObject(o, xid, AcDb::kForWrite), Acad::eOk);
    o->erase();
    o->close();
    std::string path = dir.path("erased.dxf");
    ASSERT_EQ(db.saveAs(path.c_str()), Acad::eOk);
    std::string text = readFile(path);
    EXPECT_EQ(text.find("KSTV_NOTE"), std::string::npos);
    EXPECT_EQ(text.find("XRECORD"), std::string::npos);
}

// A table with more records than its 16-bit count group can hold (a combined drawing of
// a large pair has that many anonymous blocks) still saves to a file the host reads back.
TEST(Save, ATableWithMoreRecordsThanItsCountHoldsReadsBack) {
    constexpr int kLayers = 66000;  // beyond what 16 bits hold, signed or not
    std::string text = "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n0\n";
    for (int i = 0; i < kLayers; ++i)
        text += "  0\nLAYER\n  2\nL" + std::to_string(i) + "\n 70\n0\n 62\n7\n  6\nCONTINUOUS\n";
    text += "  0\nENDTAB\n  0\nENDSEC\n  0\nEOF\n";
    TempDir dir;
    const std::string given = dir.path("many-layers.dxf"), saved = dir.path("saved.dxf");
    writeFile(given, text);
    AcDbDatabase db(false, true);
    ASSERT_EQ(db.readDwgFile(given.c_str()), Acad::eOk) << db.lastErrorMessage();
    ASSERT_EQ(db.saveAs(saved.c_str()), Acad::eOk);

    AcDbDatabase back(false, true);
    ASSERT_EQ(back.readDwgFile(saved.c_str()), Acad::eOk) << back.lastErrorMessage();
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(back.getLayerTable(layers, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(layers->has("L0"));
    EXPECT_TRUE(layers->has(("L" + std::to_string(kLayers - 1)).c_str()));
    layers->close();
}

// A line break inside a value would end the value's line and split the record; the
// writer caret-encodes it, for short values and for long ones alike.
TEST(Save, LineBreaksInsideValuesAreCaretEncoded) {
    TempDir dir;
    AcDbDatabase db;
    const std::string longText = std::string(70, 'x') + "\nend";
    for (const std::string& text :
         {std::string("first\nsecond"), std::string("third\rfourth"), longText,
          std::string("12345678\ntail"), std::string("0123456789abcdef\r"), std::string("\r"),
          std::string("a\nb"), std::string("ab\rcd"), std::string("1234567\n")}) {
        AcDbBlockTableRecord* ms = nullptr;
        ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
        auto* t = new AcDbText(AcGePoint3d(0, 0, 0), text.c_str());
        ASSERT_EQ(ms->appendAcDbEntity(t), Acad::eOk);
        t->close();
        ms->close();
    }
    std::string path = dir.path("texts.dxf");
    ASSERT_EQ(db.saveAs(path.c_str()), Acad::eOk);
    std::string written = readFile(path);
    EXPECT_NE(written.find("\nfirst^Jsecond\n"), std::string::npos);
    EXPECT_NE(written.find("\nthird^Mfourth\n"), std::string::npos);
    EXPECT_NE(written.find("\n" + std::string(70, 'x') + "^Jend\n"), std::string::npos);
    EXPECT_NE(written.find("\n12345678^Jtail\n"), std::string::npos);
    EXPECT_NE(written.find("\n0123456789abcdef^M\n"), std::string::npos);
    // Values shorter than a word are looked at in overlapping halves.
    for (const char* caret : {"\n^M\n", "\na^Jb\n", "\nab^Mcd\n", "\n1234567^J\n"})
        EXPECT_NE(written.find(caret), std::string::npos) << caret;
    AcDbDatabase back(false, true);
    ASSERT_EQ(back.readDwgFile(path.c_str()), Acad::eOk) << back.lastErrorMessage();
    EXPECT_EQ(modelSpace(back).size(), 9u);
}

}  // namespace

// A named-object dictionary whose entries lead to no object, or to an object of another
// kind, is given the dictionaries every drawing needs by pointing those entries again:
// adding a second entry of the same name would add one more at every read of a save.
TEST(Save, DictionaryEntriesThatLeadNowhereArePointedAgainOnce) {
    TempDir dir;
    std::string dxf = wrapEntities(
        "0\nLINE\n5\n80\n330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n"
        "10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n");
    dxf.insert(dxf.rfind("0\nEOF\n"),
               "0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\nA\n330\n0\n100\nAcDbDictionary\n"
               "3\nACAD_MLINESTYLE\n350\n999\n3\nACAD_LAYOUT\n350\n80\n0\nENDSEC\n");
    auto db = readDxfText(dir, dxf);
    const std::string text = savedTwiceTheSame(*db, dir);
    AcDbDatabase back(false, true);
    ASSERT_EQ(back.readDwgFile(dir.path("saved-once.dxf").c_str()), Acad::eOk);
    for (const char* key : {"\nACAD_MLINESTYLE\n", "\nACAD_LAYOUT\n"}) {
        const std::size_t at = text.find(key);
        EXPECT_NE(at, std::string::npos) << key;
        EXPECT_EQ(text.find(key, at + 1), std::string::npos) << key << " twice";
    }
    AcDbDictionary* root = nullptr;
    ASSERT_EQ(back.getNamedObjectsDictionary(root, AcDb::kForRead), Acad::eOk);
    for (const char* key : {"ACAD_MLINESTYLE", "ACAD_LAYOUT"}) {
        AcDbObjectId id;
        EXPECT_EQ(root->getAt(key, id), Acad::eOk) << key;
        AcDbDictionary* d = nullptr;
        EXPECT_EQ(acdbOpenObject(d, id, AcDb::kForRead), Acad::eOk) << key;
        if (d) d->close();
    }
    root->close();
    // The line the layout entry named is still a line, with no dictionary entries added.
    AcDbObjectId line;
    ASSERT_EQ(back.getAcDbObjectId(line, false, AcDbHandle(0x80)), Acad::eOk);
    EXPECT_EQ(groupList(line).find("3: "), std::string::npos) << groupList(line);
}
