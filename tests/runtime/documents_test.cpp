// Documents: creating, opening, switching, locking, closing, the advisory file lock,
// saving, the modified state and text sent to a document's command line.
#include <gmock/gmock.h>

#include <filesystem>

#include "arxhost/aced.h"
#include "arxhost/commands.h"
#include "arxhost/db.h"
#include "arxhost/docman.h"
#include "runtime_test_support.h"

using ::testing::HasSubstr;

namespace arxhost::test {
namespace {

// Starts a session for each test and keeps the document manager that every test works through.
class DocumentsTest : public SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        start();
        docs = acDocManager;
        ASSERT_NE(docs, nullptr);
    }
    // Whether another reader that denies writers could read the file now.
    static bool readableByOthers(const std::string& path) {
        // Opening with _SH_DENYWR fails while the host holds its own lock on the file, so the
        // result tells whether that lock is held.
        AcDbDatabase db(false, true);
        return db.readDwgFile(path.c_str(), _SH_DENYWR) == Acad::eOk;
    }
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        // Titles come in the iterator's order, and the unique_ptr frees the iterator when the list
        // is done.
        std::unique_ptr<AcApDocumentIterator> it(docs->newAcApDocumentIterator());
        for (; !it->done(); it->step()) out.push_back(it->document()->docTitle());
        return out;
    }
    AcApDocManager* docs = nullptr;
};

TEST_F(DocumentsTest, OpenedDrawingIsLockedUntilClosed) {
    std::string path = copyExample("plan.dxf");
    ASSERT_TRUE(readableByOthers(path));
    ASSERT_TRUE(session->openDocument(path)) << output;
    EXPECT_STREQ(docs->curDocument()->fileName(), path.c_str());
    EXPECT_FALSE(readableByOthers(path));
    // Opening it again activates the open document instead of locking it twice.
    ASSERT_TRUE(session->newDocument());
    ASSERT_TRUE(session->openDocument(path));
    // Three documents: the one open at start, the new one and plan.dxf; the second open of
    // plan.dxf adds none.
    EXPECT_EQ(docs->documentCount(), 3);
    EXPECT_STREQ(docs->mdiActiveDocument()->docTitle(), "plan.dxf");
    // CLOSE closes the active plan.dxf, which releases its lock.
    ASSERT_TRUE(session->runLine("CLOSE"));
    EXPECT_TRUE(readableByOthers(path));
}

TEST_F(DocumentsTest, SaveAsMovesTheLockAndNamesTheDocument) {
    std::string in = copyExample("in.dxf");
    std::string out = (dir / "with blank.dxf").string();
    ASSERT_TRUE(session->openDocument(in));
    // The target path contains a space, so it is quoted on the command line; the lock is moved
    // from the input file to the output file.
    ASSERT_TRUE(session->runLine("SAVEAS \"" + out + "\"")) << output;
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_STREQ(docs->curDocument()->fileName(), out.c_str());
    EXPECT_TRUE(readableByOthers(in));
    EXPECT_FALSE(readableByOthers(out));
    // Saving again replaces the file; the lock follows the new file.
    ASSERT_TRUE(session->runLine("SAVE"));
    EXPECT_FALSE(readableByOthers(out));
    // The saved copy is a drawing the host reads back.
    ASSERT_TRUE(session->runLine("CLOSE"));
    EXPECT_TRUE(readableByOthers(out));
}

TEST_F(DocumentsTest, CannotOpenWhatIsNoDrawing) {
    std::string bad = (dir / "bad.dxf").string();
    FILE* f = std::fopen(bad.c_str(), "w");
    std::fputs("this is no drawing\n", f);
    std::fclose(f);
    // A plain text file and a missing file are both refused, and neither adds a document.
    EXPECT_FALSE(session->openDocument(bad));
    EXPECT_FALSE(session->openDocument((dir / "missing.dxf").string()));
    EXPECT_EQ(docs->documentCount(), 1);
    EXPECT_TRUE(readableByOthers(copyExample("fine.dxf")));
}

TEST_F(DocumentsTest, CurrentActiveAndActivation) {
    AcApDocument* first = docs->curDocument();
    // Called from the test, which runs in the application context, the new document becomes both
    // current and active.
    ASSERT_EQ(docs->appContextNewDocument("."), Acad::eOk);
    AcApDocument* second = docs->curDocument();
    EXPECT_NE(first, second);
    EXPECT_EQ(docs->mdiActiveDocument(), second);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Drawing1.dwg", "Drawing2.dwg"}));

    // Making a document current does not show it; activating does.
    EXPECT_EQ(docs->setCurDocument(first, AcAp::kNone, false), Acad::eOk);
    EXPECT_EQ(docs->curDocument(), first);
    EXPECT_EQ(docs->mdiActiveDocument(), second);
    // What the user types goes to the active document.
    EXPECT_EQ(eval("(getvar \"DWGNAME\")"), "\"Drawing2.dwg\"");

    EXPECT_EQ(docs->disableDocumentActivation(), Acad::eOk);
    EXPECT_EQ(docs->activateDocument(first), Acad::eNotApplicable);
    EXPECT_EQ(docs->enableDocumentActivation(), Acad::eOk);
    // Enabling does not nest: a second enable while activation is already enabled is refused.
    EXPECT_EQ(docs->enableDocumentActivation(), Acad::eNotApplicable);
    EXPECT_EQ(docs->activateDocument(first), Acad::eOk);
    EXPECT_EQ(docs->mdiActiveDocument(), first);
    // The manager maps a database back to the document that owns it.
    EXPECT_EQ(docs->document(first->database()), first);

    EXPECT_EQ(docs->closeDocument(second), Acad::eOk);
    EXPECT_EQ(docs->documentCount(), 1);
}

TEST_F(DocumentsTest, LocksNestAndTheModifiedStateCanBeKept) {
    AcApDocument* doc = docs->curDocument();
    // Unlocking a document that holds no lock is refused; two write locks need two unlocks, and
    // the mode drops to none only after the second.
    EXPECT_EQ(docs->unlockDocument(doc), Acad::eNotApplicable);
    EXPECT_EQ(docs->lockDocument(doc, AcAp::kWrite), Acad::eOk);
    EXPECT_EQ(docs->lockDocument(doc, AcAp::kWrite), Acad::eOk);
    EXPECT_EQ(doc->myLockMode(), AcAp::kWrite);
    EXPECT_EQ(docs->unlockDocument(doc), Acad::eOk);
    EXPECT_EQ(doc->myLockMode(), AcAp::kWrite);
    EXPECT_EQ(docs->unlockDocument(doc), Acad::eOk);
    EXPECT_EQ(doc->myLockMode(), AcAp::kNone);
    // A lock alone changes nothing; what is written under it does.
    EXPECT_EQ(eval("(getvar \"DBMOD\")"), "0");
    docs->lockDocument(doc, AcAp::kWrite);
    AcDbBlockTableRecord* space = nullptr;
    // Appending a line to model space under the write lock is the write that raises DBMOD from 0
    // to 1.
    ASSERT_EQ(acdbOpenObject(space, doc->database()->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    auto* line = new AcDbLine({0, 0, 0}, {1, 1, 0});
    ASSERT_EQ(space->appendAcDbEntity(line), Acad::eOk);
    line->close();
    space->close();
    docs->unlockDocument(doc);
    EXPECT_EQ(eval("(getvar \"DBMOD\")"), "1");

    // Saving under a new name clears DBMOD back to 0.
    ASSERT_TRUE(session->runLine("SAVEAS \"" + (dir / "m.dxf").string() + "\""));
    EXPECT_EQ(eval("(getvar \"DBMOD\")"), "0");
    // pushDbmod keeps the current 0; the LTSCALE change raises it to 1; popDbmod restores 0, and a
    // second pop with nothing pushed is refused.
    doc->pushDbmod();
    docs->lockDocument(doc, AcAp::kWrite);
    ASSERT_TRUE(session->runLine("(setvar \"LTSCALE\" 2.0)"));
    docs->unlockDocument(doc);
    EXPECT_EQ(eval("(getvar \"DBMOD\")"), "1");
    EXPECT_EQ(doc->popDbmod(), Acad::eOk);
    EXPECT_EQ(eval("(getvar \"DBMOD\")"), "0");
    EXPECT_EQ(doc->popDbmod(), Acad::eNotApplicable);
}

std::vector<std::string> g_seen;
// Records the document it runs in, then sends a setq to that same document and reads AFTER at
// once; a nil value shows the sent text is held until the command has ended.
void recordCommand() {
    g_seen.push_back(std::string("cmd in ") + acDocManager->curDocument()->docTitle());
    // Sent while the command runs: must wait until it has ended.
    acDocManager->sendStringToExecute(acDocManager->curDocument(), "(setq after 1)\n", false);
    resbuf* v = nullptr;
    acedGetSym("AFTER", &v);
    g_seen.push_back(v && v->restype == RTNIL ? "after not yet" : "after already");
    acutRelRb(v);
}

TEST_F(DocumentsTest, SentTextRunsAfterTheCommandInOrder) {
    g_seen.clear();
    acedRegCmds->addCommand("T", "RECORD", "RECORD", ACRX_CMD_SESSION, recordCommand);
    AcApDocument* first = docs->curDocument();
    ASSERT_EQ(docs->appContextNewDocument("."), Acad::eOk);
    // Text sent to an inactive document runs in that document.
    docs->sendStringToExecute(first, "(setq where (getvar \"DWGNAME\"))\nRECORD\n", false);
    EXPECT_TRUE(session->runLine("(setq here 1)"));
    EXPECT_EQ(g_seen, (std::vector<std::string>{"cmd in Drawing1.dwg", "after not yet"}));
    docs->activateDocument(first);
    EXPECT_EQ(eval("where"), "\"Drawing1.dwg\"");
    EXPECT_EQ(eval("after"), "1");
    EXPECT_EQ(eval("here"), "nil");
}

TEST_F(DocumentsTest, NewDocumentsOnlyFromTheApplicationContext) {
    // Static so that the lambda, which captures nothing and so converts to a plain function
    // pointer, can still store the answer.
    static Acad::ErrorStatus seen;
    acedRegCmds->addCommand("T", "INDOC", "INDOC", ACRX_CMD_MODAL,
                            [] { seen = acDocManager->appContextNewDocument("."); });
    // INDOC runs inside a document's command rather than the application context, so a new
    // document is refused and the count stays at 1.
    ASSERT_TRUE(session->runLine("INDOC"));
    EXPECT_EQ(seen, Acad::eNotApplicable);
    EXPECT_EQ(docs->documentCount(), 1);
}

TEST_F(DocumentsTest, ClosingTheLastDocumentLeavesNoneToEvaluateIn) {
    // With the only document closed, LISP has nowhere to evaluate and reports it; NEW makes a
    // document to evaluate in again.
    ASSERT_TRUE(session->runLine("CLOSE"));
    EXPECT_EQ(docs->documentCount(), 0);
    EXPECT_EQ(docs->curDocument(), nullptr);
    EXPECT_FALSE(session->evalLisp("(+ 1 2)"));
    EXPECT_THAT(takeOutput(), HasSubstr("No drawing is open"));
    EXPECT_TRUE(session->runLine("NEW"));
    EXPECT_EQ(eval("(+ 1 2)"), "3");
}

TEST_F(DocumentsTest, DocumentClosedByItsOwnLispGoesWhenTheLispEnds) {
    ASSERT_TRUE(session->newDocument());
    // The evaluation goes on in the closing document; nobody else sees it any more.
    EXPECT_TRUE(session->evalLisp("(command \"CLOSE\") (setq n (length (list 1 2)))"));
    EXPECT_EQ(docs->documentCount(), 1);
    EXPECT_STREQ(docs->curDocument()->docTitle(), "Drawing1.dwg");
    EXPECT_EQ(eval("n"), "nil");  // Drawing1 has its own globals
}

TEST_F(DocumentsTest, ZoomWindowIsKeptInTheActiveViewport) {
    std::string path = (dir / "z.dxf").string();
    // The window from 0,0 to 20,10 is 20 wide and 10 high with its centre at (10, 5), so VIEWSIZE
    // lies between 10 and 20 depending on the display's shape.
    ASSERT_TRUE(session->runLine("ZOOM W 0,0 20,10"));
    EXPECT_EQ(eval("(getvar \"VIEWCTR\")"), "(10.0 5.0 0.0)");
    // The display keeps its shape, so the window decides the width or the height.
    EXPECT_EQ(eval("(<= 10.0 (getvar \"VIEWSIZE\") 20.0)"), "T");
    std::string size = eval("(getvar \"VIEWSIZE\")");
    // One line saves and closes; reopening the file must bring back both the centre and the size.
    ASSERT_TRUE(session->runLine("SAVEAS \"" + path + "\" CLOSE"));
    ASSERT_TRUE(session->openDocument(path));
    EXPECT_EQ(eval("(getvar \"VIEWCTR\")"), "(10.0 5.0 0.0)");
    EXPECT_EQ(eval("(getvar \"VIEWSIZE\")"), size);
}

}  // namespace
}  // namespace arxhost::test
