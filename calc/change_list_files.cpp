#include "change_list_files.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

void AppendRow(std::string& out, std::initializer_list<std::string_view> fields) {
    bool first = true;
    for (std::string_view field : fields) {
        if (!first) out += ',';
        first = false;
        out += CsvField(field);
    }
    out += "\r\n";
}

std::string_view ValueOr(const std::optional<std::string>& value) {
    return value ? std::string_view(*value) : std::string_view();
}

Json TextOrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

Json ValueOrNull(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json Box(const std::optional<PlanBox>& box) {
    if (!box) return nullptr;
    return Json::array({box->x0, box->y0, box->x1, box->y1});
}

Json CountsOf(const CountsRow& row, const char* nameKey, const char* erasedKey) {
    Json counts = Json::object();
    if (nameKey) counts[nameKey] = row.name;
    counts[erasedKey] = row.erased;
    counts["added"] = row.added;
    counts["changed"] = row.changed;
    counts["unchanged"] = row.unchanged;
    return counts;
}

Json EntityJson(const EntityChange& entity) {
    Json changes = Json::array();
    for (const GroupChange& c : entity.changes)
        changes.push_back({{"group", c.group},
                           {"property", c.property},
                           {"old", ValueOrNull(c.oldValue)},
                           {"new", ValueOrNull(c.newValue)},
                           {"sub", TextOrNull(c.sub)}});
    return {{"number", entity.number},
            {"category", CategoryWord(entity.category)},
            {"class", entity.className},
            {"old_handle", TextOrNull(entity.oldHandle)},
            {"new_handle", TextOrNull(entity.newHandle)},
            {"layer", entity.layer},
            {"extents", {{"old", Box(entity.oldExtents)}, {"new", Box(entity.newExtents)}}},
            {"changes", std::move(changes)}};
}

}  // namespace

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

std::string CsvField(std::string_view text) {
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

std::string ChangeListCsv(const ChangeList& list) {
    std::string out = kChangeListCsvHeader;
    out += "\r\n";
    for (const EntityChange& e : list.entities) {
        const std::string number = std::to_string(e.number);
        const char* category = CategoryWord(e.category);
        if (e.changes.empty()) {
            AppendRow(out, {number, category, e.className, e.oldHandle, e.newHandle, e.layer, "",
                            "", "", "", ""});
            continue;
        }
        for (const GroupChange& c : e.changes)
            AppendRow(out, {number, category, e.className, e.oldHandle, e.newHandle, e.layer,
                            std::to_string(c.group), c.property, ValueOr(c.oldValue),
                            ValueOr(c.newValue), c.sub});
    }
    for (const TableChange& t : list.tables)
        AppendRow(out, {"", t.category, t.table, "", "", "", "", t.property, ValueOr(t.oldValue),
                        ValueOr(t.newValue), t.entry});
    for (const VariableChange& v : list.variables)
        AppendRow(out,
                  {"", "changed", "Variables", "", "", "", "", v.name, v.oldValue, v.newValue, ""});
    return out;
}

std::string ChangeListJson(const ChangeList& list) {
    Json counts = CountsOf(list.entityTotal, nullptr, "erased");
    Json classes = Json::array();
    for (const CountsRow& row : list.classCounts)
        classes.push_back(CountsOf(row, "class", "erased"));
    Json tableCounts = Json::array();
    for (const CountsRow& row : list.tableCounts)
        tableCounts.push_back(CountsOf(row, "table", "deleted"));
    counts["classes"] = std::move(classes);
    counts["tables"] = std::move(tableCounts);

    Json entities = Json::array();
    for (const EntityChange& e : list.entities) entities.push_back(EntityJson(e));
    Json tables = Json::array();
    for (const TableChange& t : list.tables)
        tables.push_back({{"table", t.table},
                          {"entry", t.entry},
                          {"category", t.category},
                          {"property", TextOrNull(t.property)},
                          {"old", ValueOrNull(t.oldValue)},
                          {"new", ValueOrNull(t.newValue)}});
    Json variables = Json::array();
    for (const VariableChange& v : list.variables)
        variables.push_back({{"name", v.name}, {"old", v.oldValue}, {"new", v.newValue}});

    Json document = {{"old", list.oldPath},
                     {"new", list.newPath},
                     {"precision", list.precision},
                     {"counts", std::move(counts)},
                     {"entities", std::move(entities)},
                     {"tables", std::move(tables)},
                     {"variables", std::move(variables)}};
    // A text of a drawing that is not valid UTF-8 gets the replacement character rather
    // than failing the file.
    return document.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}
