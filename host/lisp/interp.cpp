/*
 * Implements the evaluator behind the declarations in interp.h. The constructor interns every
 * builtin table as SUBR values. eval resolves symbols and hands each list to call, which gives
 * special forms their unevaluated argument cells; other functions get their arguments evaluated
 * and go through apply. apply dispatches to user lambdas (dynamically bound through Binder), to
 * external registry functions (through resbuf conversion) or to builtin C++ functions. Every
 * failure goes through raise: inside a catch scope it throws LispError; otherwise report runs
 * *error* first and LispAbort unwinds. DepthGuard checks depth and machine stack against the base
 * that the outermost EntryScope records.
 */
#include "interp.h"

#ifdef __linux__
#include <pthread.h>
#endif

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "rb_convert.h"
#include "reader.h"

namespace arxhost::lisp {
namespace {

// The frame address of this call stands for the current stack position in all depth measurements.
const char* stackAddress() { return static_cast<const char*>(__builtin_frame_address(0)); }

// Room kept free below the limit: the *error* handler runs in part of it.
constexpr std::size_t kStackReserve = std::size_t{512} * 1024;
constexpr std::size_t kHandlerStack = std::size_t{128} * 1024;
// Keeps the handler's extra room within half of the reserve.
static_assert(kHandlerStack < kStackReserve / 2);

// Bytes of machine stack left below here on the calling thread; 0 when unknown.
std::size_t stackLeft(const char* here) {
#ifdef __linux__
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    void* low = nullptr;
    std::size_t size = 0;
    int rc = pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
    // pthread_attr_getstack gives the lowest address of the thread's stack, so here - low counts
    // the bytes still usable below this frame; a position at or under it counts as unknown.
    if (rc != 0 || here <= static_cast<const char*>(low)) return 0;
    return static_cast<std::size_t>(here - static_cast<const char*>(low));
#else
    (void)here;
    return 0;
#endif
}

std::size_t distance(const char* a, const char* b) {
    // Absolute difference, so the measure of stack used does not depend on which pointer is
    // larger.
    return a > b ? static_cast<std::size_t>(a - b) : static_cast<std::size_t>(b - a);
}

}  // namespace

Interp::Interp(LispHost& host, const LispFunctionRegistry* externals, LispLimits limits)
    : host_(host), externals_(externals), limits_(limits) {
    for (auto table : {formBuiltins(), mathBuiltins(), compareBuiltins(), stringBuiltins(),
                       unitBuiltins(), listBuiltins(), outputBuiltins(), hostBuiltins()}) {
        for (const BuiltinDef& def : table) {
            Value subr(new SubrObj(&def));
            // Each symbol's value becomes a SUBR pointing at its static definition; builtins_ also
            // holds every such value.
            symbols_.intern(def.name)->value = subr;
            builtins_.push_back(std::move(subr));
        }
    }
    symbols_.intern("PI")->value = Value::real(3.14159265358979323846);
}

Interp::~Interp() = default;

Interp::EntryScope::EntryScope(Interp& in)
    : in_(in),
      savedBase_(in.stackBase_),
      savedLimit_(in.stackLimit_),
      savedCatch_(in.catchDepth_),
      savedHandler_(in.inHandler_) {
    // Only the outermost entry has no base, so only it measures the thread's stack; nested entries
    // keep the outer bounds.
    if (!in_.stackBase_) {
        // A cancel meant for an evaluation that already ended must not stop this one.
        in_.cancelRequested = false;
        in_.stackBase_ = stackAddress();
        std::size_t left = stackLeft(in_.stackBase_);
        // Without a measure of the thread's stack, assume a small one; on a
        // small stack keep half of what is left in reserve.
        std::size_t usable = left == 0                  ? kStackReserve
                             : left > 2 * kStackReserve ? left - kStackReserve
                                                        : left / 2;
        // A stackBytes of 0 means no configured limit. Otherwise it is capped by what the thread
        // has: with 8 MiB left, usable is 7.5 MiB, so a wanted 1 MiB stays 1 MiB; with 800 KiB
        // left, usable is 400 KiB.
        std::size_t wanted = in_.limits_.stackBytes;
        in_.stackLimit_ = wanted ? std::min(wanted, usable) : usable;
    }
    // A nested entry starts outside any catch and handler, so its errors are reported and stop at
    // its own top level.
    in_.catchDepth_ = 0;
    in_.inHandler_ = false;
}

// Restoring all four fields lets the outer evaluation resume with its own bounds and catch state.
Interp::EntryScope::~EntryScope() {
    in_.stackBase_ = savedBase_;
    in_.stackLimit_ = savedLimit_;
    in_.catchDepth_ = savedCatch_;
    in_.inHandler_ = savedHandler_;
}

void Interp::enterDepth() {
    ++depth_;
    // The extras are nonzero only while *error* runs, giving it room after an overflow.
    bool tooDeep = depth_ > limits_.maxDepth + extraDepth_;
    if (!tooDeep && stackBase_)
        tooDeep = distance(stackBase_, stackAddress()) > stackLimit_ + extraStack_;
    if (tooDeep) {
        // DepthGuard's constructor is what throws here, so its destructor will not run; the count
        // is undone by hand.
        --depth_;
        raise("LISP stack overflow");
    }
    // Checking at every nested evaluation lets a cancel stop deep recursion, not only loops.
    checkCancel();
}

void Interp::checkCancel() {
    // exchange clears the request, so one cancel fails the evaluation once.
    if (cancelRequested.exchange(false)) raise("Function cancelled");
}

void Interp::report(const std::string& message) {
    Value handler = symbols_.error()->value;
    bool callable = handler.isFunction() || handler.isCons();
    // An error raised inside the handler is printed instead of calling the handler again; with no
    // callable *error*, the line is printed.
    if (inHandler_ || !callable) {
        // A handler commonly ends with (exit) to stop quietly.
        if (!(inHandler_ && message == kExitMessage)) print("; error: " + message + "\n");
        return;
    }
    // The handler runs where the error happened, so it still sees the locals of
    // the function that failed, with some room if the error was an overflow.
    struct HandlerScope {
        Interp& in;
        explicit HandlerScope(Interp& i) : in(i) {
            in.inHandler_ = true;
            // With maxDepth 1000 the handler gets 314 more levels; its stack room is the smaller
            // of 128 KiB and a quarter of the limit.
            in.extraDepth_ = in.limits_.maxDepth / 4 + 64;
            in.extraStack_ = std::min(kHandlerStack, in.stackLimit_ / 4);
        }
        ~HandlerScope() {
            in.extraDepth_ = 0;
            in.extraStack_ = 0;
            in.inHandler_ = false;
        }
    } scope(*this);
    try {
        Value msg = makeString(message);
        // A raise inside the handler prints its own line, since inHandler_ is set, and then throws
        // LispAbort, which is caught here.
        apply(handler, Args(&msg, 1));
    } catch (const LispAbort&) {
        // Already reported as an error inside the handler.
    } catch (const LispError& nested) {
        print("; error: " + nested.message + "\n");
    }
}

void Interp::raise(std::string message) {
    // Inside a catch scope nothing is printed and the catch decides; elsewhere the error is
    // reported once, here, before unwinding, then LispAbort carries it to the top level.
    if (catchDepth_ > 0) throw LispError{std::move(message)};
    report(message);
    throw LispAbort{std::move(message)};
}

void Interp::badType(std::string_view predicate, const Value& v) {
    std::string msg = "bad argument type: ";
    msg += predicate;
    msg += ' ';
    // For example, a number where a string is needed gives "bad argument type: stringp 12".
    printValue(msg, v, PrintStyle::Prin1);
    raise(std::move(msg));
}

std::int32_t Interp::intArg(const Value& v) {
    // "fixnump:" carries its own colon, so the message reads "bad argument type: fixnump: "
    // followed by the value.
    if (!v.isInt()) badType("fixnump:", v);
    return v.asInt();
}

double Interp::numArg(const Value& v) {
    if (!v.isNumber()) badType("numberp:", v);
    return v.asNumber();
}

const std::string& Interp::strArg(const Value& v) {
    if (!v.isString()) badType("stringp", v);
    return strText(v);
}

SymObj* Interp::symArg(const Value& v) {
    if (!v.isSymbol()) badType("symbolp", v);
    return symOf(v);
}

void Interp::listArg(const Value& v) {
    if (!v.isList()) badType("listp", v);
    const Value* p = &v;
    while (p->isCons()) p = &consOf(*p)->cdr;
    // nil and proper lists pass; a list ending like (1 . 2) fails with "bad list" and the whole
    // value printed.
    if (!p->isNil()) raise("bad list: " + toText(v, PrintStyle::Prin1));
}

Value Interp::symbolValue(SymObj* sym) {
    // Only a nil value falls back to the external registry, so a symbol with its own value hides
    // an external function of the same name; each lookup makes a new ExsubrObj.
    if (!sym->value.isNil() || !externals_) return sym->value;
    if (externals_->find(sym->name)) return Value(new ExsubrObj(sym->name));
    return Value();
}

void Interp::setSymbol(SymObj* sym, Value v) {
    // SETQ, SET and DEFUN all assign through here, so a constant symbol refuses every one of them.
    if (sym->constant) raise("attempt to set a constant: " + sym->name);
    sym->value = std::move(v);
}

Value Interp::eval(const Value& form) {
    Object* o = form.obj();
    // A value with no object pointer evaluates to itself; so does any object that is neither a
    // symbol nor a list.
    if (!o) return form;
    if (o->kind == Kind::Sym) return symbolValue(static_cast<SymObj*>(o));
    if (o->kind != Kind::Cons) return form;
    // Only list forms count toward depth, since only they can recurse.
    DepthGuard guard(*this);
    auto* c = static_cast<ConsObj*>(o);
    Value fn;
    if (c->car.isSymbol()) {
        fn = symbolValue(symOf(c->car));
        // A symbol head must already have a value, e.g. (foo 1) with FOO unset raises "no function
        // definition: FOO".
        if (fn.isNil()) raise("no function definition: " + symOf(c->car)->name);
    } else {
        // A non-symbol head is evaluated, so ((lambda (x) x) 1) first builds the function through
        // the LAMBDA form.
        fn = eval(c->car);
    }
    return call(fn, c->cdr, c->car);
}

Value Interp::evalBody(const Value& forms) {
    Value result;
    for (const Value* p = &forms; p->isCons(); p = &consOf(*p)->cdr) result = eval(consOf(*p)->car);
    return result;
}

Value Interp::call(const Value& fn, const Value& argForms, const Value& head) {
    if (fn.is(Kind::Subr)) {
        const BuiltinDef* def = static_cast<SubrObj*>(fn.obj())->def;
        // Special forms get their argument cells unevaluated, after only a count of the cells
        // against the table limits.
        if (def->special) {
            std::size_t n = 0;
            for (const Value* p = &argForms; p->isCons(); p = &consOf(*p)->cdr) ++n;
            if (static_cast<int>(n) < def->minArgs) raise("too few arguments");
            if (def->maxArgs != kAnyCount && static_cast<int>(n) > def->maxArgs)
                raise("too many arguments");
            return def->special(*this, argForms);
        }
    }
    // The function is resolved before any argument is evaluated, so an unknown function fails
    // before its arguments run.
    Value f = fn.isFunction() ? fn : functionOf(fn);
    std::vector<Value> args;
    const Value* p = &argForms;
    for (; p->isCons(); p = &consOf(*p)->cdr) args.push_back(eval(consOf(*p)->car));
    // Arguments are evaluated left to right; a dotted argument list fails, printing the head.
    if (!p->isNil()) raise("bad list: " + toText(head, PrintStyle::Prin1));
    return apply(f, Args(args.data(), args.size()));
}

// Accepts a function, a symbol whose value is one, a (LAMBDA params body...) list or a ((params)
// body...) list; anything else raises "bad function".
Value Interp::functionOf(const Value& f) {
    if (f.isFunction()) return f;
    Value target = f;
    if (f.isSymbol()) {
        target = symbolValue(symOf(f));
        if (target.isNil()) raise("no function definition: " + symOf(f)->name);
        if (target.isFunction()) return target;
    }
    if (target.isCons()) {
        const Value& head = car(target);
        if (head.isSymbol() && symOf(head) == symbols_.lambda())
            return makeLambda({}, car(cdr(target)), cdr(cdr(target)));
        // A list of the form ((params) body...) is a function as defun once made them.
        if (head.isList()) return makeLambda({}, head, cdr(target));
    }
    raise("bad function: " + toText(target, PrintStyle::Prin1));
}

Value Interp::makeLambda(std::string name, const Value& params, const Value& body) {
    listArg(params);
    auto* u = new UsubrObj();
    Value result(u);
    u->name = std::move(name);
    bool locals = false;
    for (const Value* p = &params; p->isCons(); p = &consOf(*p)->cdr) {
        SymObj* sym = symArg(consOf(*p)->car);
        // Only the first / switches from parameters to locals: (a b / c) gives parameters a and b
        // and local c.
        if (sym == symbols_.slash() && !locals) {
            locals = true;
            continue;
        }
        (locals ? u->locals : u->params).push_back(sym);
    }
    u->body = body;
    return result;
}

// Argument counts for builtins are checked here too, because APPLY, MAPCAR and *error* calls enter
// here without going through call.
Value Interp::apply(const Value& fn, Args args) {
    Value f = functionOf(fn);
    Object* o = f.obj();
    if (o->kind == Kind::Usubr) return callUser(static_cast<UsubrObj*>(o), args);
    if (o->kind == Kind::Exsubr) return callExternal(static_cast<ExsubrObj*>(o), args);
    const BuiltinDef* def = static_cast<SubrObj*>(o)->def;
    int n = static_cast<int>(args.size());
    if (n < def->minArgs) raise("too few arguments");
    if (def->maxArgs != kAnyCount && n > def->maxArgs) raise("too many arguments");
    DepthGuard guard(*this);
    if (def->special) {
        // Applying a special form hands it the arguments as expressions.
        ListBuilder forms;
        // E.g. (apply 'quote '(x)) gives the form the list (x), so QUOTE returns x.
        for (const Value& a : args) forms.push(a);
        return def->special(*this, forms.take());
    }
    try {
        return def->fn(*this, args);
    } catch (const std::bad_alloc&) {
        raise("insufficient memory");
    } catch (const std::length_error&) {
        raise("insufficient memory");
    }
}

Value Interp::callUser(UsubrObj* f, Args args) {
    // User functions take exactly as many arguments as parameters; locals are not arguments.
    if (args.size() < f->params.size()) raise("too few arguments");
    if (args.size() > f->params.size()) raise("too many arguments");
    Value keep(f);  // the function may redefine itself while it runs
    DepthGuard guard(*this);
    Binder binder;
    // Parameters, then locals bound to nil; Binder restores them in reverse when the call ends,
    // also on a raise.
    for (std::size_t i = 0; i < args.size(); ++i) binder.bind(f->params[i], args[i]);
    for (SymObj* local : f->locals) binder.bind(local, Value());
    return evalBody(f->body);
}

Value Interp::callExternal(ExsubrObj* f, Args args) {
    // The name is looked up again at call time, so a function no longer registered fails here.
    auto fn = externals_ ? externals_->find(f->name) : nullptr;
    if (!fn) raise("no function definition: " + f->name);
    RbPtr chain = argsToResbuf(*this, args);
    ExternalReply reply;
    try {
        reply = (*fn)(chain.get());
    } catch (const std::exception& e) {
        // A module's exception must not unwind through the evaluator's callers.
        raise(f->name + ": " + e.what());
    }
    if (reply.status == RTCAN) raise("Function cancelled");
    // A non-normal status uses the module's own error text when it gave one, else "function
    // failed: NAME".
    if (reply.status != RTNORM)
        raise(reply.error.empty() ? "function failed: " + f->name : reply.error);
    return resultFromResbuf(*this, reply.value.get());
}

Value Interp::evalText(std::string_view text) {
    Reader reader(symbols_, text);
    Value result;
    for (;;) {
        Value form;
        // Each form is evaluated before the next is read, so forms before a syntax error have
        // already run; an empty text returns nil.
        Reader::Status status = reader.next(form);
        if (status == Reader::Status::End) return result;
        if (status == Reader::Status::Error) raise(reader.error());
        result = eval(form);
    }
}

Value Interp::loadFile(std::string_view name, const Value* onFailure) {
    std::string path;
    std::string wanted(name);
    bool found = false;
    bool hasExtension = wanted.find('.', wanted.find_last_of("/\\") + 1) != std::string::npos;
    for (const std::string& candidate : hasExtension
                                            ? std::vector<std::string>{wanted}
                                            : std::vector<std::string>{wanted + ".lsp", wanted}) {
        HostStatus s = host_.findFile(candidate, path);
        if (s == HostStatus::Ok) {
            found = true;
            break;
        }
        // When the host cannot search, the candidate is tried as a plain path; a Failed answer
        // moves on to the next candidate.
        if (s == HostStatus::Unsupported && std::ifstream(candidate).good()) {
            path = candidate;
            found = true;
            break;
        }
    }
    std::ifstream in;
    if (found) in.open(path, std::ios::binary);
    if (!found || !in) {
        // The caller's fallback value also covers a file that was found but would not open.
        if (onFailure) return *onFailure;
        raise("LOAD failed: " + toText(makeString(wanted), PrintStyle::Prin1));
    }
    std::ostringstream text;
    text << in.rdbuf();
    return evalText(text.str());
}

}  // namespace arxhost::lisp
