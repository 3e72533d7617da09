// Reads a dialog script and puts the scripted front end in charge; cursors.
#include <fstream>
#include <list>
#include <sstream>
#include <string>

#include "arxhost/dialog.h"
#include "arxhost/ui_services.h"
#include "scripted_frontend.h"

// The whole file is read and parsed, and the transcript is opened before anything changes, so any
// failure leaves the current front end and programs as they were. viewer and browser are copied
// before the script is moved into the front end. An empty value keeps the program already set.
bool arxhostLoadDialogScript(const char* path, std::string& error) {
    const std::string p = path ? path : "";
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        error = "cannot read the dialog script " + p;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    arxhost::DialogScript script;
    std::string why;
    if (!arxhost::parseDialogScript(text.str(), script, why)) {
        error = p + ": " + why;
        return false;
    }
    const std::string viewer = script.viewer;
    const std::string browser = script.browser;
    auto frontEnd = std::make_unique<arxhost::ScriptedFrontEnd>(std::move(script));
    if (!frontEnd->openTranscript(why)) {
        error = p + ": " + why;
        return false;
    }
    if (!viewer.empty()) arxhost::setViewerProgram(viewer);
    if (!browser.empty()) arxhost::setBrowserProgram(browser);
    arxhost::setFrontEnd(std::move(frontEnd));
    return true;
}

struct ArxCursor {
    std::string path;
};

// Cursors are cached by resolved file path, so every id and module that leads to the same file
// gets the same handle. The list keeps handles stable, and entries are never removed. When no file
// is found, the result is null.
HCURSOR arxhostLoadCursor(HINSTANCE module, int id) {
    static std::list<ArxCursor> cursors;
    const std::string path = arxhost::findResourceFile(module, "cursor", id);
    if (path.empty()) return nullptr;
    for (auto& c : cursors) {
        if (c.path == path) return &c;
    }
    cursors.push_back(ArxCursor{path});
    return &cursors.back();
}

// A null cursor gives an empty path.
const char* arxhostCursorPath(HCURSOR cursor) { return cursor ? cursor->path.c_str() : ""; }
