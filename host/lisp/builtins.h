// Functions written in C++. Each group of them lives in its own file and hands
// its table to the environment, which binds every name when it starts.
#pragma once

#include <span>

#include "value.h"

namespace arxhost::lisp {

class Interp;
using Args = std::span<const Value>;
// Receives evaluated arguments.
using BuiltinFn = Value (*)(Interp&, Args);
// A special form receives its argument expressions unevaluated.
using SpecialFn = Value (*)(Interp&, const Value& forms);

constexpr int kAnyCount = -1;

struct BuiltinDef {
    const char* name;  // upper case
    int minArgs;
    int maxArgs;  // kAnyCount for no limit
    BuiltinFn fn = nullptr;
    SpecialFn special = nullptr;
};

std::span<const BuiltinDef> formBuiltins();
std::span<const BuiltinDef> mathBuiltins();
std::span<const BuiltinDef> compareBuiltins();
std::span<const BuiltinDef> stringBuiltins();
std::span<const BuiltinDef> unitBuiltins();
std::span<const BuiltinDef> listBuiltins();
std::span<const BuiltinDef> outputBuiltins();
std::span<const BuiltinDef> hostBuiltins();

}  // namespace arxhost::lisp
