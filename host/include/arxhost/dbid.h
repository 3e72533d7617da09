// Handles and object ids.
//
// A handle is the 64-bit number that names an object inside its drawing file and stays
// with it from save to save. An object id names an object of a database held in memory;
// it is valid for as long as that database lives and compares equal only to itself.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

class AcDbDatabase;
namespace arxhost::db {
struct ObjStub;
}

class AcDbHandle {
public:
    AcDbHandle() = default;
    AcDbHandle(std::uint64_t v) : value_(v) {}
    // Parses hexadecimal text ("1F"); anything else gives the null handle.
    explicit AcDbHandle(const char* hex);
    bool isNull() const { return value_ == 0; }
    std::uint64_t value() const { return value_; }
    // Upper-case hexadecimal, no leading zeros, as DXF files write handles.
    std::string toString() const;
    void getIntoAsciiBuffer(char* buf, std::size_t size) const;
    auto operator<=>(const AcDbHandle&) const = default;

private:
    std::uint64_t value_ = 0;
};

class AcDbObjectId {
public:
    AcDbObjectId() = default;
    explicit AcDbObjectId(arxhost::db::ObjStub* s) : stub_(s) {}
    static const AcDbObjectId kNull;

    bool isNull() const { return stub_ == nullptr; }
    bool isValid() const { return stub_ != nullptr; }
    bool isErased() const;
    AcDbHandle handle() const;
    AcDbDatabase* database() const;
    const class AcRxClass* objectClass() const;

    arxhost::db::ObjStub* stub() const { return stub_; }
    auto operator<=>(const AcDbObjectId&) const = default;

private:
    arxhost::db::ObjStub* stub_ = nullptr;
};
inline const AcDbObjectId AcDbObjectId::kNull{};

// The growable array of object ids that plug-ins keep their lists in.
class AcDbObjectIdArray : public std::vector<AcDbObjectId> {
public:
    using std::vector<AcDbObjectId>::vector;
    int length() const { return static_cast<int>(size()); }
    bool isEmpty() const { return empty(); }
    AcDbObjectIdArray& append(const AcDbObjectId& id) {
        push_back(id);
        return *this;
    }
    bool contains(const AcDbObjectId& id) const;
    AcDbObjectIdArray& setLogicalLength(int n) {
        resize(static_cast<std::size_t>(n));
        return *this;
    }
    int logicalLength() const { return length(); }
    const AcDbObjectId& at(int i) const { return (*this)[static_cast<std::size_t>(i)]; }
};
