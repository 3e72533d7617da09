/*
 * The host's built-in commands, each a function taking no arguments that reads its answers through
 * the current session's ask() and reports problems with fail(). registerBuiltinCommands puts them
 * all into the command stack's built-in group along with their flags. SAVE, SAVEAS and CLOSE all
 * end in saveDocument, which refuses a path used elsewhere, updates the extents, writes the file
 * and clears the modified flag. ZOOM turns keywords or typed corners into a window in display
 * coordinates and writes the active view back into the database.
 */
#include "runtime/builtin_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>

#include "arxhost/commands.h"
#include "arxhost/render.h"
#include "arxhost/db.h"
#include "runtime/command_line.h"
#include "runtime/command_stack.h"
#include "runtime/documents.h"
#include "runtime/file_lock.h"
#include "runtime/modules.h"
#include "runtime/session_impl.h"

namespace fs = std::filesystem;

namespace arxhost {
namespace {

SessionImpl& session() { return *currentSession(); }

// When canonicalising reports an error, the path is returned as it was given. weakly_canonical
// also accepts a path whose last parts do not exist yet, as with a new save target.
std::string absolutePath(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? path : p.string();
}

void cmdNew() {
    std::string error;
    if (!session().docs->create(error)) session().fail("NEW: " + error);
}

void cmdOpen() {
    auto path = session().ask("Enter name of drawing to open: ", true);
    // A cancelled or empty answer leaves without opening anything.
    if (!path || path->empty()) return;
    std::string error;
    if (!session().docs->open(*path, error)) session().fail("Cannot open " + error);
}

// The current file name is the default in angle brackets, and an empty answer takes it. An
// untitled document has no default, so an empty answer fails there. Returns false on cancel or
// failure, which cmdClose uses to keep the document open.
bool saveAsked(DocumentImpl& doc, const char* what) {
    std::string current = doc.titled() ? doc.fileName() : std::string();
    std::string prompt = std::string(what) + (current.empty() ? "" : " <" + current + ">") + ": ";
    auto answer = session().ask(prompt, true);
    if (!answer) return false;
    std::string path = answer->empty() ? current : *answer;
    if (path.empty()) {
        session().fail("SAVEAS: no file name was given");
        return false;
    }
    return saveDocument(session(), doc, path);
}

void cmdSaveAs() {
    if (DocumentImpl* doc = session().docs->current()) saveAsked(*doc, "Save drawing as");
}

void cmdSave() {
    DocumentImpl* doc = session().docs->current();
    if (!doc) return;
    // An untitled document has no file to save into, so SAVE asks for a name the way SAVEAS does.
    if (!doc->titled()) {
        saveAsked(*doc, "Save drawing as");
        return;
    }
    saveDocument(session(), *doc, doc->fileName());
}

// SVGOUT and PNGOUT: a picture of the current drawing, zoomed to its extents.
void renderAsked(const char* command, const char* extension) {
    DocumentImpl* doc = session().docs->current();
    if (!doc) return;
    auto path = session().ask(std::string("Picture file name (") + extension + "): ", true);
    if (!path || path->empty()) return;
    RenderOptions options;
    // An empty answer keeps RenderOptions' own size. Otherwise both numbers must lie between 16
    // and 20000: "800x600" gives 800 by 600, while "800" (one number) or "8x600" (too small)
    // fails.
    auto size = session().ask("Size in pixels <1024x768>: ", true);
    if (size && !size->empty()) {
        int w = 0, h = 0;
        if (std::sscanf(size->c_str(), "%dx%d", &w, &h) != 2 || w < 16 || h < 16 || w > 20000 ||
            h > 20000) {
            session().fail(std::string(command) + ": size must look like 800x600");
            return;
        }
        options.width = w;
        options.height = h;
    }
    std::string file = *path;
    // The extension is added unless the name already ends in it exactly, case included. So "plan"
    // becomes "plan.svg" and "plan.svg" stays, while "plan.SVG" becomes "plan.SVG.svg". Both
    // extensions are four characters, which matches the fixed 4.
    if (file.size() < 4 || file.compare(file.size() - 4, 4, extension) != 0) file += extension;
    RenderReport report;
    if (arxhostRenderDrawing(&doc->db(), file.c_str(), options, &report) != Acad::eOk)
        session().fail(std::string(command) + ": " + report.message);
}
void cmdSvgOut() { renderAsked("SVGOUT", ".svg"); }
void cmdPngOut() { renderAsked("PNGOUT", ".png"); }

void cmdClose() {
    DocumentImpl* doc = session().docs->current();
    if (!doc) return;
    // Only a modified document asks. The answer is case-insensitive and Enter means Yes. A
    // cancelled or failed save returns before close, so unsaved work is not dropped, and any
    // answer other than Yes or No fails without closing.
    if (doc->modified()) {
        auto answer = session().ask("Save changes to " + doc->fileName() + "? [Yes/No] <Yes>: ");
        if (!answer) return;
        std::string a = upperAscii(*answer);
        if (a.empty() || a == "Y" || a == "YES") {
            if (!(doc->titled() ? saveDocument(session(), *doc, doc->fileName())
                                : saveAsked(*doc, "Save drawing as")))
                return;
        } else if (a != "N" && a != "NO") {
            session().fail("CLOSE: answer Yes or No");
            return;
        }
    }
    session().docs->close(doc);
}

// Only sets the session's quit flag; no document is closed here.
void cmdQuit() { session().quit = true; }

void cmdArxLoad() {
    auto path = session().ask("Enter module file name: ", true);
    if (path && !path->empty()) session().modules->load(*path);
}

void cmdArxUnload() {
    auto name = session().ask("Enter module name to unload: ", true);
    if (name && !name->empty()) session().modules->unload(*name);
}

// Reads "x,y" or "x,y,z" with strtod; a z that is not given keeps AcGePoint3d's default. A single
// number fails, since it breaks out with n still 0. A fourth component, trailing text or an empty
// component also fails: for example, "3,4" gives (3,4) while "3,4," and "1,2,3,4" give nullopt.
std::optional<AcGePoint3d> parsePoint(const std::string& text) {
    AcGePoint3d p;
    double* c[3] = {&p.x, &p.y, &p.z};
    const char* s = text.c_str();
    int n = 0;
    for (; n < 3; ++n) {
        char* end = nullptr;
        *c[n] = std::strtod(s, &end);
        if (end == s) return std::nullopt;
        s = end;
        if (*s != ',') break;
        ++s;
    }
    if (*s != '\0' || n < 1) return std::nullopt;
    return p;
}

// Interactively the prompt repeats until a point is typed. In batch use it fails on the first bad
// answer so that a script cannot loop; the message names ZOOM, this function's only caller.
std::optional<AcGePoint3d> askPoint(const char* prompt) {
    for (;;) {
        auto answer = session().ask(prompt);
        if (!answer) return std::nullopt;
        if (auto p = parsePoint(*answer)) return p;
        session().print("Point or option keyword required.\n");
        if (session().options.batch) {
            session().fail("ZOOM: \"" + *answer + "\" is not a point");
            return std::nullopt;
        }
    }
}

// Starts inverted, with min at the largest double and max at its negative. empty() therefore holds
// until the first add, which sets both corners; z stays 0.
struct Box {
    AcGePoint3d min{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), 0};
    AcGePoint3d max{-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), 0};
    bool empty() const { return min.x > max.x || min.y > max.y; }
    void add(double x, double y) {
        min.x = std::min(min.x, x), min.y = std::min(min.y, y);
        max.x = std::max(max.x, x), max.y = std::max(max.y, y);
    }
};

// The extents of model space as its picture shows it: blocks, external references and
// texts whole, in world coordinates, recorded in the header as a CAD program's ZOOM
// Extents does; the limits when nothing is drawn.
Box drawingExtents(AcDbDatabase& db) {
    Box box;
    // The header extents are read only after updateExt succeeds, and an inverted pair is ignored,
    // which leaves the box empty so that the limits are used.
    if (db.updateExt(true) == Acad::eOk) {
        AcGePoint3d lo = db.headerPoint("$EXTMIN"), hi = db.headerPoint("$EXTMAX");
        if (lo.x <= hi.x && lo.y <= hi.y) box.add(lo.x, lo.y), box.add(hi.x, hi.y);
    }
    if (box.empty()) {
        AcGePoint3d lo = db.headerPoint("$LIMMIN"), hi = db.headerPoint("$LIMMAX");
        box.add(lo.x, lo.y), box.add(hi.x, hi.y);
    }
    return box;
}

// Shows the window between two world corners, keeping the view's direction.
void zoomTo(DocumentImpl& doc, const AcGePoint3d& a, const AcGePoint3d& b) {
    View& v = doc.view;
    // The window's size is measured in display coordinates. Two equal corners would give a
    // zero-sized window, so it becomes 1 by 1 around that point.
    AcGePoint3d da = worldToDisplay(v, a, false), db = worldToDisplay(v, b, false);
    double w = std::fabs(da.x - db.x), h = std::fabs(da.y - db.y);
    if (w <= 0 && h <= 0) w = h = 1;
    // The display keeps its shape: the window is fitted inside it.
    double aspect = v.height > 0 ? v.width / v.height : 4.0 / 3.0;
    // With an aspect of 4/3, a window 400 wide and 100 high gives 400/(4/3) = 300 > 100. The
    // height therefore becomes 300 and the width 400, fitting the whole window. When the view's
    // height is 0, 4:3 is assumed.
    if (w / aspect > h) h = w / aspect;
    v.height = h;
    v.width = h * aspect;
    v.center = {(da.x + db.x) / 2, (da.y + db.y) / 2};
    writeActiveView(doc.db(), v);
}

void cmdZoom() {
    DocumentImpl* doc = session().docs->current();
    if (!doc) return;
    auto answer = session().ask("Specify corner of window or [All/Extents/Window] <Extents>: ");
    if (!answer) return;
    std::string a = upperAscii(*answer);
    // Enter, Extents and All, each with or without "_", all zoom to the drawing extents; All is
    // not told apart from Extents.
    if (a.empty() || a == "E" || a == "EXTENTS" || a == "_E" || a == "_EXTENTS" || a == "A" ||
        a == "ALL" || a == "_A" || a == "_ALL") {
        Box box = drawingExtents(doc->db());
        zoomTo(*doc, box.min, box.max);
        return;
    }
    std::optional<AcGePoint3d> first;
    // After W, the first corner is asked for. Otherwise the answer itself must be a point, and it
    // becomes the first corner.
    if (a == "W" || a == "WINDOW" || a == "_W" || a == "_WINDOW")
        first = askPoint("Specify first corner: ");
    else if (!(first = parsePoint(*answer))) {
        session().fail("ZOOM: unknown option \"" + *answer + "\"");
        return;
    }
    if (!first) return;
    auto second = askPoint("Specify opposite corner: ");
    if (!second) return;
    // Typed corners are user coordinates, converted to world coordinates here; drawingExtents
    // already gives world corners.
    zoomTo(*doc, userToWorld(doc->db(), *first, false), userToWorld(doc->db(), *second, false));
}

}  // namespace

bool saveDocument(SessionImpl& s, DocumentImpl& doc, const std::string& given) {
    // The path is made absolute first so that the document lookup and the lock check both see the
    // full path. A document may save over its own file but not over one open in another document.
    std::string path = absolutePath(given);
    if (DocumentImpl* other = s.docs->findByPath(path); other && other != &doc) {
        s.fail("Cannot save to " + path + ": it is open in another document");
        return false;
    }
    // The lock check is skipped for the file whose lock this document already holds.
    if (doc.fileLock().path() != path && fileLockedElsewhere(path)) {
        s.fail("Cannot save to " + path + ": the drawing is open in another program");
        return false;
    }
    // A CAD program keeps the drawing's extents current; the saved file records them.
    doc.db().updateExt(true);
    // On failure the modified flag is left set, so the drawing still counts as unsaved.
    if (doc.db().saveAs(path.c_str(), AcDb::kDHL_1027) != Acad::eOk) {
        s.fail("Cannot save " + doc.fileName() + ": " + doc.db().lastErrorMessage());
        return false;
    }
    doc.setModified(false);
    doc.followFile();
    return true;
}

// Each command is registered with its name as both its global and local name. QSAVE shares SAVE's
// function and EXIT shares QUIT's, and ZOOM is the only transparent one. addCommand's status is
// not checked, so a second call would only meet eDuplicateKey.
void registerBuiltinCommands(CommandStackImpl& stack) {
    const char* g = CommandStackImpl::kBuiltinGroup;
    struct Entry {
        const char* name;
        AcRxFunctionPtr fn;
        std::int32_t flags;
    };
    const Entry entries[] = {
        {"NEW", cmdNew, ACRX_CMD_SESSION},
        {"OPEN", cmdOpen, ACRX_CMD_SESSION},
        {"SAVE", cmdSave, ACRX_CMD_MODAL},
        {"QSAVE", cmdSave, ACRX_CMD_MODAL},
        {"SAVEAS", cmdSaveAs, ACRX_CMD_MODAL},
        {"CLOSE", cmdClose, ACRX_CMD_SESSION},
        {"SVGOUT", cmdSvgOut, ACRX_CMD_MODAL},
        {"PNGOUT", cmdPngOut, ACRX_CMD_MODAL},
        {"ZOOM", cmdZoom, ACRX_CMD_TRANSPARENT},
        {"ARXLOAD", cmdArxLoad, ACRX_CMD_SESSION},
        {"ARXUNLOAD", cmdArxUnload, ACRX_CMD_SESSION},
        {"QUIT", cmdQuit, ACRX_CMD_SESSION},
        {"EXIT", cmdQuit, ACRX_CMD_SESSION},
    };
    for (const Entry& e : entries)
        stack.addCommand(g, e.name, e.name, e.flags, e.fn, nullptr, -1, nullptr, nullptr);
}

}  // namespace arxhost
