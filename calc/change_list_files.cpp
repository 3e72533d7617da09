/*
 * Builds the CSV and JSON texts of a ChangeList as in-memory strings. The CSV has one row of
 * eleven fields per group change of each entity, or a single row for an entity without any, then
 * one row per table change and per variable. Every CSV field goes through AppendField. JsonWriter
 * streams the JSON and keeps two flags: whether the next value needs a comma, and whether a line
 * break is pending. Box, Counts, CountRows and Entity each write one nested part, and every key
 * must be followed by exactly one value or open, with each open matched by a close.
 */
#include "change_list_files.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "arxhost/utf8.h"

namespace {

// A field is quoted only when it holds a comma, a double quote, a CR or an LF, or begins or ends
// with a space; any other field is written bare.
bool NeedsQuotes(std::string_view text) {
    return text.find_first_of(",\"\r\n") != std::string_view::npos ||
           (!text.empty() && (text.front() == ' ' || text.back() == ' '));
}

void AppendField(std::string& out, std::string_view text) {
    if (!NeedsQuotes(text)) {
        out += text;
        return;
    }
    // Inner quotes are doubled, so `a"b` is written as `"a""b"`.
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// Fields are joined by commas and each row ends with CRLF.
void AppendRow(std::string& out, std::initializer_list<std::string_view> fields) {
    bool first = true;
    for (std::string_view field : fields) {
        if (!first) out += ',';
        first = false;
        AppendField(out, field);
    }
    out += "\r\n";
}

// An absent value becomes an empty field, so in the CSV it cannot be told apart from an empty
// string; the JSON writes null instead.
std::string_view ValueOr(const std::optional<std::string>& value) {
    return value ? std::string_view(*value) : std::string_view();
}

// The JSON text is written as it goes: a document object model of a list of a hundred
// thousand entities costs more than the whole rest of the list.
class JsonWriter {
  public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    // A string literal; bytes that are not UTF-8 become U+FFFD.
    JsonWriter& text(std::string_view s) {
        out_ += '"';
        // Valid text takes the fast path; otherwise each sequence is checked on its own.
        if (arxhost::isValidUtf8(s)) {
            escapedRun(s);
        } else {
            for (std::size_t i = 0; i < s.size();) {
                const auto c = static_cast<unsigned char>(s[i]);
                // The length comes from the lead byte: below 0x80 is 1, 0xE2 gives 3, 0xF0 gives
                // 4, and anything else, continuation bytes included, is tried as 2. On a failure i
                // moves on by one byte only, so "A\xFFB" is written as A, U+FFFD, B.
                const std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
                if (c < 0x80 ||
                    (i + length <= s.size() && arxhost::isValidUtf8(s.substr(i, length)))) {
                    for (std::size_t k = 0; k < length; ++k) escaped(s[i + k]);
                    i += length;
                } else {
                    // This is the UTF-8 encoding of U+FFFD.
                    out_ += "\xEF\xBF\xBD";
                    ++i;
                }
            }
        }
        out_ += '"';
        // Once a value has been written, the next key or element gets a comma.
        fresh_ = false;
        return *this;
    }
    JsonWriter& optionalText(const std::optional<std::string>& s) { return s ? text(*s) : null(); }
    // Empty text is null.
    JsonWriter& textOrNull(std::string_view s) { return s.empty() ? null() : text(s); }
    JsonWriter& null() {
        out_ += "null";
        fresh_ = false;
        return *this;
    }
    // The shortest text that reads back as the same number; null for one that is not finite.
    JsonWriter& number(double v) {
        // JSON has no literal for NaN or infinity.
        if (!std::isfinite(v)) return null();
        char buffer[64];
        // to_chars without a format gives the shortest text that round-trips, and 64 bytes is more
        // than any double needs.
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
        out_.append(buffer, r.ptr);
        fresh_ = false;
        return *this;
    }
    JsonWriter& number(long v) {
        out_ += std::to_string(v);
        fresh_ = false;
        return *this;
    }
    JsonWriter& key(std::string_view name) {
        separate();
        text(name);
        out_ += ':';
        fresh_ = true;  // the value follows without a comma
        return *this;
    }
    // Opens an object or array as the next value (after a key, or an element of an array).
    JsonWriter& open(char bracket) {
        separate();
        out_ += bracket;
        // The first member or element after an open gets no comma.
        fresh_ = true;
        return *this;
    }
    JsonWriter& close(char bracket) {
        out_ += bracket;
        fresh_ = false;
        return *this;
    }
    // A line break before the next element, so that a long list reads one element a line.
    JsonWriter& newline() {
        // separate() writes the break after the comma, giving ",\n{".
        lineBreak_ = true;
        return *this;
    }
    // Scalar values as elements of an array.
    template <class Value>
    JsonWriter& element(const Value& v) {
        // Scalar elements go through separate() so that they get commas; objects and arrays as
        // elements use open() instead.
        separate();
        value(v);
        return *this;
    }

    template <class Value>
    JsonWriter& field(std::string_view name, const Value& v) {
        key(name);
        fresh_ = false;
        // The value itself never calls separate(), because key() already wrote the separator and
        // the colon.
        value(v);
        return *this;
    }

  private:
    void separate() {
        if (!fresh_) out_ += ',';
        if (lineBreak_) out_ += '\n';
        fresh_ = lineBreak_ = false;
    }
    void value(double v) { number(v); }
    void value(long v) { number(v); }
    // An int is widened so that it prints through the long overload.
    void value(int v) { number(static_cast<long>(v)); }
    void value(std::string_view v) { text(v); }
    void value(const std::string& v) { text(v); }
    void value(const char* v) { text(std::string_view(v)); }
    void value(const std::optional<std::string>& v) { optionalText(v); }
    void value(std::nullptr_t) { null(); }

    // Bytes that need no escape go in whole runs.
    void escapedRun(std::string_view s) {
        // Runs of bytes at or above 0x20 other than quote and backslash are copied whole, bytes
        // from 0x80 up included. For `a"b` the writer appends `a`, then `\"`, then the tail `b`
        // after the loop.
        std::size_t start = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c >= 0x20 && c != '"' && c != '\\') continue;
            out_.append(s.data() + start, i - start);
            escaped(s[i]);
            start = i + 1;
        }
        out_.append(s.data() + start, s.size() - start);
    }

    void escaped(char c) {
        switch (c) {
            case '"':
                out_ += "\\\"";
                return;
            case '\\':
                out_ += "\\\\";
                return;
            case '\n':
                out_ += "\\n";
                return;
            case '\r':
                out_ += "\\r";
                return;
            case '\t':
                out_ += "\\t";
                return;
            default:
                break;
        }
        if (static_cast<unsigned char>(c) < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
            out_ += buffer;
            return;
        }
        out_ += c;
    }

    std::string& out_;
    bool fresh_ = true;       // no comma before the next value
    bool lineBreak_ = false;  // a line break before the next value
};

// A missing box is null; otherwise it is the array [x0, y0, x1, y1].
void Box(JsonWriter& json, std::string_view name, const std::optional<PlanBox>& box) {
    if (!box) {
        json.field(name, nullptr);
        return;
    }
    json.key(name).open('[');
    for (double v : {box->x0, box->y0, box->x1, box->y1}) json.element(v);
    json.close(']');
}

// The caller picks the first key, so table rows can say "deleted" where entity rows say "erased".
void Counts(JsonWriter& json, const CountsRow& row, const char* erasedKey) {
    json.field(erasedKey, row.erased)
        .field("added", row.added)
        .field("changed", row.changed)
        .field("unchanged", row.unchanged);
}

void CountRows(JsonWriter& json, const char* name, const char* nameKey, const char* erasedKey,
               const std::vector<CountsRow>& rows) {
    json.key(name).open('[');
    for (const CountsRow& row : rows) {
        json.open('{').field(nameKey, row.name);
        Counts(json, row, erasedKey);
        json.close('}');
    }
    json.close(']');
}

// Each entity starts on its own line. Empty handles and an empty sub become null, and an entity
// without group changes gets an empty "changes" array.
void Entity(JsonWriter& json, const EntityChange& e) {
    json.newline().open('{');
    json.field("number", e.number)
        .field("category", CategoryWord(e.category))
        .field("class", e.className);
    json.key("old_handle").textOrNull(e.oldHandle);
    json.key("new_handle").textOrNull(e.newHandle);
    json.field("layer", e.layer);
    json.key("extents").open('{');
    Box(json, "old", e.oldExtents);
    Box(json, "new", e.newExtents);
    json.close('}');
    json.key("changes").open('[');
    for (const GroupChange& c : e.changes) {
        json.open('{')
            .field("group", c.group)
            .field("property", c.property)
            .field("old", c.oldValue)
            .field("new", c.newValue);
        json.key("sub").textOrNull(c.sub);
        json.close('}');
    }
    json.close(']').close('}');
}

}  // namespace

// Changed breaks out of the switch to the final return, which also answers for any value outside
// the three.
const char* CategoryWord(ChangeCategory category) {
    switch (category) {
        case ChangeCategory::Erased:
            return "erased";
        case ChangeCategory::Added:
            return "added";
        case ChangeCategory::Changed:
            break;
    }
    return "changed";
}

// Quotes a single field by the same rule as the rows.
std::string CsvField(std::string_view text) {
    std::string out;
    AppendField(out, text);
    return out;
}

std::string ChangeListCsv(const ChangeList& list) {
    std::string out;
    // The reserve is an estimate of about 96 bytes per entity; the string grows past it when
    // needed.
    out.reserve(128 + list.entities.size() * 96);
    out += kChangeListCsvHeader;
    out += "\r\n";
    for (const EntityChange& e : list.entities) {
        const std::string number = std::to_string(e.number);
        const char* category = CategoryWord(e.category);
        // An entity without group changes, such as an erased or added one, gets one row whose last
        // five fields are empty.
        if (e.changes.empty()) {
            AppendRow(out, {number, category, e.className, e.oldHandle, e.newHandle, e.layer, "",
                            "", "", "", ""});
            continue;
        }
        // A changed entity gets one row per group change, and each row repeats the six entity
        // columns.
        for (const GroupChange& c : e.changes)
            AppendRow(out, {number, category, e.className, e.oldHandle, e.newHandle, e.layer,
                            std::to_string(c.group), c.property, ValueOr(c.oldValue),
                            ValueOr(c.newValue), c.sub});
    }
    // In table rows the number column is empty, the class column holds the table name and the last
    // column holds the entry name.
    for (const TableChange& t : list.tables)
        AppendRow(out, {"", t.category, t.table, "", "", "", "", t.property, ValueOr(t.oldValue),
                        ValueOr(t.newValue), t.entry});
    // Variables always count as changed and are filed under the class column "Variables".
    for (const VariableChange& v : list.variables)
        AppendRow(out,
                  {"", "changed", "Variables", "", "", "", "", v.name, v.oldValue, v.newValue, ""});
    return out;
}

std::string ChangeListJson(const ChangeList& list) {
    std::string out;
    out.reserve(256 + list.entities.size() * 256);
    JsonWriter json(out);
    json.open('{')
        .field("old", list.oldPath)
        .field("new", list.newPath)
        .field("precision", list.precision);
    // The "counts" object holds the entity totals as direct members, followed by the "classes" and
    // "tables" arrays.
    json.newline().key("counts").open('{');
    Counts(json, list.entityTotal, "erased");
    CountRows(json, "classes", "class", "erased", list.classCounts);
    CountRows(json, "tables", "table", "deleted", list.tableCounts);
    json.close('}');
    json.newline().key("entities").open('[');
    for (const EntityChange& e : list.entities) Entity(json, e);
    json.close(']');
    json.newline().key("tables").open('[');
    // Each table change starts on its own line; an empty property becomes null.
    for (const TableChange& t : list.tables) {
        json.newline()
            .open('{')
            .field("table", t.table)
            .field("entry", t.entry)
            .field("category", t.category);
        json.key("property").textOrNull(t.property);
        json.field("old", t.oldValue).field("new", t.newValue).close('}');
    }
    json.close(']');
    json.newline().key("variables").open('[');
    // Variable values are plain strings, so even empty ones are written as "" and never as null.
    for (const VariableChange& v : list.variables)
        json.newline()
            .open('{')
            .field("name", v.name)
            .field("old", v.oldValue)
            .field("new", v.newValue)
            .close('}');
    json.close(']').close('}');
    out += '\n';  // in place: the text of a large list is tens of megabytes
    return out;
}
