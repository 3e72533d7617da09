/*
 * Runs dialogs and pickers on text streams. render prints each visible control as one line, and
 * serve reads one action, parses and performs it with the shared script helpers, then redraws
 * unless the window ended or the action only queued a picker answer. runModal repeats serve until
 * the window ends, dies or the input runs out, while pump serves one line to the newest visible
 * modeless window only when input is already waiting. The pickers first take answers queued in
 * answers_ by earlier actions and only then prompt, so a file name can be typed before the click
 * that asks for it.
 */
#include "console_frontend.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "arxhost/adscodes.h"
#include "scripted_frontend.h"

namespace arxhost {
namespace {

// "&Old drawing" is shown as "Old drawing": keyboard mnemonics mean nothing here.
std::string label(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone trailing '&' is kept, and "a&&b" gives "a&b": the skip lands on the second '&',
        // which is then appended.
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// Sums up what an owner-drawn control paints: its fill colour and its edge.
class SummaryCanvas : public Canvas {
  public:
    std::string text;
    // Each fill appends its colour as " #rrggbb" in hex; the rectangle is not reported.
    void fillRect(const Rect&, Rgb c) override {
        char colour[16];
        std::snprintf(colour, sizeof colour, " #%02x%02x%02x", c.red, c.green, c.blue);
        text += colour;
    }
    void drawEdge(const Rect&, Edge e) override {
        text += e == Edge::Raised ? " raised" : " sunken";
    }
};

constexpr const char* kHelp =
    "actions: set ID TEXT | check ID | uncheck ID | radio ID | click ID | focus ID |\n"
    "         ok | cancel | enter | escape | close | help | show\n"
    "         file PATH|cancel, folder PATH|cancel, color N|cancel (answers typed ahead)\n";

}  // namespace

ConsoleFrontEnd::ConsoleFrontEnd(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

void ConsoleFrontEnd::render(ArxWindow& w) {
    out_ << "== " << w.caption << " ==" << (w.enabled ? "" : " (disabled)") << '\n';
    for (const auto& c : w.controls) {
        if (!c.visible) continue;
        std::string line;
        // A control without an id shows an empty "[]" tag.
        const std::string id = c.form.id == kNoControlId ? "" : std::to_string(c.form.id);
        switch (c.form.kind) {
            case ControlKind::Button:
                line = "[" + id + "] <" + label(c.text) + ">" +
                       (c.form.has(kDefaultButton) ? " (default)" : "");
                // Owner-drawn buttons are painted into a SummaryCanvas so the line can name their
                // fill colours and edges.
                if (c.form.has(kOwnerDraw)) {
                    SummaryCanvas canvas;
                    w.paint(c.form.id, canvas, false);
                    line += canvas.text;
                }
                break;
            case ControlKind::CheckBox:
                line = "[" + id + "] [" + (c.check ? "x" : " ") + "] " + label(c.text);
                break;
            case ControlKind::Radio:
                line = "[" + id + "] (" + (c.check ? "*" : " ") + ") " + label(c.text);
                break;
            case ControlKind::Edit:
                line = "[" + id + "] " + quoted(c.text);
                break;
            case ControlKind::GroupBox:
                line = "-- " + label(c.text) + " --";
                break;
            case ControlKind::Progress: {
                // The bar is 20 cells wide and the span is taken in long long so high - low cannot
                // overflow; with low 0, high 200 and position 50, done is 50*20/200 = 5, giving
                // five '#' and fifteen '.'. An empty or inverted range shows no progress.
                const long long span = static_cast<long long>(c.high) - c.low;
                const long long done =
                    span > 0 ? (static_cast<long long>(c.position) - c.low) * 20 / span : 0;
                line =
                    "[" + id + "] [" + std::string(done, '#') + std::string(20 - done, '.') + "]";
                break;
            }
            case ControlKind::Picture:
                line = "(picture " + std::to_string(c.form.image) + ")";
                break;
            case ControlKind::Static:
                line = (id.empty() ? "" : "[" + id + "] ") + label(c.text);
                break;
        }
        if (!c.enabled) line += " (disabled)";
        // The arrow marks the focused control; id 0 never gets it.
        if (c.form.id == w.focus && c.form.id != 0) line += " <-";
        out_ << "  " << line << '\n';
    }
    out_ << std::flush;
}

bool ConsoleFrontEnd::readLine(const std::string& prompt, std::string& line) {
    out_ << prompt << std::flush;
    if (!std::getline(in_, line)) {
        // End of input still ends the prompt's line so later output starts cleanly.
        out_ << '\n';
        return false;
    }
    return true;
}

bool ConsoleFrontEnd::serve(ArxWindow& w) {
    std::string line;
    if (!readLine(w.caption + "> ", line)) return false;
    std::vector<std::string> words;
    std::string error;
    // A line that cannot be split reports the error and keeps serving; only end of input returns
    // false.
    if (!splitScriptLine(line, words, error)) {
        out_ << error << '\n';
        return true;
    }
    if (words.empty()) return true;
    if (words[0] == "show") {
        render(w);
        return true;
    }
    if (words[0] == "?") {
        out_ << kHelp;
        return true;
    }
    ScriptAction action;
    if (!parseScriptAction(words, 0, action, error) ||
        !performAction(w, action, answers_, nullptr, error)) {
        out_ << error << '\n';
        return true;
    }
    // No redraw after an action that ended or destroyed the window, or one that only typed a
    // picker answer ahead.
    if (w.alive() && !w.ended && !isAnswerVerb(action.verb)) render(w);
    return true;
}

void ConsoleFrontEnd::runModal(ArxWindow& w) {
    render(w);
    out_ << "(type ? for the actions)\n";
    while (w.alive() && !w.ended) {
        // End of input leaves the window neither ended nor destroyed; doModal then cancels it.
        if (!serve(w)) return;
    }
}

bool ConsoleFrontEnd::inputWaiting() {
    // Characters already buffered count as waiting input. Only std::cin is also polled on its
    // descriptor, with a zero timeout so pump never blocks; any other stream with nothing buffered
    // has no input waiting.
    if (in_.rdbuf()->in_avail() > 0) return true;
    if (&in_ != &std::cin) return false;
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    return ::poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN);
}

void ConsoleFrontEnd::pump() {
    // Input typed while a modeless window is up goes to the newest one.
    HWND target = nullptr;
    // The last visible modeless window in openWindows order wins.
    for (HWND w : openWindows()) {
        if (!w->modal && w->visible) target = w;
    }
    if (target && inputWaiting()) serve(*target);
}

int ConsoleFrontEnd::messageBox(const MessageBoxRequest& r) {
    out_ << "** " << r.caption << " **\n" << r.text << '\n';
    // The low four bits pick the button set; any set other than OK, OK/Cancel and Yes/No is asked
    // as yes/no/cancel.
    const unsigned buttons = r.type & 0x0F;
    std::string line;
    if (buttons == MB_OK) return readLine("[OK] ", line) ? IDOK : 0;
    const char* prompt = buttons == MB_OKCANCEL ? "ok/cancel? "
                         : buttons == MB_YESNO  ? "yes/no? "
                                                : "yes/no/cancel? ";
    // Replies that do not fit the button set prompt again; end of input gives 0.
    while (readLine(prompt, line)) {
        if (line == "ok" && buttons == MB_OKCANCEL) return IDOK;
        if (line == "yes" && buttons != MB_OKCANCEL) return IDYES;
        if (line == "no" && buttons != MB_OKCANCEL) return IDNO;
        if (line == "cancel" && buttons != MB_YESNO) return IDCANCEL;
    }
    return 0;
}

namespace {

// The queue must not be empty. A cancel answer gives RTCAN and leaves value untouched.
int takeAnswer(std::vector<std::string>& queue, std::string& value) {
    const std::string a = queue.front();
    queue.erase(queue.begin());
    if (a == kCancelAnswer) return RTCAN;
    value = a;
    return RTNORM;
}

}  // namespace

int ConsoleFrontEnd::pickFile(const FileRequest& r, std::string& path) {
    if (!answers_.files.empty()) return takeAnswer(answers_.files, path);
    std::string line;
    out_ << "** " << r.title << " **\n";
    if (!readLine("file [" + r.defaultName + "] (empty line cancels, . takes the default): ", line))
        return RTNONE;
    if (line.empty()) return RTCAN;
    path = line == "." ? r.defaultName : line;
    return RTNORM;
}

int ConsoleFrontEnd::pickFolder(const std::string& title, std::string& folder) {
    if (!answers_.folders.empty()) return takeAnswer(answers_.folders, folder);
    std::string line;
    out_ << "** " << title << " **\n";
    if (!readLine("folder (empty line cancels): ", line)) return RTNONE;
    if (line.empty()) return RTCAN;
    folder = line;
    return RTNORM;
}

int ConsoleFrontEnd::pickColor(int initialIndex, bool allowByLayerBlock, int& chosen) {
    std::string value;
    if (!answers_.colours.empty()) {
        const int status = takeAnswer(answers_.colours, value);
        if (status == RTNORM) chosen = std::atoi(value.c_str());
        return status;
    }
    const std::string range = allowByLayerBlock ? "0-256" : "1-255";
    std::string line;
    while (readLine(
        "colour index " + range + " [" + std::to_string(initialIndex) + "] (empty line cancels): ",
        line)) {
        if (line.empty()) return RTCAN;
        char* end = nullptr;
        // The whole line must be a decimal number inside the range: 0-256 when ByLayer and ByBlock
        // are allowed, else 1-255. "300" or "7x" prints the complaint and asks again.
        const long v = std::strtol(line.c_str(), &end, 10);
        if (*end == '\0' && v >= (allowByLayerBlock ? 0 : 1) &&
            v <= (allowByLayerBlock ? 256 : 255)) {
            chosen = static_cast<int>(v);
            return RTNORM;
        }
        out_ << "not a colour index\n";
    }
    return RTNONE;
}

void ConsoleFrontEnd::programStarted(const ProgramStart& s) {
    // Only a failed start is reported.
    if (!s.error.empty()) out_ << s.what << ": " << s.error << '\n';
}

}  // namespace arxhost
