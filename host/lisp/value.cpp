#include "value.h"

#include <new>

namespace arxhost::lisp {
namespace {

// Objects whose count reached zero, waiting for their children to be dropped.
struct PendingFrees {
    std::vector<Object*> objects;
    bool draining = false;
};
thread_local PendingFrees pending;

// Drops the reference a child value holds; a child that dies joins the queue
// instead of being freed here, which keeps the stack flat.
void dropChild(Value& v) noexcept {
    Object* o = v.obj();
    if (!o) return;
    // The value gives up its reference without running its own release.
    new (&v) Value();
    if (--o->refs == 0) pending.objects.push_back(o);
}

}  // namespace

void destroyObject(Object* o) noexcept {
    switch (o->kind) {
        case Kind::Cons: {
            auto* c = static_cast<ConsObj*>(o);
            dropChild(c->car);
            dropChild(c->cdr);
            delete c;
            break;
        }
        case Kind::Sym: {
            auto* s = static_cast<SymObj*>(o);
            dropChild(s->value);
            delete s;
            break;
        }
        case Kind::Usubr: {
            auto* u = static_cast<UsubrObj*>(o);
            dropChild(u->body);
            delete u;
            break;
        }
        case Kind::Str:
            delete static_cast<StrObj*>(o);
            break;
        case Kind::Subr:
            delete static_cast<SubrObj*>(o);
            break;
        case Kind::Exsubr:
            delete static_cast<ExsubrObj*>(o);
            break;
        case Kind::CatchError:
            delete static_cast<CatchErrorObj*>(o);
            break;
    }
}

void Value::release(Object* o) noexcept {
    if (--o->refs != 0) return;
    pending.objects.push_back(o);
    if (pending.draining) return;
    pending.draining = true;
    while (!pending.objects.empty()) {
        Object* next = pending.objects.back();
        pending.objects.pop_back();
        destroyObject(next);
    }
    pending.draining = false;
}

}  // namespace arxhost::lisp
