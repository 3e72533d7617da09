// The host's LISP interpreter: one LispEnvironment per document, plug-in functions
// shared through a LispFunctionRegistry, and everything that touches a drawing
// reached through the LispHost interface the host runtime implements.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "arxhost/resbuf.h"

namespace arxhost {

struct RbDeleter {
    void operator()(resbuf* rb) const noexcept { acutRelRb(rb); }
};
// An owned result-buffer chain.
using RbPtr = std::unique_ptr<resbuf, RbDeleter>;

// Copies a whole chain, texts and binary chunks included.
RbPtr rbCopyChain(const resbuf* rb);

// How a host service answered. Unsupported makes the calling LISP function fail
// with "<name>: not supported by this host"; Failed makes it return nil.
enum class HostStatus { Ok, Failed, Cancelled, Unsupported };

// What the interpreter needs from the program around it. Every service but print
// has a default that answers Unsupported, so a host wires only what it has.
class LispHost {
  public:
    virtual ~LispHost();

    virtual void print(std::string_view text) = 0;

    virtual HostStatus getVar(std::string_view name, RbPtr& value);
    virtual HostStatus setVar(std::string_view name, const resbuf& value);
    // Arguments of (command ...) after evaluation: texts, numbers, points as
    // RTPOINT/RT3DPOINT, entity names, RTNIL for nil, RTT for T.
    virtual HostStatus runCommand(const resbuf* args);
    virtual HostStatus alert(std::string_view text);
    virtual HostStatus getString(bool allowSpaces, std::string_view prompt, std::string& answer);
    virtual HostStatus getFiled(std::string_view title, std::string_view defaultName,
                                std::string_view extension, int flags, std::string& answer);
    // Resolves a file name (relative names through the support path).
    virtual HostStatus findFile(std::string_view name, std::string& path);
    // A function named C:NAME was defined; NAME is upper case.
    virtual void defineCommand(std::string_view name);

    // Entity services; group lists are chains whose restype is the DXF group code.
    virtual HostStatus entGet(const ads_name entity, const resbuf* applications, RbPtr& groups);
    virtual HostStatus entMake(const resbuf* groups);
    virtual HostStatus entMod(const resbuf* groups);
    virtual HostStatus entDel(const ads_name entity);
    virtual HostStatus entLast(ads_name entity);
    virtual HostStatus tblSearch(std::string_view table, std::string_view name, bool setNext,
                                 RbPtr& groups);
};

// A host that keeps everything in memory: output in a string, variables in a map,
// answers to getstring/getfiled from a queue (an empty queue cancels).
class StringLispHost : public LispHost {
  public:
    std::string output;
    std::map<std::string, RbPtr, std::less<>> variables;  // upper-case names
    std::deque<std::string> answers;
    std::vector<std::string> searchPath;  // folders findfile looks in, in order
    std::vector<std::string> definedCommands;
    std::vector<RbPtr> commandsRun;
    std::vector<std::string> alerts;

    void print(std::string_view text) override;
    HostStatus getVar(std::string_view name, RbPtr& value) override;
    HostStatus setVar(std::string_view name, const resbuf& value) override;
    HostStatus runCommand(const resbuf* args) override;
    HostStatus alert(std::string_view text) override;
    HostStatus getString(bool allowSpaces, std::string_view prompt, std::string& answer) override;
    HostStatus getFiled(std::string_view title, std::string_view defaultName,
                        std::string_view extension, int flags, std::string& answer) override;
    HostStatus findFile(std::string_view name, std::string& path) override;
    void defineCommand(std::string_view name) override;
};

// What a plug-in function answers.
struct ExternalReply {
    int status = RTNORM;  // RTNORM, or RTERROR / RTCAN to fail the call
    RbPtr value;          // one value, several (read as a list) or none (nil)
    std::string error;    // message of a failed call
};
// Arguments arrive as a chain: lists RTLB..RTLE, dotted pairs RTDOTE, T RTT,
// nil RTNIL, symbols RTSTR. The chain belongs to the interpreter.
using ExternalFunction = std::function<ExternalReply(const resbuf* args)>;

// Functions registered by plug-in modules, owned by the host and shared by every
// environment given it. Safe to change while environments run.
class LispFunctionRegistry {
  public:
    void define(std::string_view name, ExternalFunction function);
    bool undefine(std::string_view name);
    std::shared_ptr<const ExternalFunction> find(std::string_view name) const;
    std::vector<std::string> names() const;  // upper case, sorted

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const ExternalFunction>, std::less<>> functions_;
};

struct LispResult {
    int status = RTNORM;  // RTNORM or RTERROR
    std::string value;    // printed form of the last value, empty when it prints nothing
    std::string error;    // error text without the "; error: " prefix
};

struct LispLimits {
    std::size_t maxDepth = 100000;  // nested evaluations
    // Machine stack the evaluator may use; 0 takes what the calling thread has
    // left, less a reserve for the error handler.
    std::size_t stackBytes = 0;
};

enum class LispInput { Complete, Incomplete, Malformed };

namespace lisp {
class Interp;
}

// The globals of one document and the evaluator working on them.
class LispEnvironment {
  public:
    explicit LispEnvironment(LispHost& host, const LispFunctionRegistry* externals = nullptr,
                             LispLimits limits = {});
    ~LispEnvironment();
    LispEnvironment(const LispEnvironment&) = delete;
    LispEnvironment& operator=(const LispEnvironment&) = delete;

    // Reads and evaluates every expression in turn; the result is the last value.
    // Errors are reported as the interpreter does at the command line.
    LispResult evaluate(std::string_view source);
    // As evaluate, and echoes the value through LispHost::print.
    LispResult commandLine(std::string_view line);
    LispResult loadFile(std::string_view name);

    bool hasCommand(std::string_view name) const;
    // Runs the function C:NAME.
    LispResult runCommand(std::string_view name);

    // Calls a function given as a chain whose first element is its name (RTSTR).
    int invoke(const resbuf* call, RbPtr& result);
    // Global variables as result buffers; getSymbol gives null for nil. A value
    // with no chain form (a function) or a malformed chain answers RTERROR.
    int getSymbol(std::string_view name, RbPtr& value);
    RbPtr getSymbol(std::string_view name);  // null for nil and for a failure
    int putSymbol(std::string_view name, const resbuf* value);

    // The chain a plug-in function receives for the values written in text (read,
    // not evaluated), and the printed form of a chain as a plug-in's result
    // (several values print as one list). RTNORM or RTERROR; nothing is printed.
    int toResbuf(std::string_view text, RbPtr& chain);
    int fromResbuf(const resbuf* chain, std::string& printed);

    // Makes the running evaluation fail with "Function cancelled"; any thread.
    // Without one running it has no effect.
    void cancel();

    // Whether text holds whole expressions, for a command line that reads on.
    static LispInput checkInput(std::string_view text);

    lisp::Interp& interp() { return *interp_; }

  private:
    std::unique_ptr<lisp::Interp> interp_;
};

}  // namespace arxhost
