/*
 * Maps each DXF group code to the kind of value it carries through a 1077-entry table built at
 * compile time from inclusive code ranges. It also tells which codes open a point whose y and z
 * follow. Entry index is code + 5, so code -5 sits at entry 0 and code 1071 at the last entry;
 * codes that fall in no range stay Invalid.
 */
#include "db/group_codes.h"

#include <array>

namespace arxhost::dxf {
namespace {

struct Range {
    int first, last;
    ValueKind kind;
};

// Ranges of the DXF reference's group-code table.
constexpr Range kRanges[] = {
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

constexpr int kTableSize = 1072 + 5;

constexpr std::array<ValueKind, kTableSize> buildTable() {
    std::array<ValueKind, kTableSize> t{};
    // Value-initialisation would leave every entry as Text, the enumerator with value 0, so
    // without this fill gaps such as 80-89 would read as text.
    for (auto& k : t) k = ValueKind::Invalid;
    for (const Range& r : kRanges)
        for (int c = r.first; c <= r.last; ++c) t[c + 5] = r.kind;
    return t;
}

constexpr auto kTable = buildTable();

}  // namespace

ValueKind kindOf(int code) {
    // Codes outside -5..1071 never index the table: 1072 and -6 give Invalid, and 1071 reads entry
    // 1076.
    if (code < -5 || code > 1071) return ValueKind::Invalid;
    return kTable[code + 5];
}

bool isPointX(int code) {
    return (code >= 10 && code <= 18) || (code >= 110 && code <= 112) || code == 210 ||
           (code >= 1010 && code <= 1013);
}

}  // namespace arxhost::dxf
