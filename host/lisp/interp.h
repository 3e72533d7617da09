// The evaluator of one environment: symbols, dynamic bindings, calls, errors.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "arxhost/lisp.h"
#include "builtins.h"
#include "printer.h"
#include "symbols.h"
#include "value.h"

namespace arxhost::lisp {

inline constexpr const char* kExitMessage = "quit / exit abort";

// An error that a vl-catch-all-apply further up will turn into a value.
struct LispError {
    std::string message;
};
// An error already reported (by *error* or as "; error: ..."), unwinding to the top.
struct LispAbort {
    std::string message;
};

class Interp {
  public:
    Interp(LispHost& host, const LispFunctionRegistry* externals, LispLimits limits);
    ~Interp();
    Interp(const Interp&) = delete;
    Interp& operator=(const Interp&) = delete;

    SymbolTable& symbols() { return symbols_; }
    LispHost& host() { return host_; }
    const LispFunctionRegistry* externals() const { return externals_; }

    Value eval(const Value& form);
    // Evaluates each expression of a list; the value of the last one.
    Value evalBody(const Value& forms);
    // f may be a function, a symbol naming one, or a (LAMBDA ...) list.
    Value apply(const Value& f, Args args);
    Value functionOf(const Value& f);
    Value makeLambda(std::string name, const Value& params, const Value& body);
    Value symbolValue(SymObj* sym);
    void setSymbol(SymObj* sym, Value v);
    Value boolean(bool b) const { return symbols_.boolean(b); }

    // Fails the evaluation: inside vl-catch-all-apply it is caught there;
    // otherwise *error* (or the "; error:" line) reports it and evaluation stops.
    [[noreturn]] void raise(std::string message);
    // "bad argument type: <predicate> <value>"; predicate carries its own colon.
    [[noreturn]] void badType(std::string_view predicate, const Value& v);
    void checkCancel();
    void print(std::string_view text) { host_.print(text); }

    std::int32_t intArg(const Value& v);
    double numArg(const Value& v);
    const std::string& strArg(const Value& v);
    SymObj* symArg(const Value& v);
    // A proper list; dotted ones fail with "bad list".
    void listArg(const Value& v);

    // Everything a public entry point does around an evaluation: stack bounds,
    // catching what unwinds to the top, printing the value.
    template <typename F>
    LispResult topLevel(F&& body);
    // Runs body as an entry point whose errors are answered, not reported:
    // false when it failed.
    template <typename F>
    bool quietly(F&& body);
    // Reads and evaluates every expression of a text.
    Value evalText(std::string_view text);
    Value loadFile(std::string_view name, const Value* onFailure);

    std::atomic<bool> cancelRequested{false};

  private:
    friend class DepthGuard;
    friend class CatchScope;
    Value call(const Value& fn, const Value& argForms, const Value& head);
    Value callUser(UsubrObj* f, Args args);
    Value callExternal(ExsubrObj* f, Args args);
    void report(const std::string& message);
    void enterDepth();

    LispHost& host_;
    const LispFunctionRegistry* externals_;
    LispLimits limits_;
    SymbolTable symbols_;
    std::vector<Value> builtins_;
    std::size_t depth_ = 0;
    const char* stackBase_ = nullptr;
    std::size_t stackLimit_ = 0;  // bytes below stackBase_ the evaluator may use
    std::size_t extraDepth_ = 0;  // room granted while *error* runs after an overflow
    std::size_t extraStack_ = 0;
    int catchDepth_ = 0;
    bool inHandler_ = false;

  public:
    // Counts a nested evaluation and fails before the machine stack runs out.
    class DepthGuard {
      public:
        explicit DepthGuard(Interp& in) : in_(in) { in_.enterDepth(); }
        ~DepthGuard() { --in_.depth_; }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;

      private:
        Interp& in_;
    };
    // Marks the extent of a vl-catch-all-apply.
    class CatchScope {
      public:
        explicit CatchScope(Interp& in) : in_(in) { ++in_.catchDepth_; }
        ~CatchScope() { --in_.catchDepth_; }
        CatchScope(const CatchScope&) = delete;
        CatchScope& operator=(const CatchScope&) = delete;

      private:
        Interp& in_;
    };

    // Entry points may nest (a plug-in function calling back into LISP); only the
    // outermost sets the stack base, and each starts outside any catch.
    class EntryScope {
      public:
        explicit EntryScope(Interp& in);
        ~EntryScope();
        EntryScope(const EntryScope&) = delete;
        EntryScope& operator=(const EntryScope&) = delete;

      private:
        Interp& in_;
        const char* savedBase_;
        std::size_t savedLimit_;
        int savedCatch_;
        bool savedHandler_;
    };
};

// Saves symbol values and puts them back when the scope ends: dynamic binding.
class Binder {
  public:
    Binder() = default;
    ~Binder() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            it->first->value = std::move(it->second);
    }
    Binder(const Binder&) = delete;
    Binder& operator=(const Binder&) = delete;
    void bind(SymObj* sym, Value v) {
        saved_.emplace_back(sym, std::move(sym->value));
        sym->value = std::move(v);
    }

  private:
    std::vector<std::pair<SymObj*, Value>> saved_;
};

template <typename F>
LispResult Interp::topLevel(F&& body) {
    EntryScope entry(*this);
    LispResult result;
    try {
        Value v = body();
        if (!(v.isSymbol() && symOf(v) == symbols_.blank()))
            result.value = toText(v, PrintStyle::Prin1);
    } catch (const LispAbort& abort) {
        result.status = RTERROR;
        result.error = abort.message;
    } catch (const LispError& error) {
        result.status = RTERROR;
        result.error = error.message;
    } catch (const std::bad_alloc&) {
        result.status = RTERROR;
        result.error = "insufficient memory";
        print("; error: insufficient memory\n");
    }
    return result;
}

template <typename F>
bool Interp::quietly(F&& body) {
    EntryScope entry(*this);
    CatchScope quiet(*this);
    try {
        body();
        return true;
    } catch (const LispError&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace arxhost::lisp
