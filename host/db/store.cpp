#include "db/store.h"

namespace arxhost::db {

ObjStub* StubPool::make() {
    if (count_ % kBlock == 0) blocks_.emplace_back(new ObjStub[kBlock]);
    ObjStub* s = &blocks_[count_ / kBlock][count_ % kBlock];
    ++count_;
    return s;
}

StubPool::~StubPool() {
    forEach([](ObjStub& s) { delete s.children; });
}

namespace {
inline std::size_t hashOf(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
}
}  // namespace

ObjStub* HandleMap::find(std::uint64_t h) const {
    if (slots_.empty() || h == 0) return nullptr;
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hashOf(h) & mask;; i = (i + 1) & mask) {
        if (slots_[i].key == h) return slots_[i].value;
        if (slots_[i].key == 0) return nullptr;
    }
}

void HandleMap::reserve(std::size_t n) {
    std::size_t want = 16;
    while (want < n * 2) want <<= 1;
    if (want <= slots_.size()) return;
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.resize(want);
    size_ = 0;
    for (const Slot& s : old)
        if (s.key) insert(s.key, s.value);
}

void HandleMap::grow() { reserve(slots_.empty() ? 1024 : slots_.size()); }

bool HandleMap::insert(std::uint64_t h, ObjStub* s) {
    if (h == 0) return false;
    if ((size_ + 1) * 2 > slots_.size()) grow();
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hashOf(h) & mask;; i = (i + 1) & mask) {
        if (slots_[i].key == h) return false;
        if (slots_[i].key == 0) {
            slots_[i] = {h, s};
            ++size_;
            return true;
        }
    }
}

void HandleMap::erase(std::uint64_t h) {
    if (slots_.empty() || h == 0) return;
    std::size_t mask = slots_.size() - 1;
    std::size_t i = hashOf(h) & mask;
    while (slots_[i].key != h) {
        if (slots_[i].key == 0) return;
        i = (i + 1) & mask;
    }
    // Backward-shift deletion keeps every probe chain unbroken.
    std::size_t j = i;
    for (;;) {
        j = (j + 1) & mask;
        if (slots_[j].key == 0) break;
        std::size_t k = hashOf(slots_[j].key) & mask;
        if ((j > i && (k <= i || k > j)) || (j < i && (k <= i && k > j))) {
            slots_[i] = slots_[j];
            i = j;
        }
    }
    slots_[i] = {};
    --size_;
}

}  // namespace arxhost::db
