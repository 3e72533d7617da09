// Conversions between LISP values and result-buffer chains.
//
// Plug-in calls: lists travel as RTLB ... RTLE with RTDOTE before a dotted tail,
// T as RTT, nil as RTNIL, symbols as RTSTR, integers as RTSHORT when they fit
// and RTLONG otherwise. Entity group lists: one element per group, its restype
// the group code, (-3 ("APP" ...)) as the -3 marker followed by 1001 groups.
#pragma once

#include "arxhost/lisp.h"
#include "builtins.h"
#include "value.h"

namespace arxhost::lisp {

class Interp;

// Appends to a chain without walking it.
class RbChain {
  public:
    resbuf* add(int type);
    RbPtr take() {
        tail_ = nullptr;
        return std::move(head_);
    }

  private:
    RbPtr head_;
    resbuf* tail_ = nullptr;
};

// Each argument in turn. Functions cannot travel and fail the call.
RbPtr argsToResbuf(Interp& in, Args args);
void appendValue(Interp& in, RbChain& chain, const Value& v);
// As argsToResbuf, but a list of two or three numbers becomes RTPOINT/RT3DPOINT,
// which is what commands and system variables expect.
RbPtr commandArgsToResbuf(Interp& in, Args args);

// Every top-level value of a chain (a malformed chain fails).
std::vector<Value> valuesFromResbuf(Interp& in, const resbuf* rb);
// A function result: nil for none, the value for one, a list for several.
Value resultFromResbuf(Interp& in, const resbuf* rb);

Value groupsToList(Interp& in, const resbuf* rb);
RbPtr listToGroups(Interp& in, const Value& list);

}  // namespace arxhost::lisp
