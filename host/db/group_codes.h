// Value kinds of DXF group codes, as the DXF reference assigns them. One table drives
// the ASCII and binary readers, the writer and the group lists handed to plug-ins.
#pragma once

#include <cstdint>

namespace arxhost::dxf {

enum class ValueKind : std::uint8_t {
    Text,     // string (also comments 999 and the xdata control texts)
    Handle,   // hexadecimal handle text (5, 105, 320-369, 390-399, 480-481, 1005)
    Real,     // double
    Int16,    // 16-bit integer
    Int32,    // 32-bit integer
    Int64,    // 64-bit integer (160-169)
    Bool,     // 290-299: 0 or 1, one byte in binary files
    Binary,   // hexadecimal chunk (310-319, 1004)
    Invalid,  // not defined by the DXF reference
};

ValueKind kindOf(int code);

// True for the group codes that carry the x coordinate of a point whose y and z follow
// as code+10 and code+20 (10-18, 110-112, 210, 1010-1013).
bool isPointX(int code);

inline bool isNumeric(ValueKind k) {
    return k == ValueKind::Real || k == ValueKind::Int16 || k == ValueKind::Int32 ||
           k == ValueKind::Int64 || k == ValueKind::Bool;
}
inline bool isInteger(ValueKind k) {
    return k == ValueKind::Int16 || k == ValueKind::Int32 || k == ValueKind::Int64 ||
           k == ValueKind::Bool;
}

}  // namespace arxhost::dxf
