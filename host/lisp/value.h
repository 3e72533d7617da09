// LISP values: numbers and entity names held inline, everything else in
// reference-counted objects. Lists cannot be changed once built, so no cycle can
// form and counting references frees everything.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace arxhost::lisp {

enum class Kind : std::uint8_t { Str, Sym, Cons, Subr, Usubr, Exsubr, CatchError };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    std::uint32_t refs = 0;
    Kind kind;
};

class Value {
  public:
    enum class Tag : std::uint8_t { Nil, Int, Real, Ename, Obj };

    Value() noexcept : tag_(Tag::Nil), e_(0) {}
    explicit Value(Object* o) noexcept : tag_(o ? Tag::Obj : Tag::Nil), o_(o) {
        if (o) ++o->refs;
    }
    static Value integer(std::int32_t i) {
        Value v;
        v.tag_ = Tag::Int;
        v.i_ = i;
        return v;
    }
    static Value real(double r) {
        Value v;
        v.tag_ = Tag::Real;
        v.r_ = r;
        return v;
    }
    static Value ename(std::int64_t id) {
        Value v;
        v.tag_ = Tag::Ename;
        v.e_ = id;
        return v;
    }

    Value(const Value& other) noexcept : tag_(other.tag_), e_(other.e_) {
        if (tag_ == Tag::Obj) ++o_->refs;
    }
    Value(Value&& other) noexcept : tag_(other.tag_), e_(other.e_) { other.tag_ = Tag::Nil; }
    Value& operator=(const Value& other) noexcept {
        Value copy(other);
        swap(copy);
        return *this;
    }
    Value& operator=(Value&& other) noexcept {
        Value taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~Value() {
        if (tag_ == Tag::Obj) release(o_);
    }
    void swap(Value& other) noexcept {
        std::swap(tag_, other.tag_);
        std::swap(e_, other.e_);
    }

    Tag tag() const { return tag_; }
    bool isNil() const { return tag_ == Tag::Nil; }
    bool isInt() const { return tag_ == Tag::Int; }
    bool isReal() const { return tag_ == Tag::Real; }
    bool isNumber() const { return tag_ == Tag::Int || tag_ == Tag::Real; }
    bool isEname() const { return tag_ == Tag::Ename; }
    bool isObj() const { return tag_ == Tag::Obj; }
    bool is(Kind k) const { return tag_ == Tag::Obj && o_->kind == k; }
    bool isCons() const { return is(Kind::Cons); }
    bool isList() const { return isNil() || isCons(); }
    bool isString() const { return is(Kind::Str); }
    bool isSymbol() const { return is(Kind::Sym); }
    bool isFunction() const { return is(Kind::Subr) || is(Kind::Usubr) || is(Kind::Exsubr); }

    std::int32_t asInt() const { return i_; }
    double asReal() const { return r_; }
    double asNumber() const { return tag_ == Tag::Int ? static_cast<double>(i_) : r_; }
    std::int64_t asEname() const { return e_; }
    Object* obj() const { return tag_ == Tag::Obj ? o_ : nullptr; }
    // Same immediate value or same object.
    bool sameAs(const Value& other) const { return tag_ == other.tag_ && e_ == other.e_; }

  private:
    // Frees without recursion, so a million-element list or a deep nest is safe.
    static void release(Object* o) noexcept;

    Tag tag_;
    union {
        std::int32_t i_;
        double r_;
        std::int64_t e_;
        Object* o_;
    };
    static_assert(sizeof(std::int64_t) >= sizeof(Object*));
    friend void destroyObject(Object* o) noexcept;
};

struct StrObj : Object {
    explicit StrObj(std::string t) : Object(Kind::Str), text(std::move(t)) {}
    std::string text;
};

struct SymObj : Object {
    explicit SymObj(std::string n) : Object(Kind::Sym), name(std::move(n)) {}
    std::string name;  // upper case
    Value value;       // global value in this environment; nil when unbound
    bool constant = false;
};

struct ConsObj : Object {
    ConsObj(Value a, Value d) : Object(Kind::Cons), car(std::move(a)), cdr(std::move(d)) {}
    Value car;
    Value cdr;
};

struct BuiltinDef;
struct SubrObj : Object {
    explicit SubrObj(const BuiltinDef* d) : Object(Kind::Subr), def(d) {}
    const BuiltinDef* def;
};

// A function written in LISP. Parameters and locals are bound dynamically.
struct UsubrObj : Object {
    UsubrObj() : Object(Kind::Usubr) {}
    std::string name;
    std::vector<SymObj*> params;  // symbols live as long as their environment
    std::vector<SymObj*> locals;
    Value body;
};

// A plug-in function, looked up by name at each call so an unloaded module is
// never called.
struct ExsubrObj : Object {
    explicit ExsubrObj(std::string n) : Object(Kind::Exsubr), name(std::move(n)) {}
    std::string name;
};

struct CatchErrorObj : Object {
    explicit CatchErrorObj(std::string m) : Object(Kind::CatchError), message(std::move(m)) {}
    std::string message;
};

inline Value makeString(std::string s) { return Value(new StrObj(std::move(s))); }
inline Value cons(Value a, Value d) { return Value(new ConsObj(std::move(a), std::move(d))); }
inline const std::string& strText(const Value& v) { return static_cast<StrObj*>(v.obj())->text; }
inline SymObj* symOf(const Value& v) { return static_cast<SymObj*>(v.obj()); }
inline ConsObj* consOf(const Value& v) { return static_cast<ConsObj*>(v.obj()); }
inline const Value& car(const Value& v) {
    static const Value nil;
    return v.isCons() ? consOf(v)->car : nil;
}
inline const Value& cdr(const Value& v) {
    static const Value nil;
    return v.isCons() ? consOf(v)->cdr : nil;
}

// Builds a list front to back.
class ListBuilder {
  public:
    void push(Value v) {
        Value cell = cons(std::move(v), Value());
        ConsObj* c = consOf(cell);
        if (tail_)
            tail_->cdr = std::move(cell);
        else
            head_ = std::move(cell);
        tail_ = c;
    }
    // Ends the list with a dotted tail instead of nil.
    void setTail(Value v) {
        if (tail_) tail_->cdr = std::move(v);
    }
    bool empty() const { return tail_ == nullptr; }
    Value take() {
        tail_ = nullptr;
        return std::move(head_);
    }

  private:
    Value head_;
    ConsObj* tail_ = nullptr;
};

}  // namespace arxhost::lisp
