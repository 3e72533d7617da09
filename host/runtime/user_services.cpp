// The plug-in interface's services for the user and the current document: the command
// line, prompts, files, colours, system variables, coordinates and the view.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "arxhost/aced.h"
#include "arxhost/color_index.h"
#include "arxhost/db.h"
#include "arxhost/dialog_frontend.h"
#include "arxhost/registry.h"
#include "db/tags.h"
#include "runtime/command_line.h"
#include "runtime/documents.h"
#include "runtime/services.h"
#include "runtime/session_impl.h"
#include "runtime/sysvars.h"

namespace fs = std::filesystem;

namespace arxhost {

// Prints the message framed by ** on a line of its own. In an interactive session with an input
// callback, it then waits for Enter and drops whatever was typed.
void showAlert(SessionImpl& session, std::string_view text) {
    session.print("\n** " + std::string(text) + " **\n");
    if (!session.options.batch && session.options.input)
        session.options.input("Press Enter to continue: ");
}

// The groups of one symbol table record, for tblsearch. `table` is matched without regard to case
// against the nine tables listed, and `name` is looked up in that table. False for an unknown
// table, a missing record, or when no groups remain.
bool tableRecordGroups(AcDbDatabase& db, std::string_view table, std::string_view name,
                       RbPtr& groups) {
    static const std::pair<const char*, AcDbObjectId (AcDbDatabase::*)() const> kTables[] = {
        {"LAYER", &AcDbDatabase::layerTableId},    {"LTYPE", &AcDbDatabase::linetypeTableId},
        {"VIEW", &AcDbDatabase::viewTableId},      {"STYLE", &AcDbDatabase::textStyleTableId},
        {"BLOCK", &AcDbDatabase::blockTableId},    {"UCS", &AcDbDatabase::UCSTableId},
        {"APPID", &AcDbDatabase::regAppTableId},   {"DIMSTYLE", &AcDbDatabase::dimStyleTableId},
        {"VPORT", &AcDbDatabase::viewportTableId},
    };
    AcDbObjectId tableId;
    for (const auto& [n, getter] : kTables)
        if (equalsIgnoringCase(n, table)) tableId = (db.*getter)();
    if (tableId.isNull()) return false;
    AcDbSymbolTable* t = nullptr;
    // The table is closed before the record's groups are read; only the record's id is needed from
    // it.
    if (acdbOpenObject(t, tableId, AcDb::kForRead) != Acad::eOk) return false;
    AcDbObjectId id;
    std::string key(name);
    Acad::ErrorStatus es = t->getAt(key.c_str(), id);
    t->close();
    ads_name en;
    if (es != Acad::eOk || acdbGetAdsName(en, id) != Acad::eOk) return false;
    RbPtr all(acdbEntGet(en));
    // tblsearch shows the record's data, not its place in the drawing.
    resbuf* tail = nullptr;
    groups.reset();
    // Each node is unlinked and then either released or appended to `groups`, so every node ends
    // up owned by exactly one of the two.
    for (resbuf* rb = all.get(); rb;) {
        resbuf* next = rb->rbnext;
        rb->rbnext = nullptr;
        int c = rb->restype;
        // Dropped groups: -1 entity name, 5 handle, 100 subclass markers, 102 and 360 reactor and
        // dictionary groups, 330 owner, and 105.
        bool skip = c == -1 || c == 5 || c == 100 || c == 102 || c == 330 || c == 360 || c == 105;
        if (skip) {
            acutRelRb(rb);
        } else if (tail) {
            tail->rbnext = rb;
            tail = rb;
        } else {
            groups.reset(rb);
            tail = rb;
        }
        rb = next;
    }
    // The nodes were handed on one by one above, so `all` must let go of the head without
    // releasing the chain.
    all.release();
    return groups != nullptr;
}

}  // namespace arxhost

using arxhost::currentDocument;
using arxhost::currentSession;

// Formats twice: once into nothing to learn the length, then into a string of that size. The
// va_list is copied because the first vsnprintf consumes it. Output goes through the session when
// there is one, else straight to stdout.
int acutPrintf(const char* format, ...) {
    arxhost::SessionImpl* s = currentSession();
    if (!format) return RTERROR;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    // vsnprintf writes n characters plus the terminator, which fits into the string's own
    // terminator slot.
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    if (n < 0) return RTERROR;
    if (s)
        s->print(text);
    else
        std::fwrite(text.data(), 1, text.size(), stdout);
    return RTNORM;
}

int acedPrompt(const char* text) {
    if (!text) return RTERROR;
    // The text is passed as the argument to %s, so any % in it is printed as is.
    return acutPrintf("%s", text);
}

int acedAlert(const char* text) {
    arxhost::SessionImpl* s = currentSession();
    if (!s || !text) return RTERROR;
    arxhost::showAlert(*s, text);
    return RTNORM;
}

int acedUsrBrk() {
    arxhost::SessionImpl* s = currentSession();
    // exchange clears the flag, so each break is reported only once.
    return s && s->userBreak.exchange(false) ? 1 : 0;
}

// The answer is copied with its terminator. One that does not fit is cut to size-1 characters and
// gives RTINPUTTRUNCATED, so size 4 and "hello" give "hel". No answer gives RTCAN.
int acedGetString(int allowSpaces, const char* prompt, char* result, std::size_t size) {
    arxhost::SessionImpl* s = currentSession();
    if (!s || !result || size == 0) return RTERROR;
    auto answer = s->ask(prompt ? prompt : "", allowSpaces != 0);
    if (!answer) return RTCAN;
    if (answer->size() >= size) {
        std::memcpy(result, answer->data(), size - 1);
        result[size - 1] = '\0';
        return RTINPUTTRUNCATED;
    }
    std::memcpy(result, answer->c_str(), answer->size() + 1);
    return RTNORM;
}

int acedFindFile(const char* name, char* result, std::size_t size) {
    std::string path;
    if (!name || !result || !arxhost::findSupportFile(currentDocument(), name, path))
        return RTERROR;
    // Unlike acedGetString, a path too long for the buffer is an error rather than being cut
    // short.
    if (path.size() >= size) return RTERROR;
    std::memcpy(result, path.c_str(), path.size() + 1);
    return RTNORM;
}

// Swaps the low and high bytes of the host's colour, so 0x112233 becomes 0x332211.
std::uint32_t acedGetRGB(int colorIndex) {
    std::uint32_t rgb = arxhostColorIndexToRgb(colorIndex);
    // The interface hands colours over as 0x00BBGGRR.
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// The front end in use shows the drawings (a window redraws its views; the terminal and
// scripts have nothing to redraw).
void acedUpdateDisplay() { arxhost::frontEnd().updateDisplay(); }

// Copies the type and value into the caller's buffer and leaves its rbnext as it was; status codes
// from SysVars::get pass through unchanged.
int acedGetVar(const char* name, resbuf* result) {
    arxhost::SessionImpl* s = currentSession();
    if (!s || !name || !result) return RTERROR;
    arxhost::RbPtr value;
    int status = s->sysvars->get(name, currentDocument(), value);
    if (status != RTNORM) return status;
    result->restype = value->restype;
    result->resval = value->resval;
    // The text now belongs to the caller's buffer.
    if (value->restype == RTSTR) value->resval.rstring = nullptr;
    return RTNORM;
}

int acedSetVar(const char* name, const resbuf* value) {
    arxhost::SessionImpl* s = currentSession();
    if (!s || !name || !value) return RTERROR;
    return s->sysvars->set(name, currentDocument(), *value);
}

namespace {

enum class Space { World, User, Display, PaperDisplay, Extrusion };

// Reads a transformation space from a trans argument. A short from 0 to 3 names world, user,
// display or paper display. A 3D point is an extrusion normal and must not be zero. An entity name
// uses the entity's group 210, or (0,0,1) when it has none. Any other type fails.
bool spaceOf(const resbuf* rb, Space& space, AcGeVector3d& normal) {
    if (!rb) return false;
    switch (rb->restype) {
        case RTSHORT:
            if (rb->resval.rint < 0 || rb->resval.rint > 3) return false;
            space = static_cast<Space>(rb->resval.rint);
            return true;
        case RT3DPOINT:
            space = Space::Extrusion;
            normal = {rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]};
            return normal.length() > 0;
        case RTENAME: {
            space = Space::Extrusion;
            normal = {0, 0, 1};
            arxhost::RbPtr groups(acdbEntGet(rb->resval.rlname));
            if (!groups) return false;
            // When there are several 210 groups, the last one wins.
            for (const resbuf* g = groups.get(); g; g = g->rbnext)
                if (g->restype == 210)
                    normal = {g->resval.rpoint[0], g->resval.rpoint[1], g->resval.rpoint[2]};
            return true;
        }
    }
    return false;
}

}  // namespace

// Every conversion passes through world coordinates: `from` into world, then world into `to`. A
// nonzero disp treats the point as a displacement.
int acedTrans(const ads_point point, const resbuf* from, const resbuf* to, int disp,
              ads_point result) {
    arxhost::DocumentImpl* doc = currentDocument();
    Space a, b;
    AcGeVector3d na, nb;
    if (!doc || !point || !result || !spaceOf(from, a, na) || !spaceOf(to, b, nb)) return RTERROR;
    bool d = disp != 0;
    AcGePoint3d p(point[0], point[1], point[2]);
    // Through world coordinates; paper-space display is model-space display here, as the
    // host has no paper-space viewports.
    switch (a) {
        case Space::User:
            p = arxhost::userToWorld(doc->db(), p, d);
            break;
        case Space::Display:
        case Space::PaperDisplay:
            p = arxhost::displayToWorld(doc->view, p, d);
            break;
        case Space::Extrusion:
            p = arxhost::extrusionToWorld(na, p);
            break;
        case Space::World:
            break;
    }
    switch (b) {
        case Space::User:
            p = arxhost::worldToUser(doc->db(), p, d);
            break;
        case Space::Display:
        case Space::PaperDisplay:
            p = arxhost::worldToDisplay(doc->view, p, d);
            break;
        case Space::Extrusion:
            p = arxhost::worldToExtrusion(nb, p);
            break;
        case Space::World:
            break;
    }
    result[0] = p.x;
    result[1] = p.y;
    result[2] = p.z;
    return RTNORM;
}

// Takes a model-space view record into the document's view. Tag codes: 40 and 41 size, 10 and 20
// centre, 11/21/31 direction, 12/22/32 target, 42 lens, 43 and 44 clipping, 50 twist and 71 mode.
// Missing size, centre and lens keep the current values; the others fall back to fixed defaults.
Acad::ErrorStatus acedSetCurrentView(AcDbViewTableRecord* view, AcDbViewport* pVp) {
    arxhost::DocumentImpl* doc = currentDocument();
    if (!doc) return Acad::eNoDatabase;
    // Only model space has views here: no viewport, no paper-space view.
    if (!view || pVp || view->isPaperspaceView()) return Acad::eInvalidInput;
    const arxhost::db::TagBuffer& t = static_cast<const AcDbObject*>(view)->tags();
    // Reads a tag as a number with atof, or `dflt` when the record has no such tag.
    auto real = [&](int code, double dflt) {
        int i = t.find(code);
        return i < 0 ? dflt : std::atof(t.tags[static_cast<std::size_t>(i)].value.c_str());
    };
    arxhost::View v = doc->view;
    v.height = real(40, v.height);
    v.width = real(41, v.width);
    // The checks run on a copy, so a rejected view leaves the document's view as it was.
    if (v.height <= 0 || v.width <= 0) return Acad::eInvalidInput;
    v.center = {real(10, v.center.x), real(20, v.center.y)};
    v.direction = {real(11, 0), real(21, 0), real(31, 1)};
    if (v.direction.length() == 0) return Acad::eInvalidInput;
    v.target = {real(12, 0), real(22, 0), real(32, 0)};
    v.lensLength = real(42, v.lensLength);
    v.frontZ = real(43, 0);
    v.backZ = real(44, 0);
    // Tag 50 is in degrees and the view holds radians, so 90 becomes about 1.5708.
    v.twist = real(50, 0) * 3.14159265358979323846 / 180.0;
    v.mode = static_cast<int>(real(71, 0));
    doc->view = v;
    // The new view is also written back as the drawing's active view.
    arxhost::writeActiveView(doc->db(), v);
    return Acad::eOk;
}
