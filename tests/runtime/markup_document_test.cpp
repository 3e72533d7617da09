// A marked-up document built the way the user-interface module builds one, from a command
// of the application's context: a new document named by saving it into a job directory,
// zoomed to a window, a difference drawing overlaid, recoloured and bound under a write
// lock, LISP variables set, text sent to its command line ("_zoom _extents" among it),
// its modified state kept; then found again among the open documents.
#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>

#include "arxhost/aced.h"
#include "arxhost/commands.h"
#include "arxhost/db.h"
#include "arxhost/docman.h"
#include "arxhost/render.h"
#include "runtime_test_support.h"

namespace arxhost::test {
namespace {

constexpr const char* kDocName = "Kestrovale - Old drawing.dwg";

// What the build command saw; the command is a plain function, so this is global.
struct Build {
    std::string jobDir, plan;
    bool applicationContext = false;
    std::vector<Acad::ErrorStatus> steps;  // every host answer, in order
    AcApDocument* doc = nullptr;
    bool savedWhileLocked = false;
} g_build;

void step(Acad::ErrorStatus es) { g_build.steps.push_back(es); }
void step(int rt) { g_build.steps.push_back(rt == RTNORM ? Acad::eOk : Acad::eInvalidInput); }

int getVar(const char* name, resbuf& out) { return acedGetVar(name, &out); }

// Shows the window from (x0, y0) to (x1, y1) in the current document's view, as the
// user-interface module's zoom does: view variables read, corners to display coordinates.
void zoomToWindow(double x0, double y0, double x1, double y1) {
    resbuf dir{}, lens{}, twist{}, front{}, back{}, mode{}, tile{}, vport{}, target{};
    for (auto [name, rb] : {std::pair{"VIEWDIR", &dir},
                            {"LENSLENGTH", &lens},
                            {"VIEWTWIST", &twist},
                            {"FRONTZ", &front},
                            {"BACKZ", &back},
                            {"VIEWMODE", &mode},
                            {"TILEMODE", &tile},
                            {"CVPORT", &vport},
                            {"TARGET", &target}})
        step(getVar(name, *rb));
    resbuf ucs{}, wcs{}, dcs{};
    ucs.restype = wcs.restype = dcs.restype = RTSHORT;
    ucs.resval.rint = 1;
    wcs.resval.rint = 0;
    dcs.resval.rint = 2;
    ads_point direction, lower, upper, lo = {x0, y0, 0}, hi = {x1, y1, 0}, aim;
    step(acedTrans(dir.resval.rpoint, &ucs, &wcs, 0, direction));
    step(acedTrans(lo, &ucs, &dcs, 0, lower));
    step(acedTrans(hi, &ucs, &dcs, 0, upper));
    step(acedTrans(target.resval.rpoint, &ucs, &wcs, 0, aim));
    AcDbViewTableRecord view;
    view.setCenterPoint({(lower[0] + upper[0]) / 2, (lower[1] + upper[1]) / 2});
    view.setHeight(std::fabs(upper[1] - lower[1]));
    view.setWidth(std::fabs(upper[0] - lower[0]));
    view.setViewDirection({direction[0], direction[1], direction[2]});
    view.setLensLength(lens.resval.rreal);
    view.setViewTwist(twist.resval.rreal);
    view.setPerspectiveEnabled(mode.resval.rint & 1);
    view.setFrontClipEnabled(mode.resval.rint & 2);
    view.setBackClipEnabled(mode.resval.rint & 4);
    view.setFrontClipAtEye(!(mode.resval.rint & 16));
    bool paper = tile.resval.rint == 0 && vport.resval.rint == 1;
    view.setIsPaperspaceView(paper);
    view.setFrontClipDistance(paper ? 0 : front.resval.rreal);
    view.setBackClipDistance(paper ? 0 : back.resval.rreal);
    view.setTarget({aim[0], aim[1], aim[2]});
    step(acedSetCurrentView(&view, nullptr));
}

void putText(const char* variable, const std::string& text) {
    resbuf* value = acutBuildList(RTSTR, text.c_str(), 0);
    step(acedPutSym(variable, value));
    acutRelRb(value);
}

void recolourExternal(AcDbObjectId block, short colour) {
    AcDbBlockTableRecord* b = nullptr;
    step(acdbOpenObject(b, block, AcDb::kForRead));
    AcDbDatabase* xref = b->xrefDatabase();
    b->close();
    AcDbBlockTableRecord* space = nullptr;
    step(acdbOpenObject(space, xref->modelSpaceId(), AcDb::kForRead));
    AcDbBlockTableRecordIterator* it = nullptr;
    space->newIterator(it);
    for (; !it->done(); it->step()) {
        AcDbEntity* e = nullptr;
        step(it->getEntity(e, AcDb::kForWrite));
        step(e->setColorIndex(colour));
        e->close();
    }
    delete it;
    space->close();
}

void buildMarkup() {
    AcApDocManager* dm = acDocManager;
    g_build.applicationContext = dm->isApplicationContext();
    step(dm->appContextNewDocument("."));
    AcApDocument* doc = g_build.doc = dm->curDocument();
    step(dm->lockDocument(doc, AcAp::kWrite, nullptr, nullptr, true));
    doc->pushDbmod();
    std::string path = g_build.jobDir + kDocName;
    step(doc->database()->saveAs(path.c_str(), true, AcDb::kDHL_CURRENT, nullptr));
    step(doc->popDbmod());
    step(dm->unlockDocument(doc));

    doc->pushDbmod();
    zoomToWindow(21, 12, 1, 2);  // the larger corner first
    doc->database()->disableUndoRecording(true);
    step(dm->lockDocument(doc, AcAp::kWrite, nullptr, nullptr, true));
    AcDbObjectId block;
    step(acedXrefOverlay(g_build.plan.c_str(), g_build.plan.c_str(), &block));
    recolourExternal(block, 3);
    step(acedXrefBind("KSTV_OUN", false, true, nullptr));
    step(dm->unlockDocument(doc));
    putText("kstv_clr_oun", "3");
    step(dm->sendStringToExecute(doc, "(setq legend (list kstv_clr_oun (getvar \"DWGNAME\")))\n",
                                 false, true, false));
    step(doc->popDbmod());
    doc->database()->disableUndoRecording(false);
    putText("kstv_dir", g_build.jobDir);
}

// Finds the marked-up document of the job among the open ones and brings it to the front.
struct Find {
    bool found = false;
    std::vector<Acad::ErrorStatus> steps;
} g_find;

void findMarkup() {
    AcApDocManager* dm = acDocManager;
    std::unique_ptr<AcApDocumentIterator> it(dm->newAcApDocumentIterator());
    for (; !it->done() && !g_find.found; it->step()) {
        AcApDocument* doc = it->document();
        if (strcasecmp(doc->fileName(), (g_build.jobDir + kDocName).c_str()) != 0) continue;
        g_find.steps.push_back(dm->setCurDocument(doc, AcAp::kNone, false));
        resbuf* dir = nullptr;
        if (acedGetSym("KSTV_Dir", &dir) != RTNORM) g_find.steps.push_back(Acad::eInvalidInput);
        g_find.found = dir && dir->restype == RTSTR && g_build.jobDir == dir->resval.rstring;
        if (g_find.found && dm->mdiActiveDocument() != doc)
            g_find.steps.push_back(dm->activateDocument(doc));
        acutRelRb(dir);
    }
}

void zoomExtentsLater() {
    step(acDocManager->sendStringToExecute(acDocManager->curDocument(), "_zoom _extents\n", false,
                                           true, false));
}

class MarkupDocumentTest : public SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        start();
        g_build = {};
        g_find = {};
        std::filesystem::create_directories(dir / "plan.CMP");
        g_build.jobDir = (dir / "plan.CMP").string() + "/";
        g_build.plan = g_build.jobDir + "KSTV_OUN.DWG";
        std::filesystem::copy_file(XREF_PLAN, g_build.plan);
        acedRegCmds->addCommand("T", "BUILD", "BUILD", ACRX_CMD_SESSION, buildMarkup);
        acedRegCmds->addCommand("T", "FIND", "FIND", ACRX_CMD_SESSION, findMarkup);
        acedRegCmds->addCommand("T", "ZOOMLATER", "ZOOMLATER", ACRX_CMD_SESSION, zoomExtentsLater);
    }
    double real(const std::string& expression) { return std::stod(eval(expression)); }
};

TEST_F(MarkupDocumentTest, BuiltFromTheApplicationContextNamedZoomedBoundAndUnchanged) {
    ASSERT_TRUE(session->runLine("BUILD")) << output;
    EXPECT_TRUE(g_build.applicationContext);
    for (std::size_t i = 0; i < g_build.steps.size(); ++i)
        EXPECT_EQ(g_build.steps[i], Acad::eOk) << "step " << i;
    AcApDocManager* dm = acDocManager;
    ASSERT_EQ(dm->documentCount(), 2);
    AcApDocument* doc = dm->mdiActiveDocument();
    EXPECT_EQ(doc, g_build.doc);

    // Named by the save, which happened before any markup.
    std::string path = g_build.jobDir + kDocName;
    EXPECT_STREQ(doc->fileName(), path.c_str());
    AcDbDatabase saved(false, true);
    ASSERT_EQ(saved.readDwgFile(path.c_str(), _SH_DENYNO), Acad::eOk);
    AcDbBlockTable* savedBlocks = nullptr;
    ASSERT_EQ(saved.getBlockTable(savedBlocks), Acad::eOk);
    EXPECT_FALSE(savedBlocks->has("KSTV_OUN"));
    savedBlocks->close();

    // The markup counts as no change; the text sent ran in the document afterwards.
    EXPECT_EQ(eval("(getvar \"DBMOD\")"), "0");
    EXPECT_EQ(eval("legend"), "(\"3\" \"" + std::string(kDocName) + "\")");
    EXPECT_EQ(eval("kstv_dir"), "\"" + g_build.jobDir + "\"");

    // The window, whichever corner came first.
    EXPECT_EQ(eval("(getvar \"VIEWCTR\")"), "(11.0 7.0 0.0)");
    EXPECT_EQ(real("(getvar \"VIEWSIZE\")"), 10.0);

    // The bound block: an ordinary block of the document, in the category's colour.
    AcDbBlockTableRecord* block = nullptr;
    AcDbBlockTable* blocks = nullptr;
    ASSERT_EQ(doc->database()->getBlockTable(blocks), Acad::eOk);
    ASSERT_EQ(blocks->getAt("KSTV_OUN", block, AcDb::kForRead), Acad::eOk);
    blocks->close();
    EXPECT_FALSE(block->isFromExternalReference());
    AcDbBlockTableRecordIterator* it = nullptr;
    block->newIterator(it);
    int entities = 0;
    for (; !it->done(); it->step(), ++entities) {
        AcDbEntity* e = it->entity();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->colorIndex(), 3);
        e->close();
    }
    delete it;
    block->close();
    EXPECT_GT(entities, 0);
}

TEST_F(MarkupDocumentTest, FoundAgainByPathAndJobDirectoryAndBroughtToTheFront) {
    ASSERT_TRUE(session->runLine("BUILD"));
    AcApDocManager* dm = acDocManager;
    std::unique_ptr<AcApDocumentIterator> it(dm->newAcApDocumentIterator());
    AcApDocument* first = it->document();
    ASSERT_EQ(dm->activateDocument(first), Acad::eOk);

    ASSERT_TRUE(session->runLine("FIND"));
    EXPECT_TRUE(g_find.found);
    EXPECT_THAT(g_find.steps, ::testing::Each(Acad::eOk));
    EXPECT_EQ(dm->mdiActiveDocument(), g_build.doc);

    // The same name from another job directory is not the document of this job.
    g_find = {};
    ASSERT_TRUE(session->runLine("(setq kstv_dir \"/elsewhere/\")"));
    ASSERT_TRUE(session->runLine("FIND"));
    EXPECT_FALSE(g_find.found);
}

TEST_F(MarkupDocumentTest, ZoomExtentsSentAfterwardsShowsTheBoundBlockAndIsSaved) {
    ASSERT_TRUE(session->runLine("BUILD"));
    ASSERT_TRUE(session->runLine("ZOOMLATER")) << output;
    EXPECT_EQ(g_build.steps.back(), Acad::eOk);

    // The bound block's picture decides the extents; its reference alone lies at the origin.
    render::DisplayList list;
    ASSERT_EQ(render::walkModelSpace(g_build.doc->database(), list, {}), Acad::eOk);
    render::Extents e = list.extents();
    ASSERT_FALSE(e.empty());
    EXPECT_GT(e.maxX - e.minX, 5.0);
    EXPECT_NEAR(real("(car (getvar \"VIEWCTR\"))"), (e.minX + e.maxX) / 2, 1e-9);
    EXPECT_NEAR(real("(cadr (getvar \"VIEWCTR\"))"), (e.minY + e.maxY) / 2, 1e-9);
    double size = real("(getvar \"VIEWSIZE\")");
    EXPECT_GE(size, e.maxY - e.minY - 1e-9);

    std::string copy = (dir / "marked.dxf").string();
    ASSERT_TRUE(session->runLine("SAVEAS \"" + copy + "\" CLOSE")) << output;
    ASSERT_TRUE(session->openDocument(copy));
    EXPECT_NEAR(real("(car (getvar \"VIEWCTR\"))"), (e.minX + e.maxX) / 2, 1e-9);
    EXPECT_NEAR(real("(getvar \"VIEWSIZE\")"), size, 1e-9);
}

}  // namespace
}  // namespace arxhost::test
