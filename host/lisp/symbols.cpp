#include "symbols.h"

namespace arxhost::lisp {

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

SymbolTable::SymbolTable() {
    t_ = intern("T");
    t_->value = Value(t_);
    t_->constant = true;
    quote_ = intern("QUOTE");
    function_ = intern("FUNCTION");
    lambda_ = intern("LAMBDA");
    slash_ = intern("/");
    error_ = intern("*ERROR*");
    blank_ = intern("");
}

SymbolTable::~SymbolTable() {
    // Values first: they may hold symbols, and T holds itself.
    for (auto& [name, sym] : table_) sym->value = Value();
    for (auto& [name, sym] : table_) {
        Value owner(sym);
        --sym->refs;  // the table's own reference; owner drops the last one
    }
}

SymObj* SymbolTable::intern(std::string_view name) {
    std::string key = upperAscii(name);
    auto it = table_.find(key);
    if (it != table_.end()) return it->second;
    auto* sym = new SymObj(key);
    sym->refs = 1;  // held by the table until it goes
    table_.emplace(std::move(key), sym);
    return sym;
}

SymObj* SymbolTable::find(std::string_view name) const {
    auto it = table_.find(upperAscii(name));
    return it == table_.end() ? nullptr : it->second;
}

}  // namespace arxhost::lisp
