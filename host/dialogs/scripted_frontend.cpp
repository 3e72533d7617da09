/*
 * Answers dialogs, pickers and message boxes from a parsed script, and writes every event as a
 * line of a record. runModal runs a modal dialog's block at once. windowCreated queues a modeless
 * window's block, and pump runs it once the window has counted down its turns. Each block serves
 * one run, taken in file order through used_. Showing or redrawing a window snapshots its visible
 * controls and owner-drawn paint. Pickers and message boxes take their answers from the front of
 * the queues in answers_. Every line goes through add, which keeps it in record_ and copies it to
 * the transcript when one is open.
 */
#include "scripted_frontend.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "arxhost/adscodes.h"
#include "arxhost/dialogs.h"

namespace arxhost {
namespace {

// Writes every paint call into the record.
class RecordingCanvas : public Canvas {
  public:
    // lines is held by reference, so the vector must outlive the canvas.
    RecordingCanvas(int id, std::vector<std::string>& lines) : id_(id), lines_(lines) {}
    void fillRect(const Rect& r, Rgb c) override {
        char colour[8];
        // The colour buffer holds seven characters plus the null. For example, red 255, green 0
        // and blue 16 give "#ff0010".
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", c.red, c.green, c.blue);
        lines_.push_back("paint " + std::to_string(id_) + " fill " + rectText(r) + " " + colour);
    }
    void drawEdge(const Rect& r, Edge e) override {
        lines_.push_back("paint " + std::to_string(id_) + " edge " + rectText(r) +
                         (e == Edge::Raised ? " raised" : " sunken"));
    }

  private:
    static std::string rectText(const Rect& r) {
        return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) +
               " " + std::to_string(r.height);
    }
    int id_;
    std::vector<std::string>& lines_;
};

// Results other than IDOK and IDCANCEL are written as plain numbers.
std::string resultName(int result) {
    switch (result) {
        case IDOK:
            return "OK";
        case IDCANCEL:
            return "Cancel";
        default:
            return std::to_string(result);
    }
}

// A progress bar shows its range and position, a picture shows its image number, and every other
// control shows its quoted text. The checked, default and disabled marks follow in that order.
std::string controlLine(const ControlState& c) {
    std::string line = "  " + std::string(controlKindName(c.form.kind));
    if (c.form.id != kNoControlId) line += " " + std::to_string(c.form.id);
    if (c.form.kind == ControlKind::Progress) {
        line += " " + std::to_string(c.low) + ".." + std::to_string(c.high) + " at " +
                std::to_string(c.position);
    } else if (c.form.kind == ControlKind::Picture) {
        line += " image " + std::to_string(c.form.image);
    } else {
        line += " " + quoted(c.text);
    }
    if ((c.form.kind == ControlKind::CheckBox || c.form.kind == ControlKind::Radio) && c.check)
        line += " checked";
    if (c.form.has(kDefaultButton)) line += " default";
    if (!c.enabled) line += " disabled";
    return line;
}

}  // namespace

// The escapes are the ones splitScriptLine reads back, so a quoted word in the record stays one
// word: a"b becomes "a\"b".
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        if (ch == '"' || ch == '\\')
            out += std::string("\\") + ch;
        else if (ch == '\n')
            out += "\\n";
        else if (ch == '\t')
            out += "\\t";
        else
            out += ch;
    }
    return out + "\"";
}

// used_ has one flag per block. Answers outside blocks are queued in file order.
ScriptedFrontEnd::ScriptedFrontEnd(DialogScript script)
    : blocks_(std::move(script.blocks)),
      used_(blocks_.size(), false),
      transcriptPath_(std::move(script.transcript)) {
    for (const auto& a : script.answers) answers_.add(a);
}

// With no transcript path there is nothing to open, and the call succeeds. An existing file is
// truncated.
bool ScriptedFrontEnd::openTranscript(std::string& error) {
    if (transcriptPath_.empty()) return true;
    transcript_.open(transcriptPath_, std::ios::out | std::ios::trunc);
    if (!transcript_) {
        error = "cannot write the transcript " + transcriptPath_;
        return false;
    }
    return true;
}

std::size_t ScriptedFrontEnd::unusedBlocks() const {
    std::size_t n = 0;
    for (bool u : used_) n += !u;
    return n;
}

void ScriptedFrontEnd::add(const std::string& line) {
    record_.push_back(line);
    // Each line is flushed at once, so the transcript is complete up to the last event even if the
    // process stops.
    if (transcript_.is_open()) transcript_ << line << '\n' << std::flush;
}

// Hidden controls are left out of the snapshot. Owner-drawn controls are painted in their
// unpressed state.
void ScriptedFrontEnd::snapshot(ArxWindow& w, const char* event) {
    add("dialog " + std::to_string(w.templateId) + " " + quoted(w.caption) + " " + event);
    for (const auto& c : w.controls) {
        if (c.visible) add(controlLine(c));
    }
    // Owner-drawn controls are painted whenever the window is drawn.
    for (const auto& c : w.controls) {
        if (!c.visible || !c.form.has(kOwnerDraw)) continue;
        std::vector<std::string> lines;
        RecordingCanvas canvas(c.form.id, lines);
        w.paint(c.form.id, canvas, false);
        for (const auto& l : lines) add("  " + l);
    }
}

// The first unused block that matches both id and kind is copied out and marked used, so two runs
// of the same dialog use two blocks in file order.
bool ScriptedFrontEnd::takeBlock(int dialogId, bool modeless, ScriptBlock& block) {
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        if (!used_[i] && blocks_[i].dialogId == dialogId && blocks_[i].modeless == modeless) {
            used_[i] = true;
            block = blocks_[i];
            return true;
        }
    }
    return false;
}

// The first action that finds the window closed records one error and stops the block. Other
// failures are recorded, and the actions after them still run. Paint lines are added even when an
// action fails.
void ScriptedFrontEnd::runActions(ArxWindow& w, const ScriptBlock& block) {
    const int id = w.templateId;
    for (const auto& action : block.actions) {
        if (!w.alive() || w.ended) {
            // A later action of a closed window is a script mistake too.
            const std::string text = "script line " + std::to_string(action.line) + ": dialog " +
                                     std::to_string(id) + " is already closed";
            errors_.push_back(text);
            note(text);
            return;
        }
        std::vector<std::string> lines;
        // Only a paint action gives the canvas the control id, so its record lines name that
        // control.
        RecordingCanvas canvas(action.verb == "paint" ? std::atoi(action.args[0].c_str()) : 0,
                               lines);
        std::string why;
        const bool ok = performAction(w, action, answers_, &canvas, why);
        for (const auto& l : lines) add(l);
        if (!ok) {
            const std::string text = "script line " + std::to_string(action.line) + ": dialog " +
                                     std::to_string(id) + ": " + why;
            errors_.push_back(text);
            note(text);
        }
    }
}

void ScriptedFrontEnd::runModal(ArxWindow& w) {
    ScriptBlock block;
    // A modal dialog with no matching block is left running with nothing done to it.
    if (!takeBlock(w.templateId, false, block)) return;
    runActions(w, block);
    if (w.ended) add("dialog " + std::to_string(w.templateId) + " ended " + resultName(w.result));
}

// Turns count down only while a window is alive and visible. With after 2, the first pump goes
// from 2 to 1, and the second reaches 0 and runs the block.
void ScriptedFrontEnd::pump() {
    // Actions may create or destroy windows, so take due entries out first.
    std::vector<Pending> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->window->alive() && it->window->visible && --it->turns <= 0) {
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& p : due) {
        // An earlier entry's actions may have closed this window.
        bool open = false;
        // The window is looked up among the open windows instead of being asked, because an
        // earlier entry may already have destroyed it.
        for (HWND w : openWindows()) open = open || w == p.window;
        if (open) runActions(*p.window, p.block);
    }
}

// The block is taken when the window is created, so a modeless dialog created twice uses two
// blocks.
void ScriptedFrontEnd::windowCreated(ArxWindow& w) {
    if (w.modal) return;
    ScriptBlock block;
    if (takeBlock(w.templateId, true, block)) pending_.push_back({&w, block.afterTurns, block});
}

void ScriptedFrontEnd::windowShown(ArxWindow& w) { snapshot(w, "shown"); }

void ScriptedFrontEnd::windowRedrawn(ArxWindow& w) { snapshot(w, "redrawn"); }

void ScriptedFrontEnd::windowDestroyed(ArxWindow& w) {
    if (!w.modal) add("dialog " + std::to_string(w.templateId) + " destroyed");
    // Pending entries for the window are dropped, so pump never reaches a destroyed window.
    std::erase_if(pending_, [&w](const Pending& p) { return p.window == &w; });
}

int ScriptedFrontEnd::messageBox(const MessageBoxRequest& r) {
    std::string icon;
    // Only the icon bits are looked at, and a value outside the four listed cases adds no icon.
    switch (r.type & 0xF0) {
        case MB_ICONERROR:
            icon = " error";
            break;
        case MB_ICONWARNING:
            icon = " warning";
            break;
        case MB_ICONINFORMATION:
            icon = " information";
            break;
        case MB_ICONQUESTION:
            icon = " question";
            break;
    }
    // Any owner other than the main window is read as a dialog window through its templateId.
    const std::string owner = r.owner == adsw_acadMainWnd()
                                  ? std::string("main window")
                                  : "dialog " + std::to_string(r.owner->templateId);
    add("message " + quoted(r.caption) + icon + " owner " + owner + ": " + quoted(r.text));
    const unsigned buttons = r.type & 0x0F;
    // A box with OK alone needs no decision: the person reads it and presses OK.
    if (buttons == MB_OK) return IDOK;
    // Returning 0 leaves the answer to arxhostMessageBox, which reports the box and cancels it.
    if (answers_.messages.empty()) return 0;
    const std::string a = answers_.messages.front();
    answers_.messages.erase(answers_.messages.begin());
    add("  answered " + a);
    // Any answer other than ok, yes or no becomes IDCANCEL. Parsing allows only cancel as the
    // other answer.
    return a == "ok" ? IDOK : a == "yes" ? IDYES : a == "no" ? IDNO : IDCANCEL;
}

int ScriptedFrontEnd::pickFile(const FileRequest& r, std::string& path) {
    std::string line = "file dialog " + quoted(r.title) + " default " + quoted(r.defaultName);
    if (answers_.files.empty()) {
        add(line + " -> no answer");
        // RTNONE means the queue has run dry. acedGetFileD reports it and turns it into a cancel.
        return RTNONE;
    }
    const std::string a = answers_.files.front();
    answers_.files.erase(answers_.files.begin());
    if (a == kCancelAnswer) {
        add(line + " -> cancel");
        return RTCAN;
    }
    add(line + " -> " + quoted(a));
    path = a;
    return RTNORM;
}

int ScriptedFrontEnd::pickFolder(const std::string& title, std::string& folder) {
    std::string line = "folder chooser " + quoted(title);
    if (answers_.folders.empty()) {
        add(line + " -> no answer");
        return RTNONE;
    }
    const std::string a = answers_.folders.front();
    answers_.folders.erase(answers_.folders.begin());
    if (a == kCancelAnswer) {
        add(line + " -> cancel");
        return RTCAN;
    }
    add(line + " -> " + quoted(a));
    folder = a;
    return RTNORM;
}

int ScriptedFrontEnd::pickColor(int initialIndex, bool allowByLayerBlock, int& chosen) {
    std::string line = "colour dialog " + std::to_string(initialIndex) +
                       (allowByLayerBlock ? " with by-layer and by-block" : "");
    if (answers_.colours.empty()) {
        add(line + " -> no answer");
        return RTNONE;
    }
    const std::string a = answers_.colours.front();
    answers_.colours.erase(answers_.colours.begin());
    if (a == kCancelAnswer) {
        add(line + " -> cancel");
        return RTCAN;
    }
    add(line + " -> " + a);
    // The answer was range-checked when it was parsed, and arxhostColorDialog checks the result
    // again against the allowed range.
    chosen = std::atoi(a.c_str());
    return RTNORM;
}

void ScriptedFrontEnd::programStarted(const ProgramStart& s) {
    add(s.what + " " + quoted(s.program) + " " + quoted(s.argument) +
        (s.error.empty() ? std::string() : " failed: " + s.error));
}

void ScriptedFrontEnd::note(const std::string& text) {
    add("note: " + text);
    // The note is recorded here and also passed to the base class.
    FrontEnd::note(text);
}

}  // namespace arxhost
