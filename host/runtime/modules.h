// Loaded plug-in modules: dlopen, the message protocol, and LISP calls into them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "arxhost/lisp.h"
#include "arxhost/resources.h"
#include "arxhost/rxmodule.h"

namespace arxhost {

class SessionImpl;

struct Module {
    std::string path;  // absolute
    std::string name;  // file name, as ARXUNLOAD and isApplicationLocked take it
    void* handle = nullptr;
    ArxEntryPointFunc entry = nullptr;
    bool locked = true;
    bool mdiAware = false;
    bool unloading = false;
    HINSTANCE resources = nullptr;
};

// The state of one LISP call into a module, for acedGetArgs, acedGetFunCode, acedRetXxx.
struct InvokeFrame {
    const resbuf* args = nullptr;
    int code = -1;
    RbPtr result;
    bool answered = false;
};

class ModuleManager {
  public:
    explicit ModuleManager(SessionImpl& session) : session_(session) {}
    ~ModuleManager();

    // false with the message printed.
    bool load(const std::string& path);
    bool unload(const std::string& nameOrPath);
    // kUnloadAppMsg to every module, newest first, locked or not: the host ends.
    void unloadAll();
    void broadcast(AcRx::AppMsgCode msg, void* pkt);

    Module* byPacket(const void* pkt) const;
    Module* byName(const std::string& nameOrPath) const;
    // The module whose message is being handled, else the one holding the address.
    Module* caller(const void* returnAddress) const;
    const std::vector<std::shared_ptr<Module>>& all() const { return modules_; }

    // A LISP function a module defined: the document's registry calls this.
    ExternalFunction lispFunction(const std::shared_ptr<Module>& module, int code);
    std::shared_ptr<Module> shared(Module* m) const;
    InvokeFrame* frame() { return frames_.empty() ? nullptr : frames_.back(); }

  private:
    AcRx::AppRetCode send(Module& m, AcRx::AppMsgCode msg, void* pkt);
    void drop(Module& m);
    SessionImpl& session_;
    std::vector<std::shared_ptr<Module>> modules_;
    std::vector<Module*> inMessage_;
    std::vector<InvokeFrame*> frames_;
};

}  // namespace arxhost
