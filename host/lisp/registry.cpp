/*
 * Keeps external functions in a mutex-guarded map keyed by the upper-cased name, so lookups ignore
 * ASCII case and can come from several threads. Entries are shared pointers, so find can hand a
 * function out after the lock is released.
 */
#include "arxhost/lisp.h"
#include "symbols.h"

namespace arxhost {

void LispFunctionRegistry::define(std::string_view name, ExternalFunction function) {
    auto shared = std::make_shared<const ExternalFunction>(std::move(function));
    std::lock_guard lock(mutex_);
    // Defining an existing name replaces the earlier function.
    functions_[lisp::upperAscii(name)] = std::move(shared);
}

bool LispFunctionRegistry::undefine(std::string_view name) {
    std::lock_guard lock(mutex_);
    return functions_.erase(lisp::upperAscii(name)) > 0;
}

std::shared_ptr<const ExternalFunction> LispFunctionRegistry::find(std::string_view name) const {
    std::string key = lisp::upperAscii(name);
    std::lock_guard lock(mutex_);
    auto it = functions_.find(key);
    // The caller keeps the function alive even if its module undefines it meanwhile.
    return it == functions_.end() ? nullptr : it->second;
}

std::vector<std::string> LispFunctionRegistry::names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [name, fn] : functions_) out.push_back(name);
    return out;
}

}  // namespace arxhost
