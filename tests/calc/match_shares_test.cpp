// Matching in shares on two threads must give what matching in turn gives: the same six
// lists and keep list in the same order, the same change records, the class counts in
// the order first met, as many progress steps, and the first failure reported as in
// turn. The pair is made here: a few hundred entities of several classes, changed,
// erased, added and retyped at intervals, with classes first met late in the drawing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "CL_job.h"
#include "CL_main.h"
#include "arxhost/db.h"
#include "compare_entities.h"
#include "match_entities.h"

namespace {

namespace fs = std::filesystem;

std::string Hex(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// One entity of model space; `shift` moves it, so a shifted pair differs.
std::string Entity(const std::string& type, int handle, double shift) {
    std::ostringstream out;
    const double x = handle % 97 + shift;
    out << "  0\n" << type << "\n  5\n" << Hex(handle) << "\n330\n1F\n100\nAcDbEntity\n  8\n0\n";
    if (type == "LINE")
        out << "100\nAcDbLine\n 10\n"
            << x << "\n 20\n1\n 30\n0\n 11\n"
            << x + 5 << "\n 21\n2\n 31\n0\n";
    else if (type == "CIRCLE")
        out << "100\nAcDbCircle\n 10\n" << x << "\n 20\n3\n 30\n0\n 40\n2.5\n";
    else if (type == "POINT")
        out << "100\nAcDbPoint\n 10\n" << x << "\n 20\n4\n 30\n0\n";
    else  // LWPOLYLINE: a change moves its second vertex only
        out << "100\nAcDbPolyline\n 90\n2\n 70\n0\n 10\n0\n 20\n0\n 10\n" << x << "\n 20\n5\n";
    return out.str();
}

std::string Drawing(const std::string& entities) {
    return "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1027\n  9\n$HANDSEED\n  5\n2000\n"
           "  0\nENDSEC\n  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nBLOCK_RECORD\n  5\n1\n"
           "330\n0\n100\nAcDbSymbolTable\n 70\n1\n  0\nBLOCK_RECORD\n  5\n1F\n330\n1\n"
           "100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n  2\n*Model_Space\n"
           "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n" +
           entities + "  0\nENDSEC\n  0\nEOF\n";
}

// Entity i of the old drawing (handle 0x100 + i): lines first, circles from 40 on,
// points from 150 on, lightweight polylines from 260 on, so each class is first met in
// a different share.
std::string OldType(int i) {
    if (i >= 260 && i % 3 == 0) return "LWPOLYLINE";
    if (i >= 150 && i % 4 == 0) return "POINT";
    if (i >= 40 && i % 5 == 0) return "CIRCLE";
    return "LINE";
}

void WritePair(const fs::path& oldPath, const fs::path& newPath) {
    std::string oldEntities, newEntities;
    for (int i = 0; i < 320; ++i) {
        const int handle = 0x100 + i;
        oldEntities += Entity(OldType(i), handle, 0);
        if (i % 17 == 0) continue;  // erased
        if (i % 29 == 0) {          // same handle, another class: erased and added
            newEntities += Entity(OldType(i) == "LINE" ? "CIRCLE" : "LINE", handle, 0);
            continue;
        }
        newEntities += Entity(OldType(i), handle, i % 6 == 0 ? 0.5 : 0);  // changed
        if (i % 23 == 0) newEntities += Entity(i > 200 ? "POINT" : "LINE", 0x1000 + i, 0);
    }
    // A class only the new drawing has, first met near its end.
    newEntities += Entity("POINT", 0x1800, 0);
    std::ofstream(oldPath, std::ios::binary) << Drawing(oldEntities);
    std::ofstream(newPath, std::ios::binary) << Drawing(newEntities);
}

int progressSteps = 0;
int stopChecks = 0;
int stopAtCheck = -1;
void CountStep() { ++progressSteps; }
bool StopAt() { return stopChecks++ == stopAtCheck; }

// The job's comparison, failing at the entity with handle 0x1C0 as a comparison that
// meets a group it does not know fails.
int FailAt1C0(AcDbEntity* oldEntity, AcDbEntity* newEntity, int& equal) {
    if (newEntity->handle() == AcDbHandle("1C0")) {
        FailInternal(kUnitNew, 9404);
        return 0;
    }
    return CompareEntities(oldEntity, newEntity, equal);
}

// Everything the matching hands on, as text.
struct Result {
    int answer = -1;
    std::string lists, records, counts, message;
    int steps = 0;
};

std::string Handles(const AcDbObjectIdArray& list) {
    std::string out;
    for (const AcDbObjectId& id : list) out += id.handle().toString() + " ";
    return out + "\n";
}

class MatchingInShares : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("kstv-shares-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        WritePair(dir_ / "old.dxf", dir_ / "new.dxf");
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void SetUp() override {
        CalcModuleState& state = CalcState();
        state.precision = 1e-5;
        state.compareXdata = 1;
        progressSteps = stopChecks = 0;
        stopAtCheck = -1;
    }
    void TearDown() override { CalcState().resultReturned = false; }

    Result Match(std::size_t entitiesPerShare,
                 int (*compare)(AcDbEntity*, AcDbEntity*, int&) = CompareEntities,
                 const fs::path& oldPath = dir_ / "old.dxf",
                 const fs::path& newPath = dir_ / "new.dxf") {
        CalcModuleState& state = CalcState();
        state.callMessage.clear();
        state.resultReturned = false;
        state.classCounts.clear();
        progressSteps = stopChecks = 0;
        AcDbDatabase oldDb(false, true), newDb(false, true);
        EXPECT_EQ(oldDb.readDwgFile(oldPath.c_str()), Acad::eOk);
        EXPECT_EQ(newDb.readDwgFile(newPath.c_str()), Acad::eOk);
        AcDbBlockTableRecord* oldSpace = nullptr;
        AcDbBlockTableRecord* newSpace = nullptr;
        EXPECT_EQ(acdbOpenObject(oldSpace, oldDb.modelSpaceId(), AcDb::kForRead), Acad::eOk);
        EXPECT_EQ(acdbOpenObject(newSpace, newDb.modelSpaceId(), AcDb::kForRead), Acad::eOk);
        CategoryLists lists;
        lists.describe = true;
        Result r;
        r.answer = MatchEntities(oldSpace, newSpace, lists,
                                 MatchServices{compare, CountStep, StopAt, entitiesPerShare});
        newSpace->close();
        oldSpace->close();
        for (const AcDbObjectIdArray* list :
             {&lists.nun, &lists.oun, &lists.nch, &lists.och, &lists.nad, &lists.odl, &lists.keep})
            r.lists += Handles(*list);
        EXPECT_EQ(lists.described.size(), lists.listed.size());
        for (const EntityChange& c : lists.described) {
            r.records += c.className + " " + c.oldHandle + "/" + c.newHandle + ":";
            for (const GroupChange& g : c.changes)
                r.records += " " + std::to_string(g.group) + "=" + g.newValue.value_or("-");
            r.records += "\n";
        }
        for (const ClassCountRow& row : state.classCounts)
            r.counts += row.name + " " + std::to_string(row.counts[0]) + " " +
                        std::to_string(row.counts[1]) + " " + std::to_string(row.counts[2]) + " " +
                        std::to_string(row.counts[3]) + "\n";
        r.message = state.callMessage;
        r.steps = progressSteps;
        return r;
    }

    static fs::path dir_;
};
fs::path MatchingInShares::dir_;

// A whole matching in shares gave what matching in turn gave.
void ExpectAsInTurn(const Result& shared, const Result& inTurn) {
    EXPECT_EQ(shared.answer, 1) << shared.message;
    EXPECT_EQ(shared.lists, inTurn.lists);
    EXPECT_EQ(shared.records, inTurn.records);
    EXPECT_EQ(shared.counts, inTurn.counts);
    EXPECT_EQ(shared.steps, inTurn.steps);
}

TEST_F(MatchingInShares, GiveWhatMatchingInTurnGives) {
    const Result inTurn = Match(0);
    ASSERT_EQ(inTurn.answer, 1) << inTurn.message;
    // The pair has every case; the class met first is counted first, the last one last.
    EXPECT_NE(inTurn.records.find("Circle 13C/13C: 10=25.5,3,0\n"), std::string::npos);
    EXPECT_NE(inTurn.records.find("Polyline (LW) 208/208: 10=35.5,5\n"), std::string::npos);
    EXPECT_EQ(inTurn.counts.substr(0, 5), "Line ");
    EXPECT_EQ(inTurn.counts.substr(inTurn.counts.rfind("\n", inTurn.counts.size() - 2) + 1, 13),
              "Polyline (LW)");
    for (std::size_t perShare : {1u, 2u, 7u, 64u, 319u}) {
        const Result shared = Match(perShare);
        SCOPED_TRACE("shares of " + std::to_string(perShare));
        ExpectAsInTurn(shared, inTurn);
    }
}

TEST_F(MatchingInShares, ReportTheFirstFailureAsMatchingInTurnDoes) {
    const Result inTurn = Match(0, FailAt1C0);
    ASSERT_EQ(inTurn.answer, 0);
    EXPECT_NE(inTurn.message.find("Line   \t: 9404\n"), std::string::npos) << inTurn.message;
    for (std::size_t perShare : {3u, 50u}) {
        const Result shared = Match(perShare, FailAt1C0);
        SCOPED_TRACE("shares of " + std::to_string(perShare));
        EXPECT_EQ(shared.answer, 0);
        EXPECT_EQ(shared.message, inTurn.message);
        // What was listed before the failing entity, as in turn.
        EXPECT_EQ(shared.lists, inTurn.lists);
        EXPECT_EQ(shared.counts, inTurn.counts);
    }
}

TEST_F(MatchingInShares, LeaveReferencesToExternalDrawingsToTheJobsThread) {
    // The pair of the matching's own tests: among its 16 new entities, the 7th and 8th
    // refer to external drawings (erased and counted as "Xref" while matching).
    const fs::path fixtures = fs::path(KSTV_FIXTURES_DIR) / "match";
    const Result inTurn =
        Match(0, CompareEntities, fixtures / "mixed-old.dxf", fixtures / "mixed-new.dxf");
    ASSERT_EQ(inTurn.answer, 1) << inTurn.message;
    ASSERT_NE(inTurn.counts.find("Xref 1 "), std::string::npos) << inTurn.counts;
    for (std::size_t perShare : {1u, 2u, 5u}) {
        const Result shared = Match(perShare, CompareEntities, fixtures / "mixed-old.dxf",
                                    fixtures / "mixed-new.dxf");
        SCOPED_TRACE("shares of " + std::to_string(perShare));
        ExpectAsInTurn(shared, inTurn);
    }
}

TEST_F(MatchingInShares, StopWhenTheUserCancels) {
    // The job's thread asks before it takes its first share, whatever the other takes.
    stopAtCheck = 0;
    const Result shared = Match(16);
    EXPECT_EQ(shared.answer, 0);
    EXPECT_EQ(shared.message, "User requested abort.");
    EXPECT_EQ(stopChecks, 1);
}

}  // namespace
