// The change list a whole compare job writes: the planted revisions of the bundled example
// pair with their old and new values, every differing group of an entity changed in
// several, a drawing compared with itself, and the JSON and CSV telling the same.
#include <gmock/gmock.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "job_test_support.h"

namespace calc_test {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Row {
    std::string category, className, handle, property, oldValue, newValue, sub;
    bool operator<(const Row& o) const {
        return std::tie(handle, sub, property, oldValue) <
               std::tie(o.handle, o.sub, o.property, o.oldValue);
    }
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << r.category << " " << r.className << " " << r.handle << " [" << r.sub << "] "
               << r.property << ": " << r.oldValue << " -> " << r.newValue;
}

std::string Text(const json& value) { return value.is_null() ? "" : value.get<std::string>(); }

// Every entity change of the JSON as a row (an erased or added entity as one row).
std::vector<Row> EntityRows(const json& doc) {
    std::vector<Row> rows;
    for (const json& e : doc.at("entities")) {
        const std::string handle =
            Text(e.at("category") == "erased" ? e.at("old_handle") : e.at("new_handle"));
        const Row head{Text(e.at("category")), Text(e.at("class")), handle, "", "", "", ""};
        if (e.at("changes").empty()) rows.push_back(head);
        for (const json& c : e.at("changes")) {
            Row row = head;
            row.property = Text(c.at("property"));
            row.oldValue = Text(c.at("old"));
            row.newValue = Text(c.at("new"));
            row.sub = Text(c.at("sub"));
            rows.push_back(row);
        }
    }
    return rows;
}

// The CSV's records, fields unquoted (RFC 4180: quoted fields may hold commas, quotes and
// line breaks).
std::vector<std::vector<std::string>> CsvRecords(const std::string& text) {
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
            rows.back().back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == ',') {
            rows.back().emplace_back();
        } else if (!quoted && c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            rows.emplace_back(1);
        } else {
            rows.back().back() += c;
        }
    }
    rows.pop_back();  // after the last line break
    return rows;
}

class ChangeListJob : public JobTest {
  protected:
    // Runs the job; the JSON document, with the CSV checked against it.
    json run(const std::string& oldPath, const std::string& newPath) {
        const std::string result = calcNew(oldPath, newPath);
        EXPECT_EQ(result.rfind("(T ", 0), 0u) << result;
        const fs::path job = text("LastDir");
        json doc = json::parse(ReadFile(job / "KSTV_CHG.JSON"));
        // The CSV has the same entity changes, in the same order, numbered alike.
        const auto records = CsvRecords(ReadFile(job / "KSTV_CHG.CSV"));
        EXPECT_FALSE(records.empty());
        std::vector<Row> fromCsv;
        for (std::size_t i = 1; i < records.size(); ++i) {
            const auto& r = records[i];
            EXPECT_EQ(r.size(), 11u);
            if (r.size() != 11 || r[0].empty()) continue;  // tables and variables
            fromCsv.push_back(
                {r[1], r[2], r[1] == "erased" ? r[3] : r[4], r[7], r[8], r[9], r[10]});
        }
        EXPECT_EQ(fromCsv, EntityRows(doc));
        return doc;
    }
};

TEST_F(ChangeListJob, ThePlantedRevisionsOfTheExamplePairWithTheirValues) {
    const json doc =
        run(KSTV_EXAMPLES_DIR "/floorplan-rev-A.dxf", KSTV_EXAMPLES_DIR "/floorplan-rev-B.dxf");
    const std::vector<Row> rows = EntityRows(doc);
    const std::set<Row> listed(rows.begin(), rows.end());
    const Row expected[] = {
        // 2: moved by 0.5
        {"changed", "Circle", "F2", "centre", "5600,6500,0", "5600.5,6500.5,0", ""},
        {"changed", "2dPolyline", "FD", "location", "8400,4550,0", "8400.5,4550.5,0", "vertex 1"},
        {"changed", "2dPolyline", "FD", "location", "8400,5150,0", "8400.5,5150.5,0", "vertex 6"},
        {"changed", "Spline", "ED", "control point", "1300,7450,0", "1300.5,7450.5,0", ""},
        // 3: erased
        {"erased", "Circle", "F9", "", "", "", ""},
        {"erased", "Circle", "FA", "", "", "", ""},
        {"erased", "Polyline (LW)", "F1", "", "", "", ""},
        {"erased", "Polyline (LW)", "EF", "", "", "", ""},
        {"erased", "Polyline (LW)", "126", "", "", "", ""},
        {"erased", "Circle", "127", "", "", "", ""},
        // 4: added
        {"added", "Line", "24C", "", "", "", ""},
        {"added", "BlockReference", "254", "", "", "", ""},
        {"added", "Arc", "258", "", "", "", ""},
        {"added", "Text", "259", "", "", "", ""},
        {"added", "RotatedDimension", "25A", "", "", "", ""},
        // 5 to 7: colour, layer, linetype
        {"changed", "Polyline (LW)", "110", "colour", "BYLAYER", "30", ""},
        {"changed", "Polyline (LW)", "10C", "layer", "FURNITURE", "EXISTING", ""},
        {"changed", "Polyline (LW)", "116", "linetype", "BYLAYER", "HIDDEN", ""},
        // 8: attributes
        {"changed", "BlockReference", "213", "text", "A", "B", "attribute REV"},
        {"changed", "BlockReference", "213", "text", "2024-03-04", "2024-04-18", "attribute DATE"},
        // 9: multiline text
        {"changed", "MText", "20C", "text", "Floor: carpet\\PWalls: painted plaster\\PArea 14.6 m2",
         "Floor: carpet\\PWalls: painted plaster\\PArea 12.5 m2", ""},
        // 10: extended data
        {"changed", "Text", "20B", "extended data of KSTV_DEMO", "14.6", "12.5", ""},
        // 12: the renamed layer
        {"changed", "Hatch", "138", "layer", "HATCH", "HATCHING", ""},
        {"changed", "Hatch", "13E", "layer", "HATCH", "HATCHING", ""},
    };
    for (const Row& row : expected) EXPECT_TRUE(listed.count(row)) << row;

    // Each changed entity lists exactly the groups that changed; the entities moved within
    // the precision (1) and changed in letter case only (11) are not listed.
    std::map<std::string, int> changesOf;
    for (const Row& row : rows)
        if (row.category == "changed") ++changesOf[row.handle];
    EXPECT_EQ(changesOf, (std::map<std::string, int>{{"F2", 1},
                                                     {"FD", 6},
                                                     {"ED", 7},
                                                     {"110", 1},
                                                     {"10C", 1},
                                                     {"116", 1},
                                                     {"213", 2},
                                                     {"203", 1},
                                                     {"20C", 1},
                                                     {"20B", 1},
                                                     {"138", 1},
                                                     {"139", 1},
                                                     {"13A", 1},
                                                     {"13B", 1},
                                                     {"13C", 1},
                                                     {"13D", 1},
                                                     {"13E", 1}}));
    std::map<std::string, int> categories;
    for (const json& e : doc.at("entities")) ++categories[e.at("category").get<std::string>()];
    EXPECT_EQ(categories,
              (std::map<std::string, int>{{"added", 12}, {"changed", 17}, {"erased", 6}}));
    EXPECT_EQ(doc.at("counts").at("changed"), 17);
    EXPECT_EQ(doc.at("counts").at("unchanged"), 160);

    // Numbers run from 1; every entity has its box in the drawings it is in.
    int number = 0;
    for (const json& e : doc.at("entities")) {
        EXPECT_EQ(e.at("number"), ++number);
        const json& extents = e.at("extents");
        EXPECT_EQ(extents.at("old").is_array(), e.at("category") != "added") << e.dump();
        EXPECT_EQ(extents.at("new").is_array(), e.at("category") != "erased") << e.dump();
    }

    // The table entries and variables the table detail report names, with values.
    std::set<std::string> tables;
    for (const json& t : doc.at("tables"))
        tables.insert(Text(t.at("category")) + " " + Text(t.at("table")) + " " +
                      Text(t.at("entry")));
    EXPECT_EQ(tables, (std::set<std::string>{
                          "changed Block definitions WINDOW", "changed Dimension styles ARCH",
                          "changed Layers WINDOWS", "deleted Layers HATCH", "added Layers HATCHING",
                          "changed Linetypes DASHED", "changed Text styles ARCH_TEXT"}));
    std::set<std::string> variables;
    for (const json& v : doc.at("variables"))
        variables.insert(Text(v.at("name")) + " " + Text(v.at("old")) + " -> " + Text(v.at("new")));
    EXPECT_EQ(variables, (std::set<std::string>{"ltscale 50.0 -> 40.0", "dimscale 50.0 -> 100.0",
                                                "luprec 0 -> 1"}));
}

// new.dxf changes one line in four groups, an arc's start angle, a text to one with a comma
// and quotes, and inserts a vertex into a polyline; a fifth entity moved by 1e-7 is equal.
TEST_F(ChangeListJob, AnEntityChangedInSeveralGroupsListsEachOfThem) {
    const json doc =
        run(KSTV_FIXTURES_DIR "/changes/old.dxf", KSTV_FIXTURES_DIR "/changes/new.dxf");
    EXPECT_THAT(
        EntityRows(doc),
        ElementsAre(Row{"changed", "Line", "31", "layer", "WALLS", "DOORS", ""},
                    Row{"changed", "Line", "31", "colour", "BYLAYER", "red", ""},
                    Row{"changed", "Line", "31", "start point", "10,0,0", "12,0,0", ""},
                    Row{"changed", "Line", "31", "end point", "20,0,0", "20,5,0", ""},
                    Row{"changed", "Arc", "32", "start angle", "30", "45", ""},
                    Row{"changed", "Text", "33", "text", "Hall", "Hall, \"main\"", ""},
                    Row{"changed", "Polyline (LW)", "34", "number of vertices", "3", "4", ""},
                    Row{"changed", "Polyline (LW)", "34", "location", "", "10,25", "vertex 3"}));
    const json& line = doc.at("entities").at(0);
    EXPECT_EQ(line.at("extents").at("old"), json::array({10.0, 0.0, 20.0, 0.0}));
    EXPECT_EQ(line.at("extents").at("new"), json::array({12.0, 0.0, 20.0, 5.0}));
    EXPECT_EQ(line.at("changes").at(0).at("group"), 8);
    EXPECT_TRUE(doc.at("entities").at(3).at("changes").at(1).at("old").is_null());
}

TEST_F(ChangeListJob, ADrawingComparedWithItselfGivesAnEmptyList) {
    const std::string drawing = KSTV_EXAMPLES_DIR "/floorplan-rev-A.dxf";
    const json doc = run(drawing, drawing);
    EXPECT_THAT(doc.at("entities"), IsEmpty());
    EXPECT_THAT(doc.at("tables"), IsEmpty());
    EXPECT_THAT(doc.at("variables"), IsEmpty());
    EXPECT_EQ(doc.at("counts").at("unchanged"), 183);
    EXPECT_EQ(ReadFile(fs::path(text("LastDir")) / "KSTV_CHG.CSV"),
              "number,category,class,old_handle,new_handle,layer,group,property,old,new,sub\r\n");
}

}  // namespace
}  // namespace calc_test
