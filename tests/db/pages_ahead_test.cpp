// Memory faulted in by a second thread while the first one fills it: what the first one
// wrote reads back unchanged, across the arena's chunks and the stub pool's blocks.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "db/store.h"
#include "db/tags.h"

using arxhost::db::ObjStub;
using arxhost::db::StubPool;
using arxhost::db::TagArena;

namespace {

// Runs `fill` while another thread asks `ahead` again and again until it is done.
template <class Fill, class Ahead>
void fillWithHelp(Fill fill, Ahead ahead) {
    std::atomic<bool> done{false};
    std::thread helper([&] {
        while (!done.load()) ahead();
    });
    fill();
    done = true;
    helper.join();
}

TEST(PagesAhead, ArenaRecordsReadBackAcrossChunks) {
    TagArena arena;
    std::vector<std::uint64_t> refs;
    std::vector<std::string> records;
    fillWithHelp(
        [&] {
            // About 40 MB in records of varied size: three chunks.
            for (int i = 0; i < 40000; ++i) {
                records.emplace_back(static_cast<std::size_t>(500 + (i * 37) % 1500),
                                     static_cast<char>('A' + i % 26));
                refs.push_back(arena.store(records.back()));
            }
        },
        [&] { arena.populateAhead(4u << 20); });
    EXPECT_GE(arena.bytesHeld(), 3 * TagArena::kChunk);
    for (std::size_t i = 0; i < refs.size(); ++i)
        ASSERT_EQ(std::string(arena.at(refs[i]), records[i].size()), records[i]) << i;
}

TEST(PagesAhead, StubsKeepWhatWasSetAcrossBlocks) {
    StubPool pool(nullptr);
    std::vector<ObjStub*> stubs;
    fillWithHelp(
        [&] {
            for (std::uint64_t i = 1; i <= 300000; ++i) {  // three blocks of stubs
                ObjStub* s = pool.make();
                s->handle = i;
                s->tagSize = static_cast<std::uint32_t>(i * 3);
                stubs.push_back(s);
            }
        },
        [&] { pool.populateAhead(16384); });
    for (std::size_t i = 0; i < stubs.size(); ++i) {
        ASSERT_EQ(stubs[i]->handle, i + 1);
        ASSERT_EQ(stubs[i]->tagSize, (i + 1) * 3);
        ASSERT_EQ(stubs[i]->children, nullptr);
    }
}

}  // namespace
