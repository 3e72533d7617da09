/*
 * Loads plug-in libraries with dlopen, checks their entry point and interface version, and then
 * talks to each through its one entry function. Modules live in modules_ as shared pointers, while
 * the LISP functions they define hold them only weakly. drop first removes a module's commands and
 * functions and then closes the library, so anything left over fails with an error instead.
 * inMessage_ records which module is handling a message, so acedDefun and the linker know their
 * caller. frames_ holds the arguments and result of the LISP call in progress.
 */
#include "runtime/modules.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>

#include "runtime/command_line.h"
#include "runtime/command_stack.h"
#include "runtime/documents.h"
#include "runtime/session_impl.h"

namespace fs = std::filesystem;

namespace arxhost {

namespace {

// Gives the canonical path of the shared object holding the address, the same form load stores in
// Module::path, so the two compare equal. If canonicalising fails, the raw dladdr name is
// returned; an address in no shared object gives an empty string.
std::string fileOf(const void* address) {
    Dl_info info{};
    if (!address || !dladdr(address, &info) || !info.dli_fname) return {};
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(info.dli_fname, ec), ec);
    return ec ? std::string(info.dli_fname) : p.string();
}

// Keeps the module whose message is handled known to acedDefun and acrxUnlockApplication.
class MessageScope {
  public:
    // Scopes nest: a module that loads another during its own message sees the inner module on top
    // until that message returns.
    MessageScope(std::vector<Module*>& stack, Module* m) : stack_(stack) { stack_.push_back(m); }
    ~MessageScope() { stack_.pop_back(); }
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;

  private:
    std::vector<Module*>& stack_;
};

}  // namespace

ModuleManager::~ModuleManager() { unloadAll(); }

// Every exception from a module is caught here, printed with the module's name and turned into
// kRetError. A throwing init therefore fails the load, and a throwing unload refuses it.
AcRx::AppRetCode ModuleManager::send(Module& m, AcRx::AppMsgCode msg, void* pkt) {
    MessageScope scope(inMessage_, &m);
    try {
        return m.entry(msg, pkt);
    } catch (const std::exception& e) {
        session_.print("\n" + m.name + ": " + e.what() + "\n");
    } catch (...) {
        session_.print("\n" + m.name + ": unexpected exception\n");
    }
    return AcRx::kRetError;
}

bool ModuleManager::load(const std::string& given) {
    std::error_code ec;
    // The path is canonicalised before the lookup, so two spellings of one file load it once.
    // Loading a module that is already loaded prints a note and still succeeds.
    std::string path = fs::weakly_canonical(fs::absolute(given, ec), ec).string();
    if (ec || !fs::is_regular_file(path, ec)) {
        session_.fail("Cannot load " + given + ": no such file");
        return false;
    }
    if (Module* m = byName(path)) {
        session_.print("\n" + m->name + " is already loaded.\n");
        return true;
    }
    // RTLD_LOCAL keeps two modules' own symbols apart; the host's come from the shared
    // library both link.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        session_.fail("Cannot load " + given + ": " + (why ? why : "unknown error"));
        return false;
    }
    auto entry = reinterpret_cast<ArxEntryPointFunc>(dlsym(handle, "acrxEntryPoint"));
    auto version = reinterpret_cast<ArxApiVersionFunc>(dlsym(handle, "acrxGetApiVersion"));
    std::string problem;
    // The checks run in order, so only the first problem is reported. The version function is
    // called only when both symbols exist, and any value other than ARXHOST_API_VERSION refuses
    // the module.
    if (!entry)
        problem = "it has no entry point acrxEntryPoint";
    else if (!version)
        problem = "it has no acrxGetApiVersion";
    else if (int v = version(); v != ARXHOST_API_VERSION)
        problem = "it was built for interface version " + std::to_string(v) + ", this host has " +
                  std::to_string(ARXHOST_API_VERSION);
    if (!problem.empty()) {
        dlclose(handle);
        session_.fail("Cannot load " + given + ": " + problem);
        return false;
    }
    auto m = std::make_shared<Module>();
    m->path = path;
    m->name = fs::path(path).filename().string();
    m->handle = handle;
    m->entry = entry;
    // The dialog toolkit finds the module's templates in NAME.res beside it.
    m->resources = arxhostRegisterResourceModule(path.c_str(), nullptr);
    // The module joins the list before its init message, so calls it makes during kInitAppMsg,
    // such as acedDefun or lockApplication with its packet, can find it; the packet is the
    // Module's own address.
    modules_.push_back(m);
    if (send(*m, AcRx::kInitAppMsg, m.get()) != AcRx::kRetOK) {
        session_.fail("Cannot load " + given + ": its initialisation failed");
        drop(*m);
        return false;
    }
    return true;
}

bool ModuleManager::unload(const std::string& nameOrPath) {
    Module* m = byName(nameOrPath);
    if (!m) {
        session_.fail(nameOrPath + " is not loaded");
        return false;
    }
    // Module::locked starts true, so a module must unlock itself before it can be unloaded by
    // name.
    if (m->locked) {
        session_.fail("Cannot unload " + m->name + ": it is locked");
        return false;
    }
    // A second request made while the unload message is still running succeeds without sending the
    // message again.
    if (m->unloading) return true;
    m->unloading = true;
    if (send(*m, AcRx::kUnloadAppMsg, m) != AcRx::kRetOK) {
        m->unloading = false;
        session_.fail("Cannot unload " + m->name + ": it refused");
        return false;
    }
    drop(*m);
    return true;
}

void ModuleManager::unloadAll() {
    while (!modules_.empty()) {
        Module& m = *modules_.back();
        // Unlike unload, locks and refusals are ignored here: the reply is not checked and the
        // module is dropped regardless.
        if (!m.unloading) {
            m.unloading = true;
            send(m, AcRx::kUnloadAppMsg, &m);
        }
        drop(m);
    }
}

void ModuleManager::drop(Module& m) {
    // Nothing of the module may stay callable once its code is gone.
    std::string path = m.path;
    // Commands are matched by the library file their function pointer lies in, not by a recorded
    // owner.
    if (session_.commands)
        session_.commands->removeIf([&](const CommandRecord& c) {
            return fileOf(reinterpret_cast<const void*>(c.function)) == path;
        });
    if (session_.docs)
        for (const auto& d : session_.docs->all())
            for (const std::string& name : d->functions().names())
                if (d->ownerOf(name) == &m) d->undefine(name);
    if (m.resources) arxhostUnregisterResourceModule(m.resources);
    m.resources = nullptr;
    void* handle = m.handle;
    auto it = std::find_if(modules_.begin(), modules_.end(),
                           [&](const auto& p) { return p.get() == &m; });
    // keep holds the Module alive until drop returns, so its handle and entry can still be
    // cleared. A LISP function whose weak pointer still locks then sees a null entry and reports
    // the module as gone.
    std::shared_ptr<Module> keep;
    if (it != modules_.end()) {
        keep = *it;
        modules_.erase(it);
    }
    keep->handle = nullptr;
    keep->entry = nullptr;
    if (handle) dlclose(handle);
}

void ModuleManager::broadcast(AcRx::AppMsgCode msg, void* pkt) {
    // The loop runs over a copy because a module handling the message may load or unload modules
    // and so change modules_.
    std::vector<std::shared_ptr<Module>> list = modules_;
    for (const auto& m : list)
        if (m->entry && !m->unloading) send(*m, msg, pkt);
}

Module* ModuleManager::byPacket(const void* pkt) const {
    for (const auto& m : modules_)
        if (m.get() == pkt) return m.get();
    return nullptr;
}

// Matches by canonical path, by file name, or by file name without extension, the last two
// ignoring case. For example, "tools" or "TOOLS.so" finds a module loaded from /x/tools.so. The
// first match in load order wins.
Module* ModuleManager::byName(const std::string& nameOrPath) const {
    std::error_code ec;
    std::string full = fs::weakly_canonical(fs::absolute(nameOrPath, ec), ec).string();
    std::string wanted = fs::path(nameOrPath).filename().string();
    for (const auto& m : modules_)
        if (m->path == full || equalsIgnoringCase(m->name, wanted) ||
            equalsIgnoringCase(fs::path(m->name).stem().string(), wanted))
            return m.get();
    return nullptr;
}

// While a message is being handled, the handling module is the caller whatever the address;
// otherwise the address's library file decides.
Module* ModuleManager::caller(const void* returnAddress) const {
    if (!inMessage_.empty()) return inMessage_.back();
    std::string file = fileOf(returnAddress);
    for (const auto& m : modules_)
        if (m->path == file) return m.get();
    return nullptr;
}

std::shared_ptr<Module> ModuleManager::shared(Module* m) const {
    for (const auto& p : modules_)
        if (p.get() == m) return p;
    return nullptr;
}

// Each call pushes a frame, sends kInvkSubrMsg and takes whatever result the module stored. A
// module that returns kRetOK without answering gives an empty value.
ExternalFunction ModuleManager::lispFunction(const std::shared_ptr<Module>& module, int code) {
    std::weak_ptr<Module> weak = module;
    return [this, weak, code](const resbuf* args) {
        ExternalReply reply;
        std::shared_ptr<Module> m = weak.lock();
        if (!m || !m->entry) {
            reply.status = RTERROR;
            reply.error = "the module that defined this function is no longer loaded";
            return reply;
        }
        InvokeFrame frame;
        frame.args = args;
        frame.code = code;
        // The frame lives on this stack and is popped before returning, so nested LISP calls back
        // into modules each see their own frame.
        frames_.push_back(&frame);
        AcRx::AppRetCode rc = send(*m, AcRx::kInvkSubrMsg, nullptr);
        frames_.pop_back();
        if (rc != AcRx::kRetOK) {
            reply.status = RTERROR;
            reply.error = m->name + ": function failed";
            return reply;
        }
        reply.value = std::move(frame.result);
        return reply;
    };
}

}  // namespace arxhost

// --- system registry and dynamic linker -----------------------------------------------------

const AcRxClass* AcRxDictionary::desc() {
    static const AcRxClass cls("AcRxDictionary", AcRxObject::desc(), "", nullptr);
    return &cls;
}
const AcRxClass* AcRxDynamicLinker::desc() {
    static const AcRxClass cls("AcRxDynamicLinker", AcRxObject::desc(), "", nullptr);
    return &cls;
}

namespace {

using arxhost::currentSession;
using arxhost::Module;

Module* moduleOf(void* pkt) {
    auto* s = currentSession();
    return s && s->modules ? s->modules->byPacket(pkt) : nullptr;
}

class Linker : public AcRxDynamicLinker {
  public:
    bool registerAppMDIAware(void* pkt) override {
        return set(pkt, [](Module& m) { m.mdiAware = true; });
    }
    bool registerAppNotMDIAware(void* pkt) override {
        return set(pkt, [](Module& m) { m.mdiAware = false; });
    }
    bool unlockApplication(void* pkt) override {
        return set(pkt, [](Module& m) { m.locked = false; });
    }
    bool lockApplication(void* pkt) override {
        return set(pkt, [](Module& m) { m.locked = true; });
    }
    bool isApplicationLocked(const char* name) const override {
        auto* s = currentSession();
        Module* m = s && s->modules && name ? s->modules->byName(name) : nullptr;
        return m && m->locked;
    }
    bool loadModule(const char* fileName, bool, bool) override {
        auto* s = currentSession();
        return s && s->modules && fileName && s->modules->load(fileName);
    }
    bool unloadModule(const char* fileName, bool, bool) override {
        auto* s = currentSession();
        return s && s->modules && fileName && s->modules->unload(fileName);
    }

  private:
    template <typename F>
    static bool set(void* pkt, F f) {
        Module* m = moduleOf(pkt);
        if (!m) return false;
        f(*m);
        return true;
    }
};

class SysRegistry : public AcRxDictionary {
  public:
    AcRxObject* at(const char* key) const override {
        // The linker is one static object with no state of its own; it reaches modules through the
        // current session on every call.
        static Linker linker;
        auto* s = currentSession();
        if (!key) return nullptr;
        if (arxhost::equalsIgnoringCase(key, ACRX_DYNAMIC_LINKER)) return &linker;
        // The command stack is offered only while a session exists, and any other key gives null.
        if (arxhost::equalsIgnoringCase(key, ACRX_COMMAND_DOCK) && s) return s->commands.get();
        return nullptr;
    }
};

}  // namespace

AcRxDictionary* acrxSysRegistry() {
    static SysRegistry registry;
    return &registry;
}

bool acrxUnlockApplication(void* pkt) { return acrxDynamicLinker->unlockApplication(pkt); }
bool acrxLockApplication(void* pkt) { return acrxDynamicLinker->lockApplication(pkt); }

std::string arxhostModuleFileName(const void* addressInModule) {
    return arxhost::fileOf(addressInModule);
}
