// The change list as the front end prints it for --list.
#include "change_list_text.h"

#include <gtest/gtest.h>

namespace {

using kstv::cli::changeListText;

// Each entity line starts with ~, - or + for changed, erased or added, then the class in capitals,
// the handle and the layer. A single change follows a colon on that line. Several changes go on
// indented lines, each led by its "sub" text, and a null old value prints as "(none)". The number,
// extents and group code do not appear.
TEST(FrontEndChangeList, OneLinePerEntityAndIndentedLinesWhereSeveralPropertiesChanged) {
    const std::string json = R"json({
      "entities": [
        {"number": 1, "category": "changed", "class": "Line", "old_handle": "2F9",
         "new_handle": "2F9", "layer": "WALLS", "extents": {"old": null, "new": null},
         "changes": [{"group": 10, "property": "start point", "old": "10,0,0", "new": "12,0,0",
                      "sub": null}]},
        {"number": 2, "category": "changed", "class": "BlockReference", "old_handle": "213",
         "new_handle": "213", "layer": "TITLE", "extents": {"old": null, "new": null},
         "changes": [{"group": 1, "property": "text", "old": "A", "new": "B", "sub": "attribute REV"},
                     {"group": 10, "property": "location", "old": null, "new": "1,2",
                      "sub": "vertex 3"}]},
        {"number": 3, "category": "erased", "class": "Circle", "old_handle": "F9",
         "new_handle": null, "layer": "FURNITURE", "extents": {"old": [0, 0, 1, 1], "new": null},
         "changes": []},
        {"number": 4, "category": "added", "class": "Polyline (LW)", "old_handle": null,
         "new_handle": "24C", "layer": "WALLS", "extents": {"old": null, "new": [0, 0, 1, 1]},
         "changes": []}],
      "tables": [{"table": "Layers", "entry": "WINDOWS", "category": "changed",
                  "property": "colour", "old": "cyan", "new": "blue"},
                 {"table": "Layers", "entry": "HATCH", "category": "deleted",
                  "property": null, "old": null, "new": null}],
      "variables": [{"name": "ltscale", "old": "50.0", "new": "40.0"}]})json";
    std::string error;
    // Table lines give the table and the entry, and the property only for a changed entry;
    // variable lines give the name with its old and new values.
    EXPECT_EQ(changeListText(json, error),
              "Entities:\n"
              "~ LINE 2F9 on WALLS: start point 10,0,0 -> 12,0,0\n"
              "~ BLOCKREFERENCE 213 on TITLE\n"
              "    attribute REV text A -> B\n"
              "    vertex 3 location (none) -> 1,2\n"
              "- CIRCLE F9 on FURNITURE\n"
              "+ POLYLINE (LW) 24C on WALLS\n"
              "Tables:\n"
              "~ Layers WINDOWS: colour cyan -> blue\n"
              "- Layers HATCH\n"
              "Variables:\n"
              "~ ltscale 50.0 -> 40.0\n");
    EXPECT_EQ(error, "");
}

TEST(FrontEndChangeList, AnEmptyListSaysSoAndABrokenOneIsAnError) {
    std::string error;
    // An empty list prints a single line.
    EXPECT_EQ(changeListText(R"({"entities": [], "tables": [], "variables": []})", error),
              "No differences\n");
    // Truncated JSON gives empty text and an error saying it is not a change list.
    EXPECT_EQ(changeListText("{\"entities\": [", error), "");
    EXPECT_NE(error.find("not a change list"), std::string::npos) << error;
    // Well-formed JSON whose entity lacks most of its fields is also refused, with empty text and
    // an error.
    EXPECT_EQ(changeListText(R"({"entities": [{"category": "added"}], "tables": [],
                                 "variables": []})",
                             error),
              "");
    EXPECT_FALSE(error.empty());
}

}  // namespace
