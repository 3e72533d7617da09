// List functions and type predicates.
#include <algorithm>
#include <vector>

#include "compare.h"
#include "interp.h"

namespace arxhost::lisp {
namespace {

// Ops spells the middle letters of the name, 'a' for car and 'd' for cdr. Reaching nil partway
// returns nil instead of failing, so (CADR '(1)) takes the cdr to nil and stops there. Any other
// atom is passed to badType as not a consp.
template <char... Ops>
Value cxr(Interp& in, Args a) {
    constexpr char ops[] = {Ops...};
    Value v = a[0];
    // CADR applies cdr first: the letters act from right to left.
    for (int i = static_cast<int>(sizeof...(Ops)) - 1; i >= 0; --i) {
        if (v.isNil()) return v;
        if (!v.isCons()) in.badType("consp", v);
        v = ops[i] == 'a' ? consOf(v)->car : consOf(v)->cdr;
    }
    return v;
}

// Checks the argument with listArg, then copies each car into a vector; the walk stops at the
// first cdr that is not a cons.
std::vector<Value> items(Interp& in, const Value& list) {
    in.listArg(list);
    std::vector<Value> out;
    for (const Value* p = &list; p->isCons(); p = &consOf(*p)->cdr) out.push_back(consOf(*p)->car);
    return out;
}

// Builds a fresh list holding the vector's elements in order.
Value fromItems(const std::vector<Value>& v) {
    ListBuilder out;
    for (const Value& x : v) out.push(x);
    return out.take();
}

Value consFn(Interp&, Args a) { return cons(a[0], a[1]); }

Value listFn(Interp&, Args a) {
    ListBuilder out;
    for (const Value& v : a) out.push(v);
    return out.take();
}

// Copies the elements of every argument but the last, which becomes the tail as is: (APPEND '(1 2)
// '(3)) makes two new conses whose tail is the caller's (3). When all earlier lists are empty, the
// last argument itself is returned.
Value appendFn(Interp& in, Args a) {
    ListBuilder out;
    for (std::size_t i = 0; i < a.size(); ++i) {
        in.listArg(a[i]);
        if (i + 1 == a.size()) {
            // The last list is shared, not copied.
            if (out.empty()) return a[i];
            out.setTail(a[i]);
            break;
        }
        for (const Value* p = &a[i]; p->isCons(); p = &consOf(*p)->cdr) out.push(consOf(*p)->car);
    }
    return out.take();
}

// Steps n cdrs along the list: (NTH 1 '(a b)) moves once and gives b. An index past the end runs
// out of conses and gives nil, and a negative index skips the loop and also gives nil.
Value nthFn(Interp& in, Args a) {
    std::int32_t n = in.intArg(a[0]);
    if (!a[1].isList()) in.badType("listp", a[1]);
    const Value* p = &a[1];
    for (; n > 0 && p->isCons(); --n) p = &consOf(*p)->cdr;
    return n >= 0 && p->isCons() ? consOf(*p)->car : Value();
}

// Counts conses only, so a dotted tail adds nothing.
Value lengthFn(Interp& in, Args a) {
    in.listArg(a[0]);
    std::int32_t n = 0;
    for (const Value* p = &a[0]; p->isCons(); p = &consOf(*p)->cdr) ++n;
    return Value::integer(n);
}

// Entries that are not conses are skipped. Each entry's car is compared with valuesEqual, and the
// whole entry, not just its value, is returned.
Value assocFn(Interp& in, Args a) {
    if (!a[1].isList()) in.badType("listp", a[1]);
    for (const Value* p = &a[1]; p->isCons(); p = &consOf(*p)->cdr) {
        const Value& entry = consOf(*p)->car;
        if (entry.isCons() && valuesEqual(consOf(entry)->car, a[0])) return entry;
    }
    return Value();
}

// Returns the shared tail beginning at the first equal element, not a copy.
Value memberFn(Interp& in, Args a) {
    if (!a[1].isList()) in.badType("listp", a[1]);
    for (const Value* p = &a[1]; p->isCons(); p = &consOf(*p)->cdr)
        if (valuesEqual(consOf(*p)->car, a[0])) return *p;
    return Value();
}

// Consing each element onto the front of the result reverses the order in one pass and leaves the
// argument untouched.
Value reverseFn(Interp& in, Args a) {
    in.listArg(a[0]);
    Value out;
    for (const Value* p = &a[0]; p->isCons(); p = &consOf(*p)->cdr)
        out = cons(consOf(*p)->car, std::move(out));
    return out;
}

// Stops at the cons whose cdr is not a cons and returns its car, so the result is the last
// element, and nil for an empty list.
Value lastFn(Interp& in, Args a) {
    if (!a[0].isList()) in.badType("listp", a[0]);
    const Value* p = &a[0];
    while (p->isCons() && consOf(*p)->cdr.isCons()) p = &consOf(*p)->cdr;
    return p->isCons() ? consOf(*p)->car : Value();
}

// Arguments run new, old, list. Only top-level elements equal to old are replaced, nested lists
// are not searched, and a new list is returned.
Value substFn(Interp& in, Args a) {
    std::vector<Value> v = items(in, a[2]);
    for (Value& x : v)
        if (valuesEqual(x, a[1])) x = a[0];
    return fromItems(v);
}

Value removeFn(Interp& in, Args a) {
    ListBuilder out;
    for (const Value& x : items(in, a[1]))
        if (!valuesEqual(x, a[0])) out.push(x);
    return out.take();
}

// Zero-based: the first match yields 0, and no match yields nil.
Value positionFn(Interp& in, Args a) {
    std::int32_t i = 0;
    for (const Value& x : items(in, a[1])) {
        if (valuesEqual(x, a[0])) return Value::integer(i);
        ++i;
    }
    return Value();
}

// Any non-nil return from the one-argument call counts as true.
bool test(Interp& in, const Value& fn, const Value& x) {
    return !in.apply(fn, Args(&x, 1)).isNil();
}

// Bottom-up merge sort: stable, and safe with a comparison that is not a strict
// order, which a library sort does not promise.
Value sortFn(Interp& in, Args a) {
    std::vector<Value> v = items(in, a[0]);
    Value fn = in.functionOf(a[1]);
    std::vector<Value> buffer(v.size());
    // Each pass merges neighbouring runs of width items into runs twice as long. Five items take
    // passes of width 1, 2 and 4, and lists of zero or one item skip the loop.
    for (std::size_t width = 1; width < v.size(); width *= 2) {
        for (std::size_t lo = 0; lo < v.size(); lo += 2 * width) {
            std::size_t mid = std::min(lo + width, v.size()),
                        hi = std::min(lo + 2 * width, v.size());
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                // The function is called as (fn right left), so the right element moves ahead only
                // when fn says it comes first. On a tie the left element is taken, which keeps
                // equal items in their original order.
                Value pair[2] = {v[j], v[i]};
                // Take from the right run only when it strictly precedes.
                bool right = !in.apply(fn, Args(pair, 2)).isNil();
                buffer[k++] = right ? v[j++] : v[i++];
            }
            while (i < mid) buffer[k++] = v[i++];
            while (j < hi) buffer[k++] = v[j++];
        }
        // Every position is written during the pass, so after the swap the old array serves as the
        // next pass's buffer without being cleared.
        v.swap(buffer);
    }
    return fromItems(v);
}

// With keepMatches false, the elements the predicate accepts are dropped; with true, only those
// are kept.
Value removeIf(Interp& in, Args a, bool keepMatches) {
    Value fn = in.functionOf(a[0]);
    ListBuilder out;
    for (const Value& x : items(in, a[1]))
        if (test(in, fn, x) == keepMatches) out.push(x);
    return out.take();
}
Value removeIfFn(Interp& in, Args a) { return removeIf(in, a, false); }
Value removeIfNotFn(Interp& in, Args a) { return removeIf(in, a, true); }

// Returns the shared tail whose first element passes the test.
Value memberIfFn(Interp& in, Args a) {
    Value fn = in.functionOf(a[0]);
    in.listArg(a[1]);
    for (const Value* p = &a[1]; p->isCons(); p = &consOf(*p)->cdr)
        if (test(in, fn, consOf(*p)->car)) return *p;
    return Value();
}

// vl-some and vl-every walk several lists side by side, stopping at the shortest.
Value someEvery(Interp& in, Args a, bool every) {
    Value fn = in.functionOf(a[0]);
    std::vector<const Value*> lists;
    for (std::size_t i = 1; i < a.size(); ++i) {
        in.listArg(a[i]);
        lists.push_back(&a[i]);
    }
    // One argument slot per list, refilled from each list's current car before every call.
    std::vector<Value> args(lists.size());
    for (;;) {
        for (std::size_t i = 0; i < lists.size(); ++i) {
            // The first list to run out ends the walk: vl-every then answers true, having met no
            // nil, and vl-some answers nil.
            if (!lists[i]->isCons()) return every ? in.boolean(true) : Value();
            args[i] = consOf(*lists[i])->car;
            lists[i] = &consOf(*lists[i])->cdr;
        }
        Value r = in.apply(fn, Args(args.data(), args.size()));
        if (every && r.isNil()) return Value();
        // vl-some returns the function's own value, not T.
        if (!every && !r.isNil()) return r;
    }
}
Value someFn(Interp& in, Args a) { return someEvery(in, a, false); }
Value everyFn(Interp& in, Args a) { return someEvery(in, a, true); }

// The last argument becomes the tail of the result: (VL-LIST* 1 2 '(3)) conses 2 and then 1 onto
// (3), giving (1 2 3). (VL-LIST* 1 2) gives (1 . 2), and a single argument comes back unchanged.
Value listStarFn(Interp&, Args a) {
    Value out = a.back();
    for (std::size_t i = a.size() - 1; i-- > 0;) out = cons(a[i], std::move(out));
    return out;
}

Value atomFn(Interp& in, Args a) { return in.boolean(!a[0].isCons()); }
Value listpFn(Interp& in, Args a) { return in.boolean(a[0].isList()); }
Value nullFn(Interp& in, Args a) { return in.boolean(a[0].isNil()); }
Value conspFn(Interp& in, Args a) { return in.boolean(a[0].isCons()); }
// A symbol counts as bound only when its value is not nil, so one set to nil reads as unbound.
Value boundpFn(Interp& in, Args a) { return in.boolean(!in.symbolValue(in.symArg(a[0])).isNil()); }

// Maps the value's tag, and for heap objects their kind, to a type name returned as an interned
// symbol; nil has no type and yields nil.
Value typeFn(Interp& in, Args a) {
    const char* name = nullptr;
    switch (a[0].tag()) {
        case Value::Tag::Nil:
            return Value();
        case Value::Tag::Int:
            name = "INT";
            break;
        case Value::Tag::Real:
            name = "REAL";
            break;
        case Value::Tag::Ename:
            name = "ENAME";
            break;
        case Value::Tag::Obj:
            switch (a[0].obj()->kind) {
                case Kind::Str:
                    name = "STR";
                    break;
                case Kind::Sym:
                    name = "SYM";
                    break;
                case Kind::Cons:
                    name = "LIST";
                    break;
                case Kind::Subr:
                    name = "SUBR";
                    break;
                case Kind::Usubr:
                    name = "USUBR";
                    break;
                case Kind::Exsubr:
                    name = "EXRXSUBR";
                    break;
                case Kind::CatchError:
                    name = "VL-CATCH-ALL-APPLY-ERROR";
                    break;
            }
    }
    return in.symbols().symbol(name);
}

// Each c...r entry takes exactly one argument.
#define CXR(name, ...) \
    { name, 1, 1, cxr<__VA_ARGS__> }

// Each entry gives the Lisp name, the least and most argument counts (kAnyCount for no upper
// limit), and the function; NOT reuses nullFn.
const BuiltinDef kLists[] = {
    CXR("CAR", 'a'),
    CXR("CDR", 'd'),
    CXR("CAAR", 'a', 'a'),
    CXR("CADR", 'a', 'd'),
    CXR("CDAR", 'd', 'a'),
    CXR("CDDR", 'd', 'd'),
    CXR("CAAAR", 'a', 'a', 'a'),
    CXR("CAADR", 'a', 'a', 'd'),
    CXR("CADAR", 'a', 'd', 'a'),
    CXR("CADDR", 'a', 'd', 'd'),
    CXR("CDAAR", 'd', 'a', 'a'),
    CXR("CDADR", 'd', 'a', 'd'),
    CXR("CDDAR", 'd', 'd', 'a'),
    CXR("CDDDR", 'd', 'd', 'd'),
    CXR("CAAAAR", 'a', 'a', 'a', 'a'),
    CXR("CAAADR", 'a', 'a', 'a', 'd'),
    CXR("CAADAR", 'a', 'a', 'd', 'a'),
    CXR("CAADDR", 'a', 'a', 'd', 'd'),
    CXR("CADAAR", 'a', 'd', 'a', 'a'),
    CXR("CADADR", 'a', 'd', 'a', 'd'),
    CXR("CADDAR", 'a', 'd', 'd', 'a'),
    CXR("CADDDR", 'a', 'd', 'd', 'd'),
    CXR("CDAAAR", 'd', 'a', 'a', 'a'),
    CXR("CDAADR", 'd', 'a', 'a', 'd'),
    CXR("CDADAR", 'd', 'a', 'd', 'a'),
    CXR("CDADDR", 'd', 'a', 'd', 'd'),
    CXR("CDDAAR", 'd', 'd', 'a', 'a'),
    CXR("CDDADR", 'd', 'd', 'a', 'd'),
    CXR("CDDDAR", 'd', 'd', 'd', 'a'),
    CXR("CDDDDR", 'd', 'd', 'd', 'd'),
    {"CONS", 2, 2, consFn},
    {"LIST", 0, kAnyCount, listFn},
    {"APPEND", 0, kAnyCount, appendFn},
    {"NTH", 2, 2, nthFn},
    {"LENGTH", 1, 1, lengthFn},
    {"ASSOC", 2, 2, assocFn},
    {"MEMBER", 2, 2, memberFn},
    {"REVERSE", 1, 1, reverseFn},
    {"LAST", 1, 1, lastFn},
    {"SUBST", 3, 3, substFn},
    {"VL-REMOVE", 2, 2, removeFn},
    {"VL-POSITION", 2, 2, positionFn},
    {"VL-SORT", 2, 2, sortFn},
    {"VL-REMOVE-IF", 2, 2, removeIfFn},
    {"VL-REMOVE-IF-NOT", 2, 2, removeIfNotFn},
    {"VL-MEMBER-IF", 2, 2, memberIfFn},
    {"VL-SOME", 2, kAnyCount, someFn},
    {"VL-EVERY", 2, kAnyCount, everyFn},
    {"VL-LIST*", 1, kAnyCount, listStarFn},
    {"ATOM", 1, 1, atomFn},
    {"LISTP", 1, 1, listpFn},
    {"NULL", 1, 1, nullFn},
    {"NOT", 1, 1, nullFn},
    {"VL-CONSP", 1, 1, conspFn},
    {"BOUNDP", 1, 1, boundpFn},
    {"TYPE", 1, 1, typeFn},
};

}  // namespace

// The span refers to the static table, so it stays valid for the whole program.
std::span<const BuiltinDef> listBuiltins() { return kLists; }

}  // namespace arxhost::lisp
