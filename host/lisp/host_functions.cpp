// Functions that ask the host: files, commands, system variables, user input,
// entities and tables.
#include <vector>

#include "interp.h"
#include "printer.h"
#include "rb_convert.h"

namespace arxhost::lisp {
namespace {

// True for Ok, false for Failed; a cancel or a missing service fails the call.
bool answered(Interp& in, HostStatus status, const char* function) {
    // Cancelled raises and never falls through; Unsupported, like any status not listed, reaches
    // the raise after the switch.
    switch (status) {
        case HostStatus::Ok:
            return true;
        case HostStatus::Failed:
            return false;
        case HostStatus::Cancelled:
            in.raise("Function cancelled");
        case HostStatus::Unsupported:
            break;
    }
    // The message names the LISP function, e.g. "findfile: not supported by this host".
    in.raise(std::string(function) + ": not supported by this host");
}

std::int64_t entityArg(Interp& in, const Value& v) {
    // Only entity-name values are accepted; the raw id goes into the first slot of an ads_name.
    if (!v.isEname()) in.badType("lentityp", v);
    return v.asEname();
}

Value loadFn(Interp& in, Args a) {
    const std::string& name = in.strArg(a[0]);
    // The optional second argument is what LOAD returns, instead of raising, when the file cannot
    // be found or opened.
    return in.loadFile(name, a.size() > 1 ? &a[1] : nullptr);
}

Value findfileFn(Interp& in, Args a) {
    std::string path;
    if (!answered(in, in.host().findFile(in.strArg(a[0]), path), "findfile")) return Value();
    return makeString(std::move(path));
}

Value commandFn(Interp& in, Args a) {
    RbPtr args = commandArgsToResbuf(in, a);
    // A Failed status is not an error here; COMMAND answers nil either way, and only a cancel or a
    // missing service raises.
    answered(in, in.host().runCommand(args.get()), "command");
    return Value();
}

Value getvarFn(Interp& in, Args a) {
    RbPtr value;
    // An Ok answer that carries no value also yields nil.
    if (!answered(in, in.host().getVar(in.strArg(a[0]), value), "getvar") || !value) return Value();
    return resultFromResbuf(in, value.get());
}

Value setvarFn(Interp& in, Args a) {
    const std::string& name = in.strArg(a[0]);
    // The value goes through the same conversion as command arguments.
    RbPtr value = commandArgsToResbuf(in, a.subspan(1));
    // A refusal by the host raises with the name and value printed, rather than answering nil.
    if (!answered(in, in.host().setVar(name, *value), "setvar"))
        in.raise("variable setting rejected: " + toText(a[0], PrintStyle::Prin1) + " " +
                 toText(a[1], PrintStyle::Prin1));
    // The value returned is the argument as given, not what the host stored.
    return a[1];
}

Value alertFn(Interp& in, Args a) {
    answered(in, in.host().alert(in.strArg(a[0])), "alert");
    return Value();
}

// Two arguments mean (flag prompt) and a nil prompt stays empty; one string argument is the
// prompt, and any other single argument is the flag: (getstring T "Name: ") allows spaces,
// (getstring "Name: ") does not.
Value getstringFn(Interp& in, Args a) {
    bool allowSpaces = false;
    std::string prompt;
    if (a.size() == 2) {
        allowSpaces = !a[0].isNil();
        if (!a[1].isNil()) prompt = in.strArg(a[1]);
    } else if (a.size() == 1) {
        if (a[0].isString())
            prompt = strText(a[0]);
        else
            allowSpaces = !a[0].isNil();
    }
    std::string answer;
    if (!answered(in, in.host().getString(allowSpaces, prompt, answer), "getstring"))
        return Value();
    return makeString(std::move(answer));
}

Value getfiledFn(Interp& in, Args a) {
    std::string answer;
    HostStatus status = in.host().getFiled(in.strArg(a[0]), in.strArg(a[1]), in.strArg(a[2]),
                                           in.intArg(a[3]), answer);
    // Dismissing the dialog answers nil, not an error.
    if (status == HostStatus::Cancelled || !answered(in, status, "getfiled")) return Value();
    return makeString(std::move(answer));
}

Value entgetFn(Interp& in, Args a) {
    ads_name entity = {entityArg(in, a[0]), 0};
    RbPtr apps;
    if (a.size() > 1) {
        // The application names travel as a plain chain of texts.
        in.listArg(a[1]);
        std::vector<Value> names;
        for (const Value* p = &a[1]; p->isCons(); p = &consOf(*p)->cdr) {
            in.strArg(consOf(*p)->car);
            names.push_back(consOf(*p)->car);
        }
        apps = argsToResbuf(in, Args(names.data(), names.size()));
    }
    RbPtr groups;
    // A Failed lookup answers nil rather than raising.
    if (!answered(in, in.host().entGet(entity, apps.get(), groups), "entget")) return Value();
    return groupsToList(in, groups.get());
}

Value entmakeFn(Interp& in, Args a) {
    // With no argument or a nil list the host gets a null chain; on success the caller's list
    // comes back unchanged.
    RbPtr groups = a.empty() || a[0].isNil() ? RbPtr() : listToGroups(in, a[0]);
    if (!answered(in, in.host().entMake(groups.get()), "entmake")) return Value();
    return a.empty() ? Value() : a[0];
}

Value entmodFn(Interp& in, Args a) {
    RbPtr groups = listToGroups(in, a[0]);
    // The modified definition list itself is returned on success.
    if (!answered(in, in.host().entMod(groups.get()), "entmod")) return Value();
    return a[0];
}

Value entdelFn(Interp& in, Args a) {
    ads_name entity = {entityArg(in, a[0]), 0};
    if (!answered(in, in.host().entDel(entity), "entdel")) return Value();
    return a[0];
}

Value entlastFn(Interp& in, Args) {
    ads_name entity = {0, 0};
    if (!answered(in, in.host().entLast(entity), "entlast")) return Value();
    // Only the first slot of the returned ads_name becomes the ename value.
    return Value::ename(entity[0]);
}

Value tblsearchFn(Interp& in, Args a) {
    RbPtr groups;
    // The optional third argument, when non-nil, asks the host to set up stepping through the
    // table.
    bool setNext = a.size() > 2 && !a[2].isNil();
    if (!answered(in, in.host().tblSearch(in.strArg(a[0]), in.strArg(a[1]), setNext, groups),
                  "tblsearch"))
        return Value();
    return groupsToList(in, groups.get());
}

// COMMAND, VL-CMDF and COMMAND-S share commandFn and so behave alike in this host.
const BuiltinDef kHost[] = {
    {"LOAD", 1, 2, loadFn},
    {"FINDFILE", 1, 1, findfileFn},
    {"COMMAND", 0, kAnyCount, commandFn},
    {"VL-CMDF", 0, kAnyCount, commandFn},
    {"COMMAND-S", 0, kAnyCount, commandFn},
    {"GETVAR", 1, 1, getvarFn},
    {"SETVAR", 2, 2, setvarFn},
    {"ALERT", 1, 1, alertFn},
    {"GETSTRING", 0, 2, getstringFn},
    {"GETFILED", 4, 4, getfiledFn},
    {"ENTGET", 1, 2, entgetFn},
    {"ENTMAKE", 0, 1, entmakeFn},
    {"ENTMOD", 1, 1, entmodFn},
    {"ENTDEL", 1, 1, entdelFn},
    {"ENTLAST", 0, 0, entlastFn},
    {"TBLSEARCH", 2, 3, tblsearchFn},
};

}  // namespace

// The Interp constructor interns each entry of this static table like the other builtin tables.
std::span<const BuiltinDef> hostBuiltins() { return kHost; }

}  // namespace arxhost::lisp
