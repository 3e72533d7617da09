// The command stack: the host commands modules add, by group, and the lookup that the
// command line uses.
#pragma once

#include <cstdint>

#include "arxhost/acadstatus.h"
#include "arxhost/resources.h"
#include "arxhost/rxmodule.h"
#include "arxhost/rxobject.h"

using AcRxFunctionPtr = void (*)();
class AcEdUIContext;

// Command flags.
enum : std::int32_t {
    ACRX_CMD_MODAL = 0x00000000,
    ACRX_CMD_TRANSPARENT = 0x00000001,
    ACRX_CMD_USEPICKSET = 0x00000002,
    ACRX_CMD_REDRAW = 0x00000004,
    ACRX_CMD_NOPERSPECTIVE = 0x00000008,
    ACRX_CMD_NOMULTIPLE = 0x00000010,
    ACRX_CMD_NOTILEMODE = 0x00000020,
    ACRX_CMD_NOPAPERSPACE = 0x00000040,
    ACRX_CMD_UNDEFINED = 0x00000200,
    ACRX_CMD_DEFUN = 0x00000800,
    ACRX_CMD_NOINTERNALLOCK = 0x00020000,
    ACRX_CMD_DOCREADLOCK = 0x00080000,
    ACRX_CMD_DOCEXCLUSIVELOCK = 0x00100000,
    // Runs in the application's context: no document is locked for it, and it may
    // create, switch and close documents.
    ACRX_CMD_SESSION = 0x00200000,
};

class AcEdCommand {
  public:
    virtual ~AcEdCommand() = default;
    virtual const char* globalName() const = 0;
    virtual const char* localName() const = 0;
    virtual const char* groupName() const = 0;
    virtual std::int32_t commandFlags() const = 0;
    virtual AcRxFunctionPtr functionAddr() const = 0;
    virtual int functionCode() const = 0;
    virtual HINSTANCE resourceHandle() const = 0;
};

class AcEdCommandStack : public AcRxObject {
  public:
    ACRX_DECLARE_MEMBERS(AcEdCommandStack)
    // Adds a command to a group (made when new). Names are kept as given and compared
    // ignoring case; eDuplicateKey when the group holds the name already, eInvalidInput
    // for an empty name or a null function.
    virtual Acad::ErrorStatus addCommand(const char* groupName, const char* globalName,
                                         const char* localName, std::int32_t flags,
                                         AcRxFunctionPtr function,
                                         AcEdUIContext* uiContext = nullptr, int fcode = -1,
                                         HINSTANCE resourceHandle = nullptr,
                                         AcEdCommand** cmdRet = nullptr) = 0;
    // eKeyNotFound when the group or the command does not exist.
    virtual Acad::ErrorStatus removeCmd(const char* groupName, const char* globalName) = 0;
    virtual Acad::ErrorStatus removeGroup(const char* groupName) = 0;
    // By global name (a leading "_" or "." is accepted), or by local name unless
    // globalOnly; the group added last wins. Null when unknown.
    virtual AcEdCommand* lookupCmd(const char* name, bool globalOnly = false) const = 0;
};

// The command stack, as the system registry holds it.
#define acedRegCmds (AcEdCommandStack::cast(acrxSysRegistry()->at(ACRX_COMMAND_DOCK)))
