/*
 * Runs the host's main window inside a QApplication and turns the start step and the session's
 * outcome into an exit status.
 */
#include "run_window.h"

#include <QApplication>

#include "arxhost/session.h"
#include "host_window.h"

namespace arxhost::window {

int runWindow(int& argc, char** argv, const std::function<bool(Session&)>& start) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("arxhost");
    bool ok = true;
    int status = 0;
    {
        HostWindow window;
        window.show();
        ok = !start || start(window.session());
        window.syncDocuments();
        if (!window.session().quitRequested()) status = QApplication::exec();
        ok = ok && !window.session().failed();
    }
    return status != 0 ? status : ok ? 0 : 1;
}

}  // namespace arxhost::window
