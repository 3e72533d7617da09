// Modeless windows served through the event pump while a loop runs.
#include <gtest/gtest.h>

#include "dialog_test_support.h"

namespace dialog_test {
namespace {

class Modeless : public DialogFixture {};

TEST_F(Modeless, CancelArrivesThroughTheEventPumpWhileALoopRuns) {
    // The block waits three turns of the event pump and then clicks control 2, which reaches
    // onCancel, since cancelled is expected true.
    auto& s = useScript(R"(
modeless 901 after 3
  click 2
)");
    ProgressDialog d;
    ASSERT_TRUE(d.create());
    ASSERT_TRUE(d.isVisible());  // the template says visible
    d.setProgressRange32(1115, 0, 9950);

    int turns = 0;
    // The limit of 100 turns ends the loop even if the script never closes the window.
    while (d.isWindow() && turns < 100) {
        d.progressDeltaPos(1115, 100);
        arxhostPumpEvents();
        ++turns;
    }
    // The window disappears during the third pump, so the loop stops after exactly three progress
    // steps.
    EXPECT_EQ(turns, 3);
    EXPECT_TRUE(d.cancelled);
    EXPECT_FALSE(d.isWindow());
    EXPECT_EQ(s.record().back(), "dialog 901 destroyed");
}

TEST_F(Modeless, AHiddenWindowCountsNoTurns) {
    useScript(R"(
modeless 901 after 2
  click 2
)");
    ProgressDialog d;
    ASSERT_TRUE(d.create());
    d.showWindow(false);
    // While the window is hidden, none of these five pumps counts toward the two turns the block
    // waits for.
    for (int i = 0; i < 5; ++i) arxhostPumpEvents();
    EXPECT_TRUE(d.isWindow());
    d.showWindow(true);
    arxhostPumpEvents();
    EXPECT_TRUE(d.isWindow());
    MSG msg;
    // PeekMessageW counts as the second turn here: it finds no key message, and the window is gone
    // when it returns.
    EXPECT_FALSE(PeekMessageW(&msg, adsw_acadMainWnd(), WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
    EXPECT_FALSE(d.isWindow());
}

TEST_F(Modeless, TheProgressBarStaysWithinItsRange) {
    ProgressDialog d;
    ASSERT_TRUE(d.create());
    d.setProgressRange32(1115, 0, 250);
    // progressDeltaPos returns the position before the step, so it gives 0, 100 and 200, and the
    // third step stops at the upper bound 250 rather than reaching 300.
    EXPECT_EQ(d.progressDeltaPos(1115, 100), 0);
    EXPECT_EQ(d.progressDeltaPos(1115, 100), 100);
    EXPECT_EQ(d.progressDeltaPos(1115, 100), 200);
    EXPECT_EQ(d.progressPos(1115), 250);
    d.progressDeltaPos(1115, -1000);
    // A step far below the range stops at the lower bound 0.
    EXPECT_EQ(d.progressPos(1115), 0);
    // A 32-bit range well past 16 bits.
    d.setProgressRange32(1115, 0, 3000000);
    d.progressDeltaPos(1115, 2000000);
    EXPECT_EQ(d.progressPos(1115), 2000000);
    // 2000000 plus 2147483647 is beyond the int range, yet the position still ends exactly at the
    // upper bound.
    d.progressDeltaPos(1115, 2147483647);
    EXPECT_EQ(d.progressPos(1115), 3000000);
}

// A status window as the modules use it: Cancel only raises a flag and changes the
// text; the window stays until its creator destroys it.
class StatusWindow : public arxhost::Dialog {
  public:
    StatusWindow() : Dialog(902) {}
    bool cancelRequested = false;

  protected:
    void onCancel() override {
        cancelRequested = true;
        setItemText(1152, "Canceling");
    }
    bool onKeepFocus() override { return true; }
};

TEST_F(Modeless, AStatusWindowStaysOpenAfterCancelAndKeepsTheFocus) {
    auto& s = useScript(R"(
modeless 902
  cancel
  escape
  close
)");
    StatusWindow w;
    ASSERT_TRUE(w.create());
    EXPECT_FALSE(w.isVisible());  // created hidden; shown when the text is set
    w.setItemText(1152, "Old drawing\nBuilding");
    w.showWindow(true);
    EXPECT_EQ(arxhostForegroundWindow(), w.hwnd());
    EXPECT_TRUE(w.hwnd()->keepsFocus());
    arxhostPumpEvents();
    EXPECT_TRUE(w.cancelRequested);
    EXPECT_EQ(w.itemText(1152), "Canceling");
    EXPECT_TRUE(w.isWindow());
    // Only close is refused, because this window has no close box; cancel and escape produce no
    // error.
    EXPECT_EQ(s.errors(),
              std::vector<std::string>{"script line 5: dialog 902: the window has no close box"});
    const auto shown = recorded("  static 1152");
    // The transcript writes the text's newline as the two characters \n inside the quotes.
    EXPECT_EQ(shown, std::vector<std::string>{"  static 1152 \"Old drawing\\nBuilding\""});
    w.destroyWindow();
    // Once the status window is destroyed, the main window is in the foreground again.
    EXPECT_EQ(arxhostForegroundWindow(), adsw_acadMainWnd());
}

TEST_F(Modeless, ADialogMayDeleteItselfFromItsOwnHandler) {
    useScript(R"(
modeless 901
  click 2
  click 2
)");
    struct SelfDeleting : arxhost::Dialog {
        bool* gone;
        explicit SelfDeleting(bool* g) : Dialog(901), gone(g) {}
        ~SelfDeleting() override { *gone = true; }
        void onCancel() override {
            destroyWindow();
            // The window is destroyed before the object is deleted, and no member is touched after
            // delete this.
            delete this;
        }
    };
    bool gone = false;
    auto* d = new SelfDeleting(&gone);
    ASSERT_TRUE(d->create());
    arxhostPumpEvents();
    EXPECT_TRUE(gone);
    EXPECT_EQ(script_->errors(),
              std::vector<std::string>{"script line 4: dialog 901 is already closed"});
}

}  // namespace
}  // namespace dialog_test
