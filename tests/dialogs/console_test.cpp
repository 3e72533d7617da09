// The console front end: what the person sees and what typing does.
#include <gtest/gtest.h>

#include <sstream>

#include "console_frontend.h"
#include "dialog_test_support.h"

namespace dialog_test {
namespace {

// The fixture installs a console front end fed from in_ and printing into out_. Both streams are
// fixture members, so a test can set input before the dialog runs and read the output afterwards.
class Console : public DialogFixture {
  protected:
    arxhost::ConsoleFrontEnd& useConsole(const std::string& input) {
        // str() replaces any earlier input instead of adding to it.
        in_.str(input);
        auto console = std::make_unique<arxhost::ConsoleFrontEnd>(in_, out_);
        auto* raw = console.get();
        // The front end's ownership moves to arxhost, and raw stays usable while it stays
        // installed.
        arxhost::setFrontEnd(std::move(console));
        return *raw;
    }
    std::istringstream in_;
    std::ostringstream out_;
};

TEST_F(Console, ShowsTheDialogAndCarriesOutTypedActions) {
    // Input runs line by line: set the name, select the second radio, try the disabled button,
    // send an unknown word, then ok. The bad actions only print a message, and the dialog keeps
    // reading.
    useConsole("set 1000 \"typed name\"\nradio 1021\nclick 1050\nbogus\nok\n");
    TestDialog d;
    d.tick = 1;
    EXPECT_EQ(d.doModal(), IDOK);
    EXPECT_EQ(d.name, "typed name");
    EXPECT_EQ(d.choice, 1);
    const std::string out = out_.str();
    // tick = 1 is why the check box prints as [x]. After the radio action, 1021 shows as selected.
    for (const char* seen :
         {"== Toolkit test ==", "  Name\n", "  [1000] \"\" <-", "  [1010] [x] Tick",
          "  [1020] ( ) First", "  [1050] <Locked> (disabled)", "  [1] <OK> (default)",
          "  [1070] <Select> #ff0000 raised", "-- Choices --", "control 1050 is disabled",
          "unknown action \"bogus\"", "  [1021] (*) Second"}) {
        EXPECT_NE(out.find(seen), std::string::npos) << seen << "\n" << out;
    }
    // A hidden control is left out of the printed dialog.
    EXPECT_EQ(out.find("Hidden note"), std::string::npos);
}

// Input ends with no ok. The dialog is cancelled instead of waiting for more, the typed name is
// not kept, and the unanswered counter rises by one.
TEST_F(Console, TheEndOfInputCancelsInsteadOfWaiting) {
    useConsole("set 1000 \"x\"\n");
    const int before = arxhostUnansweredDialogs();
    TestDialog d;
    EXPECT_EQ(d.doModal(), IDCANCEL);
    EXPECT_EQ(d.name, "");
    EXPECT_EQ(arxhostUnansweredDialogs(), before + 1);
}

TEST_F(Console, MessageBoxesAndPickersAskOnTheTerminal) {
    // Lines used in turn: an empty line answers the OK box. "maybe" is not a yes/no answer and
    // "no" gives IDNO. The path answers the file picker, and an empty line cancels the folder
    // picker. 300 is rejected as a colour index and 12 is accepted.
    useConsole("\nmaybe\nno\n/d/x.dwg\n\n300\n12\n");
    EXPECT_EQ(arxhostMessageBox(nullptr, "Cannot find x.", "Kestrovale error", MB_OK), IDOK);
    EXPECT_EQ(arxhostMessageBox(nullptr, "Replace?", "Question", MB_YESNO), IDNO);
    resbuf result{};
    ASSERT_EQ(acedGetFileD("Select old drawing", "a.dwg", "dwg", 4, &result), RTNORM);
    EXPECT_STREQ(result.resval.rstring, "/d/x.dwg");
    // The test frees the returned string with std::free.
    std::free(result.resval.rstring);
    std::string folder;
    EXPECT_EQ(arxhostChooseFolder(nullptr, "Select directory", folder), RTCAN);
    int colour = 0;
    EXPECT_EQ(arxhostColorDialog(1, false, &colour), RTNORM);
    EXPECT_EQ(colour, 12);
    const std::string out = out_.str();
    EXPECT_NE(out.find("** Kestrovale error **\nCannot find x.\n[OK] "), std::string::npos) << out;
    EXPECT_NE(out.find("not a colour index"), std::string::npos);
}

// A modeless dialog reads its input only when events are pumped. The typed cancel reaches the
// dialog then and destroys its window.
TEST_F(Console, TypedInputServesAModelessWindowThroughThePump) {
    useConsole("cancel\n");
    ProgressDialog d;
    ASSERT_TRUE(d.create());
    arxhostPumpEvents();
    EXPECT_TRUE(d.cancelled);
    EXPECT_FALSE(d.isWindow());
}

}  // namespace
}  // namespace dialog_test
