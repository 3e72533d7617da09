// The two files of the change list: RFC 4180 quoting, and the CSV and the JSON holding the
// same records.
#include "change_list_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Plain, empty and non-ASCII text stay bare; a comma, quote, CR, LF or leading or trailing space
// wraps the whole field in quotes, with each inner quote doubled.
TEST(ChangeListCsv, FieldsAreQuotedOnlyWhereRfc4180NeedsIt) {
    struct Case {
        const char* text;
        const char* field;
    };
    const Case cases[] = {
        {"Hall", "Hall"},
        {"", ""},
        {"10,0,0", "\"10,0,0\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rlf", "\"cr\rlf\""},
        {"a, \"b\"\nc", "\"a, \"\"b\"\"\nc\""},
        {" padded ", "\" padded \""},
        {"Küche ▲", "Küche ▲"},
    };
    for (const Case& c : cases) EXPECT_EQ(CsvField(c.text), c.field) << c.text;
}

// One changed entity with two changes, one erased entity with none, two table rows and one
// variable: six CSV rows in all.
ChangeList SampleList() {
    ChangeList list;
    list.oldPath = "/plans/a.dxf";
    list.newPath = "/plans/b.dxf";
    list.precision = 1e-5;
    list.entityTotal = {"Total", 1, 1, 1, 5};
    list.classCounts = {{"Line", 1, 1, 1, 5}};
    list.tableCounts = {{"Layers", 1, 0, 1, 3}};

    EntityChange changed;
    changed.number = 1;
    changed.category = ChangeCategory::Changed;
    changed.className = "Line";
    changed.oldHandle = changed.newHandle = "2F9";
    changed.layer = "WALLS";
    changed.oldExtents = PlanBox{10, 0, 20, 0};
    changed.newExtents = PlanBox{12, 0, 20, 5};
    changed.changes = {{10, "start point", "10,0,0", "12,0,0", ""},
                       {1, "text", "a, \"b\"\nc", std::nullopt, "attribute REV"}};
    EntityChange erased;
    erased.number = 2;
    erased.category = ChangeCategory::Erased;
    erased.className = "Circle";
    erased.oldHandle = "F9";
    erased.layer = "FURNITURE";
    erased.oldExtents = PlanBox{0, 0, 2, 2};
    list.entities = {changed, erased};
    list.tables = {{"Layers", "WINDOWS", "changed", "colour", "cyan", "blue"},
                   {"Layers", "HATCH", "deleted", "", std::nullopt, std::nullopt}};
    list.variables = {{"ltscale", "50.0", "40.0"}};
    return list;
}

// Splits RFC 4180 text into records of fields (quoted fields may hold CR LF).
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    // Starts with one record of one empty field, so every character always has a field to go into.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote; a lone quote ends the quoted
            // part.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                rows.back().back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                rows.back().back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            rows.emplace_back(1);
        } else {
            rows.back().back() += c;
        }
    }
    // The CR LF after the last record opens an empty record, dropped here; an empty text thus
    // gives no records at all.
    if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
    return rows;
}

// JSON null reads as the empty string, as the CSV writes it.
std::string Text(const json& value) { return value.is_null() ? "" : value.get<std::string>(); }

// Every change of the JSON is a CSV row with the same values, in the same order.
TEST(ChangeListFiles, TheJsonIsValidAndHoldsWhatTheCsvRowsHold) {
    const ChangeList list = SampleList();
    const json doc = json::parse(ChangeListJson(list));
    const auto rows = ParseCsv(ChangeListCsv(list));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"number", "category", "class", "old_handle", "new_handle",
                                        "layer", "group", "property", "old", "new", "sub"}));
    std::vector<std::vector<std::string>> expected;
    // Rebuilds the expected rows from the JSON in the order the CSV must hold them: entities, then
    // tables, then variables.
    for (const json& e : doc.at("entities")) {
        std::vector<std::string> head = {std::to_string(e.at("number").get<int>()),
                                         Text(e.at("category")),
                                         Text(e.at("class")),
                                         Text(e.at("old_handle")),
                                         Text(e.at("new_handle")),
                                         Text(e.at("layer"))};
        // An entity without changes still takes one row, its five change fields empty.
        if (e.at("changes").empty()) {
            auto row = head;
            row.insert(row.end(), 5, "");
            expected.push_back(row);
        }
        for (const json& c : e.at("changes")) {
            auto row = head;
            for (const std::string& v :
                 {std::to_string(c.at("group").get<int>()), Text(c.at("property")),
                  Text(c.at("old")), Text(c.at("new")), Text(c.at("sub"))})
                row.push_back(v);
            expected.push_back(row);
        }
    }
    // Table rows leave the number and entity columns empty, put the table name in the class column
    // and the entry in sub.
    for (const json& t : doc.at("tables"))
        expected.push_back({"", Text(t.at("category")), Text(t.at("table")), "", "", "", "",
                            Text(t.at("property")), Text(t.at("old")), Text(t.at("new")),
                            Text(t.at("entry"))});
    // Variable rows always carry category changed and class Variables.
    for (const json& v : doc.at("variables"))
        expected.push_back({"", "changed", "Variables", "", "", "", "", Text(v.at("name")),
                            Text(v.at("old")), Text(v.at("new")), ""});
    EXPECT_EQ(std::vector(rows.begin() + 1, rows.end()), expected);
    // 2 changes, 1 erased entity, 2 table rows and 1 variable give 6, so the row comparison above
    // cannot pass on two empty lists.
    EXPECT_EQ(expected.size(), 6u);

    // What the page and scripts rely on beyond the rows.
    EXPECT_EQ(doc.at("precision").get<double>(), 1e-5);
    EXPECT_EQ(doc.at("counts").at("changed").get<int>(), 1);
    EXPECT_EQ(doc.at("counts").at("tables").at(0).at("deleted").get<int>(), 1);
    const json& first = doc.at("entities").at(0);
    // The box is an array of four numbers in the order PlanBox was given: 12, 0, 20, 5.
    EXPECT_EQ(first.at("extents").at("new"), json::array({12.0, 0.0, 20.0, 5.0}));
    EXPECT_TRUE(first.at("changes").at(1).at("new").is_null());
    const json& second = doc.at("entities").at(1);
    // The erased entity's missing new handle and new box are null, not empty strings.
    EXPECT_TRUE(second.at("new_handle").is_null());
    EXPECT_TRUE(second.at("extents").at("new").is_null());
}

TEST(ChangeListFiles, AnEmptyListIsAHeaderAndEmptyArrays) {
    ChangeList list;
    // Even an empty list writes the header ended with CR LF.
    EXPECT_EQ(ChangeListCsv(list), std::string(kChangeListCsvHeader) + "\r\n");
    const json doc = json::parse(ChangeListJson(list));
    for (const char* key : {"entities", "tables", "variables"})
        EXPECT_TRUE(doc.at(key).is_array() && doc.at(key).empty()) << key;
}

// A drawing's text that is not valid UTF-8 still gives a valid document.
TEST(ChangeListFiles, TextThatIsNotUtf8DoesNotBreakTheJson) {
    ChangeList list;
    list.variables = {{"dwgcodepage", "ANSI_1252", "\xE4\xFC"}};
    // json::parse throws on input that is not valid JSON, so no throw shows the writer still
    // produced a valid document.
    EXPECT_NO_THROW(json::parse(ChangeListJson(list)));
}

}  // namespace
