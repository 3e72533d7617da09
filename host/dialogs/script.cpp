/*
 * Turns dialog-script text into blocks of actions, a queue of picker and message answers, and
 * settings for the transcript, viewer and browser, and carries out single actions on a window.
 * parseDialogScript cuts the text into lines, and splitScriptLine breaks each line into words.
 * Block, end and setting lines are handled in parseDialogScript itself, and every other line goes
 * to parseScriptAction, which checks it against the kActions table. At run time performAction maps
 * each verb onto an ArxWindow call, and answer verbs go into PickerAnswers queues that the pickers
 * take from front to back.
 */
#include "script.h"

#include <cerrno>
#include <cstdlib>

namespace arxhost {
namespace {

// The whole word must be a decimal number, so "" and "12x" fail. The bounds check on long is
// needed where long is wider than int.
bool toInt(const std::string& s, int& value) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L) return false;
    value = static_cast<int>(v);
    return true;
}

struct VerbForm {
    const char* verb;
    const char* args;  // one letter per argument: i whole number, t text; ? optional
};

// The lookup scans every entry and keeps the last match, so each verb is listed once.
constexpr VerbForm kActions[] = {
    {"set", "it"},   {"check", "i"},   {"uncheck", "i"}, {"radio", "i"}, {"click", "i"},
    {"focus", "i"},  {"paint", "i?t"}, {"move", "ii"},   {"ok", ""},     {"cancel", ""},
    {"escape", ""},  {"enter", ""},    {"close", ""},    {"help", ""},   {"file", "t"},
    {"folder", "t"}, {"color", "t"},   {"answer", "t"},
};

}  // namespace

// Blanks are space, tab and carriage return. A # ends the line only where a word would start, so
// "a#b" stays one word. A closing quote ends a word even with no blank after it: "ab"cd gives the
// words ab and cd, and "" gives an empty word.
bool splitScriptLine(std::string_view line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        const char ch = line[i];
        if (ch == ' ' || ch == '\t' || ch == '\r') {
            ++i;
            continue;
        }
        if (ch == '#') break;
        std::string word;
        if (ch == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size()) {
                    c = line[i++];
                    c = c == 'n' ? '\n' : c == 't' ? '\t' : c;
                }
                word += c;
            }
            if (!closed) {
                error = "a quoted text is not closed";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

bool isAnswerVerb(const std::string& verb) {
    return verb == "file" || verb == "folder" || verb == "color" || verb == "answer";
}

bool parseScriptAction(const std::vector<std::string>& words, int line, ScriptAction& action,
                       std::string& error) {
    if (words.empty()) {
        error = "no action";
        return false;
    }
    const VerbForm* form = nullptr;
    for (const auto& f : kActions) {
        if (words[0] == f.verb) form = &f;
    }
    if (!form) {
        error = "unknown action \"" + words[0] + "\"";
        return false;
    }
    // A '?' makes the arguments after it optional.
    std::size_t need = 0;
    // For "i?t", the i sets most and need to 1, the ? turns on optional, and the t raises only
    // most to 2, so paint takes 1 or 2 arguments.
    std::size_t most = 0;
    bool optional = false;
    for (const char* p = form->args; *p; ++p) {
        if (*p == '?') {
            optional = true;
            continue;
        }
        ++most;
        if (!optional) need = most;
    }
    const std::size_t given = words.size() - 1;
    if (given < need || given > most) {
        // For example, "move 3" gives: "move" takes 2 arguments.
        error = "\"" + words[0] + "\" takes " + std::to_string(need) +
                (most != need ? " or " + std::to_string(most) : std::string()) + " argument" +
                (most == 1 ? "" : "s");
        return false;
    }
    std::size_t at = 1;
    // Only the arguments marked i are checked here. The t arguments are checked below, verb by
    // verb.
    for (const char* p = form->args; *p && at < words.size(); ++p) {
        if (*p == '?') continue;
        int ignored = 0;
        if (*p == 'i' && !toInt(words[at], ignored)) {
            error = "\"" + words[at] + "\" is not a whole number";
            return false;
        }
        ++at;
    }
    const std::string& verb = words[0];
    // words[1] always exists here, because color takes exactly one argument. The text is either
    // cancel or a number from 0 to 256.
    if (verb == "color" && words[1] != "cancel") {
        int index = 0;
        if (!toInt(words[1], index) || index < 0 || index > 256) {
            error = "a colour is an index 0 to 256 or cancel";
            return false;
        }
    }
    if (verb == "answer" && words[1] != "ok" && words[1] != "cancel" && words[1] != "yes" &&
        words[1] != "no") {
        error = "a message box answer is ok, cancel, yes or no";
        return false;
    }
    // A second paint argument is only allowed when it is "pressed".
    if (verb == "paint" && words.size() == 3 && words[2] != "pressed") {
        error = "paint takes a control id and optionally \"pressed\"";
        return false;
    }
    action.verb = verb;
    action.args.assign(words.begin() + 1, words.end());
    action.line = line;
    return true;
}

// The result is built in a local, so on failure script stays untouched. The loop runs while start
// <= size, so a last line with no newline is still read, and text ending in a newline yields an
// empty final line that is skipped. Line numbers start at 1.
bool parseDialogScript(std::string_view text, DialogScript& script, std::string& error) {
    DialogScript result;
    ScriptBlock* block = nullptr;
    int lineNo = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        std::vector<std::string> words;
        std::string why;
        auto bad = [&](const std::string& reason) {
            error = "line " + std::to_string(lineNo) + ": " + reason;
            return false;
        };
        if (!splitScriptLine(line, words, why)) return bad(why);
        if (words.empty()) continue;
        const std::string& verb = words[0];
        // A dialog line takes only an id. A modeless line may add "after N" with N at least 1. A
        // new block line while another block is still open just starts the new block.
        if (verb == "dialog" || verb == "modeless") {
            ScriptBlock b;
            b.modeless = verb == "modeless";
            b.line = lineNo;
            const bool shapeOk =
                b.modeless ? (words.size() == 2 || words.size() == 4) : words.size() == 2;
            if (!shapeOk || !toInt(words[1], b.dialogId))
                return bad(b.modeless ? "modeless takes a dialog id and optionally after N"
                                      : "dialog takes a dialog id");
            if (words.size() == 4 &&
                (words[2] != "after" || !toInt(words[3], b.afterTurns) || b.afterTurns < 1))
                return bad("modeless takes a dialog id and optionally after N (N at least 1)");
            result.blocks.push_back(std::move(b));
            // block is taken after the push, so it points at the element just added.
            block = &result.blocks.back();
            continue;
        }
        if (verb == "end") {
            if (!block) return bad("end without dialog");
            block = nullptr;
            continue;
        }
        // These settings belong outside blocks, and a later line of the same kind overrides an
        // earlier one.
        if (verb == "transcript" || verb == "viewer" || verb == "browser") {
            if (block) return bad(verb + " belongs outside dialog blocks");
            if (words.size() != 2) return bad(verb + " takes one text");
            (verb == "transcript" ? result.transcript
             : verb == "viewer"   ? result.viewer
                                  : result.browser) = words[1];
            continue;
        }
        ScriptAction action;
        if (!parseScriptAction(words, lineNo, action, why)) return bad(why);
        // Inside a block every action, answers included, is queued only when the block runs.
        // Outside a block only answer verbs are allowed, and they form the global queue.
        if (block)
            block->actions.push_back(std::move(action));
        else if (isAnswerVerb(action.verb))
            result.answers.push_back(std::move(action));
        else
            return bad("\"" + verb + "\" belongs inside a dialog block");
    }
    script = std::move(result);
    return true;
}

void PickerAnswers::add(const ScriptAction& answer) {
    // A cancel becomes kCancelAnswer for files, folders and colours. Message answers keep the word
    // as given, because messageBox maps "cancel" itself.
    const std::string value = answer.args[0] == "cancel" ? kCancelAnswer : answer.args[0];
    if (answer.verb == "file")
        files.push_back(value);
    else if (answer.verb == "folder")
        folders.push_back(value);
    else if (answer.verb == "color")
        colours.push_back(value);
    else if (answer.verb == "answer")
        messages.push_back(answer.args[0]);
}

// Answer verbs are queued before the window check, so they still work after the window has closed.
// Arguments go through atoi because parseScriptAction has already checked them.
bool performAction(ArxWindow& w, const ScriptAction& a, PickerAnswers& answers, Canvas* paintCanvas,
                   std::string& error) {
    const std::string& v = a.verb;
    if (isAnswerVerb(v)) {
        answers.add(a);
        return true;
    }
    if (!w.alive()) {
        error = "the window is closed";
        return false;
    }
    auto id = [&](std::size_t i) { return std::atoi(a.args[i].c_str()); };
    if (v == "set") return w.typeText(id(0), a.args[1], error);
    if (v == "click") return w.click(id(0), error);
    if (v == "focus") return w.moveFocus(id(0), error);
    if (v == "ok") return w.click(IDOK, error);
    if (v == "cancel") return w.click(IDCANCEL, error);
    if (v == "enter") return w.pressEnter(error);
    if (v == "close") return w.pressCloseBox(error);
    if (v == "escape") {
        w.pressEscape();
        return true;
    }
    if (v == "help") {
        w.pressHelp();
        return true;
    }
    if (v == "move") {
        w.moveTo(id(0), id(1));
        return true;
    }
    // When the control is not found, the kind check is skipped and click reports the problem.
    if (v == "check" || v == "uncheck" || v == "radio") {
        const ControlState* c = w.control(id(0));
        const ControlKind want = v == "radio" ? ControlKind::Radio : ControlKind::CheckBox;
        if (c && c->form.kind != want) {
            error =
                "control " + a.args[0] + " is no " + (v == "radio" ? "radio button" : "check box");
            return false;
        }
        // A person clicks only when the state is not already the wanted one.
        const int wanted = v == "uncheck" ? 0 : 1;
        // The click is skipped only when the control already has the wanted state and the control
        // and window are visible and enabled. Otherwise the click is made, and any failure comes
        // from click.
        if (c && c->check == wanted && c->visible && c->enabled && w.visible && w.enabled)
            return true;
        return w.click(id(0), error);
    }
    if (v == "paint") {
        // A second argument, which can only be "pressed", paints the control in its pressed state.
        if (!paintCanvas || !w.paint(id(0), *paintCanvas, a.args.size() == 2)) {
            error = "control " + a.args[0] + " is not owner-drawn";
            return false;
        }
        return true;
    }
    error = "unknown action \"" + v + "\"";
    return false;
}

}  // namespace arxhost
