// Pass 1 on two threads. The new entities are cut into shares; the job's thread and a
// second thread each take the next share in turn and match it into lists of its own,
// opening the host's objects for read only. The shares are then joined in the order of
// the new entities. From the first share that did not get to its end (a failure, or a
// reference to an external drawing, which pass 1 erases) the job's thread matches the
// rest in turn, so whatever one thread would have reported there is reported the same.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <thread>

#include "CL_main.h"
#include "arxhost/concurrent_reads.h"
#include "match_new_entities.h"

namespace {

// What matching a share found, kept until the shares before it are joined. Each on
// cache lines of its own: neighbouring shares are usually matched on different threads.
struct alignas(64) Share {
    CategoryLists lists;
    std::vector<ClassCountRow> counts;
    long steps = 0;                 // progress steps handed on for it already
    bool complete = false;          // matched to its end, nothing left for the job's thread
    std::atomic<bool> done{false};  // the fields above are final
};

template <class Stop>
void MatchShare(Share& share, std::span<const AcDbObjectId> ids,
                const AcDbBlockTableRecord* oldRecord, const MatchServices& services,
                MatchSteps steps, Stop&& stop) {
    NewEntityMatching m{oldRecord, share.lists, share.counts, services.compare, false, steps};
    StepOutcome s = kStepOk;
    for (const AcDbObjectId& id : ids) {
        if (stop()) {
            s = kStepAbort;
            break;
        }
        m.steps.step();
        if ((s = MatchNewEntity(id, m)) != kStepOk) break;
    }
    share.steps = m.steps.made();
    share.complete = s == kStepOk;
    share.done.store(true, std::memory_order_release);
}

// Adds a share's class counts as counting its entities one by one would have: false,
// with nothing added, when a name the table lacks would pass the table's limit.
bool JoinCounts(std::vector<ClassCountRow>& rows, std::vector<ClassCountRow>& share) {
    std::size_t newNames = 0;
    for (const ClassCountRow& row : share)
        if (!FindCountRow(row.name, rows)) ++newNames;
    if (rows.size() + newNames > kMaxClassCountRows) return false;
    for (ClassCountRow& row : share) {
        ClassCountRow* joined = FindCountRow(row.name, rows);
        if (!joined) {
            rows.push_back(std::move(row));
            continue;
        }
        for (int column = 0; column < 4; ++column) joined->counts[column] += row.counts[column];
    }
    return true;
}

template <class List>
void Append(List& to, List& from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    List().swap(from);
}

void JoinLists(CategoryLists& lists, CategoryLists& share) {
    for (auto list :
         {&CategoryLists::nun, &CategoryLists::oun, &CategoryLists::nch, &CategoryLists::och,
          &CategoryLists::nad, &CategoryLists::odl, &CategoryLists::keep})
        Append(lists.*list, share.*list);
    Append(lists.listed, share.listed);
    Append(lists.described, share.described);
}

void HandOn(std::atomic<long>& pending, const MatchServices& services) {
    if (pending.load(std::memory_order_relaxed) == 0) return;
    for (long n = pending.exchange(0, std::memory_order_relaxed); n > 0; --n)
        services.progressStep();
}

}  // namespace

StepOutcome MatchNewEntitiesInShares(std::span<const AcDbObjectId> ids,
                                     const AcDbBlockTableRecord* oldRecord, CategoryLists& lists,
                                     const MatchServices& services) {
    const std::size_t per = services.entitiesPerShare;
    std::vector<Share> shares((ids.size() + per - 1) / per);
    for (Share& share : shares) share.lists.describe = lists.describe;
    auto entitiesOf = [&](std::size_t i) {
        return ids.subspan(i * per, std::min(per, ids.size() - i * per));
    };
    std::atomic<std::size_t> next{0};
    std::atomic<long> pending{0};  // the second thread's steps, for the job's thread
    std::atomic<bool> stop{false}, helperDone{false};
    // The shares are joined as soon as those before them are, so that few lists are held
    // twice; joining stops at the first share that did not get to its end.
    std::vector<ClassCountRow>& counts = CalcState().classCounts;
    std::size_t joined = 0;
    bool joining = true;
    auto joinDone = [&] {
        for (; joining && joined < shares.size() &&
               shares[joined].done.load(std::memory_order_acquire);
             ++joined) {
            Share& share = shares[joined];
            joining = share.complete && JoinCounts(counts, share.counts);
            if (!joining) break;
            JoinLists(lists, share.lists);
        }
    };
    {
        const arxhost::ConcurrentReads reads;
        std::jthread helper([&] {
            const FailuresHeld held;
            auto stopped = [&] { return stop.load(std::memory_order_relaxed); };
            std::size_t i = 0;
            try {
                // Its steps are handed over a share at a time: a counter both threads
                // touched at every entity would cost more than the steps themselves.
                while (!stopped() && (i = next.fetch_add(1)) < shares.size()) {
                    MatchShare(shares[i], entitiesOf(i), oldRecord, services, MatchSteps::Counted(),
                               stopped);
                    pending.fetch_add(shares[i].steps, std::memory_order_relaxed);
                }
            } catch (...) {
                // Out of memory here: the share is left to the job's thread, which meets
                // the same shortage where one thread would have, or has the memory by then.
                shares[i].done.store(true, std::memory_order_release);
            }
            helperDone.store(true, std::memory_order_release);
        });
        // The job's thread asks the user before each share and each entity it takes, and
        // while the second thread ends its last share, and hands on that thread's steps.
        const FailuresHeld held;
        auto stopped = [&] {
            HandOn(pending, services);
            if (services.stopRequested()) stop.store(true, std::memory_order_relaxed);
            return stop.load(std::memory_order_relaxed);
        };
        for (std::size_t i; !stopped() && (i = next.fetch_add(1)) < shares.size();) {
            MatchShare(shares[i], entitiesOf(i), oldRecord, services,
                       MatchSteps::ToJob(services.progressStep), stopped);
            joinDone();
        }
        while (!stop.load(std::memory_order_relaxed) &&
               !helperDone.load(std::memory_order_acquire) && !stopped()) {
            joinDone();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    HandOn(pending, services);
    if (stop.load(std::memory_order_relaxed)) return kStepAbort;
    joinDone();
    if (joined == shares.size()) return kStepOk;
    // From the first share not joined on, the job's thread matches in turn.
    long handedOn = 0;
    for (std::size_t j = joined; j < shares.size(); ++j) handedOn += shares[j].steps;
    shares.clear();
    NewEntityMatching m{oldRecord, lists,
                        counts,    services.compare,
                        true,      MatchSteps::ToJob(services.progressStep, handedOn)};
    return MatchNewEntitiesInTurn(ids.subspan(joined * per), m, services.stopRequested);
}
