// Reads LISP text into values, one expression at a time. Works without recursion
// so nesting depth is bounded only by memory, and in time linear in the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "symbols.h"
#include "value.h"

namespace arxhost::lisp {

class Reader {
  public:
    enum class Status { Value, End, Error };

    Reader(SymbolTable& symbols, std::string_view text) : symbols_(symbols), text_(text) {}

    Status next(Value& out);
    // Message of the last Error ("malformed list on input" and the like).
    const std::string& error() const { return error_; }
    // The last Error was running out of text inside an expression.
    bool incomplete() const { return incomplete_; }

  private:
    void skipBlanks();
    Status fail(std::string message, bool incomplete);
    bool readString(std::string& out);
    Value atom(std::string_view token);

    SymbolTable& symbols_;
    std::string_view text_;
    std::size_t pos_ = 0;
    std::string error_;
    bool incomplete_ = false;
};

// Parses a whole token as an integer or real; false when it is not a number.
// Integers beyond 32 bits become reals.
bool parseNumber(std::string_view token, Value& out);

}  // namespace arxhost::lisp
