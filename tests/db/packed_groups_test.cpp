// The packed form the database keeps groups in: every group reads back as it was packed,
// whichever of the two packers wrote it, and both write the same bytes (records are
// compared by their bytes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/tags.h"

using arxhost::db::appendPacked;
using arxhost::db::PackBuffer;
using arxhost::db::PackedCursor;
using arxhost::db::Tag;
using arxhost::db::TagRef;

namespace {

std::vector<Tag> unpacked(std::string_view packed) {
    std::vector<Tag> out;
    PackedCursor c(packed.data(), packed.size());
    TagRef t;
    while (c.next(t)) out.push_back({static_cast<std::int16_t>(t.code), std::string(t.value)});
    return out;
}

TEST(PackedGroups, ReadBackAsPackedAndBothPackersAgree) {
    const std::vector<Tag> groups = {
        {0, "LINE"},
        {100, "AcDbEntity"},  // markers of the table
        {100, "AcDbLine"},
        {100, "AcDbRasterVariables"},
        {100, "AcDbLineX"},  // near misses stay text
        {100, "AcDbline"},
        {100, "AcDb"},
        {100, " AcDbLine"},
        {100, std::string("AcDbLine\0", 9)},
        {100, ""},
        {1, "AcDbLine"},  // a marker's text under another code
        {1001, "AcDbEntity"},
        {1071, "-5"},  // codes above one byte
        {-3, ""},
        {1, std::string(300, 'x')},  // a length of two bytes
        {310, std::string(70000, 'F')},
    };
    std::string packed;
    PackBuffer buffer;
    for (const Tag& t : groups) {
        appendPacked(packed, t.code, t.value);
        buffer.append(t.code, t.value);
    }
    EXPECT_EQ(buffer.view(), packed);
    const std::vector<Tag> back = unpacked(packed);
    ASSERT_EQ(back.size(), groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(back[i].code, groups[i].code) << i;
        EXPECT_EQ(back[i].value, groups[i].value) << i;
    }
}

TEST(PackedGroups, AMarkerOfTheTableTakesTwoBytes) {
    std::string packed;
    appendPacked(packed, 100, "AcDbBlockReference");
    EXPECT_EQ(packed.size(), 2u);
    appendPacked(packed, 100, "AcDbBlockReferenceX");
    EXPECT_EQ(packed.size(), 2u + 2u + 19u);
}

}  // namespace
