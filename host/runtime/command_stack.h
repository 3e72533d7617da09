// The host's command stack: groups of commands, newest group first.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "arxhost/commands.h"

namespace arxhost {

class CommandRecord : public AcEdCommand {
  public:
    std::string group, global, local;
    std::int32_t flags = 0;
    AcRxFunctionPtr function = nullptr;
    int code = -1;
    HINSTANCE resources = nullptr;

    const char* globalName() const override { return global.c_str(); }
    const char* localName() const override { return local.c_str(); }
    const char* groupName() const override { return group.c_str(); }
    std::int32_t commandFlags() const override { return flags; }
    AcRxFunctionPtr functionAddr() const override { return function; }
    int functionCode() const override { return code; }
    HINSTANCE resourceHandle() const override { return resources; }
};

class CommandStackImpl : public AcEdCommandStack {
  public:
    // The group of the host's own commands, which "." names reach even when redefined.
    static constexpr const char* kBuiltinGroup = "ARXHOST";

    Acad::ErrorStatus addCommand(const char* groupName, const char* globalName,
                                 const char* localName, std::int32_t flags,
                                 AcRxFunctionPtr function, AcEdUIContext* uiContext, int fcode,
                                 HINSTANCE resourceHandle, AcEdCommand** cmdRet) override;
    Acad::ErrorStatus removeCmd(const char* groupName, const char* globalName) override;
    Acad::ErrorStatus removeGroup(const char* groupName) override;
    AcEdCommand* lookupCmd(const char* name, bool globalOnly) const override;

    // Lookup for the command line: "." reaches only the host's own commands.
    const CommandRecord* find(std::string_view typed) const;
    // Drops the commands the predicate picks (those of a module being unloaded).
    void removeIf(const std::function<bool(const CommandRecord&)>& pick);
    std::vector<std::string> groupNames() const;
    // The global names of every command, oldest group first (for completion).
    std::vector<std::string> commandNames() const;

  private:
    struct Group {
        std::string name;
        std::vector<std::unique_ptr<CommandRecord>> commands;
    };
    Group* group(std::string_view name);
    std::vector<Group> groups_;  // oldest first
};

}  // namespace arxhost
