// The inside of the host application: what every runtime source file shares.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arxhost/lisp.h"
#include "arxhost/session.h"

namespace arxhost {

class CommandStackImpl;
class DocManagerImpl;
class DocumentImpl;
class ModuleManager;
class SysVars;

// Answers waiting for prompts: the rest of a command line, or the arguments of a LISP
// (command ...) call. Only the innermost queue answers; when it runs dry a command line
// may ask the user, a LISP call may not.
struct AnswerQueue {
    std::deque<std::string> answers;
    bool mayAskUser = false;
};

class SessionImpl {
  public:
    explicit SessionImpl(SessionOptions options);
    ~SessionImpl();
    SessionImpl(const SessionImpl&) = delete;
    SessionImpl& operator=(const SessionImpl&) = delete;

    SessionOptions options;
    std::unique_ptr<CommandStackImpl> commands;
    std::unique_ptr<SysVars> sysvars;
    std::unique_ptr<DocManagerImpl> docs;
    std::unique_ptr<ModuleManager> modules;
    std::vector<std::string> startupLisp;  // absolute paths, loaded into every document
    bool quit = false;
    std::atomic<bool> userBreak{false};

    void print(std::string_view text);
    // Ends the output line unless it is ended already, so the next prompt starts afresh.
    void endLine();
    // Reports a failed step: prints the message and marks the input as failed.
    void fail(std::string_view message);
    // Failed steps so far; a step compares the count before and after.
    int failureCount() const { return failures_; }
    // Evaluates LISP in the current document, printing the value.
    bool executeLisp(std::string_view text) { return evalLine(text); }

    // The answer to a prompt: the next queued answer, else the user's line. nullopt when
    // nobody answers (batch mode, end of input, a LISP (command) call out of arguments),
    // after saying so.
    std::optional<std::string> ask(std::string_view prompt, bool allowSpaces = false);

    // Command-line text: lines of commands with their answers, and LISP expressions.
    bool executeText(std::string_view text);
    // Runs one command by its typed name, taking answers from the innermost queue.
    bool runCommand(std::string_view typedName);
    // (command ...) from LISP: each argument one answer, the first the command.
    bool runCommandFromLisp(const std::vector<std::string>& words);
    // After a top-level input: the current document is the active one again, and the text
    // sent to documents runs.
    void finishTopLevel();

    // Whether a command that runs in a document's context is active.
    bool inDocumentCommand() const { return documentCommandDepth_ > 0; }
    int commandDepth() const { return commandDepth_; }

    // Loads the startup LISP files into a new document.
    void loadStartupLisp(DocumentImpl& doc);

  private:
    bool echoOn() const;
    bool runWords(std::deque<std::string> words, bool mayAskUser);
    bool evalLine(std::string_view text);
    std::vector<AnswerQueue> queues_;
    std::deque<std::string> typeahead_;  // the user's words left over outside a command
    int commandDepth_ = 0;
    int documentCommandDepth_ = 0;
    int failures_ = 0;
    bool atLineStart_ = true;
    bool draining_ = false;
};

// The session of the process; null when none exists.
SessionImpl* currentSession();

}  // namespace arxhost
