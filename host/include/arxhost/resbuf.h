// Result buffers: the linked lists through which LISP values and entity group lists
// travel between the host and the modules.
//
// Ownership: a chain handed out by the host (acdbEntGet, xData, acedGetArgs is the
// exception: the host keeps those) belongs to the caller, who releases it with
// acutRelRb. Texts in a chain are UTF-8, allocated by the chain and freed with it.
#pragma once

#include <cstdint>

#include "arxhost/adscodes.h"

typedef double ads_real;
typedef ads_real ads_point[3];
typedef std::int64_t ads_name[2];  // [0] identifies the object, [1] is reserved

struct ads_binary {
    short clen;
    char* buf;
};

union ads_u_val {
    ads_real rreal;
    ads_real rpoint[3];
    short rint;
    char* rstring;
    std::int32_t rlong;
    std::int64_t mnInt64;
    ads_name rlname;
    ads_binary rbinary;
};

struct resbuf {
    resbuf* rbnext;
    short restype;
    ads_u_val resval;
};

// Allocates one element of the given type (value zeroed, next null).
resbuf* acutNewRb(int type);
// Releases a whole chain with every text or binary value it owns.
int acutRelRb(resbuf* rb);
// Builds a chain from (type, value) pairs ended by 0: RTSTR takes const char*,
// RTSHORT int, RTLONG int, RTREAL double, RTPOINT/RT3DPOINT const double*,
// RTENAME const std::int64_t*, RTLB/RTLE/RTDOTE/RTNIL/RTT no value. Group codes
// (0..1071) take the value kind of their DXF group.
resbuf* acutBuildList(int type, ...);

// Value kind of a result-buffer type or DXF group code, as the host stores it.
enum class RbKind { None, Text, Point, Real, Short, Long, Int64, Name, Binary, Handle };
RbKind acutRbKind(int restype);
