// Dialog scripts: what a person does in each dialog, read from a text file whose
// format docs/dialogs.md describes. The console front end reads the same actions
// from the terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "arxhost/dialog_frontend.h"

namespace arxhost {

struct ScriptAction {
    std::string verb;
    std::vector<std::string> args;
    int line = 0;
};

// The actions for one run of a dialog: a modal run, or a modeless window whose
// actions run on the given turn of the event pump after it is created.
struct ScriptBlock {
    int dialogId = 0;
    bool modeless = false;
    int afterTurns = 1;
    int line = 0;
    std::vector<ScriptAction> actions;
};

struct DialogScript {
    std::vector<ScriptBlock> blocks;
    std::vector<ScriptAction> answers;  // file, folder, colour and message answers
    std::string transcript;             // file the record is written to, if any
    std::string viewer;                 // programs to start instead of the defaults
    std::string browser;
};

// Splits one line into words; double-quoted words may hold blanks and the escapes
// \" \\ \n \t. A # outside quotes starts a comment. False on an open quote.
bool splitScriptLine(std::string_view line, std::vector<std::string>& words, std::string& error);
// Checks one action (verb and arguments); false with the reason.
bool parseScriptAction(const std::vector<std::string>& words, int line, ScriptAction& action,
                       std::string& error);
bool isAnswerVerb(const std::string& verb);
bool parseDialogScript(std::string_view text, DialogScript& script, std::string& error);

// Queues of answers for the pickers and message boxes, fed by the script.
struct PickerAnswers {
    std::vector<std::string> files;  // "\x01" marks a cancel
    std::vector<std::string> folders;
    std::vector<std::string> colours;
    std::vector<std::string> messages;
    void add(const ScriptAction& answer);
};
constexpr const char* kCancelAnswer = "\x01";

// Carries out one action on a window as a person would; false with the reason.
// Answers go into `answers`.
bool performAction(ArxWindow& window, const ScriptAction& action, PickerAnswers& answers,
                   Canvas* paintCanvas, std::string& error);

}  // namespace arxhost
