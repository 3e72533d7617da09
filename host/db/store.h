// What a database holds for each object, and the index from handles to objects.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "db/classes.h"
#include "db/pages_ahead.h"
#include "db/tags.h"

class AcDbDatabase;
class AcRxClass;

namespace arxhost::db {

// One object of a database. Its id is the stub's address, stable for the database's life.
struct ObjStub {
    enum Flag : std::uint8_t {
        kErased = 1,
        kWriteOpen = 2,
        kEntity = 4,      // an entity (owned by a block record or by another entity)
        kSubEntity = 8,   // a vertex, attribute or sequence end
    };
    std::uint64_t handle = 0;
    ObjStub* owner = nullptr;
    std::vector<ObjStub*>* children = nullptr;  // entities of a block, vertices, records
    std::uint64_t tagRef = 0;                   // packed groups in the database's arena
    std::uint32_t tagSize = 0;
    // The object's class, kept as its number in two bytes; reads as the class.
    struct ClassRef {
        std::uint16_t number = 0;
        operator const AcRxClass*() const { return classesByNumber[number]; }
        const AcRxClass* operator->() const { return classesByNumber[number]; }
        ClassRef& operator=(const AcRxClass* c);
    } cls;
    std::uint8_t flags = 0;
    std::uint8_t readers = 0;

    bool erased() const { return flags & kErased; }
    // The database that holds the stub (kept once per block of stubs, not in each).
    AcDbDatabase* database() const;
};

static_assert(sizeof(ObjStub) == 40);

// Stubs in fixed blocks, so their addresses never move. Each block starts with its
// database and is aligned to its size: a stub's database follows from its address.
class StubPool {
public:
    explicit StubPool(AcDbDatabase* db) : db_(db) {}
    StubPool(const StubPool&) = delete;
    StubPool& operator=(const StubPool&) = delete;
    ~StubPool();
    ObjStub* make();
    std::size_t count() const { return count_; }
    // From another thread while this one makes stubs: faults in the memory of up to
    // `stubs` more in the current block.
    void populateAhead(std::size_t stubs);
    template <class F>
    void forEach(F&& f) {
        forEachFrom(0, f);
    }
    // The stubs made from the `first`th on, in the order they were made.
    template <class F>
    void forEachFrom(std::size_t first, F&& f) {
        for (std::size_t i = first; i < count_; ++i) f(*at(i));
    }

private:
    friend struct ObjStub;
    // Blocks of 4 MB, mapped directly: the database, then the stubs. Without huge pages,
    // which would round the last block's stubs up to 2 MB of memory.
    static constexpr std::size_t kBlockBytes = 4u << 20;
    struct Header {
        AcDbDatabase* db;
    };
    static constexpr std::size_t kFirstStub = sizeof(Header);
    static_assert(kFirstStub % alignof(ObjStub) == 0);
    static constexpr std::size_t kPerBlock = (kBlockBytes - kFirstStub) / sizeof(ObjStub);
    ObjStub* at(std::size_t i) const {
        return std::launder(reinterpret_cast<ObjStub*>(blocks_[i / kPerBlock] + kFirstStub) +
                            i % kPerBlock);
    }
    AcDbDatabase* db_;
    std::vector<char*> blocks_;
    std::size_t count_ = 0;
    // The block being filled and its stubs so far, for populateAhead's thread.
    std::atomic<char*> openBlock_{nullptr};
    std::atomic<std::size_t> openCount_{0};
    PagesAhead ahead_;  // populateAhead's thread only
};

inline AcDbDatabase* ObjStub::database() const {
    auto at = reinterpret_cast<std::uintptr_t>(this) & ~(StubPool::kBlockBytes - 1);
    return std::launder(reinterpret_cast<const StubPool::Header*>(at))->db;
}

// Map from handle to stub. Drawings number their objects from 1 upwards with few gaps,
// so handles below a bound that grows with the number of objects go into a plain array
// (filled in order, friendly to the cache); the rest into an open-addressing table whose
// slots hold the stub alone (its handle is the key).
class HandleMap {
public:
    ObjStub* find(std::uint64_t h) const {
        if (h < dense_.size()) return dense_[h];
        return findSparse(h);
    }
    // Inserts; false when the handle is taken already.
    bool insert(std::uint64_t h, ObjStub* s);
    void erase(std::uint64_t h);
    std::size_t size() const { return size_; }
    // Prepares for about n objects.
    void reserve(std::size_t n);

private:
    ObjStub* findSparse(std::uint64_t h) const;
    bool insertSparse(std::uint64_t h, ObjStub* s);
    void growSparse(std::size_t n);
    std::vector<ObjStub*> dense_;
    std::vector<ObjStub*> slots_;
    std::size_t size_ = 0, sparseSize_ = 0;
};

}  // namespace arxhost::db
