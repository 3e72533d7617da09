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
        ObjStub* s = slots_[i];
        if (!s) return nullptr;
        if (s->handle == h) return s;
    }
}

void HandleMap::reserve(std::size_t n) {
    std::size_t want = 16;
    while (want * 3 < n * 4) want <<= 1;  // load at most 3/4
    if (want <= slots_.size()) return;
    std::vector<ObjStub*> old;
    old.swap(slots_);
    slots_.assign(want, nullptr);
    size_ = 0;
    for (ObjStub* s : old)
        if (s) insert(s->handle, s);
}

void HandleMap::grow() { reserve(slots_.empty() ? 1024 : slots_.size()); }

bool HandleMap::insert(std::uint64_t h, ObjStub* s) {
    if (h == 0) return false;
    if ((size_ + 1) * 4 > slots_.size() * 3) grow();
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hashOf(h) & mask;; i = (i + 1) & mask) {
        ObjStub* cur = slots_[i];
        if (!cur) {
            s->handle = h;
            slots_[i] = s;
            ++size_;
            return true;
        }
        if (cur->handle == h) return false;
    }
}

void HandleMap::erase(std::uint64_t h) {
    if (slots_.empty() || h == 0) return;
    std::size_t mask = slots_.size() - 1;
    std::size_t i = hashOf(h) & mask;
    while (!slots_[i] || slots_[i]->handle != h) {
        if (!slots_[i]) return;
        i = (i + 1) & mask;
    }
    // Backward-shift deletion keeps every probe chain unbroken.
    std::size_t j = i;
    for (;;) {
        j = (j + 1) & mask;
        if (!slots_[j]) break;
        std::size_t k = hashOf(slots_[j]->handle) & mask;
        if ((j > i && (k <= i || k > j)) || (j < i && (k <= i && k > j))) {
            slots_[i] = slots_[j];
            i = j;
        }
    }
    slots_[i] = nullptr;
    --size_;
}

}  // namespace arxhost::db
