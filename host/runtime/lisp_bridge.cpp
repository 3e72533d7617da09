// The LISP bridge of the plug-in interface: functions modules define, their arguments and
// results, and the LISP globals of the current document.
#include <cstring>

#include "arxhost/aced.h"
#include "runtime/documents.h"
#include "runtime/modules.h"
#include "runtime/session_impl.h"

namespace arxhost {
namespace {

// The innermost LISP call into a module that is in progress, or null outside any; acedGetArgs,
// acedGetFunCode and every acedRetXxx read it.
InvokeFrame* frame() {
    SessionImpl* s = currentSession();
    return s && s->modules ? s->modules->frame() : nullptr;
}

// A later acedRetXxx in the same call replaces the earlier result. With no call in progress it
// returns RTERROR and stores nothing.
int answer(RbPtr value) {
    InvokeFrame* f = frame();
    if (!f) return RTERROR;
    f->result = std::move(value);
    f->answered = true;
    return RTNORM;
}

RbPtr one(int type) { return RbPtr(acutNewRb(type)); }

}  // namespace
}  // namespace arxhost

using arxhost::answer;
using arxhost::one;
using arxhost::RbPtr;

int acedDefun(const char* name, int code) {
    arxhost::SessionImpl* s = arxhost::currentSession();
    arxhost::DocumentImpl* doc = arxhost::currentDocument();
    if (!s || !doc || !name || !*name || code < 0) return RTERROR;
    // The defining module is the one whose message is being handled, else the library holding the
    // caller's return address. A call from code outside any loaded module is refused.
    arxhost::Module* m = s->modules->caller(__builtin_return_address(0));
    std::shared_ptr<arxhost::Module> owner = m ? s->modules->shared(m) : nullptr;
    if (!owner) return RTERROR;
    // The registry entry reaches the module only weakly through lispFunction. A function that
    // outlives its module therefore reports an error instead of calling code that is gone.
    doc->defineFunction(name, owner.get(), s->modules->lispFunction(owner, code));
    return RTNORM;
}

int acedUndef(const char* name, int) {
    arxhost::DocumentImpl* doc = arxhost::currentDocument();
    if (!doc || !name) return RTERROR;
    return doc->undefine(name) ? RTNORM : RTERROR;
}

int acedGetFunCode() {
    arxhost::InvokeFrame* f = arxhost::frame();
    return f ? f->code : RTERROR;
}

resbuf* acedGetArgs() {
    arxhost::InvokeFrame* f = arxhost::frame();
    return f ? const_cast<resbuf*>(f->args) : nullptr;
}

int acedRetList(const resbuf* rb) {
    // A chain given without its own brackets is the list of its elements.
    if (!rb) return answer(one(RTNIL));
    // Example: a chain 1 → 2 becomes RTLB 1 2 RTLE, while a chain that already starts with RTLB is
    // returned as copied.
    bool bracketed = rb->restype == RTLB;
    RbPtr copy = arxhost::rbCopyChain(rb);
    if (bracketed) return answer(std::move(copy));
    RbPtr head = one(RTLB);
    resbuf* tail = copy.get();
    while (tail->rbnext) tail = tail->rbnext;
    tail->rbnext = acutNewRb(RTLE);
    head->rbnext = copy.release();
    return answer(std::move(head));
}

// Only the first element is returned: the shallow copy has rbnext cleared, so rbCopyChain copies
// one value.
int acedRetVal(const resbuf* rb) {
    if (!rb) return RTERROR;
    resbuf copy = *rb;
    copy.rbnext = nullptr;
    return answer(arxhost::rbCopyChain(&copy));
}

int acedRetStr(const char* s) {
    RbPtr rb = one(RTSTR);
    // A null string is returned as an empty string rather than failing.
    rb->resval.rstring = strdup(s ? s : "");
    return answer(std::move(rb));
}

int acedRetInt(int value) {
    RbPtr rb = one(RTLONG);
    rb->resval.rlong = value;
    return answer(std::move(rb));
}

int acedRetReal(ads_real value) {
    RbPtr rb = one(RTREAL);
    rb->resval.rreal = value;
    return answer(std::move(rb));
}

int acedRetPoint(const ads_point p) {
    RbPtr rb = one(RT3DPOINT);
    for (int i = 0; i < 3; ++i) rb->resval.rpoint[i] = p[i];
    return answer(std::move(rb));
}

int acedRetName(const ads_name name, int type) {
    // Any type other than RTPICKS is returned as an entity name.
    RbPtr rb = one(type == RTPICKS ? RTPICKS : RTENAME);
    rb->resval.rlname[0] = name[0];
    rb->resval.rlname[1] = name[1];
    return answer(std::move(rb));
}

int acedRetT() { return answer(one(RTT)); }
int acedRetNil() { return answer(one(RTNIL)); }
int acedRetVoid() { return answer(one(RTVOID)); }

int acedGetSym(const char* name, resbuf** value) {
    arxhost::DocumentImpl* doc = arxhost::currentDocument();
    if (!doc || !name || !value) return RTERROR;
    RbPtr v = doc->lisp().getSymbol(name);
    *value = v ? v.release() : acutNewRb(RTNIL);
    return RTNORM;
}

int acedPutSym(const char* name, resbuf* value) {
    arxhost::DocumentImpl* doc = arxhost::currentDocument();
    if (!doc || !name) return RTERROR;
    return doc->lisp().putSymbol(name, value) == RTNORM ? RTNORM : RTERROR;
}

int acedInvoke(const resbuf* args, resbuf** result) {
    arxhost::DocumentImpl* doc = arxhost::currentDocument();
    if (!doc || !args || !result) return RTERROR;
    RbPtr out;
    // busy keeps the document from closing while the evaluation runs. The result buffer is handed
    // over even when the status is an error.
    ++doc->busy;
    int status = doc->lisp().invoke(args, out);
    --doc->busy;
    *result = out.release();
    return status;
}
