// The symbols of one environment. Each symbol carries its global value, so a
// variable look-up is one pointer step.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "value.h"

namespace arxhost::lisp {

class SymbolTable {
  public:
    SymbolTable();
    ~SymbolTable();
    SymbolTable(const SymbolTable&) = delete;
    SymbolTable& operator=(const SymbolTable&) = delete;

    // Symbol names are case-insensitive: they are kept upper case.
    SymObj* intern(std::string_view name);
    SymObj* find(std::string_view name) const;
    Value symbol(std::string_view name) { return Value(intern(name)); }

    // Symbols the reader and evaluator need often.
    SymObj* t() const { return t_; }
    SymObj* quote() const { return quote_; }
    SymObj* function() const { return function_; }
    SymObj* lambda() const { return lambda_; }
    SymObj* slash() const { return slash_; }
    SymObj* error() const { return error_; }
    // The symbol with no name that (princ) returns: it prints as nothing.
    SymObj* blank() const { return blank_; }
    Value tValue() const { return Value(t_); }
    Value boolean(bool b) const { return b ? Value(t_) : Value(); }

    template <typename F>
    void forEach(F&& f) const {
        for (const auto& [name, sym] : table_) f(sym);
    }

  private:
    std::unordered_map<std::string, SymObj*> table_;
    SymObj* t_;
    SymObj* quote_;
    SymObj* function_;
    SymObj* lambda_;
    SymObj* slash_;
    SymObj* error_;
    SymObj* blank_;
};

std::string upperAscii(std::string_view s);
std::string lowerAscii(std::string_view s);

}  // namespace arxhost::lisp
