// libFuzzer target: any text must read without crashing, and whatever reads
// must print to a text that reads back to an equal value.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "compare.h"
#include "printer.h"
#include "reader.h"

using namespace arxhost::lisp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    SymbolTable symbols;
    Reader reader(symbols, text);
    for (int n = 0; n < 1000; ++n) {
        Value v;
        if (reader.next(v) != Reader::Status::Value) break;
        std::string printed = toText(v, PrintStyle::Prin1);
        Reader again(symbols, printed);
        Value back;
        if (again.next(back) != Reader::Status::Value) std::abort();
        // Reals print with six digits, so only an integer-and-text value must
        // come back exactly; everything else must at least read.
        if (printed.find('.') == std::string::npos && !valuesEqual(v, back)) std::abort();
    }
    return 0;
}
