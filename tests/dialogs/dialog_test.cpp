// The dialog base class run through the scripted front end: data exchange, validation,
// radio groups, disabled and hidden controls, focus notifications, owner-drawn paint.
#include <gtest/gtest.h>

#include <algorithm>

#include "arxhost/resbuf.h"
#include "dialog_test_support.h"

namespace dialog_test {
namespace {

// ModalDialog adds nothing to the shared dialog fixture.
class ModalDialog : public DialogFixture {};

// The script types new values, checks the box, selects the third radio and confirms. The record is
// then checked line by line for what the dialog showed first.
TEST_F(ModalDialog, MembersGoIntoTheControlsAndComeBackOnOK) {
    auto& s = useScript(R"(
dialog 900
  set 1000 "b.dwg"
  set 1002 "0.25"
  check 1010
  radio 1022
  ok
)");
    TestDialog d;
    d.name = "a.dwg";
    d.precision = 1e-5;
    d.choice = 1;
    ASSERT_EQ(d.doModal(), IDOK);

    // What the person saw first: the members, not the template's texts.
    const auto& r = s.record();
    ASSERT_GE(r.size(), 8u);
    EXPECT_EQ(r[0], "dialog 900 \"Toolkit test\" shown");
    EXPECT_EQ(r[1], "  static \"&Name\"");
    EXPECT_EQ(r[2], "  edit 1000 \"a.dwg\"");
    // The precision 1e-5 prints in the form %g gives, 1e-05.
    EXPECT_EQ(r[5], "  edit 1002 \"1e-05\"");
    EXPECT_EQ(r[7], "  radio 1020 \"&First\"");
    // choice is a zero-based index into the first radio group, so choice 1 shows the second
    // button, 1021, as checked.
    EXPECT_EQ(r[8], "  radio 1021 \"&Second\" checked");
    EXPECT_EQ(r.back(), "dialog 900 ended OK");

    EXPECT_EQ(d.name, "b.dwg");
    EXPECT_EQ(d.precision, 0.25);
    EXPECT_EQ(d.tick, 1);
    // Selecting 1022, the third button, reads back as 2.
    EXPECT_EQ(d.choice, 2);
    // No button in the second group was selected, so side reads back as -1.
    EXPECT_EQ(d.side, -1);
    EXPECT_FALSE(d.isWindow());
    EXPECT_TRUE(s.errors().empty());
}

TEST_F(ModalDialog, CancelLeavesTheMembersAsTheyWere) {
    // All three ways of closing give IDCANCEL, and the typed name never reaches the member.
    for (const char* how : {"cancel", "escape", "close"}) {
        useScript(std::string("dialog 900\n set 1000 \"changed\"\n ") + how + "\n");
        TestDialog d;
        d.name = "kept";
        EXPECT_EQ(d.doModal(), IDCANCEL) << how;
        EXPECT_EQ(d.name, "kept") << how;
    }
}

TEST_F(ModalDialog, AFailingValidationKeepsTheDialogOpen) {
    // Each ok stops at the first control that fails and shows one warning. The 11-character name
    // fails the length limit first. Then "abc" is not a number, and 1e11 is above the range. 1e10
    // is accepted, so the upper bound counts as inside the range.
    useScript(R"(
dialog 900
  set 1000 "01234567890"
  set 1002 "abc"
  ok
  set 1000 "0123456789"
  ok
  set 1002 "1e11"
  ok
  set 1002 "1e10"
  ok
)");
    TestDialog d;
    EXPECT_EQ(d.doModal(), IDOK);
    EXPECT_EQ(
        recorded("message"),
        (std::vector<std::string>{
            R"(message "Toolkit test" warning owner dialog 900: "Enter no more than 10 characters.")",
            R"(message "Toolkit test" warning owner dialog 900: "Enter a number.")",
            R"(message "Toolkit test" warning owner dialog 900: "Enter a number between 0 and 10000000000.")",
        }));
    EXPECT_EQ(d.name, "0123456789");
    EXPECT_EQ(d.precision, 1e10);
}

// Only a decimal number is a number: the runtime's reading would take "0x10" as 16.
TEST_F(ModalDialog, OnlyADecimalTextIsANumber) {
    // Hex forms, infinities, NaN, overflow, the empty text and a comma decimal are all refused,
    // one warning per ok.
    const char* const notNumbers[] = {"0x10", " -0X1p3", "+0x0", "inf", "nan", "1e999", "", "2,5"};
    std::string script = "dialog 900\n";
    for (const char* text : notNumbers)
        script += std::string("  set 1002 \"") + text + "\"\n  ok\n";
    // Spaces around a decimal text are accepted, and " 0.5e1 " reads as 5.0.
    script += "  set 1002 \" 0.5e1 \"\n  ok\n";
    useScript(script);
    TestDialog d;
    EXPECT_EQ(d.doModal(), IDOK);
    EXPECT_EQ(recorded("message"),
              std::vector<std::string>(
                  std::size(notNumbers),
                  R"(message "Toolkit test" warning owner dialog 900: "Enter a number.")"));
    EXPECT_EQ(d.precision, 5.0);
}

TEST_F(ModalDialog, AFailedExchangePutsTheFocusOnTheControlAndStops) {
    // "-1" is below the precision range. The check box is ticked in the dialog before the button
    // runs the exchange.
    useScript(R"(
dialog 900
  set 1002 "-1"
  check 1010
  click 1070
)");
    // The handler sets tick to -5 as a marker, exchanges and records focus and tick, then ends the
    // dialog itself.
    struct Probe : TestDialog {
        int focusAfterFailure = 0;
        int tickAfterFailure = -5;
        Probe() {
            onClicked(1070, [this] {
                tick = -5;
                EXPECT_FALSE(updateData(true));
                focusAfterFailure = focusItem();
                tickAfterFailure = tick;
                endDialog(IDOK);
            });
        }
    } probe;
    EXPECT_EQ(probe.doModal(), IDOK);
    EXPECT_EQ(probe.focusAfterFailure, 1002);
    // The check box after the failing edit box was not exchanged.
    EXPECT_EQ(probe.tickAfterFailure, -5);
}

TEST_F(ModalDialog, AnExchangeWithAControlTheTemplateLacksFailsWithoutABox) {
    // The ok fails on the missing control without showing a message box. The cancel that follows
    // is what ends the dialog.
    auto& s = useScript("dialog 900\n ok\n cancel\n");
    struct Wrong : TestDialog {
        void doDataExchange(arxhost::DataExchange& dx) override {
            dx.text(1000, name);
            dx.check(4711, tick);
            dx.radio(1000, choice);  // an edit box is no radio group
        }
    } d;
    EXPECT_EQ(d.doModal(), IDCANCEL);
    EXPECT_EQ(d.lastError(), "dialog 900 has no control 4711");
    EXPECT_TRUE(recorded("message").empty());
    EXPECT_TRUE(s.errors().empty());
}

TEST_F(ModalDialog, RadioGroupsAnswerMinusOneWhenNoneIsSelected) {
    // Each case gives the choice going in, the actions typed, and the choice and side expected
    // back.
    struct Case {
        int choiceIn;
        const char* actions;
        int choiceOut;
        int sideOut;
    } cases[] = {
        {-1, "", -1, -1},
        {7, "", -1, -1},  // an index beyond the group selects none
        {0, "radio 1021", 1, -1},
        // Selecting in the second group leaves the first group alone.
        {2, "radio 1041", 2, 1},
        {-1, "radio 1020\n radio 1022", 2, -1},
    };
    for (const auto& c : cases) {
        // Each pass installs a new script, so the cases do not share state.
        useScript(std::string("dialog 900\n ") + c.actions + "\n ok\n");
        TestDialog d;
        d.choice = c.choiceIn;
        ASSERT_EQ(d.doModal(), IDOK) << c.actions;
        EXPECT_EQ(d.choice, c.choiceOut) << c.choiceIn << " " << c.actions;
        EXPECT_EQ(d.side, c.sideOut) << c.actions;
    }
}

TEST_F(ModalDialog, DisabledAndHiddenControlsTakeNoInput) {
    // Control 1050 is disabled and 1060 is hidden in the template, so both actions are refused
    // with script errors while the script goes on. The click on 1010 ticks the box before the
    // owner-drawn button locks it.
    auto& s = useScript(R"(
dialog 900
  click 1050
  set 1060 "x"
  click 1010
  click 1070
  ok
)");
    struct Locking : TestDialog {
        Locking() {
            // The owner-drawn button disables the check box and shows the note.
            onClicked(1070, [this] {
                enableItem(1010, false);
                showItem(1060, true);
                setItemText(1060, "now shown");
                redrawNow();
            });
        }
    } d;
    EXPECT_EQ(d.doModal(), IDOK);
    EXPECT_EQ(s.errors(), (std::vector<std::string>{
                              "script line 3: dialog 900: control 1050 is disabled",
                              "script line 4: dialog 900: control 1060 is hidden",
                          }));
    // The refused click produced no clicked event.
    EXPECT_EQ(std::count(d.events.begin(), d.events.end(), "clicked 1050"), 0);
    EXPECT_EQ(d.tick, 1);
    // The hidden note is missing from the first picture and present after the redraw,
    // where the check box shows as disabled.
    const auto& r = s.record();
    const auto redrawn = std::find(r.begin(), r.end(), "dialog 900 \"Toolkit test\" redrawn");
    ASSERT_NE(redrawn, r.end());
    EXPECT_EQ(std::count(r.begin(), redrawn, "  static 1060 \"Hidden note\""), 0);
    EXPECT_NE(std::find(redrawn, r.end(), "  static 1060 \"now shown\""), r.end());
    EXPECT_NE(std::find(redrawn, r.end(), "  checkbox 1010 \"&Tick\" checked disabled"), r.end());

    // A new dialog starts with the check box enabled again, so the lock does not carry over
    // between dialogs.
    useScript("dialog 900\n check 1010\n ok\n");
    TestDialog again;
    again.doModal();
    EXPECT_EQ(again.tick, 1);
}

TEST_F(ModalDialog, FocusMovesBeforeTypingAndBeforeAClick) {
    // Two edits, a click on the check box, focus back to the name box, help, then ok.
    useScript(R"(
dialog 900
  set 1000 "a"
  set 1000 "ab"
  click 1010
  focus 1000
  help
  ok
)");
    TestDialog d;
    EXPECT_EQ(d.doModal(), IDOK);
    // The name box has the focus from the start, so typing into it moves nothing.
    EXPECT_EQ(d.events,
              (std::vector<std::string>{"changed 1000 a", "changed 1000 ab", "killfocus 1000",
                                        "setfocus 1000", "help", "killfocus 1000"}));
}

TEST_F(ModalDialog, OwnerDrawnButtonsArePaintedThroughTheCanvas) {
    // A scripted press paints 1070 sunken, while the dialog's own picture draws it raised. 1000 is
    // refused because it is not owner-drawn.
    auto& s = useScript(R"(
dialog 900
  paint 1070 pressed
  paint 1000
  ok
)");
    TestDialog d;
    // {0,128,255} is written as #0080ff in both fill lines.
    d.swatch = arxhost::Rgb{0, 128, 255};
    EXPECT_EQ(d.doModal(), IDOK);
    // Indented lines belong to the dialog's picture, and unindented lines belong to the scripted
    // paint.
    EXPECT_EQ(recorded("  paint"), (std::vector<std::string>{
                                       "  paint 1070 fill 0 0 27 12 #0080ff",
                                       "  paint 1070 edge 0 0 27 12 raised",
                                   }));
    EXPECT_EQ(recorded("paint"), (std::vector<std::string>{
                                     "paint 1070 fill 0 0 27 12 #0080ff",
                                     "paint 1070 edge 0 0 27 12 sunken",
                                 }));
    EXPECT_EQ(s.errors(), std::vector<std::string>{
                              "script line 4: dialog 900: control 1000 is not owner-drawn"});
}

TEST_F(ModalDialog, ABrowseButtonTakesThePickedFileOrKeepsTheFieldOnCancel) {
    // A file line queues the answer for the next file dialog. The first browse takes the picked
    // path, and the second is cancelled and keeps it.
    useScript(R"(
dialog 900
  file "/d/n m.dwg"
  click 1080
  file cancel
  click 1080
  ok
)");
    TestDialog d;
    d.name = "old.dwg";
    EXPECT_EQ(d.doModal(), IDOK);
    EXPECT_EQ(d.name, "/d/n m.dwg");
    // Each browse offers the field's current text as the default.
    EXPECT_EQ(recorded("file dialog"),
              (std::vector<std::string>{
                  R"(file dialog "Pick a drawing" default "old.dwg" -> "/d/n m.dwg")",
                  R"(file dialog "Pick a drawing" default "/d/n m.dwg" -> cancel)",
              }));
}

TEST_F(ModalDialog, AnUnansweredDialogIsCancelledWithAMessageNamingIt) {
    // No block for the dialog at all, and a block that stops while it is open.
    for (const char* text : {"", "dialog 900\n set 1000 \"x\"\n"}) {
        auto& s = useScript(text);
        const int before = arxhostUnansweredDialogs();
        TestDialog d;
        d.name = "kept";
        EXPECT_EQ(d.doModal(), IDCANCEL);
        EXPECT_EQ(d.name, "kept");
        EXPECT_EQ(arxhostUnansweredDialogs(), before + 1);
        EXPECT_EQ(s.record().back(),
                  "note: dialog 900 \"Toolkit test\" was not answered; it is cancelled");
    }
}

TEST_F(ModalDialog, ATemplateMissingFromTheCurrentResourcesFailsTheRun) {
    // Switching to a resource module without template 900 makes doModal return -1. The old module
    // is put back afterwards, and EXPECT rather than ASSERT keeps that step reachable.
    HINSTANCE before = arxhostSetCurrentResourceModule(acedGetAcadResourceInstance());
    TestDialog d;
    EXPECT_EQ(d.doModal(), -1);
    EXPECT_NE(d.lastError().find("dialog 900 is not among the current resources"),
              std::string::npos)
        << d.lastError();
    arxhostSetCurrentResourceModule(before);
}

TEST_F(ModalDialog, NestedDialogsTakeTheirOwnBlocks) {
    // The inner dialog, opened from the outer one's button, takes the second block. Both end OK,
    // and no block is left unused.
    auto& s = useScript(R"(
dialog 900
  click 1070
  ok
dialog 900
  set 1000 "inner"
  ok
)");
    struct Outer : TestDialog {
        std::string innerName;
        Outer() {
            onClicked(1070, [this] {
                TestDialog inner(hwnd());
                inner.doModal();
                innerName = inner.name;
            });
        }
    } d;
    EXPECT_EQ(d.doModal(), IDOK);
    EXPECT_EQ(d.innerName, "inner");
    EXPECT_EQ(recorded("dialog 900 ended"),
              (std::vector<std::string>{"dialog 900 ended OK", "dialog 900 ended OK"}));
    EXPECT_EQ(s.unusedBlocks(), 0u);
}

TEST_F(ModalDialog, ALinkTakesClicksAndCarriesItsHoverCursor) {
    auto& s = useScript(R"(
dialog 900
  click 1148
  click 1148
  ok
)");
    struct Linked : TestDialog {
        std::vector<std::string> opened;
        bool onInitDialog() override {
            // The hover cursor is loaded from the current resource module before the base class
            // starts the dialog.
            setHoverCursor(1148, arxhostLoadCursor(arxhostCurrentResourceModule(), 144));
            return TestDialog::onInitDialog();
        }
        Linked() {
            onClicked(1148, [this] { opened.push_back(itemText(1148)); });
        }
    } d;
    EXPECT_EQ(d.doModal(), IDOK);
    // Each click on the link records its text, so two clicks give two entries.
    EXPECT_EQ(d.opened, (std::vector<std::string>{"https://example.org/", "https://example.org/"}));
    EXPECT_TRUE(s.errors().empty());
    EXPECT_FALSE(recorded("  picture image 124").empty());

    // Only the link carries the cursor; a plain label takes no clicks.
    useScript(R"(
dialog 900
  click 1060
  click 1070
  click 1060
  ok
)");
    // Probe keeps the link set up by Linked and reads the cursors from the button handler. 1060 is
    // hidden for the first click. Once the button shows it, the second click fails because a plain
    // label takes no clicks.
    struct Probe : Linked {
        HCURSOR onLink = nullptr, onButton = nullptr;
        Probe() {
            onClicked(1070, [this] {
                onLink = hwnd()->control(1148)->cursor;
                onButton = hwnd()->control(1070)->cursor;
                showItem(1060, true);
            });
        }
    } p;
    p.doModal();
    EXPECT_NE(p.onLink, nullptr);
    EXPECT_STREQ(arxhostCursorPath(p.onLink), KSTV_DIALOG_TEST_RES "/cursor-144.cur");
    EXPECT_EQ(p.onButton, nullptr);
    // script_ is the fixture's current script, which the second useScript replaced.
    EXPECT_EQ(script_->errors(), (std::vector<std::string>{
                                     "script line 3: dialog 900: control 1060 is hidden",
                                     "script line 5: dialog 900: control 1060 takes no clicks"}));
}

TEST_F(ModalDialog, CentringAndPlacementFollowTheOwner) {
    // The first click centres the dialog on the main window and records its rect. The move then
    // places it at 11,22, and the second click records it without centring again.
    useScript(R"(
dialog 900
  click 1070
  move 11 22
  click 1070
  ok
)");
    struct Placed : TestDialog {
        std::vector<arxhost::Rect> seen;
        Placed() {
            onClicked(1070, [this] {
                if (seen.empty()) centerWindow();
                seen.push_back(placement().rect);
            });
        }
    } d;
    d.doModal();
    const auto& main = adsw_acadMainWnd()->rect;
    ASSERT_EQ(d.seen.size(), 2u);
    // With a 300 by 160 dialog in a 1280 by 1024 main window, centring gives x = (1280-300)/2 =
    // 490 and y = (1024-160)/2 = 432.
    EXPECT_EQ(d.seen[0],
              (arxhost::Rect{(main.width - 300) / 2, (main.height - 160) / 2, 300, 160}));
    EXPECT_EQ(d.seen[1], (arxhost::Rect{11, 22, 300, 160}));
}

}  // namespace
}  // namespace dialog_test
