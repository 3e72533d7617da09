// Resource modules: the host's own and one per loaded plug-in module, each naming the
// folder its templates, pictures and cursors are read from.
#include "arxhost/resources.h"

#include <cstdlib>
#include <list>
#include <mutex>
#include <string>

// An HINSTANCE handed out by this file is the address of one of these records.
struct ArxResourceModule {
    std::string modulePath;
    std::string resourceDir;
};

namespace {

// The host record always exists. current starts at it and falls back to it, so current never holds
// null.
struct ResourceRegistry {
    std::mutex mutex;
    ArxResourceModule host;
    std::list<ArxResourceModule> modules;  // a list keeps handles stable
    HINSTANCE current = nullptr;

    ResourceRegistry() {
        // The host's own templates live where ARXHOST_RESOURCES points, if anywhere.
        const char* dir = std::getenv("ARXHOST_RESOURCES");
        host.resourceDir = dir ? dir : "";
        current = &host;
    }
};

// The registry is built on first use, so ARXHOST_RESOURCES is read only once.
ResourceRegistry& registry() {
    static ResourceRegistry r;
    return r;
}

// "<folder>/kstv_ui.arx" keeps its resources in "<folder>/kstv_ui.res".
std::string defaultResourceDir(const std::string& modulePath) {
    // A dot counts as an extension only when it comes after the last slash: "/x/mod.arx" gives
    // "/x/mod.res", but "/a.b/mod" gives "/a.b/mod.res".
    const auto slash = modulePath.find_last_of('/');
    const auto dot = modulePath.find_last_of('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? modulePath.substr(0, dot) : modulePath) + ".res";
}

}  // namespace

HINSTANCE acedGetAcadResourceInstance() { return &registry().host; }

// A null or empty resourceDir means the folder is derived from the module path. Each call adds a
// new entry, even for a path already registered.
HINSTANCE arxhostRegisterResourceModule(const char* modulePath, const char* resourceDir) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    ArxResourceModule module;
    module.modulePath = modulePath ? modulePath : "";
    module.resourceDir = resourceDir && *resourceDir ? std::string(resourceDir)
                                                     : defaultResourceDir(module.modulePath);
    r.modules.push_back(std::move(module));
    return &r.modules.back();
}

// If the module is current, current goes back to the host first, so it never points at a removed
// entry. A handle that is not in the list removes nothing.
void arxhostUnregisterResourceModule(HINSTANCE module) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.current == module) r.current = &r.host;
    r.modules.remove_if([module](const ArxResourceModule& m) { return &m == module; });
}

HINSTANCE arxhostCurrentResourceModule() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.current;
}

// A null module selects the host. The previous module is returned so the caller can restore it
// afterwards.
HINSTANCE arxhostSetCurrentResourceModule(HINSTANCE module) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    HINSTANCE before = r.current;
    r.current = module ? module : &r.host;
    return before;
}

// The folder is read through the handle itself. A null handle gives an empty text.
const char* arxhostResourceDir(HINSTANCE module) {
    return module ? module->resourceDir.c_str() : "";
}
