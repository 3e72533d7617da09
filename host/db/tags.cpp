#include "db/tags.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace arxhost::db {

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

int TagBuffer::sectionEnd(const char* marker) const {
    std::size_t i = 0, end = tags.size();
    for (; i < end; ++i)
        if (tags[i].code == 100 && tags[i].value == marker) break;
    if (i == end) return -1;
    for (++i; i < end; ++i)
        if (tags[i].code == 100 || tags[i].code >= 1000) break;
    return static_cast<int>(i);
}

int TagBuffer::xdataStart() const {
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (tags[i].code == 1001) return static_cast<int>(i);
    return static_cast<int>(tags.size());
}

namespace {
// The table's markers by length, most frequent first; all start with "AcDb".
struct MarkersByLength {
    static constexpr std::size_t kLongest = 32;
    static_assert(std::ranges::all_of(kMarkers, [](std::string_view m) {
        return m.size() <= kLongest && m.size() >= 5 && m.starts_with("AcDb");
    }));
    std::vector<std::uint8_t> of[kLongest + 1];
    MarkersByLength() {
        for (std::size_t i = 0; i < std::size(kMarkers); ++i)
            of[kMarkers[i].size()].push_back(static_cast<std::uint8_t>(i));
    }
};
}  // namespace

int markerIndex(std::string_view v) {
    static const MarkersByLength byLength;
    if (v.size() > MarkersByLength::kLongest || v.size() < 5 || v.compare(0, 4, "AcDb") != 0)
        return -1;
    for (std::uint8_t i : byLength.of[v.size()])
        if (std::memcmp(kMarkers[i].data() + 4, v.data() + 4, v.size() - 4) == 0) return i;
    return -1;
}

void packTags(const std::vector<Tag>& tags, std::string& out) {
    out.clear();
    for (const Tag& t : tags) appendPacked(out, t.code, t.value);
}

std::uint64_t TagArena::store(std::string_view bytes) {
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
    }
    Chunk& c = chunks_.back();
    std::uint64_t ref = (static_cast<std::uint64_t>(chunks_.size() - 1) << 32) | c.size;
    if (!bytes.empty()) std::memcpy(c.data.get() + c.size, bytes.data(), bytes.size());
    c.size += bytes.size();
    return ref;
}

void TagArena::Chunk::Unmap::operator()(char* p) const {
    if (p) ::munmap(p, size);
}

std::size_t TagArena::bytesHeld() const {
    std::size_t n = 0;
    for (const Chunk& c : chunks_) n += c.cap;
    return n;
}

}  // namespace arxhost::db
