// An entity's DXF groups, as acdbEntGet lists them, in an array the drawing walk can index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include "arxhost/dbid.h"
#include "render/geom.h"

namespace arxhost::render {

struct Group {
    int code = 0;
    double real = 0;        // reals, and integers as reals too
    long integer = 0;       // integers, and reals truncated
    V3 point;               // point groups
    std::string_view text;  // texts and handles; the database holds the bytes
};

// The value of a real group's text, as the database's own parser reads it; plain decimals
// (most of a drawing's numbers) without going through it.
double readReal(std::string_view text);

// The groups follow acdbEntGet's list (type first; a point's coordinates as one point
// group; no extended data; 64-bit byte counts left out) but are read straight from the
// database's packed groups: no chain is built, texts are views into the database. A
// walk reads thousands of entities per millisecond, so a Groups is meant to be reused.
class Groups {
  public:
    // The groups of an object; empty when it cannot be read.
    static Groups of(AcDbObjectId id);
    // Refills these groups with another object's, keeping the storage.
    void read(AcDbObjectId id);

    bool empty() const { return items_.empty(); }
    const std::vector<Group>& items() const { return items_; }
    std::string_view type() const { return text(0); }

    // The first group with the code at or after index `from`, or null.
    const Group* find(int code, std::size_t from = 0) const {
        // Most look-ups are for groups an entity leaves out (colour, linetype, visibility):
        // a bit per code modulo 64 answers those without a scan.
        if (!((present_ >> (code & 63)) & 1)) return nullptr;
        for (std::size_t i = from; i < items_.size(); ++i)
            if (items_[i].code == code) return &items_[i];
        return nullptr;
    }
    double real(int code, double dflt = 0) const;
    long integer(int code, long dflt = 0) const;
    V3 point(int code, V3 dflt = {}) const;
    std::string_view text(int code, std::string_view dflt = {}) const;
    bool has(int code) const { return find(code) != nullptr; }
    // The extrusion (210), defaulting to +Z.
    V3 normal() const { return point(210, {0, 0, 1}); }

  private:
    std::vector<Group> items_;
    std::uint64_t present_ = 0;
};

// The objects another object owns, read from the database's tree without opening
// anything (so walks may run side by side): a block's entities, a polyline's vertices, a
// reference's attributes. Erased objects and sequence ends are left out, as the
// database's iterators leave them out.
class OwnedObjects {
  public:
    explicit OwnedObjects(AcDbObjectId owner);
    class iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = AcDbObjectId;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = AcDbObjectId;
        iterator() = default;
        iterator(db::ObjStub* const* at, db::ObjStub* const* end) : at_(at), end_(end) { skip(); }
        AcDbObjectId operator*() const { return AcDbObjectId(*at_); }
        iterator& operator++() {
            ++at_;
            skip();
            return *this;
        }
        iterator operator++(int) {
            iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const iterator& o) const { return at_ == o.at_; }

      private:
        void skip();
        db::ObjStub* const* at_ = nullptr;
        db::ObjStub* const* end_ = nullptr;
    };
    iterator begin() const { return {first_, last_}; }
    iterator end() const { return {last_, last_}; }
    // How many objects the owner keeps, erased ones included: an upper bound.
    std::size_t bound() const { return static_cast<std::size_t>(last_ - first_); }
    // The first and second halves (by the owner's list, erased ones included).
    OwnedObjects firstHalf() const { return {first_, first_ + bound() / 2}; }
    OwnedObjects secondHalf() const { return {first_ + bound() / 2, last_}; }

  private:
    OwnedObjects(db::ObjStub* const* first, db::ObjStub* const* last)
        : first_(first), last_(last) {}
    db::ObjStub* const* first_ = nullptr;
    db::ObjStub* const* last_ = nullptr;
};

}  // namespace arxhost::render
