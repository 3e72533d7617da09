// What a host answers for the services it has not wired.
#include "arxhost/lisp.h"

namespace arxhost {

// Defaulted; the base class releases nothing of its own here.
LispHost::~LispHost() = default;

// Each status-returning service here answers Unsupported and leaves its output arguments, such as
// this RbPtr, untouched. A derived host therefore overrides only what it provides, and callers
// must check the status before reading any result.
HostStatus LispHost::getVar(std::string_view, RbPtr&) { return HostStatus::Unsupported; }
HostStatus LispHost::setVar(std::string_view, const resbuf&) { return HostStatus::Unsupported; }
HostStatus LispHost::runCommand(const resbuf*) { return HostStatus::Unsupported; }
HostStatus LispHost::alert(std::string_view) { return HostStatus::Unsupported; }
HostStatus LispHost::getString(bool, std::string_view, std::string&) {
    return HostStatus::Unsupported;
}
HostStatus LispHost::getFiled(std::string_view, std::string_view, std::string_view, int,
                              std::string&) {
    return HostStatus::Unsupported;
}
HostStatus LispHost::findFile(std::string_view, std::string&) { return HostStatus::Unsupported; }
// Registering a command has no status to return, so by default the name is simply dropped and
// nothing is defined.
void LispHost::defineCommand(std::string_view) {}
HostStatus LispHost::entGet(const ads_name, const resbuf*, RbPtr&) {
    return HostStatus::Unsupported;
}
HostStatus LispHost::entMake(const resbuf*) { return HostStatus::Unsupported; }
HostStatus LispHost::entMod(const resbuf*) { return HostStatus::Unsupported; }
HostStatus LispHost::entDel(const ads_name) { return HostStatus::Unsupported; }
HostStatus LispHost::entLast(ads_name) { return HostStatus::Unsupported; }
// tblSearch follows the same rule: the RbPtr result stays as the caller passed it.
HostStatus LispHost::tblSearch(std::string_view, std::string_view, bool, RbPtr&) {
    return HostStatus::Unsupported;
}

}  // namespace arxhost
