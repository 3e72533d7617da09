// Loads the window plug-in that the same build made and hands it the run.
#include <dlfcn.h>

#include "run_window.h"
#include "window_plugin.h"

namespace arxhost::window {

int runWindow(int& argc, char** argv, const std::function<bool(Session&)>& start,
              std::string& error) {
    // Kept loaded for the rest of the process: Qt leaves work for the process's exit
    // (its own cleanup, threads of its platform plug-in) that must find its code mapped.
    void* plugin = ::dlopen(ARXHOST_WINDOW_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        error = ::dlerror();
        return -1;
    }
    auto* entry =
        reinterpret_cast<decltype(&arxhostRunWindow)>(::dlsym(plugin, "arxhostRunWindow"));
    if (!entry) {
        error = std::string(ARXHOST_WINDOW_PLUGIN) + ": no entry arxhostRunWindow";
        return -1;
    }
    return entry(&argc, argv, &start);
}

}  // namespace arxhost::window
