/*
 * Turns the JSON change list into a plain-text listing. changeListText parses the whole text, then
 * walks the entities, tables and variables arrays in that order, each under its heading only when
 * it is non-empty. Each item becomes a line led by a mark from Mark; Text renders single values
 * and ChangeText renders one property change. A missing key or a wrong type throws from
 * nlohmann::json and becomes the error text, so no partial listing is returned.
 */
#include "change_list_text.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace kstv::cli {

namespace {

using Json = nlohmann::json;

// Strings are shown without quotes, null as "(none)", and anything else as compact JSON, such as
// [10,0,0].
std::string Text(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "(none)";
    return value.dump();
}

// Any other category, such as "changed", gets '~'.
char Mark(const std::string& category) {
    if (category == "erased" || category == "deleted") return '-';
    if (category == "added") return '+';
    return '~';
}

// Only ASCII letters change; other bytes, including UTF-8 sequences, are left as they are.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// "start point 10,0,0 -> 12,0,0", with the vertex or attribute first where there is one.
std::string ChangeText(const Json& change) {
    std::string text;
    // A missing or empty "sub" adds nothing.
    if (const Json& sub = change.value("sub", Json()); sub.is_string() && !sub.empty())
        text = sub.get<std::string>() + " ";
    text += Text(change.value("property", Json()));
    return text + " " + Text(change.value("old", Json())) + " -> " +
           Text(change.value("new", Json()));
}

void AppendEntity(std::string& out, const Json& entity) {
    const std::string category = entity.at("category").get<std::string>();
    // Erased entities are shown by their old handle, all others by the new one.
    const Json& handle = category == "erased" ? entity.at("old_handle") : entity.at("new_handle");
    out += Mark(category);
    out += " " + Upper(entity.at("class").get<std::string>()) + " " + Text(handle) + " on " +
           Text(entity.at("layer"));
    const Json& changes = entity.at("changes");
    // A single change goes on the entity's line. With none, the entity line ends bare.
    if (changes.size() == 1) {
        out += ": " + ChangeText(changes[0]) + "\n";
        return;
    }
    out += "\n";
    for (const Json& change : changes) out += "    " + ChangeText(change) + "\n";
}

void AppendTable(std::string& out, const Json& entry) {
    out += Mark(entry.at("category").get<std::string>());
    out += " " + entry.at("table").get<std::string>() + " " + Text(entry.at("entry"));
    // An entry without a string property is shown as mark, table and name alone.
    if (const Json& property = entry.value("property", Json()); property.is_string())
        out += ": " + property.get<std::string>() + " " + Text(entry.value("old", Json())) +
               " -> " + Text(entry.value("new", Json()));
    out += "\n";
}

}  // namespace

std::string readChangeListFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return path + ": cannot be read: " + std::strerror(errno);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return {};
}

std::string changeListText(const std::string& json, std::string& error) {
    // Cleared first, so an empty error means the listing is valid.
    error.clear();
    try {
        const Json list = Json::parse(json);
        std::string out;
        const Json& entities = list.at("entities");
        if (!entities.empty()) out += "Entities:\n";
        for (const Json& entity : entities) AppendEntity(out, entity);
        const Json& tables = list.at("tables");
        if (!tables.empty()) out += "Tables:\n";
        for (const Json& entry : tables) AppendTable(out, entry);
        const Json& variables = list.at("variables");
        if (!variables.empty()) out += "Variables:\n";
        for (const Json& variable : variables)
            out += "~ " + Text(variable.at("name")) + " " + Text(variable.at("old")) + " -> " +
                   Text(variable.at("new")) + "\n";
        // Reached when all three arrays are empty.
        if (out.empty()) out = "No differences\n";
        return out;
    } catch (const Json::exception& e) {
        error = std::string("not a change list: ") + e.what();
        return {};
    }
}

}  // namespace kstv::cli
