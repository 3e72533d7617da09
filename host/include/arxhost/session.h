// The host application: one Session per process owns the documents, the command stack,
// the loaded modules, the session's system variables and the console. The host program
// drives it; tests make their own.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace arxhost {

class SessionImpl;

struct SessionOptions {
    // Never waits for a person: a prompt nobody answered fails with a message.
    bool batch = false;
    // Where printed text goes; standard output when empty.
    std::function<void(std::string_view)> output;
    // Reads one line from the user after showing the prompt; nullopt at the end of input.
    // Without it (or in batch mode) prompts that the current input does not answer fail.
    std::function<std::optional<std::string>(std::string_view prompt)> input;
    // Open the first, empty drawing ("Drawing1.dwg") as a CAD program does on start.
    bool startWithDrawing = true;
};

class Session {
  public:
    explicit Session(SessionOptions options = {});
    // Unloads every module (kUnloadAppMsg) and closes every document.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Each step answers false after printing why it failed.
    bool loadModule(std::string_view path);
    bool unloadModule(std::string_view nameOrPath);
    // Loads a LISP file into every open document and every document opened later.
    bool addStartupLisp(std::string_view path);
    bool openDocument(std::string_view path);
    bool newDocument();
    // Evaluates LISP in the current document and prints the value's printed form.
    bool evalLisp(std::string_view expression);
    // One command line: LISP when it starts with "(", else a command and its answers.
    // Text that documents were sent meanwhile runs before it returns.
    bool runLine(std::string_view line);
    bool runScript(std::string_view path);

    // Whether any step so far failed (the host program's exit status).
    bool failed() const;
    // QUIT was given.
    bool quitRequested() const;
    // The prompt of the command line ("Command: ").
    std::string commandPrompt() const;
    // Makes the running command or evaluation stop at its next check (Ctrl+C).
    void interrupt();

    SessionImpl& impl() { return *impl_; }

  private:
    std::unique_ptr<SessionImpl> impl_;
};

}  // namespace arxhost
