// The compiled form of a shape file.
#include "shapes/shape_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace arxhost::shapes {

namespace {

constexpr std::string_view kHeader = "AutoCAD-86 shapes 1.0\r\n\x1a";
// Files of later compilers say 1.1; the rest of the form is the same.
constexpr std::string_view kHeaderFamily = "AutoCAD-86 shapes 1.";

// Appends the low 16 bits of v, low byte first: 0x1234 goes out as 0x34 then 0x12.
void put16(std::vector<std::uint8_t>& out, std::size_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// Compares byte by byte through toupper. Each char is cast to unsigned char so that bytes above
// 127 never reach toupper as negative values.
bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Binary search, so it relies on shapes being in ascending number order; both readers sort before
// they return. Answers null when no shape has the number.
const Shape* ShapeFile::byNumber(std::uint16_t number) const {
    auto it = std::lower_bound(shapes.begin(), shapes.end(), number,
                               [](const Shape& s, std::uint16_t n) { return s.number < n; });
    return it != shapes.end() && it->number == number ? &*it : nullptr;
}

// Linear search that returns the first match in vector order.
const Shape* ShapeFile::byName(std::string_view name) const {
    for (const Shape& s : shapes)
        if (equalNoCase(s.name, name)) return &s;
    return nullptr;
}

// Sorts pointers, not the shapes themselves, so `file` is left as given. The index and the data
// blocks are both written in this one order, so the nth index entry describes the nth data block.
std::vector<std::uint8_t> compileShapeFile(const ShapeFile& file) {
    std::vector<const Shape*> order;
    for (const Shape& s : file.shapes) order.push_back(&s);
    std::sort(order.begin(), order.end(),
              [](const Shape* a, const Shape* b) { return a->number < b->number; });
    std::vector<std::uint8_t> out(kHeader.begin(), kHeader.end());
    // For an empty file the lowest number, the highest number and the count are all written as 0.
    put16(out, order.empty() ? 0 : order.front()->number);
    put16(out, order.empty() ? 0 : order.back()->number);
    put16(out, order.size());
    for (const Shape* s : order) {
        put16(out, s->number);
        // An index length covers the name, its NUL and the bytes. A shape named "A" with 4 bytes
        // gives 1 + 1 + 4 = 6.
        put16(out, s->name.size() + 1 + s->bytes.size());
    }
    for (const Shape* s : order) {
        out.insert(out.end(), s->name.begin(), s->name.end());
        out.push_back(0);
        out.insert(out.end(), s->bytes.begin(), s->bytes.end());
    }
    for (char c : std::string_view("EOF")) out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

bool readCompiledShapeFile(std::span<const std::uint8_t> data, std::string_view fileName,
                           ShapeFile& out, std::string& error) {
    // Cleared here and again by fail, so on false `out` holds no shapes.
    out.shapes.clear();
    auto fail = [&](const std::string& what) {
        error = std::string(fileName) + ": " + what;
        out.shapes.clear();
        return false;
    };
    std::string_view head(reinterpret_cast<const char*>(data.data()),
                          std::min(data.size(), kHeader.size()));
    // Data shorter than 24 bytes fails here. Only the family prefix is compared, so the bytes
    // after the version digit are not checked.
    if (head.size() < kHeader.size() || !head.starts_with(kHeaderFamily))
        return fail("not a compiled shape file (no \"AutoCAD-86 shapes 1.x\" header)");
    std::size_t at = kHeader.size();
    auto get16 = [&](std::size_t& p, std::uint16_t& v) {
        if (p + 2 > data.size()) return false;
        // Little-endian: bytes 0x34, 0x12 read as 0x1234.
        v = static_cast<std::uint16_t>(data[p] | (data[p + 1] << 8));
        p += 2;
        return true;
    };
    std::uint16_t first = 0, last = 0, count = 0;
    if (!get16(at, first) || !get16(at, last) || !get16(at, count))
        return fail("the file ends inside its header");
    // The whole index comes before any shape data, so all count entries are read first.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> index(count);
    for (auto& [number, length] : index)
        if (!get16(at, number) || !get16(at, length))
            return fail("the file ends inside its index of " + std::to_string(count) + " shapes");
    // Shapes are taken back to back in index order, each taking exactly its index length. Whatever
    // follows the last one, such as the "EOF" trailer, is never read.
    for (const auto& [number, length] : index) {
        if (at + length > data.size())
            return fail("shape " + std::to_string(number) + " runs past the end of the file");
        auto begin = data.begin() + static_cast<std::ptrdiff_t>(at);
        auto end = begin + length;
        // The first NUL splits the name from the bytes. A later NUL stays part of the bytes.
        auto nul = std::find(begin, end, std::uint8_t{0});
        if (nul == end) return fail("shape " + std::to_string(number) + " has no name ending");
        Shape s;
        s.number = number;
        s.name.assign(begin, nul);
        s.bytes.assign(nul + 1, end);
        out.shapes.push_back(std::move(s));
        at += length;
    }
    // The index may list numbers in any order; sorting lets byNumber search.
    std::sort(out.shapes.begin(), out.shapes.end(),
              [](const Shape& a, const Shape& b) { return a.number < b.number; });
    return true;
}

bool loadShapeFile(const std::string& path, ShapeFile& out, std::string& error) {
    // Binary mode keeps newline bytes from being translated.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    // The extra parentheses make this a variable definition rather than a function declaration.
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    return readCompiledShapeFile(data, path, out, error);
}

}  // namespace arxhost::shapes
