/*
 * Runs the one session a process may have; it owns the command stack, system variables, documents
 * and modules, and turns typed lines, scripts and LISP into command runs. Each public Session call
 * goes through step. step makes the active document current, clears any earlier break and runs the
 * work. It then drains text queued for documents and closes finished ones. Prompts are answered
 * from a stack of queues, so words left on a line or passed from LISP answer later prompts before
 * the user is asked. fail counts each failure, and each runner judges success by comparing the
 * count before and after.
 */
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "arxhost/aced.h"
#include "arxhost/paths.h"
#include "runtime/builtin_commands.h"
#include "runtime/command_line.h"
#include "runtime/command_stack.h"
#include "runtime/documents.h"
#include "runtime/modules.h"
#include "runtime/services.h"
#include "runtime/session_impl.h"
#include "runtime/sysvars.h"

namespace arxhost {

namespace {
SessionImpl* g_session = nullptr;

// Trailing CR and LF are removed too, but trailing spaces stay.
std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// Counts a document as working while LISP or a command runs in it, so that closing it
// waits until they return.
class BusyScope {
  public:
    explicit BusyScope(DocumentImpl* d) : d_(d) {
        if (d_) ++d_->busy;
    }
    ~BusyScope() {
        if (d_) --d_->busy;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    DocumentImpl* d_;
};
}  // namespace

SessionImpl* currentSession() { return g_session; }

SessionImpl::SessionImpl(SessionOptions o)
    : options(std::move(o)),
      commands(std::make_unique<CommandStackImpl>()),
      sysvars(std::make_unique<SysVars>()),
      docs(std::make_unique<DocManagerImpl>(*this)),
      modules(std::make_unique<ModuleManager>(*this)) {
    registerBuiltinCommands(*commands);
}

SessionImpl::~SessionImpl() {
    // Documents close first, as when the user quits: a module that unloads then finds no
    // document still holding a file it might clean up.
    docs->closeAll();
    modules->unloadAll();
}

void SessionImpl::print(std::string_view text) {
    if (text.empty()) return;
    // Remembered so that endLine adds a newline only when the last output did not end with one.
    atLineStart_ = text.back() == '\n';
    if (options.output) {
        options.output(text);
        return;
    }
    // Without an output callback, text goes to stdout and is flushed at once, so a prompt appears
    // before input is read.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void SessionImpl::endLine() {
    if (!atLineStart_) print("\n");
}

void SessionImpl::fail(std::string_view message) {
    ++failures_;
    print("\n" + std::string(message) + "\n");
}

bool SessionImpl::echoOn() const {
    RbPtr v;
    // CMDECHO counts as on when it cannot be read.
    return sysvars->get("CMDECHO", nullptr, v) != RTNORM || v->resval.rint != 0;
}

std::optional<std::string> SessionImpl::ask(std::string_view prompt, bool allowSpaces) {
    // Queued answers come first, from the innermost queue. They are echoed when that queue may ask
    // the user or CMDECHO is on.
    if (!queues_.empty() && !queues_.back().answers.empty()) {
        std::string answer = std::move(queues_.back().answers.front());
        queues_.back().answers.pop_front();
        if (queues_.back().mayAskUser || echoOn()) print(std::string(prompt) + answer + "\n");
        return answer;
    }
    // An exhausted queue that may not ask the user, as for commands run from LISP, cancels the
    // prompt instead of reading input.
    if (!queues_.empty() && !queues_.back().mayAskUser) {
        print(std::string(prompt) + "\n");
        fail("*Cancel*: the command was given no answer to this prompt");
        return std::nullopt;
    }
    if (options.batch || !options.input) {
        print(std::string(prompt) + "\n");
        fail("No answer in batch mode to the prompt \"" + std::string(trimLeft(prompt)) + "\"");
        return std::nullopt;
    }
    // Words left over from an earlier typed line answer before a new line is read.
    if (!typeahead_.empty()) {
        std::string answer = std::move(typeahead_.front());
        typeahead_.pop_front();
        print(std::string(prompt) + answer + "\n");
        return answer;
    }
    std::optional<std::string> line = options.input(prompt);
    if (!line) return std::nullopt;
    if (allowSpaces) return line;
    // A blank ends an answer, as Enter does; what follows answers the next prompts.
    std::vector<std::string> words = splitCommandLine(*line);
    if (words.empty()) return std::string();
    auto& rest = queues_.empty() ? typeahead_ : queues_.back().answers;
    for (auto w = words.rbegin(); w + 1 != words.rend(); ++w) rest.push_front(*w);
    return words.front();
}

bool SessionImpl::runCommand(std::string_view typed) {
    int before = failures_;
    std::string name = upperAscii(stripCommandPrefixes(typed));
    DocumentImpl* doc = docs->current();
    // Registered commands take precedence over LISP commands of the same name.
    if (const CommandRecord* c = commands->find(typed)) {
        bool inSession = (c->flags & ACRX_CMD_SESSION) != 0;
        if (!inSession && !doc) {
            fail("No drawing is open for the command " + name);
            return false;
        }
        AcRxFunctionPtr fn = c->function;
        ++commandDepth_;
        if (!inSession) {
            // A document command holds its document's lock for the whole command.
            ++documentCommandDepth_;
            docs->lockDocument(&doc->facade(), AcAp::kAutoWrite, nullptr, nullptr, false);
        }
        {
            BusyScope busy(inSession ? nullptr : doc);
            try {
                fn();
            } catch (const std::exception& e) {
                fail(name + ": " + e.what());
            } catch (...) {
                fail(name + ": unexpected exception");
            }
        }
        if (!inSession) {
            docs->unlockDocument(&doc->facade());
            --documentCommandDepth_;
        }
        --commandDepth_;
        // A command succeeds when it recorded no failure; its exceptions are counted through fail
        // and do not escape.
        return failures_ == before;
    }
    if (doc && doc->lisp().hasCommand(name)) {
        BusyScope busy(doc);
        ++commandDepth_;
        LispResult r = doc->lisp().runCommand(name);
        --commandDepth_;
        if (r.status != RTNORM) ++failures_;  // the interpreter has reported it
        return failures_ == before;
    }
    fail("Unknown command \"" + name + "\".  Press F1 for help.");
    return false;
}

bool SessionImpl::runWords(std::deque<std::string> words, bool mayAskUser) {
    int before = failures_;
    queues_.push_back({std::move(words), mayAskUser});
    // The queue is addressed by index because nested runWords calls push and pop queues above it
    // while it runs.
    std::size_t level = queues_.size() - 1;
    while (!queues_[level].answers.empty() && !quit) {
        std::string name = std::move(queues_[level].answers.front());
        queues_[level].answers.pop_front();
        if (name.empty()) continue;
        if (!runCommand(name)) {
            // The rest of the line answered a command that did not run.
            queues_[level].answers.clear();
        }
    }
    queues_.pop_back();
    return failures_ == before;
}

bool SessionImpl::runCommandFromLisp(const std::vector<std::string>& words) {
    // Commands called from LISP may not fall back to asking the user, so a prompt they leave
    // unanswered cancels.
    return runWords(std::deque<std::string>(words.begin(), words.end()), false);
}

bool SessionImpl::evalLine(std::string_view text) {
    DocumentImpl* doc = docs->current();
    if (!doc) {
        fail("No drawing is open to evaluate LISP in");
        return false;
    }
    BusyScope busy(doc);
    LispResult r = doc->lisp().commandLine(text);
    if (r.status != RTNORM) {
        ++failures_;
        return false;
    }
    return true;
}

// Each line is either a command line or starts or continues a LISP expression. Lines are gathered
// until checkInput stops reporting Incomplete, so "(setq a" followed by "1)" is evaluated as one
// expression.
bool SessionImpl::executeText(std::string_view text) {
    int before = failures_;
    std::string lisp;
    std::istringstream in{std::string(text)};
    std::string raw;
    while (!quit && std::getline(in, raw)) {
        std::string_view line = trimLeft(raw);
        if (!lisp.empty()) {
            lisp += "\n";
            lisp += line;
        } else if (!line.empty() && line.front() == '(') {
            lisp = line;
        } else {
            std::vector<std::string> words = splitCommandLine(line);
            if (!words.empty()) runWords({words.begin(), words.end()}, true);
            endLine();
            continue;
        }
        if (LispEnvironment::checkInput(lisp) != LispInput::Incomplete) {
            evalLine(lisp);
            lisp.clear();
        }
        endLine();
    }
    if (!lisp.empty()) evalLine(lisp);  // reports the unfinished expression
    return failures_ == before;
}

void SessionImpl::finishTopLevel() {
    // A nested call made while the queue is draining returns at once, leaving the outer loop to
    // carry on.
    if (draining_) return;
    draining_ = true;
    while (!docs->pending.empty() && !quit) {
        // Each queued text runs with its own document current; afterwards the active document is
        // made current again.
        DocManagerImpl::Pending p = std::move(docs->pending.front());
        docs->pending.pop_front();
        docs->makeCurrent(p.doc);
        executeText(p.text);
    }
    docs->closeFinished();
    for (const auto& d : docs->all()) d->followFile();
    docs->makeCurrent(docs->active());
    draining_ = false;
}

void SessionImpl::loadStartupLisp(DocumentImpl& doc) {
    // A failing file is counted but does not stop the files after it.
    for (const std::string& path : startupLisp) {
        BusyScope busy(&doc);
        if (doc.lisp().loadFile(path).status != RTNORM) ++failures_;
    }
}

// --- Session -----------------------------------------------------------------------------

Session::Session(SessionOptions options) {
    // g_session is the one instance that currentSession hands to the C interface, so a second
    // Session is refused.
    if (g_session) throw std::logic_error("arxhost: only one session per process");
    arxhostStartFolder();  // fixed now, before any module can make another folder current
    impl_ = std::make_unique<SessionImpl>(std::move(options));
    // g_session is set only after SessionImpl is built, so currentSession is null during its
    // constructor.
    g_session = impl_.get();
    if (impl_->options.startWithDrawing) newDocument();
}

Session::~Session() {
    // Documents close and modules unload while g_session still points here, so their handlers can
    // reach the session. The later calls in ~SessionImpl then find nothing left to do.
    impl_->docs->closeAll();
    impl_->modules->unloadAll();
    impl_.reset();
    g_session = nullptr;
}

namespace {
template <typename F>
bool step(SessionImpl& s, F&& f) {
    // The result reflects only failures counted during this step, including those from draining
    // queued text.
    int before = s.failureCount();
    // What the user types goes to the document on screen, and a break pressed before
    // belongs to what ran before.
    s.docs->makeCurrent(s.docs->active());
    s.userBreak = false;
    f();
    s.finishTopLevel();
    return s.failureCount() == before;
}
}  // namespace

bool Session::loadModule(std::string_view path) {
    return step(*impl_, [&] { impl_->modules->load(std::string(path)); });
}

bool Session::unloadModule(std::string_view name) {
    return step(*impl_, [&] { impl_->modules->unload(std::string(name)); });
}

bool Session::addStartupLisp(std::string_view path) {
    return step(*impl_, [&] {
        std::string full;
        // The full path is remembered for documents opened later through loadStartupLisp, and it
        // is loaded now into every document already open.
        if (!findSupportFile(impl_->docs->current(), path, full)) {
            impl_->fail("Cannot load " + std::string(path) + ": no such file");
            return;
        }
        impl_->startupLisp.push_back(full);
        for (const auto& d : impl_->docs->all()) {
            BusyScope busy(d.get());
            if (d->lisp().loadFile(full).status != RTNORM)
                impl_->fail("Loading " + full + " failed");
        }
    });
}

bool Session::openDocument(std::string_view path) {
    return step(*impl_, [&] {
        std::string error;
        if (!impl_->docs->open(std::string(path), error)) impl_->fail("Cannot open " + error);
    });
}

bool Session::newDocument() {
    return step(*impl_, [&] {
        std::string error;
        if (!impl_->docs->create(error)) impl_->fail("Cannot create a drawing: " + error);
    });
}

bool Session::evalLisp(std::string_view expression) {
    return step(*impl_, [&] { impl_->executeLisp(expression); });
}

bool Session::runLine(std::string_view line) {
    return step(*impl_, [&] { impl_->executeText(line); });
}

bool Session::runScript(std::string_view path) {
    return step(*impl_, [&] {
        std::ifstream in{std::string(path)};
        if (!in) {
            impl_->fail("Cannot read the script " + std::string(path));
            return;
        }
        std::stringstream text;
        text << in.rdbuf();
        impl_->executeText(text.str());
    });
}

bool Session::quitRequested() const { return impl_->quit; }

std::string Session::commandPrompt() const { return "Command: "; }

void Session::interrupt() {
    impl_->userBreak = true;
    // LISP running in the current document is cancelled too; userBreak stays set until the next
    // step clears it.
    if (DocumentImpl* d = impl_->docs->current()) d->lisp().cancel();
}

// Counts failures over the session's whole life, unlike the per-step results.
bool Session::failed() const { return impl_->failureCount() > 0; }

}  // namespace arxhost
