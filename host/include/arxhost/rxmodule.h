// Plug-in modules: the messages the host sends a module, the module's two exported entry
// points, and the system registry through which a module reaches the dynamic linker and
// the command stack.
//
// A module is a shared object NAME.arx exporting, with C linkage,
//     AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* pkt);
//     int acrxGetApiVersion();   // answers ARXHOST_API_VERSION
// The packet of kInitAppMsg and kUnloadAppMsg identifies the module to the dynamic
// linker; the packet of kLoadDwgMsg and kUnloadDwgMsg is the AcApDocument concerned.
#pragma once

#include <string>

#include "arxhost/rxobject.h"

// The plug-in interface version this host implements; a module built for another one
// is refused.
#define ARXHOST_API_VERSION 19

namespace AcRx {
enum AppMsgCode {
    kNullMsg = 0,
    kInitAppMsg = 1,
    kUnloadAppMsg = 2,
    kLoadDwgMsg = 3,
    kUnloadDwgMsg = 4,
    kInvkSubrMsg = 5,
    kCfgMsg = 6,
    kEndMsg = 7,
    kQuitMsg = 8,
    kSaveMsg = 9,
};
enum AppRetCode { kRetOK = 0, kRetError = 3 };
}  // namespace AcRx

extern "C" {
using ArxEntryPointFunc = AcRx::AppRetCode (*)(AcRx::AppMsgCode, void*);
using ArxApiVersionFunc = int (*)();
}

// Keys of the system registry.
#define ACRX_DYNAMIC_LINKER "DynamicLinker"
#define ACRX_COMMAND_DOCK "ACAD_REGISTERED_COMMANDS"

// A read-only name-to-object map; the system registry is one.
class AcRxDictionary : public AcRxObject {
  public:
    ACRX_DECLARE_MEMBERS(AcRxDictionary)
    // Null for an unknown key.
    virtual AcRxObject* at(const char* key) const = 0;
};

class AcRxDynamicLinker : public AcRxObject {
  public:
    ACRX_DECLARE_MEMBERS(AcRxDynamicLinker)
    // Declares that the module works with several open documents. pkt: the packet of
    // kInitAppMsg.
    virtual bool registerAppMDIAware(void* pkt) = 0;
    virtual bool registerAppNotMDIAware(void* pkt) = 0;
    // A locked module cannot be unloaded before the host ends; modules start locked.
    virtual bool unlockApplication(void* pkt) = 0;
    virtual bool lockApplication(void* pkt) = 0;
    virtual bool isApplicationLocked(const char* moduleName) const = 0;
    // Loads or unloads a module by path or name; printIt reports the outcome.
    virtual bool loadModule(const char* fileName, bool printIt, bool asCmd = false) = 0;
    virtual bool unloadModule(const char* fileName, bool printIt, bool asCmd = false) = 0;
};

AcRxDictionary* acrxSysRegistry();
#define acrxDynamicLinker (AcRxDynamicLinker::cast(acrxSysRegistry()->at(ACRX_DYNAMIC_LINKER)))

bool acrxUnlockApplication(void* pkt);
bool acrxLockApplication(void* pkt);

// The full path of the shared object that holds the given address (a function or
// variable of the calling module), so that a module can find files beside itself.
// Empty when the address belongs to no loaded file.
std::string arxhostModuleFileName(const void* addressInModule);
