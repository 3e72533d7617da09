/*
 * Connects the host to one interpreter, converting result-buffer chains to LISP values and back.
 * Evaluation, file loading and command calls run inside topLevel and answer a LispResult. Symbol
 * access and text conversion run inside quietly and reduce the outcome to RTNORM or RTERROR. A
 * command NAME is the function bound to C:NAME, either as a symbol's value or among the external
 * functions. checkInput reads with a throwaway symbol table, so judging partial input interns
 * nothing in the live one.
 */
#include "interp.h"
#include "rb_convert.h"
#include "reader.h"

namespace arxhost {

using lisp::Interp;
using lisp::Value;

LispEnvironment::LispEnvironment(LispHost& host, const LispFunctionRegistry* externals,
                                 LispLimits limits)
    : interp_(std::make_unique<Interp>(host, externals, limits)) {}

LispEnvironment::~LispEnvironment() = default;

LispResult LispEnvironment::evaluate(std::string_view source) {
    return interp_->topLevel([&] { return interp_->evalText(source); });
}

LispResult LispEnvironment::commandLine(std::string_view line) {
    LispResult result = evaluate(line);
    // Prints the value's text only after success, and only when that text is non-empty.
    if (result.status == RTNORM && !result.value.empty()) interp_->print(result.value + "\n");
    return result;
}

LispResult LispEnvironment::loadFile(std::string_view name) {
    return interp_->topLevel([&] { return interp_->loadFile(name, nullptr); });
}

bool LispEnvironment::hasCommand(std::string_view name) const {
    std::string full = "C:" + std::string(name);
    lisp::SymObj* sym = interp_->symbols().find(full);
    // A symbol with a non-nil value decides the answer alone: if that value is neither a function
    // nor a cons, the answer is false even when an external C:NAME exists.
    if (sym && !sym->value.isNil()) return sym->value.isFunction() || sym->value.isCons();
    const LispFunctionRegistry* externals = interp_->externals();
    return externals && externals->find(full);
}

LispResult LispEnvironment::runCommand(std::string_view name) {
    return interp_->topLevel(
        [&] { return interp_->apply(interp_->symbols().symbol("C:" + std::string(name)), {}); });
}

// The first element of the chain is the function, or a string naming it; the remaining elements
// are its arguments. On success `result` receives the converted value, and any failure status
// becomes RTERROR.
int LispEnvironment::invoke(const resbuf* call, RbPtr& result) {
    LispResult outcome = interp_->topLevel([&] {
        std::vector<Value> values = lisp::valuesFromResbuf(*interp_, call);
        if (values.empty()) interp_->raise("too few arguments");
        Value fn = values.front();
        if (fn.isString()) fn = interp_->symbols().symbol(lisp::strText(fn));
        Value v = interp_->apply(fn, lisp::Args(values.data() + 1, values.size() - 1));
        result = lisp::argsToResbuf(*interp_, lisp::Args(&v, 1));
        return v;
    });
    return outcome.status == RTNORM ? RTNORM : RTERROR;
}

int LispEnvironment::getSymbol(std::string_view name, RbPtr& value) {
    // Cleared first, so a nil value or a failure leaves the caller with a null chain.
    value.reset();
    bool ok = interp_->quietly([&] {
        Value v = interp_->symbolValue(interp_->symbols().intern(name));
        if (!v.isNil()) value = lisp::argsToResbuf(*interp_, lisp::Args(&v, 1));
    });
    return ok ? RTNORM : RTERROR;
}

RbPtr LispEnvironment::getSymbol(std::string_view name) {
    RbPtr value;
    getSymbol(name, value);
    return value;
}

int LispEnvironment::putSymbol(std::string_view name, const resbuf* value) {
    bool ok = interp_->quietly([&] {
        // The whole chain becomes one value, which is then bound to the symbol.
        Value v = lisp::resultFromResbuf(*interp_, value);
        interp_->setSymbol(interp_->symbols().intern(name), v);
    });
    return ok ? RTNORM : RTERROR;
}

int LispEnvironment::toResbuf(std::string_view text, RbPtr& chain) {
    chain.reset();
    bool ok = interp_->quietly([&] {
        lisp::Reader reader(interp_->symbols(), text);
        std::vector<Value> values;
        // Reading stops at the first status that is not a value. An end leaves error() empty,
        // while a read error is raised so that nothing is converted.
        for (Value v; reader.next(v) == lisp::Reader::Status::Value;) values.push_back(v);
        if (!reader.error().empty()) interp_->raise(reader.error());
        chain = lisp::argsToResbuf(*interp_, lisp::Args(values.data(), values.size()));
    });
    return ok ? RTNORM : RTERROR;
}

int LispEnvironment::fromResbuf(const resbuf* chain, std::string& printed) {
    bool ok = interp_->quietly([&] {
        printed = lisp::toText(lisp::resultFromResbuf(*interp_, chain), lisp::PrintStyle::Prin1);
    });
    return ok ? RTNORM : RTERROR;
}

// Only sets a flag; the running evaluation stops when it next checks it.
void LispEnvironment::cancel() { interp_->cancelRequested = true; }

LispInput LispEnvironment::checkInput(std::string_view text) {
    lisp::SymbolTable symbols;
    lisp::Reader reader(symbols, text);
    for (;;) {
        Value v;
        switch (reader.next(v)) {
            case lisp::Reader::Status::Value:
                continue;
            case lisp::Reader::Status::End:
                return LispInput::Complete;
            case lisp::Reader::Status::Error:
                // A read error that the reader marks as incomplete means more text could complete
                // the input; any other error is malformed.
                return reader.incomplete() ? LispInput::Incomplete : LispInput::Malformed;
        }
    }
}

}  // namespace arxhost
