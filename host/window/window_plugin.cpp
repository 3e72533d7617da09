// The window plug-in: the main window, built on Qt, behind one C entry.
#include "window_plugin.h"

#include <QApplication>

#include "arxhost/session.h"
#include "host_window.h"

// Null or empty start counts as success; otherwise its answer decides ok, and it runs before the
// event loop starts.
extern "C" __attribute__((visibility("default"))) int arxhostRunWindow(
    int* argc, char** argv, const std::function<bool(arxhost::Session&)>* start) {
    QApplication app(*argc, argv);
    QApplication::setApplicationName("arxhost");
    bool ok = true;
    int status = 0;
    {
        arxhost::window::HostWindow window;
        window.show();
        ok = !start || !*start || (*start)(window.session());
        window.syncDocuments();
        // A quit requested while start ran skips the event loop, leaving status 0.
        if (!window.session().quitRequested()) status = QApplication::exec();
        ok = ok && !window.session().failed();
    }
    // A nonzero status from the event loop wins; otherwise 1 means start or the session failed.
    return status != 0 ? status : ok ? 0 : 1;
}
