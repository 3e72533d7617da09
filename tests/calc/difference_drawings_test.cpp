// The difference drawings and the extents file: what each saved drawing holds when read
// back (by the host, and once by ezdxf), the locked layers, which drawings are written,
// a failing save, and the 48 bytes of the extents file.
#include "difference_drawings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CL_job.h"
#include "arxhost/db.h"
#include "match_entities.h"

namespace {

namespace fs = std::filesystem;

// Fixture directory from the KSTV_FIXTURES_DIR build definition. The pair fixtures and
// read_back.py are looked up here.
const std::string kFixtures = std::string(KSTV_FIXTURES_DIR) + "/match/";

// The pairs of the revision pair that changed (the rest of its pairs are alike).
int CompareChanged(AcDbEntity*, AcDbEntity* newEntity, int& equal) {
    // The new-side handles reported as changed. Every other compared pair counts as equal, so the
    // changed category holds exactly A1, A4 and E3.
    static const std::set<std::string> changed{"A1", "A4", "E3"};
    equal = changed.count(newEntity->handle().toString()) ? 0 : 1;
    // Always reports a successful comparison. Only the equal flag varies.
    return 1;
}
void NoStep() {}
bool NeverStop() { return false; }
// Match services that never report progress and never ask the match to stop.
const MatchServices kTestServices{CompareChanged, NoStep, NeverStop};

// Owns a fresh directory under the system temp directory and removes it with everything inside
// when the object goes away. path_ stays empty if mkdtemp fails.
class TempDir {
  public:
    TempDir() {
        // mkdtemp rewrites the trailing XXXXXX in place, so pattern must be a writable buffer.
        std::string pattern = (fs::temp_directory_path() / "kstv-diff-XXXXXX").string();
        // The trailing slash lets callers append file names directly.
        if (::mkdtemp(pattern.data())) path_ = pattern + "/";
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

std::unique_ptr<AcDbDatabase> Read(const std::string& path) {
    // Empty database with no document attached. readDwgFile is used here for the .dxf fixtures as
    // well as the saved .DWG files.
    auto db = std::make_unique<AcDbDatabase>(false, true);
    // EXPECT rather than ASSERT, so the database is still returned after a failed read and the
    // caller's own checks report the rest.
    EXPECT_EQ(db->readDwgFile(path.c_str()), Acad::eOk) << path << ": " << db->lastErrorMessage();
    return db;
}

std::string ModelSpaceHandles(AcDbDatabase& db) {
    std::string out;
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, db.modelSpaceId(), AcDb::kForRead) != Acad::eOk) return "<none>";
    AcDbBlockTableRecordIterator* it = nullptr;
    space->newIterator(it);
    for (; !it->done(); it->step())
        out += (out.empty() ? "" : " ") + it->objectId().handle().toString();
    delete it;
    space->close();
    return out;
}

// The handles of the vertices or attributes that follow the entity.
std::string SubEntityHandles(AcDbDatabase& db, const char* handle) {
    AcDbObjectId id;
    if (db.getAcDbObjectId(id, false, AcDbHandle(handle)) != Acad::eOk) return "<missing>";
    AcDbObjectIdArray list, keep;
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) return "<not open>";
    // AddEntity appends ids to list. The loop below starts at index 1 and leaves out the first id.
    AddEntity(list, keep, entity);
    entity->close();
    std::string out;
    for (std::size_t i = 1; i < list.size(); ++i)
        out += (out.empty() ? "" : " ") + list[i].handle().toString();
    return out;
}

// False when the layer table or the named layer cannot be opened, as well as when the layer is
// unlocked.
bool LayerLocked(AcDbDatabase& db, const char* name) {
    AcDbLayerTable* table = nullptr;
    if (db.getLayerTable(table, AcDb::kForRead) != Acad::eOk) return false;
    AcDbLayerTableRecord* layer = nullptr;
    bool locked = table->getAt(name, layer, AcDb::kForRead) == Acad::eOk && layer->isLocked();
    // getAt leaves layer null on failure, so the record is closed only when it was actually
    // opened.
    if (layer) layer->close();
    table->close();
    return locked;
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Runs the ezdxf read-back script on one drawing, with stderr merged into the returned text.
// status gets the exit code, or -1 if the script did not exit normally. If popen fails, the text
// is empty and status is left as the caller set it.
std::string RunReadBack(const std::string& drawing, int& status) {
    // The drawing path is wrapped in single quotes for the shell.
    std::string command = "/usr/bin/python3 " + kFixtures + "read_back.py '" + drawing + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    if (!pipe) return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    // release() hands the stream to the explicit pclose, so the unique_ptr's deleter does not
    // close it a second time.
    int raw = ::pclose(pipe.release());
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

class DifferenceDrawings : public ::testing::Test {
  protected:
    // CalcState is shared by every test, so the call message, result flag and class counts are
    // cleared before each one.
    void SetUp() override {
        CalcModuleState& state = CalcState();
        state.callMessage.clear();
        state.resultReturned = false;
        state.classCounts.clear();
        // Each member pointer selects one of the six output paths in DifferenceDrawingPaths, all
        // placed in this test's temp directory.
        for (auto [field, name] : {std::pair{&DifferenceDrawingPaths::nad, "KSTV_NAD.DWG"},
                                   {&DifferenceDrawingPaths::odl, "KSTV_ODL.DWG"},
                                   {&DifferenceDrawingPaths::och, "KSTV_OCH.DWG"},
                                   {&DifferenceDrawingPaths::nch, "KSTV_NCH.DWG"},
                                   {&DifferenceDrawingPaths::oun, "KSTV_OUN.DWG"},
                                   {&DifferenceDrawingPaths::nun, "KSTV_NUN.DWG"}})
            paths_.*field = dir_.path() + name;
    }
    void TearDown() override {
        // Releases the job's databases so the next test starts with none loaded.
        CalcState().job.Release();
        CalcState().resultReturned = false;
    }

    // Reads the pair into the job, unlocks its layers and matches model space.
    void ReadAndMatch(const char* oldFile = "mixed-old.dxf",
                      const char* newFile = "mixed-new.dxf") {
        JobResources& job = CalcState().job;
        job.oldDb = Read(kFixtures + oldFile);
        job.newDb = Read(kFixtures + newFile);
        // UnlockAllLayers stores the ids of the layers it unlocked. An ASSERT failing inside this
        // void helper only returns from the helper, not from the calling test.
        ASSERT_EQ(UnlockAllLayers(job.oldDb.get(), oldLocked_), 1);
        ASSERT_EQ(UnlockAllLayers(job.newDb.get(), newLocked_), 1);
        AcDbBlockTableRecord* oldSpace = nullptr;
        AcDbBlockTableRecord* newSpace = nullptr;
        ASSERT_EQ(acdbOpenObject(oldSpace, job.oldDb->modelSpaceId(), AcDb::kForRead), Acad::eOk);
        ASSERT_EQ(acdbOpenObject(newSpace, job.newDb->modelSpaceId(), AcDb::kForRead), Acad::eOk);
        // Fills lists_ with the entity categories that WriteDifferenceDrawings later turns into
        // drawings.
        int matched = MatchEntities(oldSpace, newSpace, lists_, kTestServices);
        // Both spaces are closed before the result is checked, so a failed match does not leave
        // them open.
        newSpace->close();
        oldSpace->close();
        ASSERT_EQ(matched, 1) << CalcState().callMessage;
    }

    TempDir dir_;
    DifferenceDrawingPaths paths_;
    CategoryLists lists_;
    AcDbObjectIdArray oldLocked_, newLocked_;
};

TEST_F(DifferenceDrawings, EachDrawingHoldsItsCategoryAndTheKeptEntities) {
    ReadAndMatch();
    // Each fixture has one locked layer, and it is unlocked in the live databases while the job
    // runs.
    EXPECT_EQ(oldLocked_.length(), 1);
    EXPECT_EQ(newLocked_.length(), 1);
    EXPECT_FALSE(LayerLocked(*CalcState().job.oldDb, "LOCKED"));
    ASSERT_EQ(WriteDifferenceDrawings(lists_, oldLocked_, newLocked_, paths_), 1)
        << CalcState().callMessage;
    // Locked only for the length of each save.
    EXPECT_FALSE(LayerLocked(*CalcState().job.oldDb, "LOCKED"));
    EXPECT_FALSE(LayerLocked(*CalcState().job.newDb, "LOCKED"));

    struct Expected {
        const std::string* path;
        const char* modelSpace;
    };
    // The viewport D0 in every drawing, the zombie D2 in the new ones, the proxy D1 in the
    // old ones; the xref reference C0 in none.
    const Expected expected[] = {
        {&paths_.nun, "A0 B0 D0 D2 E2 E4 C8"}, {&paths_.nad, "A2 A3 C1 D0 D2 E1 40"},
        {&paths_.nch, "A1 A4 D0 D2 E3"},       {&paths_.oun, "A0 B0 D0 D1 E2 E4 C8"},
        {&paths_.odl, "A2 D0 D1 E0"},          {&paths_.och, "A1 A4 D0 D1 E3"},
    };
    // Each drawing must be readable, use one fixed file version, hold its expected model space,
    // keep LOCKED locked, and contain no C0.
    for (const Expected& e : expected) {
        SCOPED_TRACE(*e.path);
        auto saved = Read(*e.path);
        EXPECT_EQ(std::string(saved->originalFileVersion()), "AC1027");
        EXPECT_EQ(ModelSpaceHandles(*saved), e.modelSpace);
        EXPECT_TRUE(LayerLocked(*saved, "LOCKED"));
        AcDbObjectId xref;
        EXPECT_NE(saved->getAcDbObjectId(xref, false, AcDbHandle("C0")), Acad::eOk);
    }
    auto nch = Read(paths_.nch);
    // The changed polyline A4 keeps its following sub-entities A5 to A7 in the new changed
    // drawing.
    EXPECT_EQ(SubEntityHandles(*nch, "A4"), "A5 A6 A7");
    auto oun = Read(paths_.oun);
    // The unchanged old drawing keeps both sub-entities that follow B0.
    EXPECT_EQ(SubEntityHandles(*oun, "B0"), "B1 B2");
    // Paper space is saved as it was read.
    AcDbObjectId paperLine;
    ASSERT_EQ(oun->getAcDbObjectId(paperLine, false, AcDbHandle("A3")), Acad::eOk);
    EXPECT_FALSE(paperLine.isErased());
    // The dimension, erased and restored twice, still shows its block.
    AcDbObjectId dimensionId;
    ASSERT_EQ(oun->getAcDbObjectId(dimensionId, false, AcDbHandle("C8")), Acad::eOk);
    AcDbDimension* dimension = nullptr;
    ASSERT_EQ(acdbOpenObject(dimension, dimensionId, AcDb::kForRead), Acad::eOk);
    // The dimension's block id must still point at a non-empty block record named *D1.
    AcDbObjectId block = dimension->dimBlockId();
    dimension->close();
    ASSERT_FALSE(block.isNull());
    AcDbBlockTableRecord* record = nullptr;
    ASSERT_EQ(acdbOpenObject(record, block, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(record->name(), "*D1");
    AcDbBlockTableRecordIterator* it = nullptr;
    record->newIterator(it);
    EXPECT_FALSE(it->done());
    delete it;
    record->close();
}

TEST_F(DifferenceDrawings, ASavedDrawingReadsBackInEzdxf) {
    ReadAndMatch();
    ASSERT_EQ(WriteDifferenceDrawings(lists_, oldLocked_, newLocked_, paths_), 1)
        << CalcState().callMessage;
    int status = -1;
    std::string out = RunReadBack(paths_.nch, status);
    // Exit status 77 from the script is taken as a skip, with its output shown as the reason.
    if (status == 77) GTEST_SKIP() << out;
    ASSERT_EQ(status, 0) << out;
    // The script prints the model-space handles, matching the host's view of the same file, and
    // then its error count.
    EXPECT_EQ(out, "A1 A4 D0 D2 E3\nerrors 0\n");
}

TEST_F(DifferenceDrawings, OnlyTheCategoriesWithEntitiesAreWritten) {
    // Only additions: one line added, the rest unchanged.
    ReadAndMatch("lines.dxf", "lines-added.dxf");
    ASSERT_EQ(WriteDifferenceDrawings(lists_, oldLocked_, newLocked_, paths_), 1)
        << CalcState().callMessage;
    // The unchanged drawings of both sides and the new added drawing are written, while the three
    // empty categories produce no file.
    EXPECT_TRUE(Exists(paths_.nun));
    EXPECT_TRUE(Exists(paths_.nad));
    EXPECT_TRUE(Exists(paths_.oun));
    EXPECT_FALSE(Exists(paths_.nch));
    EXPECT_FALSE(Exists(paths_.odl));
    EXPECT_FALSE(Exists(paths_.och));
    auto nad = Read(paths_.nad);
    // The added drawing holds only the one new line, F04.
    EXPECT_EQ(ModelSpaceHandles(*nad), "F04");
}

// The two sides are saved side by side: a failure on one side stops that side's later
// saves, not the other side's.
TEST_F(DifferenceDrawings, AFailingSaveNamesItsCategoryAndKeepsTheEarlierDrawings) {
    ReadAndMatch();
    // A path inside a directory that does not exist makes the new changed save fail.
    paths_.nch = dir_.path() + "missing/KSTV_NCH.DWG";
    // The write reports 0. The message names the category as CHN, then gives the host's reason and
    // the file.
    EXPECT_EQ(WriteDifferenceDrawings(lists_, oldLocked_, newLocked_, paths_), 0);
    // The host's reason follows, naming the file.
    EXPECT_EQ(CalcState().callMessage,
              "Saving CHN difference drawing failed.\nPossibly the file is open in AutoCAD or in "
              "another application,\nor the disk may be full.\n" +
                  paths_.nch + ": cannot write in " + dir_.path() +
                  "missing: No such file or directory");
    // A failed save marks the result as already returned.
    EXPECT_TRUE(CalcState().resultReturned);
    // The databases stay until the job returns: its entities may still be open.
    EXPECT_TRUE(CalcState().job.newDb);
    // nun and nad were written before the failing nch, and the old side was still saved in full.
    EXPECT_TRUE(Exists(paths_.nun));
    EXPECT_TRUE(Exists(paths_.nad));
    for (const std::string* path : {&paths_.oun, &paths_.odl, &paths_.och})
        EXPECT_TRUE(Exists(*path)) << *path;
}

TEST_F(DifferenceDrawings, AFailingSaveOfTheOldSideIsReportedOnceTheNewSideIsSaved) {
    ReadAndMatch();
    // Breaking the first old-side save instead lets the whole new side be written.
    paths_.oun = dir_.path() + "missing/KSTV_OUN.DWG";
    EXPECT_EQ(WriteDifferenceDrawings(lists_, oldLocked_, newLocked_, paths_), 0);
    // The first 38 characters are exactly the UNO failure line with its newline.
    EXPECT_EQ(CalcState().callMessage.substr(0, 38), "Saving UNO difference drawing failed.\n");
    EXPECT_TRUE(CalcState().resultReturned);
    for (const std::string* path : {&paths_.nun, &paths_.nad, &paths_.nch})
        EXPECT_TRUE(Exists(*path)) << *path;
    // odl and och come after oun on the old side, so neither is written once oun fails.
    EXPECT_FALSE(Exists(paths_.odl));
    EXPECT_FALSE(Exists(paths_.och));
}

// --- extents file ----------------------------------------------------------------------

using Box = std::array<double, 6>;  // minimum x y z, maximum x y z

// A new drawing whose stored extents are the box.
std::unique_ptr<AcDbDatabase> DrawingWithExtents(const Box& box) {
    // Unlike Read, this builds a default drawing whose header can then be set.
    auto db = std::make_unique<AcDbDatabase>(true, true);
    for (int i = 0; i < 3; ++i) {
        char value[64];
        // Seventeen significant digits print each double so that it reads back to the same value,
        // which the exact comparisons in the test rely on.
        std::snprintf(value, sizeof value, "%.17g", box[static_cast<std::size_t>(i)]);
        // The last argument selects the x, y or z component of the header point.
        EXPECT_EQ(db->setHeaderText("$EXTMIN", value, i), Acad::eOk) << value;
        std::snprintf(value, sizeof value, "%.17g", box[static_cast<std::size_t>(3 + i)]);
        EXPECT_EQ(db->setHeaderText("$EXTMAX", value, i), Acad::eOk) << value;
    }
    return db;
}

// Reads the whole file and sets size to its byte count. When there are at least 48 bytes, the
// first 48 are decoded as six little-endian doubles. A shorter file gives an all-zero box.
Box ReadExtentsFile(const std::string& path, std::size_t& size) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    size = bytes.size();
    Box box{};
    for (std::size_t i = 0; i < 6 && bytes.size() >= 48; ++i) {
        std::uint64_t bits = 0;
        // Byte 8i+7 ends up most significant. For example, a first 8 bytes of 00 00 00 00 00 00 F0
        // 3F give bits 0x3FF0000000000000, which is 1.0.
        for (int b = 7; b >= 0; --b)
            bits = (bits << 8) | bytes[8 * i + static_cast<std::size_t>(b)];
        box[i] = std::bit_cast<double>(bits);
    }
    return box;
}

struct ExtentsCase {
    const char* name;
    Box oldBox, newBox, expected;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The expected box is the smaller minimum and the larger maximum of each axis. In the first case x
// gives min(0,-5) = -5 and max(10,8) = 10, and y gives min(0,2) = 0 and max(10,20) = 20. A box
// whose minimum exceeds its maximum, or one with a NaN value, yields the other drawing's box
// unchanged.
const ExtentsCase kExtentsCases[] = {
    {"the smaller minimum and the larger maximum",
     {0, 0, 0, 10, 10, 0},
     {-5, 2, 0, 8, 20, 3},
     {-5, 0, 0, 10, 20, 3}},
    {"an empty old drawing gives way",
     {1e20, 1e20, 1e20, -1e20, -1e20, -1e20},
     {1, 2, 3, 4, 5, 6},
     {1, 2, 3, 4, 5, 6}},
    {"an empty new drawing gives way",
     {1, 2, 3, 4, 5, 6},
     {1e20, 1e20, 1e20, -1e20, -1e20, -1e20},
     {1, 2, 3, 4, 5, 6}},
    {"a value that is no number: the new drawing's",
     {kNaN, 0, 0, kNaN, 1, 1},
     {-1, 0, 0, 1, 1, 1},
     {-1, 0, 0, 1, 1, 1}},
};

TEST(ExtentsFile, HoldsTheCommonBoxAsSixLittleEndianDoubles) {
    for (const ExtentsCase& c : kExtentsCases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own directory and fresh databases, and the shared result flag is
        // cleared before each write.
        TempDir dir;
        CalcState().resultReturned = false;
        CalcState().job.oldDb = DrawingWithExtents(c.oldBox);
        CalcState().job.newDb = DrawingWithExtents(c.newBox);
        std::string path = dir.path() + "KSTV_EXT.DAT";
        ASSERT_EQ(WriteExtentsFile(path), 1) << CalcState().callMessage;
        std::size_t size = 0;
        Box box = ReadExtentsFile(path, size);
        EXPECT_EQ(size, 48u);
        // Exact double equality holds because every expected value is representable exactly.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(box[i], c.expected[i]) << "value " << i;
        // Releases the databases before the next case replaces them.
        CalcState().job.Release();
    }
}

TEST(ExtentsFile, FailuresEndTheCallWithTheirMessage) {
    struct Case {
        std::string path;
        std::string message;  // the file and the system's reason follow
    };
    TempDir dir;
    // Opening a file in a directory that does not exist fails at open time, with the system's
    // reason appended.
    const std::string missing = dir.path() + "missing/KSTV_EXT.DAT";
    std::vector<Case> cases = {
        {missing, "Cannot open extents file.\n" + missing + ": No such file or directory"}};
    // The 48 bytes wait in the stream's buffer: a full disk shows when it is closed.
    if (Exists("/dev/full"))
        cases.push_back(
            {"/dev/full", "Cannot close extents file.\n/dev/full: No space left on device"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CalcModuleState& state = CalcState();
        state.resultReturned = false;
        // Fresh default drawings are enough here, since only the failure message is checked.
        state.job.oldDb = std::make_unique<AcDbDatabase>(true, true);
        state.job.newDb = std::make_unique<AcDbDatabase>(true, true);
        EXPECT_EQ(WriteExtentsFile(c.path), 0);
        EXPECT_EQ(state.callMessage, c.message);
    }
    // Releases the last case's databases and clears the flag so later tests start clean.
    CalcState().job.Release();
    CalcState().resultReturned = false;
}

}  // namespace
