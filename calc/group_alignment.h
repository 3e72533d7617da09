// Lines up two sequences (the groups of two versions of an entity) so that a group
// inserted or left out in one shifts nothing after it: the shortest edit script of
// Myers' difference algorithm, with the runs between the common parts paired where
// their kinds agree.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// A step of the alignment: both sides (a group that changed or stayed), or one side only
// (the other index is kNone).
struct AlignedPair {
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t oldIndex = kNone, newIndex = kNone;
};

// `same(i, j)`: old item i and new item j are equal; `pairable(i, j)`: they may stand for
// one another when unequal (groups of the same code). The pairs come in the order of both
// sequences. Beyond maxEdits items inserted or left out, the items are paired by position.
std::vector<AlignedPair> AlignSequences(
    std::size_t oldCount, std::size_t newCount,
    const std::function<bool(std::size_t, std::size_t)>& same,
    const std::function<bool(std::size_t, std::size_t)>& pairable, std::size_t maxEdits = 1000);
