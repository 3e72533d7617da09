/*
 * Reads command lines from a terminal through readline, or character by character when input is
 * piped, and hands each one to a Session. interactiveLoop keeps a History object alive for the
 * whole loop, so the saved history is loaded before the first prompt and written back when the
 * loop ends. SIGINT reaches the session through a process-wide atomic pointer, so
 * installInterruptHandler must run before any command that should be interruptible. LISP that
 * spans several lines is collected in a pending buffer until it is whole.
 */
#include "console.h"

#include <readline/history.h>
#include <readline/readline.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "arxhost/lisp.h"
#include "arxhost/session.h"

namespace arxhost::program {

namespace {
// Written by installInterruptHandler and read inside the signal handler; atomic so the handler
// never sees a half-written pointer. It is never cleared, so the registered session must outlive
// any later SIGINT.
std::atomic<Session*> g_interruptTarget{nullptr};

void onInterrupt(int) {
    // Only async-signal-safe work here: raising flags.
    if (Session* s = g_interruptTarget.load()) s->interrupt();
}

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
}  // namespace

std::optional<std::string> readLine(std::string_view prompt) {
    std::string p(prompt);
    if (!isatty(STDIN_FILENO)) {
        // Piped input: no editing, and the prompt still shows what is asked.
        std::fputs(p.c_str(), stdout);
        std::fflush(stdout);
        std::string line;
        int c;
        while ((c = std::getchar()) != EOF && c != '\n') line += static_cast<char>(c);
        // A last line without a newline is still returned. Only end of input with nothing read
        // gives nullopt, so an empty line followed by EOF first returns "" and then nullopt.
        if (c == EOF && line.empty()) return std::nullopt;
        return line;
    }
    // readline returns malloc'd memory, hence std::free through FreeDeleter rather than delete;
    // null means end of input.
    std::unique_ptr<char, FreeDeleter> line(readline(p.c_str()));
    if (!line) return std::nullopt;
    // Empty lines are kept out of the history.
    if (*line) add_history(line.get());
    return std::string(line.get());
}

void installInterruptHandler(Session& session) {
    g_interruptTarget = &session;
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
}

namespace {
// The command history kept between runs, beside the settings store.
std::string historyFile() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // Only an absolute XDG_CONFIG_HOME is used; otherwise $HOME/.config. With neither variable set
    // the path is empty, which turns saved history off.
    std::string dir = xdg && *xdg == '/' ? std::string(xdg)
                      : home             ? std::string(home) + "/.config"
                                         : "";
    return dir.empty() ? std::string() : dir + "/arxhost/history";
}

class History {
  public:
    // Piped input gets no history file, so a scripted run neither reads nor rewrites it.
    History() : path_(isatty(STDIN_FILENO) ? historyFile() : std::string()) {
        if (!path_.empty()) read_history(path_.c_str());
    }
    ~History() {
        if (path_.empty()) return;
        std::error_code ec;
        // The folder may not exist yet on a first run; an error creating it is swallowed through
        // ec.
        std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
        write_history(path_.c_str());
        // Only the newest 1000 entries stay in the file.
        history_truncate_file(path_.c_str(), 1000);
    }
    History(const History&) = delete;
    History& operator=(const History&) = delete;

  private:
    std::string path_;
};
}  // namespace

void interactiveLoop(Session& session) {
    History history;
    std::string pending;
    while (!session.quitRequested()) {
        auto line = readLine(pending.empty() ? session.commandPrompt() : "(_> ");
        // End of input abandons any unfinished pending expression without running it.
        if (!line) break;
        // An expression may span lines; the command line reads on until it is whole.
        std::string text = pending.empty() ? *line : pending + "\n" + *line;
        std::size_t start = text.find_first_not_of(" \t");
        // Only input that starts with '(' is checked, so ordinary command lines run at once. For
        // example, '(setq a' and then 'b)' runs as '(setq a\nb)'.
        if (start != std::string::npos && text[start] == '(' &&
            LispEnvironment::checkInput(text) == LispInput::Incomplete) {
            pending = text;
            continue;
        }
        pending.clear();
        session.runLine(text);
    }
}

}  // namespace arxhost::program
