#include "db/store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "arxhost/rxobject.h"

#if defined(__SANITIZE_ADDRESS__)
#define KSTV_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KSTV_LEAK_CHECKER 1
#endif
#endif
#ifdef KSTV_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace arxhost::db {

namespace {
// The leak checker does not look into mapped memory: told nothing, it would take the
// children lists that stubs point to for lost while their database still holds them.
void ShowToLeakChecker([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size,
                       [[maybe_unused]] bool held) {
#ifdef KSTV_LEAK_CHECKER
    if (held)
        __lsan_register_root_region(block, size);
    else
        __lsan_unregister_root_region(block, size);
#endif
}
}  // namespace

ObjStub::ClassRef& ObjStub::ClassRef::operator=(const AcRxClass* c) {
    number = c ? c->number() : 0;
    return *this;
}

ObjStub* StubPool::make() {
    if (count_ % kPerBlock == 0) {
        // Twice the size mapped, then all but one aligned block given back.
        const std::size_t span = 2 * kBlockBytes;
        void* raw =
            ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) throw std::bad_alloc();
        auto start = reinterpret_cast<std::uintptr_t>(raw);
        auto aligned = (start + kBlockBytes - 1) & ~(kBlockBytes - 1);
        if (aligned > start) ::munmap(raw, aligned - start);
        if (aligned + kBlockBytes < start + span)
            ::munmap(reinterpret_cast<void*>(aligned + kBlockBytes),
                     start + span - aligned - kBlockBytes);
        char* p = reinterpret_cast<char*>(aligned);
        ShowToLeakChecker(p, kBlockBytes, true);
        new (p) Header{db_};
        blocks_.push_back(p);
        openCount_.store(0, std::memory_order_relaxed);
        openBlock_.store(p, std::memory_order_release);
    }
    ObjStub* s = new (reinterpret_cast<ObjStub*>(blocks_.back() + kFirstStub) + count_ % kPerBlock)
        ObjStub();
    // The reader makes a stub per record: asking for the memory a few stubs ahead keeps
    // it from waiting on each fresh cache line (past the block's end this does nothing).
    __builtin_prefetch(s + 8, 1);
    ++count_;
    openCount_.store((count_ - 1) % kPerBlock + 1, std::memory_order_relaxed);
    return s;
}

void StubPool::populateAhead(std::size_t stubs) {
    char* block = openBlock_.load(std::memory_order_acquire);
    const std::size_t from =
        kFirstStub + openCount_.load(std::memory_order_relaxed) * sizeof(ObjStub);
    ahead_.populate(block, from, std::min(kBlockBytes, from + stubs * sizeof(ObjStub)));
}

StubPool::~StubPool() {
    forEach([](ObjStub& s) { delete s.children; });
    for (char* b : blocks_) {
        ShowToLeakChecker(b, kBlockBytes, false);
        ::munmap(b, kBlockBytes);
    }
}

namespace {
inline std::size_t hashOf(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
}
}  // namespace

namespace {
// Handles up to this many times the object count (plus a margin) stay in the array.
constexpr std::uint64_t kDenseMargin = 1u << 16;
constexpr std::uint64_t kDenseLimit = 1u << 27;
}  // namespace

void HandleMap::reserve(std::size_t n) {
    dense_.reserve(std::min<std::uint64_t>(2 * n + kDenseMargin, kDenseLimit));
}

bool HandleMap::insert(std::uint64_t h, ObjStub* s) {
    if (h == 0) return false;
    if (find(h)) return false;
    if (h < dense_.size() || (h <= 2 * size_ + kDenseMargin && h < kDenseLimit)) {
        if (h >= dense_.size()) {
            // The array grows by doubling (within its limits), so handles put aside in the
            // sparse table move in a logarithmic number of times, not at every new handle.
            std::uint64_t cap = std::min<std::uint64_t>(2 * size_ + kDenseMargin, kDenseLimit);
            std::size_t want = static_cast<std::size_t>(
                std::max<std::uint64_t>(h + 1, std::min<std::uint64_t>(2 * dense_.size(), cap)));
            if (want > dense_.capacity()) dense_.reserve(std::max(want, dense_.capacity() * 2));
            dense_.resize(want, nullptr);
            // Handles that were put aside before the array reached them move in.
            if (sparseSize_) {
                std::vector<ObjStub*> old;
                old.swap(slots_);
                sparseSize_ = 0;
                for (ObjStub* o : old)
                    if (o) {
                        if (o->handle < dense_.size())
                            dense_[o->handle] = o;
                        else
                            insertSparse(o->handle, o);
                    }
            }
        }
        s->handle = h;
        dense_[h] = s;
        ++size_;
        return true;
    }
    if (!insertSparse(h, s)) return false;
    ++size_;
    return true;
}

ObjStub* HandleMap::findSparse(std::uint64_t h) const {
    if (slots_.empty() || h == 0) return nullptr;
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hashOf(h) & mask;; i = (i + 1) & mask) {
        ObjStub* s = slots_[i];
        if (!s) return nullptr;
        if (s->handle == h) return s;
    }
}

void HandleMap::growSparse(std::size_t n) {
    std::size_t want = 16;
    while (want * 3 < n * 4) want <<= 1;  // load at most 3/4
    if (want <= slots_.size()) return;
    std::vector<ObjStub*> old;
    old.swap(slots_);
    slots_.assign(want, nullptr);
    sparseSize_ = 0;
    for (ObjStub* s : old)
        if (s) insertSparse(s->handle, s);
}

bool HandleMap::insertSparse(std::uint64_t h, ObjStub* s) {
    if ((sparseSize_ + 1) * 4 > slots_.size() * 3)
        growSparse(slots_.empty() ? 64 : slots_.size() * 2);
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hashOf(h) & mask;; i = (i + 1) & mask) {
        ObjStub* cur = slots_[i];
        if (!cur) {
            s->handle = h;
            slots_[i] = s;
            ++sparseSize_;
            return true;
        }
        if (cur->handle == h) return false;
    }
}

void HandleMap::erase(std::uint64_t h) {
    if (h == 0) return;
    if (h < dense_.size()) {
        if (dense_[h]) {
            dense_[h] = nullptr;
            --size_;
        }
        return;
    }
    if (slots_.empty()) return;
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
    --sparseSize_;
    --size_;
}

}  // namespace arxhost::db
