// Lining up the groups of two versions of an entity: a group inserted or left out in one
// shifts nothing after it, and unequal groups of the same code stand for one another.
#include "group_alignment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Items are letters: the code is the letter's case-folded value, the value its case
// ("a" and "A" are the same code with another value).
std::string Aligned(const std::string& o, const std::string& n, std::size_t maxEdits = 1000) {
    auto lower = [](char c) { return static_cast<char>(c | 0x20); };
    const auto pairs = AlignSequences(
        o.size(), n.size(), [&](std::size_t i, std::size_t j) { return o[i] == n[j]; },
        [&](std::size_t i, std::size_t j) { return lower(o[i]) == lower(n[j]); }, maxEdits);
    // "=" same, "~" changed, "-" only old, "+" only new.
    std::string out;
    for (const AlignedPair& p : pairs) {
        const bool hasOld = p.oldIndex != AlignedPair::kNone;
        const bool hasNew = p.newIndex != AlignedPair::kNone;
        if (hasOld && hasNew)
            out += o[p.oldIndex] == n[p.newIndex] ? '=' : '~';
        else
            out += hasOld ? '-' : '+';
    }
    return out;
}

TEST(GroupAlignment, EditsFallOnTheGroupsThatChangedOnly) {
    struct Case {
        const char* oldItems;
        const char* newItems;
        const char* expected;
    };
    const Case cases[] = {
        {"abcd", "abcd", "===="},      {"", "", ""},
        {"abcd", "aBcd", "=~=="},    // one value changed
        {"abcd", "abxcd", "==+=="},  // one group more in the middle
        {"abxcd", "abcd", "==-=="},  // one group less
        {"abcd", "", "----"},          {"", "ab", "++"},
        {"abcd", "ABCD", "~~~~"},       // every value changed
        {"aaaa", "aaBaa", "==+=="},     // a vertex inserted among vertices
        {"abcde", "aXcYe", "=-+=-+="},  // unequal groups of other codes stand alone
    };
    for (const Case& c : cases)
        EXPECT_EQ(Aligned(c.oldItems, c.newItems), c.expected) << c.oldItems << " / " << c.newItems;
}

TEST(GroupAlignment, SequencesTooFarApartArePairedByPosition) {
    EXPECT_EQ(Aligned("abcdef", "uvwxyz", 2), "~~~~~~");
    EXPECT_EQ(Aligned("abc", "abcde", 1), "===++");
    EXPECT_EQ(Aligned("abcde", "xbc", 1), "~==--");
}

}  // namespace
