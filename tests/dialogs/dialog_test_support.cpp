/*
 * Gives the dialog tests a fixture and two dialogs. SetUp registers the test resource folder as a
 * module, makes it current, switches batch mode on and installs an empty scripted front end.
 * useScript parses a script text, passes the new front end's ownership to setFrontEnd and keeps a
 * raw pointer in script_, which recorded reads. TestDialog logs each notification it handles into
 * events and exchanges its members with controls 1000 to 1040. ProgressDialog's Cancel sets a flag
 * and then destroys its window.
 */
#include "dialog_test_support.h"

#include <cstdlib>

#include "arxhost/resbuf.h"
#include "script.h"

namespace dialog_test {

void DialogFixture::SetUp() {
    module_ = arxhostRegisterResourceModule("/nowhere/testmod.arx", KSTV_DIALOG_TEST_RES);
    // The module that was current before is kept so TearDown can give it back.
    previous_ = arxhostSetCurrentResourceModule(module_);
    arxhostSetBatchMode(true);
    useScript("");
}

void DialogFixture::TearDown() {
    // This undoes SetUp in reverse order: the earlier module becomes current again before this one
    // is unregistered.
    arxhostSetCurrentResourceModule(previous_);
    arxhostUnregisterResourceModule(module_);
    useScript("");
}

arxhost::ScriptedFrontEnd& DialogFixture::useScript(const std::string& text) {
    arxhost::DialogScript script;
    std::string error;
    // A parse failure only fails the test with the reader's message; the front end is still built
    // from whatever the script holds.
    EXPECT_TRUE(arxhost::parseDialogScript(text, script, error)) << error;
    auto frontEnd = std::make_unique<arxhost::ScriptedFrontEnd>(std::move(script));
    // script_ does not own the front end; ownership moves to setFrontEnd on the next line.
    script_ = frontEnd.get();
    arxhost::setFrontEnd(std::move(frontEnd));
    return *script_;
}

std::vector<std::string> DialogFixture::recorded(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const auto& line : script_->record()) {
        // rfind with position 0 tries only the start of the line, so this is a prefix test: "help"
        // matches "help x" but not "x help".
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

TestDialog::TestDialog(HWND owner) : Dialog(900, owner) {
    onChanged(1000, [this] { events.push_back("changed 1000 " + itemText(1000)); });
    onSetFocus(1000, [this] { events.push_back("setfocus 1000"); });
    onKillFocus(1000, [this] { events.push_back("killfocus 1000"); });
    onClicked(1050, [this] { events.push_back("clicked 1050"); });
    onClicked(1080, [this] {
        events.push_back("browse");
        // Controls are copied into members first, so the picker starts from the name currently
        // typed; a failed exchange stops before the picker opens.
        if (!updateData(true)) return;
        resbuf result{};
        // Any reply other than RTNORM, such as a cancel, leaves name unchanged.
        if (acedGetFileD("Pick a drawing", name.c_str(), "dwg", 4, &result) != RTNORM) return;
        name = result.resval.rstring;
        // The picker's string is copied into name and then released with std::free.
        std::free(result.resval.rstring);
        updateData(false);
    });
}

void TestDialog::doDataExchange(arxhost::DataExchange& dx) {
    dx.text(1000, name, 10);
    dx.real(1002, precision, 0, 1e10);
    dx.check(1010, tick);
    dx.radio(1020, choice);
    dx.radio(1040, side);
}

void TestDialog::onHelp() { events.push_back("help"); }

void TestDialog::onDrawItem(const arxhost::DrawItem& item, arxhost::Canvas& canvas) {
    if (item.id != 1070) return;
    canvas.fillRect(item.rect, swatch);
    canvas.drawEdge(item.rect, item.pressed ? arxhost::Edge::Sunken : arxhost::Edge::Raised);
}

void ProgressDialog::onCancel() {
    // The flag is set before the window goes, so a loop polling isWindow already sees cancelled
    // once the window is gone.
    cancelled = true;
    destroyWindow();
}

}  // namespace dialog_test
