// Visibility of markup categories on marked-up drawings built from fixtures: which
// dialog, which categories it offers, hiding every reference and showing exactly one,
// Apply, Cancel, the swatches, the remembered placement and the status window.
#include <gmock/gmock.h>

#include "UI_Visibility.h"
#include "UI_commands.h"
#include "UI_util.h"
#include "arxhost/aced.h"
#include "arxhost/db.h"
#include "arxhost/docman.h"
#include "ui_a_support.h"

namespace uitest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// Each test gets a session and direct module state; the drawing is opened by the test itself.
class VisibilityTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        start();
        useDirectState();
    }
    // Opens a copy of a fixture drawing and gives it the colour variables listed.
    void openDrawing(const std::string& name, const std::string& colours) {
        // The fixture is copied into the test folder, so the command changes only the copy; a
        // failing ASSERT returns only from this helper.
        fs::copy_file(FixturesDir() / "b" / name, dir / name);
        ASSERT_TRUE(session->openDocument((dir / name).string()));
        // Colour variables are set as Lisp globals with setq; an empty list leaves the drawing
        // without them.
        if (!colours.empty()) eval("(setq " + colours + ")");
    }
    void openDetailed() {
        // One colour variable per category: three for the old drawing and three for the new one.
        openDrawing("markup.dxf",
                    "kstv_clr_odl \"1\" kstv_clr_och \"6\" kstv_clr_oun \"252\" "
                    "kstv_clr_nad \"3\" kstv_clr_nch \"2\" kstv_clr_nun \"254\"");
    }
    void run(const std::string& actions, const std::string& more = "") {
        // The `more` lines come before the dialog actions, so a modeless answer for the status
        // window precedes them; the command then runs to its end.
        script(more + "\n" + actions + "\n");
        CommandVisibility();
    }
    // References of a block in the current drawing, counted by the host.
    static int references(const char* block) {
        // Returns -1 when the block is not in the table, otherwise the number of its references;
        // the table and the record are both closed before returning.
        AcDbBlockTable* table = nullptr;
        EXPECT_EQ(acdbHostApplicationServicesWorkingDatabase()->getBlockTable(table), Acad::eOk);
        AcDbObjectId id;
        const bool found = table->getAt(block, id) == Acad::eOk;
        table->close();
        if (!found) return -1;
        AcDbBlockTableRecord* record = nullptr;
        EXPECT_EQ(acdbOpenObject(record, id, AcDb::kForRead), Acad::eOk);
        AcDbObjectIdArray ids;
        record->getBlockReferenceIds(ids);
        record->close();
        return ids.length();
    }
    // True when the command has left no lock on the current document.
    static bool unlocked() { return acDocManager->curDocument()->myLockMode() == AcAp::kNone; }
};

TEST_F(VisibilityTest, DrawingWithoutColoursGetsTheMessageAndNoDialog) {
    openDrawing("markup.dxf", "");
    run("");
    // Without colour variables the command shows the error box and never opens a dialog.
    EXPECT_THAT(recorded("dialog"), IsEmpty());
    EXPECT_THAT(recorded("message"),
                ElementsAre(ErrorBoxLine("Color information is missing.\nPossibly this drawing "
                                         "was not created by Kestrovale.\n\nOperation canceled.")));
    EXPECT_TRUE(unlocked());
}

TEST_F(VisibilityTest, BasicDrawingHidesAndShowsEachRevision) {
    openDrawing("basic.dxf", "kstv_clr_odl \"1\" kstv_clr_nad \"3\"");
    // The basic drawing opens dialog 149; unchecking 1163 and clicking Apply (1151) hides the old
    // drawing, and the later Cancel keeps what Apply did.
    run("dialog 149\n  uncheck 1163\n  click 1151\n  cancel\nend");
    EXPECT_EQ(references("KSTV_ODL"), 0);
    EXPECT_EQ(references("KSTV_NAD"), 1);
    const std::vector<std::string> shown = record();
    EXPECT_THAT(shown, Contains("dialog 149 \"Visibility of entities\" shown"));
    EXPECT_THAT(shown, Contains("  checkbox 1163 \"&Old drawing\" checked"));
    // With kstv_clr_odl "1" swatch 1144 is painted #ff0000, and with kstv_clr_nad "3" swatch 1140
    // is painted #00ff00.
    EXPECT_THAT(shown, Contains("  paint 1144 fill 0 0 26 7 #ff0000"));
    EXPECT_THAT(shown, Contains("  paint 1140 fill 0 0 26 7 #00ff00"));

    run("dialog 149\n  check 1163\n  ok\nend");
    EXPECT_EQ(references("KSTV_ODL"), 1);
    EXPECT_EQ(references("KSTV_NAD"), 1);
    EXPECT_THAT(recorded("message"), IsEmpty());
    EXPECT_TRUE(unlocked());
}

TEST_F(VisibilityTest, DetailedDrawingOffersTheCategoriesItHas) {
    openDetailed();
    // The detailed drawing opens dialog 143 instead of 149.
    run("dialog 143\n  cancel\nend");
    const std::vector<std::string> shown = record();
    EXPECT_THAT(shown, Contains("dialog 143 \"Kestrovale - Visibility of entities\" shown"));
    EXPECT_THAT(shown, Contains("  checkbox 1134 \"&Erased entities\" checked"));
    EXPECT_THAT(shown, Contains("  checkbox 1135 \"&Changed entities\" checked"));
    // Hidden: its block has no reference.
    EXPECT_THAT(shown, Contains("  checkbox 1136 \"&Unchanged entities\""));
    // Purged: no tick to give, no colour to show.
    EXPECT_THAT(shown, Contains("  checkbox 1139 \"U&nchanged entities\" disabled"));
    // The purged category has no paint line at all, while the hidden one still has its swatch.
    EXPECT_THAT(shown, Not(Contains(StartsWith("  paint 1142"))));
    EXPECT_THAT(shown, Contains("  paint 1143 fill 0 0 26 7 #ff00ff"));
    // Apply starts disabled and is enabled only by a change.
    EXPECT_THAT(shown, Contains("  button 1151 \"A&pply\" disabled"));
}

TEST_F(VisibilityTest, HidingErasesEveryReferenceShowingInsertsOne) {
    openDetailed();
    // KSTV_OCH starts with two references; hiding erases both, and checking 1136 gives KSTV_OUN
    // one reference.
    ASSERT_EQ(references("KSTV_OCH"), 2);
    run("dialog 143\n  uncheck 1135\n  check 1136\n  ok\nend");
    EXPECT_EQ(references("KSTV_OCH"), 0);
    EXPECT_EQ(references("KSTV_OUN"), 1);
    run("dialog 143\n  check 1135\n  ok\nend");
    EXPECT_EQ(references("KSTV_OCH"), 1);
    // OK with nothing changed applies the same states again: nothing changes.
    run("dialog 143\n  ok\nend");
    for (const char* block : {"KSTV_ODL", "KSTV_OCH", "KSTV_OUN", "KSTV_NAD", "KSTV_NCH"})
        EXPECT_EQ(references(block), 1) << block;
    // KSTV_NUN is purged in the fixture, so it stays absent after every run.
    EXPECT_EQ(references("KSTV_NUN"), -1);
    EXPECT_THAT(recorded("message"), IsEmpty());
}

TEST_F(VisibilityTest, ApplyIsOfferedAfterAChangeAndCancelKeepsWhatWasApplied) {
    openDetailed();
    // The first Apply click is on a disabled button and records a note; unchecking 1137 enables
    // it; the second click applies and disables it again, so the third click gives the second
    // note.
    run("dialog 143\n  click 1151\n  uncheck 1137\n  click 1151\n  click 1151\n  cancel\nend");
    const std::vector<std::string> notes = recorded("note");
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_THAT(notes[0], testing::EndsWith("control 1151 is disabled"));
    EXPECT_THAT(notes[1], testing::EndsWith("control 1151 is disabled"));
    EXPECT_EQ(references("KSTV_NAD"), 0);
}

TEST_F(VisibilityTest, ApplyShowsTheStatusWindowAndRestoresCommandEcho) {
    openDetailed();
    eval("(setvar \"CMDECHO\" 1)");
    run("dialog 143\n  uncheck 1137\n  ok\nend");
    const std::vector<std::string> shown = record();
    // Applying shows the status window with its step text and destroys it at the end.
    EXPECT_THAT(shown, Contains("  static 1152 \"Changing visibilities\""));
    EXPECT_THAT(shown, Contains("dialog 145 destroyed"));
    // CMDECHO is back at 1 and the stack of saved variables is empty after the command.
    EXPECT_EQ(eval("(getvar \"CMDECHO\")"), "1");
    EXPECT_EQ(SysVarDepth(), 0u);
}

TEST_F(VisibilityTest, CancelInTheStatusWindowStopsBetweenCategories) {
    openDetailed();
    // Applied in the order added, changed, unchanged (new), erased, changed, unchanged
    // (old): the cancel is seen after the first.
    run("dialog 143\n  uncheck 1137\n  uncheck 1138\n  click 1151\n  cancel\nend",
        "modeless 145 after 1\n  click 2\nend");
    // Only the first category, added (KSTV_NAD), is hidden; the changed new one keeps its
    // reference because the cancel is seen before it.
    EXPECT_EQ(references("KSTV_NAD"), 0);
    EXPECT_EQ(references("KSTV_NCH"), 1);
    // The cancel is reported in an info box with "Command canceled"; its owner is not fixed by
    // this test.
    EXPECT_THAT(recorded("message"), ElementsAre(StartsWith("message \"Kestrovale\" owner ")));
    EXPECT_THAT(recorded("message")[0], testing::EndsWith(": \"Command canceled\""));
}

TEST_F(VisibilityTest, SwatchFallsBackToTheSettingWhenTheVariableHoldsNoNumber) {
    // "blue" is not a number, so swatch 1144 uses ViewDelColor 4 (#00ffff); the number 5 is not a
    // string and also falls back, to ViewAddColor 6 (#ff00ff).
    openDrawing("basic.dxf", "kstv_clr_odl \"blue\" kstv_clr_nad 5");
    writeInt("ViewDelColor", 4);
    writeInt("ViewAddColor", 6);
    run("dialog 149\n  cancel\nend");
    const std::vector<std::string> shown = record();
    EXPECT_THAT(shown, Contains("  paint 1144 fill 0 0 26 7 #00ffff"));
    EXPECT_THAT(shown, Contains("  paint 1140 fill 0 0 26 7 #ff00ff"));
}

TEST_F(VisibilityTest, EachDialogOpensWhereItWasLeft) {
    openDetailed();
    run("dialog 143\n  move 40 50\n  cancel\nend");
    // Moving dialog 143 stores its position in visCombPlacement, while the basic dialog's
    // placement stays invalid.
    EXPECT_EQ(UiState().visCombPlacement.rect.x, 40);
    EXPECT_EQ(UiState().visCombPlacement.rect.y, 50);
    EXPECT_FALSE(UiState().visBasicPlacement.valid);
    // Opening the dialog again and closing it with OK keeps the stored position at 40, 50.
    run("dialog 143\n  ok\nend");
    EXPECT_EQ(UiState().visCombPlacement.rect.x, 40);
    EXPECT_EQ(UiState().visCombPlacement.rect.y, 50);
}

}  // namespace
}  // namespace uitest
