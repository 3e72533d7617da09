// The in-memory host used by tests and tools.
#include <filesystem>

#include "arxhost/lisp.h"
#include "rb_alloc.h"
#include "symbols.h"

namespace arxhost {

// Deep copy: the value union is copied bitwise, then strings and binary buffers are reallocated so
// the copy owns its own memory. A null chain gives an empty result.
RbPtr rbCopyChain(const resbuf* rb) {
    RbPtr head;
    resbuf* tail = nullptr;
    for (; rb; rb = rb->rbnext) {
        resbuf* copy = acutNewRb(rb->restype);
        // A failed allocation returns an empty result instead of a partial copy.
        if (!copy) return nullptr;
        copy->resval = rb->resval;
        switch (acutRbKind(rb->restype)) {
            case RbKind::Text:
            case RbKind::Handle:
                // A null string is copied as an empty one.
                copy->resval.rstring = rbNewString(rb->resval.rstring ? rb->resval.rstring : "");
                break;
            case RbKind::Binary:
                copy->resval.rbinary.buf =
                    rbNewBytes(rb->resval.rbinary.buf, rb->resval.rbinary.clen);
                break;
            default:
                break;
        }
        if (tail)
            tail->rbnext = copy;
        else
            head.reset(copy);
        tail = copy;
    }
    return head;
}

void StringLispHost::print(std::string_view text) { output += text; }

HostStatus StringLispHost::getVar(std::string_view name, RbPtr& value) {
    // Names are stored and looked up upper-cased; the caller gets its own copy of the stored
    // chain.
    auto it = variables.find(lisp::upperAscii(name));
    if (it == variables.end()) return HostStatus::Failed;
    value = rbCopyChain(it->second.get());
    return HostStatus::Ok;
}

HostStatus StringLispHost::setVar(std::string_view name, const resbuf& value) {
    resbuf single = value;
    // Only this one node is stored; clearing rbnext stops the copy at it.
    single.rbnext = nullptr;
    variables[lisp::upperAscii(name)] = rbCopyChain(&single);
    return HostStatus::Ok;
}

HostStatus StringLispHost::runCommand(const resbuf* args) {
    commandsRun.push_back(rbCopyChain(args));
    return HostStatus::Ok;
}

HostStatus StringLispHost::alert(std::string_view text) {
    alerts.emplace_back(text);
    return HostStatus::Ok;
}

HostStatus StringLispHost::getString(bool, std::string_view prompt, std::string& answer) {
    // The prompt is echoed even when no answer is left. Answers are consumed first in, first out,
    // and running out counts as cancellation.
    output += prompt;
    if (answers.empty()) return HostStatus::Cancelled;
    answer = std::move(answers.front());
    answers.pop_front();
    return HostStatus::Ok;
}

HostStatus StringLispHost::getFiled(std::string_view, std::string_view, std::string_view, int,
                                    std::string& answer) {
    // Draws from the same answer queue as getString.
    if (answers.empty()) return HostStatus::Cancelled;
    answer = std::move(answers.front());
    answers.pop_front();
    return HostStatus::Ok;
}

HostStatus StringLispHost::findFile(std::string_view name, std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path wanted{std::string(name)};
    // An absolute name is checked directly; a relative one is tried against each searchPath folder
    // in order, and the first regular file wins. Filesystem errors land in ec and count as not
    // found.
    if (wanted.is_absolute()) {
        if (!fs::is_regular_file(wanted, ec)) return HostStatus::Failed;
        path = wanted.string();
        return HostStatus::Ok;
    }
    for (const std::string& folder : searchPath) {
        fs::path candidate = fs::path(folder) / wanted;
        if (fs::is_regular_file(candidate, ec)) {
            path = candidate.string();
            return HostStatus::Ok;
        }
    }
    return HostStatus::Failed;
}

void StringLispHost::defineCommand(std::string_view name) { definedCommands.emplace_back(name); }

}  // namespace arxhost
