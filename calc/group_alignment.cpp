#include "group_alignment.h"

#include <algorithm>

namespace {

using Predicate = std::function<bool(std::size_t, std::size_t)>;

enum class Step { Both, OldOnly, NewOnly };

// The shortest edit script from old to new (Myers, "An O(ND) difference algorithm"),
// forward, keeping the furthest points of each round for the way back. Empty when it
// needs more than maxEdits edits.
bool ShortestScript(long n, long m, const Predicate& same, std::size_t maxEdits,
                    std::vector<Step>& script) {
    const long limit = std::min<long>(n + m, static_cast<long>(maxEdits));
    const long offset = limit + 1;
    std::vector<long> v(static_cast<std::size_t>(2 * offset + 1), 0);
    auto at = [&](long k) -> long& { return v[static_cast<std::size_t>(k + offset)]; };
    // rounds[d] holds at(k) for k in [-d, d] after round d.
    std::vector<std::vector<long>> rounds;
    long found = -1;
    for (long d = 0; d <= limit && found < 0; ++d) {
        for (long k = -d; k <= d; k += 2) {
            long x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
            long y = x - k;
            while (x < n && y < m &&
                   same(static_cast<std::size_t>(x), static_cast<std::size_t>(y))) {
                ++x;
                ++y;
            }
            at(k) = x;
            if (x >= n && y >= m) found = d;
        }
        rounds.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
    }
    if (found < 0) return false;

    script.clear();
    long x = n, y = m;
    for (long d = found; d > 0; --d) {
        const std::vector<long>& before = rounds[static_cast<std::size_t>(d - 1)];
        auto prior = [&](long k) { return before[static_cast<std::size_t>(k + d - 1)]; };
        const long k = x - y;
        const long previousK = (k == -d || (k != d && prior(k - 1) < prior(k + 1))) ? k + 1 : k - 1;
        const long previousX = prior(previousK);
        const long previousY = previousX - previousK;
        while (x > previousX && y > previousY) {
            script.push_back(Step::Both);
            --x;
            --y;
        }
        script.push_back(x == previousX ? Step::NewOnly : Step::OldOnly);
        x = previousX;
        y = previousY;
    }
    while (x > 0 && y > 0) {
        script.push_back(Step::Both);
        --x;
        --y;
    }
    std::reverse(script.begin(), script.end());
    return true;
}

// A run of items only one side has, between two common parts: each old item is paired
// with the first new item it may stand for that comes after the last one paired.
void PairRun(const std::vector<std::size_t>& olds, const std::vector<std::size_t>& news,
             const Predicate& pairable, std::vector<AlignedPair>& out) {
    std::size_t next = 0;
    for (std::size_t o : olds) {
        std::size_t match = next;
        while (match < news.size() && !pairable(o, news[match])) ++match;
        if (match == news.size()) {
            out.push_back({o, AlignedPair::kNone});
            continue;
        }
        for (; next < match; ++next) out.push_back({AlignedPair::kNone, news[next]});
        out.push_back({o, news[match]});
        next = match + 1;
    }
    for (; next < news.size(); ++next) out.push_back({AlignedPair::kNone, news[next]});
}

}  // namespace

std::vector<AlignedPair> AlignSequences(std::size_t oldCount, std::size_t newCount,
                                        const Predicate& same, const Predicate& pairable,
                                        std::size_t maxEdits) {
    std::vector<AlignedPair> out;
    std::vector<Step> script;
    if (!ShortestScript(static_cast<long>(oldCount), static_cast<long>(newCount), same, maxEdits,
                        script)) {
        // Too far apart to line up: position by position, the longer side's rest alone.
        for (std::size_t i = 0; i < std::max(oldCount, newCount); ++i)
            out.push_back(
                {i < oldCount ? i : AlignedPair::kNone, i < newCount ? i : AlignedPair::kNone});
        return out;
    }
    std::size_t i = 0, j = 0;
    std::vector<std::size_t> olds, news;
    auto flush = [&] {
        PairRun(olds, news, pairable, out);
        olds.clear();
        news.clear();
    };
    for (Step step : script) {
        switch (step) {
            case Step::Both:
                flush();
                out.push_back({i++, j++});
                break;
            case Step::OldOnly:
                olds.push_back(i++);
                break;
            case Step::NewOnly:
                news.push_back(j++);
                break;
        }
    }
    flush();
    return out;
}
