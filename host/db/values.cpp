// Numbers, handles and names as DXF text.
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "arxhost/dbid.h"
#include "db/db_impl.h"
#include "fast_float/fast_float.h"

namespace arxhost::db {

namespace {
// Strips spaces and tabs from both ends, and a carriage return from the end only, so a line read
// with Windows endings still parses.
std::string_view trim(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r'))
        v.remove_suffix(1);
    return v;
}
}  // namespace

double parseReal(std::string_view v) {
    v = trim(v);
    // The plus sign is dropped before parsing; text not starting as a number gives 0, and text
    // after the number is ignored.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    double d = 0;
    auto r = fast_float::from_chars(v.data(), v.data() + v.size(), d);
    if (r.ec != std::errc()) return 0;
    return d;
}

long long parseInt(std::string_view v) {
    v = trim(v);
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    long long n = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    // Accepted only when the whole text is an integer: for "1.0" from_chars stops at the dot, so
    // the text goes on to parseReal and gives 1.
    if (r.ec == std::errc() && r.ptr == v.data() + v.size()) return n;
    // Some writers put integers as reals ("1.0").
    double d = parseReal(v);
    // Out-of-range values and NaN, the only value unequal to itself, give 0 rather than an
    // undefined cast.
    if (d > 9.2e18 || d < -9.2e18 || d != d) return 0;
    return static_cast<long long>(d);
}

std::uint64_t parseHandle(std::string_view v) {
    // Most handles come trimmed already.
    if (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' ||
                       v.back() == '\t' || v.back() == '\r'))
        v = trim(v);
    std::uint64_t h = 0;
    // Handles of up to 16 digits (all that a drawing writes) by a table: this runs for
    // every handle and owner read.
    if (v.size() <= 16) {
        // Maps each byte to its hex value, either case, and every other byte to 0xFF; built once.
        static constexpr auto digits = [] {
            std::array<std::uint8_t, 256> t{};
            t.fill(0xFF);
            for (int i = 0; i < 10; ++i)
                t[static_cast<std::size_t>('0' + i)] = static_cast<std::uint8_t>(i);
            for (int i = 0; i < 6; ++i) {
                t[static_cast<std::size_t>('A' + i)] = static_cast<std::uint8_t>(10 + i);
                t[static_cast<std::size_t>('a' + i)] = static_cast<std::uint8_t>(10 + i);
            }
            return t;
        }();
        for (char c : v) {
            const std::uint8_t d = digits[static_cast<unsigned char>(c)];
            // Any non-hex character makes the handle 0; empty text also gives 0. Example: "1A"
            // gives 1 × 16 + 10 = 26.
            if (d > 15) return 0;
            h = h << 4 | d;
        }
        return h;
    }
    // Longer text must parse whole as hex and fit 64 bits, else the handle is 0.
    auto r = std::from_chars(v.data(), v.data() + v.size(), h, 16);
    if (r.ec != std::errc() || r.ptr != v.data() + v.size()) return 0;
    return h;
}

std::string formatReal(double v) {
    if (v == 0) return "0.0";
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes the shortest text that reads back the same, so 2.0 gives "2" and gets ".0";
    // "1e+20", "inf" and "nan" stay.
    std::string s(buf, r.ptr);
    // A DXF real always shows it is a real.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

std::string formatHandle(std::uint64_t h) {
    char buf[20];
    // Twenty bytes hold the at most 16 hex digits of a 64-bit value; the digits are then
    // upper-cased, so 26 becomes "1A".
    auto r = std::to_chars(buf, buf + sizeof buf, h, 16);
    for (char* p = buf; p < r.ptr; ++p)
        if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 'a' + 'A');
    return std::string(buf, r.ptr);
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Bytes are taken as unsigned char so std::toupper gets a valid argument.
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y && std::toupper(x) != std::toupper(y)) return false;
    }
    return true;
}

std::string upperCase(std::string_view s) {
    // Only ASCII letters change; other bytes are kept.
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

}  // namespace arxhost::db

using namespace arxhost::db;

AcDbHandle::AcDbHandle(const char* hex) : value_(hex ? parseHandle(hex) : 0) {}
std::string AcDbHandle::toString() const { return formatHandle(value_); }
void AcDbHandle::getIntoAsciiBuffer(char* buf, std::size_t size) const {
    std::snprintf(buf, size, "%s", toString().c_str());
}

// An id without a stub is not erased, has the zero handle, and no database or class.
bool AcDbObjectId::isErased() const { return stub_ && stub_->erased(); }
AcDbHandle AcDbObjectId::handle() const { return stub_ ? AcDbHandle(stub_->handle) : AcDbHandle(); }
AcDbDatabase* AcDbObjectId::database() const { return stub_ ? stub_->database() : nullptr; }
const AcRxClass* AcDbObjectId::objectClass() const {
    return stub_ ? static_cast<const AcRxClass*>(stub_->cls) : nullptr;
}
bool AcDbObjectIdArray::contains(const AcDbObjectId& id) const {
    for (const auto& x : *this)
        if (x == id) return true;
    return false;
}
