// How the entity comparison reads the value of a DXF group: the kind its code gives it.
#pragma once

#include <array>
#include <cstdint>

enum class GroupKind : std::uint8_t {
    Unknown,  // not a code an entity's group list may hold: the job fails
    None,     // not compared (the entity's own name, binary chunks)
    Text,     // equal without regard to case
    Point,    // x, y and z each within the precision
    Real,     // within the precision (angles too)
    Short,    // the 16-bit values are equal
    Long,     // the 32-bit values are equal
    Name,     // the referenced objects have the same handle
};

namespace compare_detail {

struct KindRange {
    int first, last;
    GroupKind kind;
};

// Codes below 1000. 440-459 hold 32-bit numbers (transparency is 0x02000000 plus the
// alpha, ByBlock 0x01000000): read as 16 bits, a change from ByBlock to an explicit
// value would vanish in the discarded high half.
// The y and z groups of a point (20-37, 120-139, 220-239) come on their own where the
// host hands out a point's x group alone (211-219 of leaders) or a file repeats a
// coordinate; each compared as a real, they are compared as the point would be.
inline constexpr KindRange kKindRanges[] = {
    {-10, -1, GroupKind::None},   {0, 9, GroupKind::Text},      {10, 19, GroupKind::Point},
    {20, 37, GroupKind::Real},    {38, 49, GroupKind::Real},    {50, 59, GroupKind::Real},
    {60, 79, GroupKind::Short},   {90, 99, GroupKind::Long},    {100, 102, GroupKind::Text},
    {105, 105, GroupKind::Text},  {110, 119, GroupKind::Point}, {120, 139, GroupKind::Real},
    {140, 149, GroupKind::Real},  {170, 179, GroupKind::Short}, {210, 219, GroupKind::Point},
    {220, 239, GroupKind::Real},  {270, 299, GroupKind::Short}, {300, 309, GroupKind::Text},
    {310, 319, GroupKind::None},  {320, 329, GroupKind::Text},  {330, 369, GroupKind::Name},
    {370, 389, GroupKind::Short}, {390, 399, GroupKind::Text},  {400, 409, GroupKind::Short},
    {410, 419, GroupKind::Text},  {420, 429, GroupKind::Long},  {430, 439, GroupKind::Text},
    {440, 459, GroupKind::Long},  {460, 469, GroupKind::Real},  {470, 479, GroupKind::Text},
    {999, 999, GroupKind::Text},
};

inline constexpr int kFirstCode = -10;
inline constexpr int kTableSize = 1000 - kFirstCode;

constexpr std::array<GroupKind, kTableSize> BuildKindTable() {
    std::array<GroupKind, kTableSize> table{};  // all Unknown
    for (const KindRange& r : kKindRanges)
        for (int code = r.first; code <= r.last; ++code)
            table[static_cast<std::size_t>(code - kFirstCode)] = r.kind;
    return table;
}
inline constexpr std::array<GroupKind, kTableSize> kKindTable = BuildKindTable();

}  // namespace compare_detail

// Extended data (1000 and up) reads like the code 1000 lower, except the long 1071 and
// the binary chunk 1004, which is not compared.
constexpr GroupKind GroupKindOf(int code) {
    using namespace compare_detail;
    if (code >= 1000) {
        if (code == 1071) return GroupKind::Long;
        if (code == 1004) return GroupKind::None;
        code %= 1000;
    }
    if (code < kFirstCode) return GroupKind::Unknown;
    return kKindTable[static_cast<std::size_t>(code - kFirstCode)];
}
