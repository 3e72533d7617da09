/*
 * Finds groups inside a tag buffer's subclass sections, maps subclass marker text to an index
 * through a fixed hash table, packs tag lists into a string, and stores tag bytes in an arena of
 * mapped chunks. A subclass section starts just after its group 100 marker and ends at the next
 * group 100 or at the first group of 1000 or above. The arena publishes its open chunk's base and
 * fill through atomics, which populateAhead reads to fault in the pages that store is about to
 * fill.
 */
#include "db/tags.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>

namespace arxhost::db {

// With a marker, the scan starts after the first group 100 equal to it and stops at the next group
// 100. Without one, it scans from the start. Either way it stops at the first group of 1000 or
// above. nth counts from zero, so nth 1 returns the second match; -1 means the marker or the match
// is absent.
int TagBuffer::find(int code, const char* marker, int nth) const {
    std::size_t i = 0, end = tags.size();
    if (marker) {
        bool found = false;
        for (; i < end; ++i) {
            if (tags[i].code == 100 && tags[i].value == marker) {
                found = true;
                ++i;
                break;
            }
        }
        if (!found) return -1;
    }
    for (; i < end; ++i) {
        const Tag& t = tags[i];
        if (t.code >= 1000) break;
        if (marker && t.code == 100) break;
        if (t.code == code && nth-- == 0) return static_cast<int>(i);
    }
    return -1;
}

// Returns one past the section's last group: the next group 100, the first group of 1000 or above,
// or tags.size(). Returns -1 when the marker is absent.
int TagBuffer::sectionEnd(const char* marker) const {
    std::size_t i = 0, end = tags.size();
    for (; i < end; ++i)
        if (tags[i].code == 100 && tags[i].value == marker) break;
    if (i == end) return -1;
    for (++i; i < end; ++i)
        if (tags[i].code == 100 || tags[i].code >= 1000) break;
    return static_cast<int>(i);
}

// Returns tags.size() when there is no group 1001, so the result can always serve as an end index.
int TagBuffer::xdataStart() const {
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (tags[i].code == 1001) return static_cast<int>(i);
    return static_cast<int>(tags.size());
}

namespace {
// Finds a marker of the table by a hash of its length and three of its bytes, and compares
// it word by word with a zero-padded copy: this runs for every subclass marker read.
class MarkerTable {
public:
    static constexpr std::size_t kLongest = 32;
    // These bounds let hash read v[4] and let equal read a whole 4-byte word of any marker.
    static_assert(std::ranges::all_of(kMarkers, [](std::string_view m) {
        return m.size() <= kLongest && m.size() >= 5 && m.starts_with("AcDb");
    }));
    MarkerTable() {
        for (std::size_t i = 0; i < std::size(kMarkers); ++i) {
            std::size_t h = hash(kMarkers[i]);
            while (slots_[h]) h = (h + 1) % kSlots;
            // Slots hold the index plus one, so zero marks an empty slot and ends a probe.
            slots_[h] = static_cast<std::uint8_t>(i + 1);
            std::memcpy(text_[i], kMarkers[i].data(), kMarkers[i].size());
        }
    }
    int find(std::string_view v) const {
        // hash reads v[4], so shorter text must be rejected first; longer text cannot match any
        // marker.
        if (v.size() < 5 || v.size() > kLongest) return -1;
        for (std::size_t h = hash(v); slots_[h]; h = (h + 1) % kSlots) {
            const int i = slots_[h] - 1;
            if (kMarkers[i].size() == v.size() && equal(text_[i], v)) return i;
        }
        return -1;
    }

private:
    static constexpr std::size_t kSlots = 512;
    static std::size_t hash(std::string_view v) {
        const auto last = static_cast<unsigned char>(v[v.size() - 1]);
        return (v.size() * 31 + static_cast<unsigned char>(v[4]) * 7 + last) % kSlots;
    }
    // Compares in words, the last one overlapping the one before: no byte loop.
    static bool equal(const char* padded, std::string_view v) {
        const std::size_t n = v.size();
        // Lengths are already equal, so two overlapping words cover every byte. For 6 bytes this
        // compares 0–3 and 2–5; for 13 bytes it compares 0–7, then 5–12.
        if (n < 8) return same<4>(padded, v.data(), 0) && same<4>(padded, v.data(), n - 4);
        for (std::size_t i = 0; i + 8 < n; i += 8)
            if (!same<8>(padded, v.data(), i)) return false;
        return same<8>(padded, v.data(), n - 8);
    }
    template <std::size_t N>
    static bool same(const char* a, const char* b, std::size_t at) {
        using Word = std::conditional_t<N == 8, std::uint64_t, std::uint32_t>;
        Word x, y;
        std::memcpy(&x, a + at, N);
        std::memcpy(&y, b + at, N);
        return x == y;
    }
    std::uint8_t slots_[kSlots] = {};
    char text_[std::size(kMarkers)][kLongest] = {};
};
}  // namespace

int markerIndex(std::string_view v) {
    static const MarkerTable table;
    return table.find(v);
}

void packTags(const std::vector<Tag>& tags, std::string& out) {
    out.clear();
    for (const Tag& t : tags) appendPacked(out, t.code, t.value);
}

std::uint64_t TagArena::store(std::string_view bytes) {
    // A value larger than kChunk gets a chunk of its own size, so no value ever spans two chunks.
    if (chunks_.empty() || chunks_.back().cap - chunks_.back().size < bytes.size()) {
        Chunk c;
        c.cap = std::max(kChunk, bytes.size());
        // Mapped directly, and backed by huge pages where the kernel offers them: a large
        // drawing then takes a few hundred page faults instead of tens of thousands.
        void* p = ::mmap(nullptr, c.cap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        ::madvise(p, c.cap, MADV_HUGEPAGE);
        c.data = std::unique_ptr<char, Chunk::Unmap>(static_cast<char*>(p), Chunk::Unmap{c.cap});
        chunks_.push_back(std::move(c));
        // The size is reset before the new base is released, so a reader that acquires the new
        // base never pairs it with the old chunk's fill.
        openSize_.store(0, std::memory_order_relaxed);
        open_.store(static_cast<char*>(p), std::memory_order_release);
    }
    Chunk& c = chunks_.back();
    // The chunk index goes in the high 32 bits and the offset in the low 32: offset 100 in the
    // third chunk gives (2 << 32) | 100.
    std::uint64_t ref = (static_cast<std::uint64_t>(chunks_.size() - 1) << 32) | c.size;
    if (!bytes.empty()) std::memcpy(c.data.get() + c.size, bytes.data(), bytes.size());
    c.size += bytes.size();
    openSize_.store(c.size, std::memory_order_relaxed);
    return ref;
}

void TagArena::populateAhead(std::size_t bytes) {
    char* base = open_.load(std::memory_order_acquire);
    // Only the first kChunk bytes of an oversized chunk are populated ahead.
    const std::size_t size = std::min(openSize_.load(std::memory_order_relaxed), kChunk);
    ahead_.populate(base, size, std::min(kChunk, size + bytes));
}

void TagArena::Chunk::Unmap::operator()(char* p) const {
    if (p) ::munmap(p, size);
}

// Counts mapped capacity, not bytes stored.
std::size_t TagArena::bytesHeld() const {
    std::size_t n = 0;
    for (const Chunk& c : chunks_) n += c.cap;
    return n;
}

}  // namespace arxhost::db
