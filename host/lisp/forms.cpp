// Special forms, evaluation and the catch-all functions.
#include <vector>

#include "interp.h"

namespace arxhost::lisp {
namespace {

// QUOTE's table entry allows exactly one argument, and call or apply checks that count first, so
// car(forms) is the unevaluated expression itself.
Value quoteForm(Interp&, const Value& forms) { return car(forms); }

Value functionForm(Interp& in, const Value& forms) {
    const Value& x = car(forms);
    // A literal (LAMBDA params body...) becomes an unnamed function object here, e.g. (function
    // (lambda (x) x)) gets params (x) and body (x); anything else, such as a quoted symbol, comes
    // back as written and is resolved only when applied.
    if (x.isCons() && car(x).isSymbol() && symOf(car(x)) == in.symbols().lambda())
        return in.makeLambda({}, car(cdr(x)), cdr(cdr(x)));
    return x;
}

Value defunForm(Interp& in, const Value& forms) {
    SymObj* name = in.symArg(car(forms));
    // The function is stored in the symbol's ordinary value, so a function and a variable of one
    // name share one slot; setSymbol refuses constant symbols.
    in.setSymbol(name, in.makeLambda(name->name, car(cdr(forms)), cdr(cdr(forms))));
    // A name such as C:FOO also registers FOO as a host command; a name of exactly "C:" registers
    // nothing because of the size check.
    if (name->name.size() > 2 && name->name.compare(0, 2, "C:") == 0)
        in.host().defineCommand(name->name.substr(2));
    return Value(name);
}

Value lambdaForm(Interp& in, const Value& forms) {
    return in.makeLambda({}, car(forms), cdr(forms));
}

Value setqForm(Interp& in, const Value& forms) {
    Value result;
    // Each turn moves two cells, one symbol and one expression: (setq a 1 b 2) sets a, then b, and
    // returns 2.
    for (const Value* p = &forms; p->isCons(); p = &cdr(cdr(*p))) {
        SymObj* sym = in.symArg(car(*p));
        // With an odd count the last symbol has no expression; pairs before it have already been
        // assigned when this raises.
        if (!cdr(*p).isCons()) in.raise("too few arguments");
        result = in.eval(car(cdr(*p)));
        in.setSymbol(sym, result);
    }
    return result;
}

Value ifForm(Interp& in, const Value& forms) {
    // Any value other than nil selects the then-branch.
    if (!in.eval(car(forms)).isNil()) return in.eval(car(cdr(forms)));
    return in.eval(car(cdr(cdr(forms))));
}

Value condForm(Interp& in, const Value& forms) {
    for (const Value* p = &forms; p->isCons(); p = &consOf(*p)->cdr) {
        const Value& clause = consOf(*p)->car;
        // Every clause must itself be a list whose car is the test.
        if (!clause.isCons()) in.badType("consp", clause);
        Value test = in.eval(car(clause));
        if (test.isNil()) continue;
        // A clause with only a test answers the test's value, so (cond ((member x l))) returns the
        // member tail; otherwise the clause body runs and its last value is returned.
        return cdr(clause).isNil() ? test : in.evalBody(cdr(clause));
    }
    return Value();
}

Value whileForm(Interp& in, const Value& forms) {
    Value result;
    while (!in.eval(car(forms)).isNil()) {
        // Checking for cancel on every pass lets a loop whose test never turns nil be stopped from
        // the host.
        in.checkCancel();
        result = in.evalBody(cdr(forms));
    }
    return result;
}

Value repeatForm(Interp& in, const Value& forms) {
    // The count is evaluated once; zero or a negative count runs nothing and returns nil.
    std::int32_t count = in.intArg(in.eval(car(forms)));
    Value result;
    for (std::int32_t i = 0; i < count; ++i) {
        in.checkCancel();
        result = in.evalBody(cdr(forms));
    }
    return result;
}

Value foreachForm(Interp& in, const Value& forms) {
    SymObj* var = in.symArg(car(forms));
    Value list = in.eval(car(cdr(forms)));
    in.listArg(list);
    Binder binder;
    // Binding to nil first saves the variable's outer value; the Binder's destructor puts it back
    // when the loop ends, also when the body raises.
    binder.bind(var, Value());
    Value result;
    for (const Value* p = &list; p->isCons(); p = &consOf(*p)->cdr) {
        in.checkCancel();
        // Each element is assigned straight into the bound symbol, so the body sees it
        // dynamically, as with any other binding.
        var->value = consOf(*p)->car;
        result = in.evalBody(cdr(cdr(forms)));
    }
    return result;
}

Value prognForm(Interp& in, const Value& forms) { return in.evalBody(forms); }

// Stops at the first nil and leaves the remaining expressions unevaluated; the result is T, never
// the last value.
Value andForm(Interp& in, const Value& forms) {
    for (const Value* p = &forms; p->isCons(); p = &consOf(*p)->cdr)
        if (in.eval(consOf(*p)->car).isNil()) return Value();
    return in.boolean(true);
}

// Stops at the first non-nil value and answers T rather than that value.
Value orForm(Interp& in, const Value& forms) {
    for (const Value* p = &forms; p->isCons(); p = &consOf(*p)->cdr)
        if (!in.eval(consOf(*p)->car).isNil()) return in.boolean(true);
    return Value();
}

Value setFn(Interp& in, Args a) {
    // Unlike SETQ, the symbol is an evaluated argument, so (set 'a 1) and (set (read "A") 1) both
    // work.
    in.setSymbol(in.symArg(a[0]), a[1]);
    return a[1];
}

Value evalFn(Interp& in, Args a) { return in.eval(a[0]); }

// Copies a proper list into a vector so its elements can be passed as Args; a dotted or non-list
// argument fails in listArg first.
std::vector<Value> listItems(Interp& in, const Value& list) {
    in.listArg(list);
    std::vector<Value> items;
    for (const Value* p = &list; p->isCons(); p = &consOf(*p)->cdr)
        items.push_back(consOf(*p)->car);
    return items;
}

Value applyFn(Interp& in, Args a) {
    std::vector<Value> items = listItems(in, a[1]);
    return in.apply(a[0], Args(items.data(), items.size()));
}

Value mapcarFn(Interp& in, Args a) {
    // The function is resolved once, before any list is walked.
    Value fn = in.functionOf(a[0]);
    std::vector<const Value*> lists;
    for (std::size_t i = 1; i < a.size(); ++i) {
        in.listArg(a[i]);
        lists.push_back(&a[i]);
    }
    ListBuilder out;
    std::vector<Value> args(lists.size());
    for (;;) {
        for (std::size_t i = 0; i < lists.size(); ++i) {
            // The walk stops as soon as any list runs out, so the result is as long as the
            // shortest list: (mapcar '+ '(1 2 3) '(10 20)) gives (11 22).
            if (!lists[i]->isCons()) return out.take();
            args[i] = consOf(*lists[i])->car;
            lists[i] = &consOf(*lists[i])->cdr;
        }
        out.push(in.apply(fn, Args(args.data(), args.size())));
    }
}

// Inside *error* this message is printed by nobody, which lets a handler end with (exit) quietly.
Value exitFn(Interp& in, Args) { in.raise(kExitMessage); }

// Loading the extension functions is a no-op: they are always present.
Value loadComFn(Interp&, Args) { return Value(); }

Value catchAllApplyFn(Interp& in, Args a) {
    std::vector<Value> items = listItems(in, a[1]);
    try {
        // The scope raises catchDepth_, so a raise during the call throws LispError instead of
        // reporting; the scope ends before the catch block builds the error value.
        Interp::CatchScope scope(in);
        return in.apply(a[0], Args(items.data(), items.size()));
    } catch (const LispError& error) {
        return Value(new CatchErrorObj(error.message));
    }
}

Value catchAllErrorP(Interp& in, Args a) { return in.boolean(a[0].is(Kind::CatchError)); }

Value catchAllErrorMessage(Interp& in, Args a) {
    // Only a value made by VL-CATCH-ALL-APPLY carries a message.
    if (!a[0].is(Kind::CatchError)) in.badType("vl-catch-all-apply-error", a[0]);
    return makeString(static_cast<CatchErrorObj*>(a[0].obj())->message);
}

// Entries with a null fn and a special function receive their arguments unevaluated; the minimum
// and maximum counts are checked by call or apply before either kind runs, with kAnyCount meaning
// no upper limit.
const BuiltinDef kForms[] = {
    {"QUOTE", 1, 1, nullptr, quoteForm},
    {"FUNCTION", 1, 1, nullptr, functionForm},
    {"DEFUN", 2, kAnyCount, nullptr, defunForm},
    {"LAMBDA", 1, kAnyCount, nullptr, lambdaForm},
    {"SETQ", 2, kAnyCount, nullptr, setqForm},
    {"IF", 2, 3, nullptr, ifForm},
    {"COND", 0, kAnyCount, nullptr, condForm},
    {"WHILE", 1, kAnyCount, nullptr, whileForm},
    {"REPEAT", 1, kAnyCount, nullptr, repeatForm},
    {"FOREACH", 2, kAnyCount, nullptr, foreachForm},
    {"PROGN", 0, kAnyCount, nullptr, prognForm},
    {"AND", 0, kAnyCount, nullptr, andForm},
    {"OR", 0, kAnyCount, nullptr, orForm},
    {"SET", 2, 2, setFn},
    {"EVAL", 1, 1, evalFn},
    {"APPLY", 2, 2, applyFn},
    {"MAPCAR", 2, kAnyCount, mapcarFn},
    {"EXIT", 0, 0, exitFn},
    {"QUIT", 0, 0, exitFn},
    {"VL-LOAD-COM", 0, 0, loadComFn},
    {"VL-CATCH-ALL-APPLY", 2, 2, catchAllApplyFn},
    {"VL-CATCH-ALL-ERROR-P", 1, 1, catchAllErrorP},
    {"VL-CATCH-ALL-ERROR-MESSAGE", 1, 1, catchAllErrorMessage},
};

}  // namespace

// The constructor of Interp interns each entry of this static table under its name.
std::span<const BuiltinDef> formBuiltins() { return kForms; }

}  // namespace arxhost::lisp
