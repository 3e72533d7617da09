/*
 * Converts interpreter values to linked result buffer chains and back. Going out, appendValue
 * writes atoms directly into an RbChain and brackets lists with RTLB, RTDOTE and RTLE markers,
 * while commandArgsToResbuf also turns number lists into point buffers. listToGroups feeds (code .
 * value) pairs through appendGroup, which picks the buffer layout from acutRbKind of the code.
 * Coming in, valuesFromResbuf rebuilds nested lists from the markers with a stack of open
 * builders, and groupsToList turns a group chain into (code . value) pairs, gathering -3 extended
 * data by application. Malformed input in either direction is reported through in.raise.
 */
#include "rb_convert.h"

#include <climits>
#include <cmath>
#include <new>

#include "interp.h"
#include "printer.h"
#include "rb_alloc.h"

namespace arxhost::lisp {

// Allocates one buffer of the given type, throwing bad_alloc on null. The first buffer is owned
// through head_ and later ones hang off the previous tail's rbnext, so the whole chain is reached
// from the head. tail_ makes each append constant time.
resbuf* RbChain::add(int type) {
    resbuf* rb = acutNewRb(type);
    if (!rb) throw std::bad_alloc();
    if (tail_)
        tail_->rbnext = rb;
    else
        head_.reset(rb);
    tail_ = rb;
    return rb;
}

namespace {

// A null copy from rbNewString is treated as allocation failure and thrown as bad_alloc.
void setText(Interp& in, resbuf* rb, std::string_view text) {
    rb->resval.rstring = rbNewString(text);
    if (!rb->resval.rstring) throw std::bad_alloc();
}

void appendAtom(Interp& in, RbChain& chain, const Value& v) {
    switch (v.tag()) {
        case Value::Tag::Nil:
            chain.add(RTNIL);
            return;
        case Value::Tag::Int: {
            std::int32_t i = v.asInt();
            // Integers that fit a short go out as RTSHORT, larger ones as RTLONG: 100 becomes
            // RTSHORT, 40000 becomes RTLONG.
            if (i >= SHRT_MIN && i <= SHRT_MAX)
                chain.add(RTSHORT)->resval.rint = static_cast<short>(i);
            else
                chain.add(RTLONG)->resval.rlong = i;
            return;
        }
        case Value::Tag::Real:
            chain.add(RTREAL)->resval.rreal = v.asReal();
            return;
        case Value::Tag::Ename:
            chain.add(RTENAME)->resval.rlname[0] = v.asEname();
            return;
        case Value::Tag::Obj:
            break;
    }
    if (v.isString()) {
        setText(in, chain.add(RTSTR), strText(v));
    } else if (v.isSymbol()) {
        SymObj* s = symOf(v);
        // T and the blank symbol have their own buffer types. Any other symbol is sent as a string
        // of its name, and the remaining object kinds, such as functions, raise.
        if (s == in.symbols().t())
            chain.add(RTT);
        else if (s == in.symbols().blank())
            chain.add(RTVOID);
        else
            setText(in, chain.add(RTSTR), s->name);
    } else {
        in.raise("bad argument type: " + toText(v, PrintStyle::Prin1));
    }
}

// Whether a list reads as a point: two or three numbers.
bool isPointList(const Value& v, double (&xyz)[3], int& count) {
    // Numbers are stored as doubles and z defaults to 0.0. (1 2) gives count 2, and (1 2 3 4)
    // fails when the fourth item arrives with count already 3. (1 2 . 3) fails because the walk
    // ends on 3 rather than nil.
    count = 0;
    xyz[2] = 0.0;
    const Value* p = &v;
    for (; p->isCons() && count < 4; p = &consOf(*p)->cdr) {
        const Value& item = consOf(*p)->car;
        if (!item.isNumber() || count == 3) return false;
        xyz[count++] = item.asNumber();
    }
    return p->isNil() && count >= 2;
}

// Coordinates always come back as reals, even when stored from integers.
Value pointValue(const double* xyz, int count) {
    ListBuilder list;
    for (int i = 0; i < count; ++i) list.push(Value::real(xyz[i]));
    return list.take();
}

std::string toHex(const ads_binary& b) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Each byte becomes two uppercase hex digits; a null buffer gives an empty string whatever
    // clen says.
    for (short i = 0; i < b.clen && b.buf; ++i) {
        auto byte = static_cast<unsigned char>(b.buf[i]);
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

bool fromHex(const std::string& text, std::string& bytes) {
    // Odd lengths, non-hex characters and more than SHRT_MAX decoded bytes are rejected. Digits of
    // either case are accepted, so "0aFF" appends bytes 0x0A and 0xFF.
    if (text.size() % 2 != 0 || text.size() / 2 > SHRT_MAX) return false;
    auto nibble = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// The value of one group, as it appears after the code in (code . value).
Value groupValue(Interp& in, const resbuf* rb, bool& isPoint) {
    isPoint = false;
    // RTDXF0 is looked up as group code 0.
    int code = rb->restype == RTDXF0 ? 0 : rb->restype;
    switch (acutRbKind(code)) {
        case RbKind::Text:
        case RbKind::Handle:
            return makeString(rb->resval.rstring ? rb->resval.rstring : "");
        case RbKind::Point:
            isPoint = true;
            return pointValue(rb->resval.rpoint, 3);
        case RbKind::Real:
            return Value::real(rb->resval.rreal);
        case RbKind::Short:
            return Value::integer(rb->resval.rint);
        case RbKind::Long:
            return Value::integer(rb->resval.rlong);
        // Int64 groups that fit 32 bits become integers; larger ones become reals, since
        // interpreter integers are 32-bit.
        case RbKind::Int64: {
            std::int64_t i = rb->resval.mnInt64;
            if (i >= INT32_MIN && i <= INT32_MAX)
                return Value::integer(static_cast<std::int32_t>(i));
            return Value::real(static_cast<double>(i));
        }
        case RbKind::Name:
            return Value::ename(rb->resval.rlname[0]);
        case RbKind::Binary:
            return makeString(toHex(rb->resval.rbinary));
        case RbKind::None:
            break;
    }
    in.raise("bad result buffer type: " + std::to_string(rb->restype));
}

Value groupPair(Interp& in, const resbuf* rb) {
    int code = rb->restype == RTDXF0 ? 0 : rb->restype;
    bool isPoint = false;
    // isPoint is not needed here: both shapes come from one cons of the code and the value.
    Value v = groupValue(in, rb, isPoint);
    // A point group reads (10 x y z), the rest (8 . "0").
    return cons(Value::integer(code), std::move(v));
}

Value atomFromResbuf(Interp& in, const resbuf* rb) {
    // Plain result types map directly: RTPOINT gives two coordinates and RT3DPOINT three. Angles
    // and orientations read as reals, and both RTVOID and RTNONE become the blank symbol.
    switch (rb->restype) {
        case RTSHORT:
            return Value::integer(rb->resval.rint);
        case RTLONG:
            return Value::integer(rb->resval.rlong);
        case RTREAL:
        case RTANG:
        case RTORINT:
            return Value::real(rb->resval.rreal);
        case RTPOINT:
            return pointValue(rb->resval.rpoint, 2);
        case RT3DPOINT:
            return pointValue(rb->resval.rpoint, 3);
        case RTSTR:
            return makeString(rb->resval.rstring ? rb->resval.rstring : "");
        case RTENAME:
            return Value::ename(rb->resval.rlname[0]);
        case RTNIL:
            return Value();
        case RTT:
            return in.symbols().tValue();
        case RTVOID:
        case RTNONE:
            return Value(in.symbols().blank());
        default:
            break;
    }
    // Other types below 5000 that acutRbKind recognises are read as DXF groups and come back as
    // (code . value) pairs; anything else raises.
    if (rb->restype == RTDXF0 || (rb->restype < 5000 && acutRbKind(rb->restype) != RbKind::None))
        return groupPair(in, rb);
    in.raise("bad result buffer type: " + std::to_string(rb->restype));
}

std::int32_t groupInt(Interp& in, const Value& group, const Value& v) {
    if (!v.isInt()) in.raise("bad DXF group: " + toText(group, PrintStyle::Prin1));
    return v.asInt();
}

void appendGroup(Interp& in, RbChain& chain, const Value& group) {
    auto bad = [&]() { in.raise("bad DXF group: " + toText(group, PrintStyle::Prin1)); };
    if (!group.isCons() || !car(group).isInt()) bad();
    int code = car(group).asInt();
    // The code must fit a short and stay below 5000, the same range that atomFromResbuf reads as
    // groups.
    if (code < SHRT_MIN || code > SHRT_MAX || code >= 5000) bad();
    const Value& v = cdr(group);
    if (code == -3) {
        // (-3 ("APP" (1000 . "x") ...) ...): the marker, then each application.
        chain.add(-3);
        // Each application's name goes out as group 1001, then its own groups through recursion.
        for (const Value* app = &v; app->isCons(); app = &consOf(*app)->cdr) {
            const Value& entry = consOf(*app)->car;
            if (!entry.isCons() || !car(entry).isString()) bad();
            setText(in, chain.add(1001), strText(car(entry)));
            for (const Value* g = &cdr(entry); g->isCons(); g = &consOf(*g)->cdr)
                appendGroup(in, chain, consOf(*g)->car);
        }
        return;
    }
    RbKind kind = acutRbKind(code);
    switch (kind) {
        case RbKind::Text:
        case RbKind::Handle:
            if (!v.isString()) bad();
            setText(in, chain.add(code), strText(v));
            return;
        case RbKind::Point: {
            double xyz[3];
            int count = 0;
            // A two-number point gets z = 0.0 from isPointList, so (10 1 2) stores 1, 2 and 0.
            if (!isPointList(v, xyz, count)) bad();
            resbuf* rb = chain.add(code);
            for (int i = 0; i < 3; ++i) rb->resval.rpoint[i] = xyz[i];
            return;
        }
        case RbKind::Real:
            if (!v.isNumber()) bad();
            chain.add(code)->resval.rreal = v.asNumber();
            return;
        case RbKind::Short:
            chain.add(code)->resval.rint = static_cast<short>(groupInt(in, group, v));
            return;
        case RbKind::Long:
            chain.add(code)->resval.rlong = groupInt(in, group, v);
            return;
        case RbKind::Int64: {
            if (!v.isNumber()) bad();
            double d = v.asNumber();
            // The negated comparison also rejects NaN, and the 9.2e18 bound keeps the cast within
            // the int64 range; reals are truncated toward zero.
            if (!(std::fabs(d) < 9.2e18)) bad();
            chain.add(code)->resval.mnInt64 = v.isInt() ? v.asInt() : static_cast<std::int64_t>(d);
            return;
        }
        case RbKind::Name:
            if (!v.isEname()) bad();
            chain.add(code)->resval.rlname[0] = v.asEname();
            return;
        case RbKind::Binary: {
            std::string bytes;
            // The value must be a hex string; clen is set to the decoded byte count.
            if (!v.isString() || !fromHex(strText(v), bytes)) bad();
            resbuf* rb = chain.add(code);
            rb->resval.rbinary.clen = static_cast<short>(bytes.size());
            rb->resval.rbinary.buf = rbNewBytes(bytes.data(), static_cast<short>(bytes.size()));
            return;
        }
        case RbKind::None:
            bad();
    }
}

}  // namespace

void appendValue(Interp& in, RbChain& chain, const Value& v) {
    if (!v.isCons()) {
        appendAtom(in, chain, v);
        return;
    }
    // The rest of each open list, as the printer walks it.
    std::vector<const Value*> open{&v};
    // Traced: (1 (2) . 3) goes out as RTLB, RTSHORT 1, RTLB, RTSHORT 2, RTLE, RTDOTE, RTSHORT 3,
    // RTLE.
    chain.add(RTLB);
    while (!open.empty()) {
        const Value* rest = open.back();
        if (rest->isCons()) {
            const ConsObj* c = consOf(*rest);
            open.back() = &c->cdr;
            if (c->car.isCons()) {
                chain.add(RTLB);
                open.push_back(&c->car);
            } else {
                appendAtom(in, chain, c->car);
            }
        } else {
            if (!rest->isNil()) {
                chain.add(RTDOTE);
                appendAtom(in, chain, *rest);
            }
            chain.add(RTLE);
            open.pop_back();
        }
    }
}

RbPtr argsToResbuf(Interp& in, Args args) {
    RbChain chain;
    // Each argument is appended in order, so a list argument stays bracketed by its own RTLB and
    // RTLE.
    for (const Value& a : args) appendValue(in, chain, a);
    return chain.take();
}

RbPtr commandArgsToResbuf(Interp& in, Args args) {
    RbChain chain;
    for (const Value& a : args) {
        double xyz[3];
        int count = 0;
        // A list of two or three numbers becomes one RTPOINT or RT3DPOINT buffer instead of a
        // bracketed list: (0 0) goes out as RTPOINT with z 0.0.
        if (isPointList(a, xyz, count)) {
            resbuf* rb = chain.add(count == 2 ? RTPOINT : RT3DPOINT);
            for (int i = 0; i < 3; ++i) rb->resval.rpoint[i] = xyz[i];
        } else {
            appendValue(in, chain, a);
        }
    }
    return chain.take();
}

std::vector<Value> valuesFromResbuf(Interp& in, const resbuf* rb) {
    // One open list: dot is set by RTDOTE, and hasTail is set once the item after it has arrived.
    struct Open {
        ListBuilder items;
        bool dot = false;
        bool hasTail = false;
    };
    std::vector<Open> open;
    std::vector<Value> values;
    auto malformed = [&]() { in.raise("malformed result buffer list"); };
    for (; rb; rb = rb->rbnext) {
        Value item;
        if (rb->restype == RTLB) {
            open.emplace_back();
            continue;
        }
        if (rb->restype == RTDOTE) {
            // A dot needs an open list that already has an element and no earlier dot.
            if (open.empty() || open.back().items.empty() || open.back().dot) malformed();
            open.back().dot = true;
            continue;
        }
        if (rb->restype == RTLE) {
            // A list cannot close between its dot and its tail.
            if (open.empty() || (open.back().dot && !open.back().hasTail)) malformed();
            item = open.back().items.take();
            open.pop_back();
        } else {
            item = atomFromResbuf(in, rb);
        }
        if (open.empty()) {
            values.push_back(std::move(item));
            continue;
        }
        Open& top = open.back();
        // Nothing may follow the tail of a dotted list before it closes.
        if (top.hasTail) malformed();
        if (top.dot) {
            top.items.setTail(std::move(item));
            top.hasTail = true;
        } else {
            top.items.push(std::move(item));
        }
    }
    // Any list still open when the chain ends is malformed.
    if (!open.empty()) malformed();
    return values;
}

Value resultFromResbuf(Interp& in, const resbuf* rb) {
    std::vector<Value> values = valuesFromResbuf(in, rb);
    // A single value is returned as is; otherwise the values are gathered into a list.
    if (values.size() == 1) return values.front();
    ListBuilder list;
    for (Value& v : values) list.push(std::move(v));
    return list.take();
}

Value groupsToList(Interp& in, const resbuf* rb) {
    ListBuilder groups;
    for (; rb; rb = rb->rbnext) {
        // Each ordinary group becomes (code . value) via groupPair.
        if (rb->restype != -3) {
            groups.push(groupPair(in, rb));
            continue;
        }
        // Extended data: everything after the marker, grouped by application.
        ListBuilder apps;
        ListBuilder app;
        bool inApp = false;
        // The marker takes the rest of the chain. Each 1001 starts a new application list headed
        // by its name, and groups before the first 1001 are skipped. The result is (-3 ("APP"
        // (1000 . "x")) ...).
        for (rb = rb->rbnext; rb; rb = rb->rbnext) {
            if (rb->restype == 1001) {
                if (inApp) apps.push(app.take());
                app.push(makeString(rb->resval.rstring ? rb->resval.rstring : ""));
                inApp = true;
            } else if (inApp) {
                app.push(groupPair(in, rb));
            }
        }
        if (inApp) apps.push(app.take());
        groups.push(cons(Value::integer(-3), apps.take()));
        // rb is already null after the inner loop, so the outer loop ends here instead of stepping
        // past it.
        break;
    }
    return groups.take();
}

RbPtr listToGroups(Interp& in, const Value& list) {
    // The list is checked with listArg, then each element must be a (code . value) pair that
    // appendGroup accepts.
    in.listArg(list);
    RbChain chain;
    for (const Value* p = &list; p->isCons(); p = &consOf(*p)->cdr)
        appendGroup(in, chain, consOf(*p)->car);
    return chain.take();
}

}  // namespace arxhost::lisp
