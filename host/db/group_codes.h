// Value kinds of DXF group codes, as the DXF reference assigns them. One table drives
// the ASCII and binary readers, the writer and the group lists handed to plug-ins.
#pragma once

#include <array>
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

namespace detail {
struct Range {
    int first, last;
    ValueKind kind;
};

// Ranges of the DXF reference's group-code table.
inline constexpr Range kRanges[] = {
    {-5, -1, ValueKind::Text},      {0, 4, ValueKind::Text},       {5, 5, ValueKind::Handle},
    {6, 9, ValueKind::Text},        {10, 59, ValueKind::Real},     {60, 79, ValueKind::Int16},
    {90, 99, ValueKind::Int32},     {100, 102, ValueKind::Text},   {105, 105, ValueKind::Handle},
    {110, 149, ValueKind::Real},    {160, 169, ValueKind::Int64},  {170, 179, ValueKind::Int16},
    {210, 239, ValueKind::Real},    {270, 289, ValueKind::Int16},  {290, 299, ValueKind::Bool},
    {300, 309, ValueKind::Text},    {310, 319, ValueKind::Binary}, {320, 369, ValueKind::Handle},
    {370, 389, ValueKind::Int16},   {390, 399, ValueKind::Handle}, {400, 409, ValueKind::Int16},
    {410, 419, ValueKind::Text},    {420, 429, ValueKind::Int32},  {430, 439, ValueKind::Text},
    {440, 459, ValueKind::Int32},   {460, 469, ValueKind::Real},   {470, 479, ValueKind::Text},
    {480, 481, ValueKind::Handle},  {999, 999, ValueKind::Text},   {1000, 1003, ValueKind::Text},
    {1004, 1004, ValueKind::Binary}, {1005, 1005, ValueKind::Handle},
    {1006, 1009, ValueKind::Text},  {1010, 1059, ValueKind::Real}, {1060, 1070, ValueKind::Int16},
    {1071, 1071, ValueKind::Int32},
};

constexpr std::array<ValueKind, 1077> buildKindTable() {
    std::array<ValueKind, 1077> t{};
    for (auto& k : t) k = ValueKind::Invalid;
    for (const Range& r : kRanges)
        for (int c = r.first; c <= r.last; ++c) t[static_cast<std::size_t>(c + 5)] = r.kind;
    return t;
}
inline constexpr std::array<ValueKind, 1077> kKindTable = buildKindTable();
}  // namespace detail

inline ValueKind kindOf(int code) {
    return code < -5 || code > 1071 ? ValueKind::Invalid
                                    : detail::kKindTable[static_cast<std::size_t>(code + 5)];
}

// True for the group codes that carry the x coordinate of a point whose y and z follow
// as code+10 and code+20 (10-18, 110-112, 210, 1010-1013).
inline bool isPointX(int code) {
    return (code >= 10 && code <= 18) || (code >= 110 && code <= 112) || code == 210 ||
           (code >= 1010 && code <= 1013);
}

inline bool isNumeric(ValueKind k) {
    return k == ValueKind::Real || k == ValueKind::Int16 || k == ValueKind::Int32 ||
           k == ValueKind::Int64 || k == ValueKind::Bool;
}
inline bool isInteger(ValueKind k) {
    return k == ValueKind::Int16 || k == ValueKind::Int32 || k == ValueKind::Int64 ||
           k == ValueKind::Bool;
}

}  // namespace arxhost::dxf
