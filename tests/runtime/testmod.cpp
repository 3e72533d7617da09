// A small plug-in module for the runtime tests: it registers LISP functions and commands
// and writes every message it gets, one line each, to the file named by $TESTMOD_LOG.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "arxhost/aced.h"
#include "arxhost/commands.h"
#include "arxhost/docman.h"
#include "arxhost/rxmodule.h"

namespace {

// Opens, appends one line and closes the file on every call, so each line is on disk before the
// next message arrives. Nothing is logged when TESTMOD_LOG is unset or the file cannot be opened.
void log(const std::string& line) {
    const char* path = std::getenv("TESTMOD_LOG");
    if (!path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

// Yields "-" when there is no document manager or no current document, so log lines keep the same
// shape either way.
std::string currentTitle() {
    AcApDocument* doc = acDocManager ? acDocManager->curDocument() : nullptr;
    return doc ? doc->docTitle() : "-";
}

// Called from kInitAppMsg and again from every kLoadDwgMsg, so each drawing loaded after the
// module also gets the four functions.
void defineFunctions() {
    // Codes are the row numbers the host hands back in kInvkSubrMsg.
    acedDefun("TESTMOD-ECHO", 0);
    acedDefun("TESTMOD-SUM", 1);
    acedDefun("TESTMOD-SYMBOLS", 2);
    acedDefun("TESTMOD-FAIL", 3);
}

// Logs "<cancelled>" for any status other than RTNORM. app= records the application-context flag,
// which tests can compare with TESTMOD_DOC's, since that command is registered modal rather than
// session.
void helloCommand() {
    char name[64] = "";
    int status = acedGetString(0, "Your name: ", name, sizeof name);
    log("command TESTMOD_HELLO " + std::string(status == RTNORM ? name : "<cancelled>") +
        " app=" + std::to_string(acDocManager->isApplicationContext()));
    acutPrintf("Hello, %s\n", name);
}

// lock= is -1 when there is no current document.
void docCommand() {
    AcApDocument* doc = acDocManager->curDocument();
    log("command TESTMOD_DOC " + currentTitle() +
        " app=" + std::to_string(acDocManager->isApplicationContext()) +
        " lock=" + std::to_string(doc ? doc->myLockMode() : -1));
}

// Hands the argument list back unchanged as the result.
int echo() { return acedRetList(acedGetArgs()); }

// Accepts only RTSHORT and RTLONG arguments; any other type, such as a real or a string, gives
// RTERROR. For example (TESTMOD-SUM 2 40) gives 42, and no arguments gives 0.
int sum() {
    long total = 0;
    for (const resbuf* rb = acedGetArgs(); rb; rb = rb->rbnext) {
        if (rb->restype == RTSHORT)
            total += rb->resval.rint;
        else if (rb->restype == RTLONG)
            total += rb->resval.rlong;
        else
            return RTERROR;
    }
    return acedRetInt(static_cast<int>(total));
}

// Reads TESTMOD-IN, stores it in TESTMOD-OUT and answers what the LISP function
// TESTMOD-CALLBACK makes of it.
int symbols() {
    resbuf* in = nullptr;
    if (acedGetSym("TESTMOD-IN", &in) != RTNORM) return RTERROR;
    int status = acedPutSym("TESTMOD-OUT", in);
    // Appends TESTMOD-IN's contents after the one-element list, so the invoked call is
    // (TESTMOD-CALLBACK <contents>).
    resbuf* call = acutBuildList(RTSTR, "TESTMOD-CALLBACK", 0);
    resbuf* last = call;
    last->rbnext = in;
    resbuf* result = nullptr;
    // The callback runs only if storing TESTMOD-OUT succeeded; otherwise the failed put status is
    // returned as RTERROR.
    if (status == RTNORM) status = acedInvoke(call, &result);
    acutRelRb(call);  // releases `in` too
    if (status != RTNORM) return RTERROR;
    acedRetVal(result ? result : nullptr);
    acutRelRb(result);
    return RTNORM;
}

// RTNORM, or RTERROR when the function refuses its arguments.
int invoke() {
    // This is the code given to acedDefun, so 0 to 3 select ECHO, SUM, SYMBOLS and FAIL. Every
    // call is logged with the current title before dispatch.
    int code = acedGetFunCode();
    log("invoke " + std::to_string(code) + " " + currentTitle());
    switch (code) {
        case 0:
            return echo();
        case 1:
            return sum();
        case 2:
            return symbols();
        default:
            return RTNORM;  // TESTMOD-FAIL answers nothing: nil
    }
}

}  // namespace

extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* pkt) {
    switch (msg) {
        case AcRx::kInitAppMsg:
            log("init " + currentTitle());
            // pkt is the module's own handle for the init message.
            acrxDynamicLinker->registerAppMDIAware(pkt);
            // The module is unlocked only when TESTMOD_LOCKED is unset, so tests can set that
            // variable to keep the module from being unloaded.
            if (!std::getenv("TESTMOD_LOCKED")) acrxUnlockApplication(pkt);
            defineFunctions();
            acedRegCmds->addCommand("TESTMOD", "TESTMOD_HELLO", "TESTMOD_HELLO", ACRX_CMD_SESSION,
                                    helloCommand);
            acedRegCmds->addCommand("TESTMOD", "TESTMOD_DOC", "TESTMOD_DOC", ACRX_CMD_MODAL,
                                    docCommand);
            break;
        case AcRx::kLoadDwgMsg:
            // For the load and unload drawing messages, pkt is the affected document.
            log("loaddwg " + std::string(static_cast<AcApDocument*>(pkt)->docTitle()));
            defineFunctions();
            break;
        case AcRx::kUnloadDwgMsg:
            log("unloaddwg " + std::string(static_cast<AcApDocument*>(pkt)->docTitle()));
            break;
        case AcRx::kInvkSubrMsg:
            // An RTERROR from a function becomes kRetError, the host's sign that the call failed.
            if (invoke() != RTNORM) return AcRx::kRetError;
            break;
        case AcRx::kUnloadAppMsg:
            // Removes both commands at once through their shared group name.
            acedRegCmds->removeGroup("TESTMOD");
            log("unload");
            break;
        default:
            break;
    }
    return AcRx::kRetOK;
}

extern "C" int acrxGetApiVersion() { return ARXHOST_API_VERSION; }
