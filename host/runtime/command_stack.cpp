/*
 * Registered commands live in named groups, each an ordered list of owned records, and lookups go
 * by global or local name. Groups are matched case-insensitively and kept in creation order.
 * Lookups search from the newest group backwards, so a later group's command hides a same-named
 * one in an earlier group. Records are held through unique_ptr, so a returned pointer stays valid
 * until its command or group is removed.
 */
#include "runtime/command_stack.h"

#include <algorithm>

#include "runtime/command_line.h"

const AcRxClass* AcEdCommandStack::desc() {
    // A function-local static, built on the first call and shared afterwards, with AcRxObject as
    // its parent class.
    static const AcRxClass cls("AcEdCommandStack", AcRxObject::desc(), "", nullptr);
    return &cls;
}

namespace arxhost {

CommandStackImpl::Group* CommandStackImpl::group(std::string_view name) {
    for (Group& g : groups_)
        if (equalsIgnoringCase(g.name, name)) return &g;
    return nullptr;
}

Acad::ErrorStatus CommandStackImpl::addCommand(const char* groupName, const char* globalName,
                                               const char* localName, std::int32_t flags,
                                               AcRxFunctionPtr function, AcEdUIContext*, int fcode,
                                               HINSTANCE resourceHandle, AcEdCommand** cmdRet) {
    // A null or empty group name, a null or empty global name, or a missing function is rejected.
    // A name made only of prefixes, such as "_.", is rejected too.
    if (!groupName || !*groupName || !globalName || !*globalName || !function)
        return Acad::eInvalidInput;
    std::string_view plain = stripCommandPrefixes(globalName);
    if (plain.empty()) return Acad::eInvalidInput;
    Group* g = group(groupName);
    if (!g) {
        groups_.push_back(Group{groupName, {}});
        g = &groups_.back();
    }
    // Duplicates are checked only inside this group, against the prefix-stripped global name and
    // ignoring case. The same name in another group is accepted, and lookup order decides which
    // one wins.
    for (const auto& c : g->commands)
        if (equalsIgnoringCase(c->global, plain)) return Acad::eDuplicateKey;
    auto record = std::make_unique<CommandRecord>();
    record->group = g->name;
    record->global = std::string(plain);
    // A null or empty local name falls back to the global name.
    record->local = localName && *localName ? localName : record->global;
    record->flags = flags;
    record->function = function;
    record->code = fcode;
    record->resources = resourceHandle;
    // The record stays owned by the group; the caller gets only a view of it.
    if (cmdRet) *cmdRet = record.get();
    g->commands.push_back(std::move(record));
    return Acad::eOk;
}

Acad::ErrorStatus CommandStackImpl::removeCmd(const char* groupName, const char* globalName) {
    Group* g = groupName ? group(groupName) : nullptr;
    if (!g || !globalName) return Acad::eKeyNotFound;
    auto& cmds = g->commands;
    // globalName is compared with the stored global names as given, without stripping prefixes.
    auto it = std::find_if(cmds.begin(), cmds.end(), [&](const auto& c) {
        return equalsIgnoringCase(c->global, globalName);
    });
    if (it == cmds.end()) return Acad::eKeyNotFound;
    cmds.erase(it);
    return Acad::eOk;
}

Acad::ErrorStatus CommandStackImpl::removeGroup(const char* groupName) {
    if (!groupName) return Acad::eKeyNotFound;
    auto it = std::find_if(groups_.begin(), groups_.end(),
                           [&](const Group& g) { return equalsIgnoringCase(g.name, groupName); });
    if (it == groups_.end()) return Acad::eKeyNotFound;
    // Erasing a group destroys its records, which ends any pointer an earlier lookup returned into
    // it.
    groups_.erase(it);
    return Acad::eOk;
}

AcEdCommand* CommandStackImpl::lookupCmd(const char* name, bool globalOnly) const {
    if (!name) return nullptr;
    // A leading "_" or "." restricts matching to global names, as globalOnly does.
    bool untranslated = name[0] == '_' || name[0] == '.';
    std::string_view plain = stripCommandPrefixes(name);
    for (auto g = groups_.rbegin(); g != groups_.rend(); ++g)
        for (const auto& c : g->commands)
            if (equalsIgnoringCase(c->global, plain) ||
                (!globalOnly && !untranslated && equalsIgnoringCase(c->local, plain)))
                return c.get();
    return nullptr;
}

const CommandRecord* CommandStackImpl::find(std::string_view typed) const {
    bool builtinOnly = false;
    std::string_view plain = stripCommandPrefixes(typed, &builtinOnly);
    for (auto g = groups_.rbegin(); g != groups_.rend(); ++g) {
        // A "." prefix limits the search to the built-in group. Unlike lookupCmd, local names
        // match here even after a "_" prefix.
        if (builtinOnly && g->name != kBuiltinGroup) continue;
        for (const auto& c : g->commands)
            if (equalsIgnoringCase(c->global, plain) || equalsIgnoringCase(c->local, plain))
                return c.get();
    }
    return nullptr;
}

void CommandStackImpl::removeIf(const std::function<bool(const CommandRecord&)>& pick) {
    for (Group& g : groups_) std::erase_if(g.commands, [&](const auto& c) { return pick(*c); });
    // Groups left with no commands after the filter are dropped.
    std::erase_if(groups_, [](const Group& g) { return g.commands.empty(); });
}

std::vector<std::string> CommandStackImpl::groupNames() const {
    std::vector<std::string> names;
    for (const Group& g : groups_) names.push_back(g.name);
    return names;
}

std::vector<std::string> CommandStackImpl::commandNames() const {
    std::vector<std::string> names;
    for (const Group& g : groups_)
        for (const auto& c : g.commands) names.push_back(c->global);
    return names;
}

}  // namespace arxhost
