// Entity matching by handle: the six category lists, the keep list, the class count table,
// the Cancel signal and the limit of 60 display names. The pair in fixtures/match/ has one
// case per handle (make_mixed.py lists them); a comparison the test controls decides which
// pairs changed, so the lists show the matching alone.
#include "match_entities.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "CL_job.h"
#include "CL_main.h"
#include "arxhost/db.h"

namespace {

const std::string kFixtures = std::string(KSTV_FIXTURES_DIR) + "/match/";

std::set<std::string> changedHandles;  // pairs the test comparison finds changed
int progressSteps = 0;
int stopChecks = 0;
int stopAtCheck = -1;  // the check (counted from 0) at which the user cancels

int CompareByHandle(AcDbEntity* oldEntity, AcDbEntity* newEntity, int& equal) {
    EXPECT_EQ(oldEntity->handle(), newEntity->handle());
    equal = changedHandles.count(newEntity->handle().toString()) ? 0 : 1;
    return 1;
}
void CountStep() { ++progressSteps; }
bool CancelAt() { return stopChecks++ == stopAtCheck; }

const MatchServices kTestServices{CompareByHandle, CountStep, CancelAt};

std::unique_ptr<AcDbDatabase> Read(const std::string& path) {
    auto db = std::make_unique<AcDbDatabase>(false, true);
    EXPECT_EQ(db->readDwgFile(path.c_str()), Acad::eOk) << db->lastErrorMessage();
    return db;
}

std::string Handles(const AcDbObjectIdArray& list) {
    std::string out;
    for (const AcDbObjectId& id : list) out += (out.empty() ? "" : " ") + id.handle().toString();
    return out;
}

std::string Counts() {
    std::ostringstream out;
    for (const ClassCountRow& row : CalcState().classCounts)
        out << row.name << ": " << row.counts[0] << " " << row.counts[1] << " " << row.counts[2]
            << " " << row.counts[3] << "\n";
    return out.str();
}

bool IsErased(AcDbDatabase& db, const char* handle) {
    AcDbObjectId id;
    EXPECT_EQ(db.getAcDbObjectId(id, false, AcDbHandle(handle)), Acad::eOk) << handle;
    return id.isErased();
}

class Matching : public ::testing::Test {
  protected:
    void SetUp() override {
        CalcModuleState& state = CalcState();
        state.callMessage.clear();
        state.resultReturned = false;
        state.classCounts.clear();
        changedHandles = {"A1", "A4", "E3"};
        progressSteps = stopChecks = 0;
        stopAtCheck = -1;
    }
    void TearDown() override { CalcState().resultReturned = false; }

    // Matches the model spaces of the two drawings.
    int Match(const std::string& oldFile, const std::string& newFile) {
        oldDb_ = Read(kFixtures + oldFile);
        newDb_ = Read(kFixtures + newFile);
        AcDbBlockTableRecord* oldSpace = nullptr;
        AcDbBlockTableRecord* newSpace = nullptr;
        EXPECT_EQ(acdbOpenObject(oldSpace, oldDb_->modelSpaceId(), AcDb::kForRead), Acad::eOk);
        EXPECT_EQ(acdbOpenObject(newSpace, newDb_->modelSpaceId(), AcDb::kForRead), Acad::eOk);
        int answer = MatchEntities(oldSpace, newSpace, lists_, kTestServices);
        newSpace->close();
        oldSpace->close();
        return answer;
    }

    std::unique_ptr<AcDbDatabase> oldDb_, newDb_;
    CategoryLists lists_;
};

TEST_F(Matching, SortsEveryCaseOfTheRevisionPair) {
    ASSERT_EQ(Match("mixed-old.dxf", "mixed-new.dxf"), 1) << CalcState().callMessage;

    // Vertices and attributes follow their owner; viewports and proxies only in keep.
    EXPECT_EQ(Handles(lists_.nun), "A0 B0 B1 B2 E2 E4 C8");
    EXPECT_EQ(Handles(lists_.oun), "A0 B0 B1 B2 E2 E4 C8");
    EXPECT_EQ(Handles(lists_.nch), "A1 A4 A5 A6 A7 E3");
    EXPECT_EQ(Handles(lists_.och), "A1 A4 A5 A6 A7 E3");
    // A2 changed its type, A3's partner is in paper space, C1's was an xref reference, 40 is
    // a layer in the old drawing.
    EXPECT_EQ(Handles(lists_.nad), "A2 A3 C1 E1 40");
    EXPECT_EQ(Handles(lists_.odl), "A2 E0");
    // The matched viewport twice (new, old), the new zombie, the old proxy from pass 2.
    EXPECT_EQ(Handles(lists_.keep), "D0 D0 D2 D1");
    EXPECT_EQ(lists_.keep[0].database(), newDb_.get());
    EXPECT_EQ(lists_.keep[1].database(), oldDb_.get());
    for (const AcDbObjectId& id : lists_.nun) EXPECT_EQ(id.database(), newDb_.get());
    for (const AcDbObjectId& id : lists_.oun) EXPECT_EQ(id.database(), oldDb_.get());

    // Columns: added, erased, unchanged, changed; rows in the order first met.
    EXPECT_EQ(Counts(),
              "Line: 3 2 2 1\n"
              "Circle: 1 0 0 0\n"
              "2dPolyline: 0 0 0 1\n"
              "BlockReference: 1 0 1 0\n"
              "Xref: 1 2 0 0\n"
              "Viewport: 0 0 1 0\n"
              "ZombieEntity (proxy): 1 1 0 0\n"
              "Fcf (tolerance): 0 0 1 0\n"
              "Polyline (LW): 0 0 0 1\n"
              "AlignedDimension: 0 0 1 0\n");

    // One step per new entity and per matched pair, one per old entity left for pass 2.
    EXPECT_EQ(progressSteps, 16 + 9 + 6);

    // Everything the matching erased is back, except the xref references.
    for (const char* h : {"A0", "A1", "A4", "A5", "B0", "B1", "E2", "E3", "E4", "C8", "A2", "E0"})
        EXPECT_FALSE(IsErased(*oldDb_, h)) << h;
    EXPECT_TRUE(IsErased(*oldDb_, "C0"));
    EXPECT_TRUE(IsErased(*oldDb_, "C1"));
    EXPECT_TRUE(IsErased(*newDb_, "C0"));
    EXPECT_FALSE(IsErased(*newDb_, "C1"));
}

TEST_F(Matching, TheJobsComparisonFindsTheChangesOfThePair) {
    // Colour, a vertex of a 2D polyline, a vertex of a lightweight polyline.
    const MatchServices services{JobMatchServices().compare, CountStep, CancelAt};
    // The job's comparison reads the precision and the extended-data switch; other tests
    // of this program may have left theirs behind.
    CalcState().precision = 1e-5;
    CalcState().compareXdata = 1;
    oldDb_ = Read(kFixtures + "mixed-old.dxf");
    newDb_ = Read(kFixtures + "mixed-new.dxf");
    AcDbBlockTableRecord* oldSpace = nullptr;
    AcDbBlockTableRecord* newSpace = nullptr;
    ASSERT_EQ(acdbOpenObject(oldSpace, oldDb_->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    ASSERT_EQ(acdbOpenObject(newSpace, newDb_->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(MatchEntities(oldSpace, newSpace, lists_, services), 1) << CalcState().callMessage;
    newSpace->close();
    oldSpace->close();
    EXPECT_EQ(Handles(lists_.nch), "A1 A4 A5 A6 A7 E3");
    EXPECT_EQ(Handles(lists_.nun), "A0 B0 B1 B2 E2 E4 C8");
}

TEST_F(Matching, DrawingsWithoutACommonHandleAreAllAddedAndErased) {
    // A drawing of three lines with handles the old drawing does not use.
    ASSERT_EQ(Match("mixed-old.dxf", "lines.dxf"), 1) << CalcState().callMessage;
    EXPECT_EQ(Handles(lists_.nad), "F01 F02 F03");
    EXPECT_EQ(Handles(lists_.odl), "A0 A1 A2 A4 A5 A6 A7 B0 B1 B2 E0 E2 E3 E4 C8");
    EXPECT_EQ(Handles(lists_.keep), "D0 D1");
    for (const AcDbObjectIdArray* empty : {&lists_.nun, &lists_.oun, &lists_.nch, &lists_.och})
        EXPECT_TRUE(empty->isEmpty());
}

TEST_F(Matching, CancelStopsBeforeTheNextNewEntity) {
    stopAtCheck = 2;  // after the first two new entities
    EXPECT_EQ(Match("mixed-old.dxf", "mixed-new.dxf"), 0);
    EXPECT_EQ(CalcState().callMessage, "User requested abort.");
    EXPECT_TRUE(CalcState().resultReturned);
    EXPECT_EQ(Handles(lists_.nun), "A0");
    EXPECT_EQ(Handles(lists_.nch), "A1");
    EXPECT_EQ(stopChecks, 3);
}

TEST_F(Matching, TheSixtyFirstDisplayNameIsAnInternalError) {
    // 60 rows, one of them Line in another case: lines are counted, the circle is not.
    for (int i = 0; i < 59; ++i) ASSERT_EQ(CountClass("Other" + std::to_string(i), kCountAdded), 1);
    ASSERT_EQ(CountClass("LINE", kCountAdded), 1);
    EXPECT_EQ(Match("mixed-old.dxf", "mixed-new.dxf"), 0);
    EXPECT_EQ(CalcState().callMessage.rfind("Kestrovale encountered an internal error.", 0), 0u);
    EXPECT_NE(CalcState().callMessage.find("File   \t: CL_new\n"), std::string::npos);
    ASSERT_EQ(CalcState().classCounts.size(), 60u);
    const ClassCountRow& line = CalcState().classCounts.back();
    EXPECT_EQ(line.name, "LINE");
    EXPECT_EQ(line.counts[kCountUnchanged], 1);
    EXPECT_EQ(line.counts[kCountChanged], 1);
}

TEST_F(Matching, AFailingComparisonIsReportedOnce) {
    static int compared = 0;
    compared = 0;
    const MatchServices failing{[](AcDbEntity*, AcDbEntity*, int&) {
                                    ++compared;
                                    FailInternal(kUnitNew, 9401);
                                    return 0;
                                },
                                CountStep, CancelAt};
    oldDb_ = Read(kFixtures + "mixed-old.dxf");
    newDb_ = Read(kFixtures + "mixed-new.dxf");
    AcDbBlockTableRecord* oldSpace = nullptr;
    AcDbBlockTableRecord* newSpace = nullptr;
    ASSERT_EQ(acdbOpenObject(oldSpace, oldDb_->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    ASSERT_EQ(acdbOpenObject(newSpace, newDb_->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(MatchEntities(oldSpace, newSpace, lists_, failing), 0);
    newSpace->close();
    oldSpace->close();
    EXPECT_EQ(compared, 1);
    EXPECT_NE(CalcState().callMessage.find("Line   \t: 9401\n"), std::string::npos);
    EXPECT_TRUE(lists_.nun.isEmpty());
}

TEST_F(Matching, ErasingAnEntityTwiceIsAnInternalError) {
    oldDb_ = Read(kFixtures + "mixed-old.dxf");
    AcDbObjectIdArray list;
    AcDbObjectId id;
    ASSERT_EQ(oldDb_->getAcDbObjectId(id, false, AcDbHandle("A0")), Acad::eOk);
    list.append(id);
    ASSERT_EQ(EraseAll(list), 1);
    EXPECT_TRUE(id.isErased());
    EXPECT_EQ(EraseAll(list), 0);
    EXPECT_NE(CalcState().callMessage.find("File   \t: CL_new\n"), std::string::npos);
    CalcState().resultReturned = false;
    ASSERT_EQ(UneraseAll(list), 1);
    EXPECT_FALSE(id.isErased());
}

}  // namespace

// The count table names each record type by its run-time class: underlays and surfaces by
// their own kinds, proxies and unknown types as the proxy stand-in.
TEST(DisplayNames, EachRecordTypeCountsUnderItsClassName) {
    const std::pair<const char*, const char*> table[] = {
        {"LINE", "Line"},
        {"LWPOLYLINE", "Polyline (LW)"},
        {"TOLERANCE", "Fcf (tolerance)"},
        {"PDFUNDERLAY", "PdfReference"},
        {"DWFUNDERLAY", "DwfReference"},
        {"DGNUNDERLAY", "DgnReference"},
        {"SURFACE", "Surface"},
        {"PLANESURFACE", "PlaneSurface"},
        {"EXTRUDEDSURFACE", "ExtrudedSurface"},
        {"LOFTEDSURFACE", "LoftedSurface"},
        {"REVOLVEDSURFACE", "RevolvedSurface"},
        {"SWEPTSURFACE", "SweptSurface"},
        {"NURBSURFACE", "NurbSurface"},
        {"3DSOLID", "3dSolid"},
        {"MESH", "SubDMesh"},
        {"ACAD_PROXY_ENTITY", "ZombieEntity (proxy)"},
        {"SOME_CUSTOM_ENTITY", "ZombieEntity (proxy)"},
    };
    std::string dxf = "0\nSECTION\n2\nENTITIES\n";
    int handle = 0x100;
    for (const auto& [type, name] : table) {
        std::ostringstream h;
        h << std::hex << std::uppercase << handle++;
        dxf += std::string("0\n") + type + "\n5\n" + h.str() + "\n8\n0\n";
    }
    dxf += "0\nENDSEC\n0\nEOF\n";
    const std::string path = ::testing::TempDir() + "display-names.dxf";
    std::ofstream(path) << dxf;
    auto db = Read(path);

    AcDbBlockTableRecord* space = nullptr;
    ASSERT_EQ(acdbOpenObject(space, db->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecordIterator* raw = nullptr;
    ASSERT_EQ(space->newIterator(raw), Acad::eOk);
    std::unique_ptr<AcDbBlockTableRecordIterator> it(raw);
    std::size_t row = 0;
    for (; !it->done(); it->step(), ++row) {
        AcDbEntity* entity = nullptr;
        ASSERT_EQ(it->getEntity(entity, AcDb::kForRead), Acad::eOk);
        ASSERT_LT(row, std::size(table));
        EXPECT_EQ(DisplayName(entity), table[row].second) << table[row].first;
        entity->close();
    }
    space->close();
    EXPECT_EQ(row, std::size(table));
}
