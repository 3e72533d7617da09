// The text source of a shape file.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <vector>

#include "shapes/shape_file.h"

namespace arxhost::shapes {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// A number of the source: decimal, or hexadecimal when it starts with 0 and has more
// digits ("012" is 18); an optional sign; parentheses around it only group.
bool parseNumber(std::string_view token, long& value) {
    // Parentheses are peeled from both ends before the sign is read, so "(-2)" gives -2.
    token = trim(token);
    while (!token.empty() && token.front() == '(') token = trim(token.substr(1));
    while (!token.empty() && token.back() == ')') token = trim(token.substr(0, token.size() - 1));
    bool negative = false;
    if (!token.empty() && (token.front() == '-' || token.front() == '+')) {
        negative = token.front() == '-';
        token.remove_prefix(1);
    }
    if (token.empty()) return false;
    // A lone "0" stays decimal. "-012" loses its sign first and then reads as hex, giving -18.
    // "0x12" fails because from_chars stops at the x.
    int base = token.size() > 1 && token.front() == '0' ? 16 : 10;
    long v = 0;
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v, base);
    // The whole token must be consumed, so "12a" is rejected.
    if (ec != std::errc() || end != token.data() + token.size()) return false;
    value = negative ? -v : v;
    return true;
}

// The bytes of a shape from the numbers its source gives. Negative numbers are bytes in
// two's complement (displacements, bulges), except an arc's octant byte, whose
// minus (clockwise) is its high bit.
std::vector<std::uint8_t> encodeShape(const std::vector<long>& v) {
    // The first pass walks the codes and marks which positions hold an arc's octant byte; the
    // second pass encodes. Arguments are stepped over, so an argument such as 10 is never read as
    // a code.
    std::vector<bool> octant(v.size(), false);
    std::size_t i = 0;
    // Steps by `width` while the next two values are not both zero, then steps over the (0, 0)
    // that ends the list. For code 13, a width of 3 jumps each dx, dy, bulge triple.
    auto pairsUntilZero = [&](std::size_t width) {
        while (i + 1 < v.size() && (v[i] != 0 || v[i + 1] != 0)) i += width;
        i += 2;
    };
    while (i < v.size()) {
        const long c = v[i++];
        // Vector codes (0x10 and up) and negative values take no arguments.
        if (c >= 0x10 || c < 0) continue;
        switch (c) {
            case 3:
            case 4:
            case 7:
                i += 1;
                break;
            case 8:
                i += 2;
                break;
            case 9:
                pairsUntilZero(2);
                break;
            case 10:
                // i is at code 10's first argument (the radius), so its octant byte is at i + 1.
                if (i + 1 < v.size()) octant[i + 1] = true;
                i += 2;
                break;
            case 11:
                // Code 11's octant byte is the fifth argument.
                if (i + 4 < v.size()) octant[i + 4] = true;
                i += 5;
                break;
            case 12:
                i += 3;
                break;
            case 13:
                pairsUntilZero(3);
                break;
            default:
                break;
        }
    }
    std::vector<std::uint8_t> out;
    // An octant written -043 reads as -67. It becomes 0x80 | 0x43 = 0xC3, where two's complement
    // would give 0xBD. A displacement of -2 becomes 0xFE.
    for (std::size_t k = 0; k < v.size(); ++k)
        out.push_back(octant[k] && v[k] < 0 ? static_cast<std::uint8_t>(0x80 | (-v[k] & 0x7F))
                                            : static_cast<std::uint8_t>(v[k] & 0xFF));
    return out;
}

std::string at(std::string_view file, int line) {
    return std::string(file) + ":" + std::to_string(line) + ": ";
}

}  // namespace

bool parseShapeSource(std::string_view text, std::string_view fileName, ShapeFile& out,
                      std::string& error) {
    out.shapes.clear();
    // Points into out.shapes at the shape whose bytes are being gathered; null before the first
    // header.
    Shape* current = nullptr;
    std::vector<long> values;  // the current shape's numbers as written
    long declared = 0;
    int declaredAt = 0;
    // Checks and encodes the shape in progress when the next header or the end of the text
    // arrives. It counts encoded bytes, and its errors name the header line (declaredAt), not the
    // current one.
    auto finish = [&]() {
        if (!current) return true;
        current->bytes = encodeShape(values);
        values.clear();
        if (static_cast<long>(current->bytes.size()) != declared) {
            error = at(fileName, declaredAt) + "shape " + std::to_string(current->number) +
                    " declares " + std::to_string(declared) + " bytes but has " +
                    std::to_string(current->bytes.size());
            return false;
        }
        // For example, declaring 3 and writing "1,2,3" passes the count check but fails here.
        if (current->bytes.empty() || current->bytes.back() != 0) {
            error = at(fileName, declaredAt) + "shape " + std::to_string(current->number) +
                    " does not end with 0";
            return false;
        }
        return true;
    };

    int lineNo = 0;
    std::size_t pos = 0;
    // `<=` makes sure a last line without a newline is read. A trailing newline yields one empty
    // line, which is skipped.
    while (pos <= text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNo;
        // Comments are cut before trimming, so "12 ; note" leaves "12".
        if (auto semi = line.find(';'); semi != std::string_view::npos) line = line.substr(0, semi);
        line = trim(line);
        if (line.empty()) continue;

        if (line.front() == '*') {
            // finish must run before push_back. push_back may reallocate out.shapes, and current
            // would no longer point at the finished shape.
            if (!finish()) return false;
            // *number,bytes,NAME
            std::string_view rest = line.substr(1);
            // The name is everything after the second comma, so it may itself contain commas.
            auto c1 = rest.find(','),
                 c2 = rest.find(',', c1 == std::string_view::npos ? 0 : c1 + 1);
            long number = 0;
            if (c1 == std::string_view::npos || c2 == std::string_view::npos ||
                !parseNumber(rest.substr(0, c1), number) ||
                !parseNumber(rest.substr(c1 + 1, c2 - c1 - 1), declared)) {
                error = at(fileName, lineNo) + "a shape starts with *number,bytes,NAME";
                return false;
            }
            if (number < 0 || number > 0xFFFF) {
                error = at(fileName, lineNo) + "shape number " + std::to_string(number) +
                        " is not between 0 and 65535";
                return false;
            }
            if (declared < 1 || declared > 2000) {
                error = at(fileName, lineNo) + "a shape has 1 to 2000 bytes";
                return false;
            }
            // Duplicate numbers are found by a linear scan over the shapes read so far.
            for (const Shape& s : out.shapes)
                if (s.number == number) {
                    error = at(fileName, lineNo) + "shape " + std::to_string(number) +
                            " is defined twice";
                    return false;
                }
            out.shapes.push_back(
                {static_cast<std::uint16_t>(number), std::string(trim(rest.substr(c2 + 1))), {}});
            current = &out.shapes.back();
            declaredAt = lineNo;
            continue;
        }
        if (!current) {
            error = at(fileName, lineNo) + "bytes before the first shape";
            return false;
        }
        std::size_t from = 0;
        // `<=` lets the token after the last comma be read. A line starting with "," fails,
        // because its empty token is not at the line's end.
        while (from <= line.size()) {
            std::size_t comma = line.find(',', from);
            if (comma == std::string_view::npos) comma = line.size();
            std::string_view token = trim(line.substr(from, comma - from));
            from = comma + 1;
            if (token.empty()) {
                if (comma == line.size()) break;  // a trailing comma continues on the next line
                error = at(fileName, lineNo) + "an empty byte between commas";
                return false;
            }
            long v = 0;
            // The range accepts both signed and unsigned spellings. Outside an octant byte, -2 and
            // 254 both become 0xFE.
            if (!parseNumber(token, v) || v < -128 || v > 255) {
                error = at(fileName, lineNo) + "\"" + std::string(token) +
                        "\" is not a byte (-128 to 255)";
                return false;
            }
            values.push_back(v);
        }
    }
    if (!finish()) return false;
    // The source may give shapes in any order; byNumber needs them ascending.
    std::sort(out.shapes.begin(), out.shapes.end(),
              [](const Shape& a, const Shape& b) { return a.number < b.number; });
    return true;
}

}  // namespace arxhost::shapes
