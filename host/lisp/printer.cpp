/*
 * Turns interpreter values into text in the two print styles. printValue walks lists with its own
 * stack and hands every non-list element to printAtom. printAtom writes numbers, entity names,
 * symbols and function objects, and passes strings to printString for escaping under prin1. Reals
 * go through formatReal so they always carry a decimal point, and toText wraps printValue to
 * return a fresh string.
 */
#include "printer.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <vector>

#include "builtins.h"

namespace arxhost::lisp {
namespace {

// Under prin1, quotes, backslashes and common controls get short escapes. Other control bytes and
// DEL are written as a backslash and three octal digits, byte 1 as \001 and DEL as \177. Bytes
// from 0x80 up are copied unchanged.
void printString(std::string& out, const std::string& s, PrintStyle style) {
    if (style == PrintStyle::Princ) {
        out += s;
        return;
    }
    out += '"';
    for (char c : s) {
        auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\x1b':
                out += "\\e";
                break;
            default:
                if (u < 0x20 || u == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\%03o", u);
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// Writes #<KIND @, then the object's address as sixteen hex digits, a space, the name and >. An
// unnamed user function is shown as -lambda-.
void printFunction(std::string& out, const char* kind, const void* address,
                   const std::string& name) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "#<%s @%016" PRIxPTR " ", kind,
                  reinterpret_cast<std::uintptr_t>(address));
    out += buf;
    out += name;
    out += '>';
}

void printAtom(std::string& out, const Value& v, PrintStyle style) {
    switch (v.tag()) {
        case Value::Tag::Nil:
            out += "nil";
            return;
        case Value::Tag::Int:
            out += std::to_string(v.asInt());
            return;
        case Value::Tag::Real:
            out += formatReal(v.asReal());
            return;
        case Value::Tag::Ename: {
            char buf[48];
            std::snprintf(buf, sizeof buf, "<Entity name: %" PRIx64 ">",
                          static_cast<std::uint64_t>(v.asEname()));
            out += buf;
            return;
        }
        case Value::Tag::Obj:
            break;
    }
    Object* o = v.obj();
    switch (o->kind) {
        case Kind::Str:
            printString(out, static_cast<StrObj*>(o)->text, style);
            break;
        case Kind::Sym:
            out += static_cast<SymObj*>(o)->name;
            break;
        case Kind::Subr:
            printFunction(out, "SUBR", o, static_cast<SubrObj*>(o)->def->name);
            break;
        case Kind::Usubr: {
            const std::string& name = static_cast<UsubrObj*>(o)->name;
            printFunction(out, "USUBR", o, name.empty() ? std::string("-lambda-") : name);
            break;
        }
        case Kind::Exsubr:
            printFunction(out, "EXRXSUBR", o, static_cast<ExsubrObj*>(o)->name);
            break;
        case Kind::CatchError:
            out += "#<%catch-all-apply-error%>";
            break;
        case Kind::Cons:
            break;  // lists are printed by printValue
    }
}

}  // namespace

std::string formatReal(double r) {
    // NaN and the infinities get fixed spellings instead of the %g text.
    if (std::isnan(r)) return "-1.#IND";
    if (std::isinf(r)) return r > 0 ? "1.#INF" : "-1.#INF";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", r);
    std::string s(buf);
    // A real always shows a decimal point, so it reads back as a real.
    std::size_t e = s.find('e');
    // Traced: 3 prints as 3 and becomes 3.0, and 1e-05 becomes 1.0e-05. 0.333333 already has a
    // point and is left alone.
    if (s.find('.') == std::string::npos) {
        if (e == std::string::npos)
            s += ".0";
        else
            s.insert(e, ".0");
    }
    return s;
}

void printValue(std::string& out, const Value& v, PrintStyle style) {
    if (!v.isCons()) {
        printAtom(out, v, style);
        return;
    }
    // Lists print with an explicit stack: the rest of each open list.
    std::vector<const Value*> open;
    out += '(';
    open.push_back(&v);
    bool first = true;
    // open.back() is the unprinted rest of the innermost list. A cons there prints its car or
    // opens a nested list; anything else closes the list, first writing " . " and the atom for a
    // dotted tail. (1 (2) . 3) thus prints (, 1, a nested (2), then . 3 and the final ).
    while (!open.empty()) {
        const Value* rest = open.back();
        if (rest->isCons()) {
            const ConsObj* c = consOf(*rest);
            open.back() = &c->cdr;
            if (!first) out += ' ';
            first = false;
            if (c->car.isCons()) {
                out += '(';
                open.push_back(&c->car);
                first = true;
            } else {
                printAtom(out, c->car, style);
            }
        } else {
            if (!rest->isNil()) {
                out += " . ";
                printAtom(out, *rest, style);
            }
            out += ')';
            open.pop_back();
            // The closed list counts as an element, so the next sibling is preceded by a space.
            first = false;
        }
    }
}

std::string toText(const Value& v, PrintStyle style) {
    std::string out;
    printValue(out, v, style);
    return out;
}

}  // namespace arxhost::lisp
