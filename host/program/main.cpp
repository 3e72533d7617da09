// arxhost: a console CAD host that loads plug-in modules, runs commands and LISP, and
// holds drawings as documents.
#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "arxhost/registry.h"
#include "arxhost/session.h"
#include "console.h"
#include "options.h"

#if __has_include("arxhost/dialogs.h")
#include "arxhost/dialogs.h"
#define ARXHOST_HAVE_DIALOG_SCRIPTS 1
#endif

#ifdef ARXHOST_HAVE_WINDOW
#include "run_window.h"
#endif

using arxhost::program::Step;

namespace {

bool runStep(arxhost::Session& session, const Step& step) {
    switch (step.kind) {
        case Step::Load:
            return session.loadModule(step.value);
        case Step::Lisp:
            return session.addStartupLisp(step.value);
        case Step::Eval:
            return session.evalLisp(step.value);
        case Step::Command:
            return session.runLine(step.value);
        case Step::Script:
            return session.runScript(step.value);
        case Step::Open:
            return session.openDocument(step.value);
        case Step::Dialogs: {
#ifdef ARXHOST_HAVE_DIALOG_SCRIPTS
            std::string error;
            if (arxhostLoadDialogScript(step.value.c_str(), error)) return true;
            std::fprintf(stderr, "arxhost: %s\n", error.c_str());
#else
            std::fprintf(stderr, "arxhost: dialog scripts are not available\n");
#endif
            return false;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // A file that outgrows the size limit fails its write, which the saving code reports,
    // instead of ending the process with every open drawing.
    std::signal(SIGXFSZ, SIG_IGN);
    // Blocks of 256 KB and more are mapped and given back when freed: by default the
    // allocator raises that bound after each large free, and the read blocks, save buffers
    // and lists of a job then stay resident in its heaps.
    mallopt(M_MMAP_THRESHOLD, 256 << 10);
    arxhost::program::Options options;
    std::string error;
    if (!arxhost::program::parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "arxhost: %s\n%s", error.c_str(), arxhost::program::usageText());
        return 2;
    }
    if (options.help) {
        std::fputs(arxhost::program::usageText(), stdout);
        return 0;
    }
    // The store's file is fixed now, against the folder the host was started in: a
    // relative $ARXHOST_REGISTRY must not follow later changes of the current folder.
    const std::string store = options.registry.empty() ? arxhostRegistryPath() : options.registry;
    if (!store.empty()) arxhostSetRegistryPath(store.c_str());
#ifdef ARXHOST_HAVE_DIALOG_SCRIPTS
    arxhostSetBatchMode(options.batch);
#endif
    if (options.gui) {
        // The window answers dialogs itself; a batch run or a dialog script has nobody
        // at the window.
        bool scripted = options.batch;
        for (const Step& s : options.steps) scripted = scripted || s.kind == Step::Dialogs;
        if (scripted) {
            std::fprintf(stderr, "arxhost: --gui excludes --batch and --dialogs\n");
            return 2;
        }
#ifdef ARXHOST_HAVE_WINDOW
        auto start = [&](arxhost::Session& session) {
            bool ok = true;
            for (const Step& s : options.steps) {
                if (session.quitRequested()) break;
                ok = runStep(session, s) && ok;
            }
            return ok;
        };
        const int status = arxhost::window::runWindow(argc, argv, start, error);
        if (status >= 0) return status;
        std::fprintf(stderr, "arxhost: the window cannot be opened: %s\n", error.c_str());
        return 2;
#else
        std::fprintf(stderr, "arxhost: this build has no window (Qt 6 was not found)\n");
        return 2;
#endif
    }

    bool interactive = !options.batch;
    for (const Step& s : options.steps)
        if (s.kind == Step::Eval || s.kind == Step::Command || s.kind == Step::Script)
            interactive = false;

    arxhost::SessionOptions sessionOptions;
    sessionOptions.batch = options.batch;
    if (!options.batch) sessionOptions.input = arxhost::program::readLine;
    arxhost::Session session(sessionOptions);
    arxhost::program::installInterruptHandler(session);

    bool ok = true;
    for (const Step& s : options.steps) {
        if (session.quitRequested()) break;
        ok = runStep(session, s) && ok;
    }
    if (interactive && !session.quitRequested()) arxhost::program::interactiveLoop(session);
    return ok && !session.failed() ? 0 : 1;
}
