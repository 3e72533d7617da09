// The front end's command line: what it accepts, and the message for what it refuses.
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kstv::cli::ParsedCommandLine;
using kstv::cli::parseCommandLine;

// Puts the program name in front as argv[0] and points each argv entry into the by-value args,
// which stay alive until the parser returns; the parser's message comes back, with an empty text
// meaning the line was accepted.
std::string parse(std::vector<std::string> args, ParsedCommandLine& out) {
    args.insert(args.begin(), "kestrovale");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data(), out);
}

// "b b.dxf" holds a blank but stays one drawing, --support may repeat, and --no-xdata sets
// compareXdata to false instead of leaving it unset.
TEST(FrontEndOptions, AcceptsEveryOption) {
    ParsedCommandLine cl;
    ASSERT_EQ(parse({"compare", "a.dxf", "b b.dxf", "--out", "res", "--precision", "0.001",
                     "--no-xdata", "--size", "800x600", "--light", "--basic", "--support", "fonts",
                     "--support", "more fonts"},
                    cl),
              "");
    const auto& o = cl.compare;
    EXPECT_EQ(o.oldPath, "a.dxf");
    EXPECT_EQ(o.newPath, "b b.dxf");
    EXPECT_EQ(o.outDir, "res");
    ASSERT_TRUE(o.precision.has_value());
    EXPECT_DOUBLE_EQ(*o.precision, 0.001);
    ASSERT_TRUE(o.compareXdata.has_value());
    EXPECT_FALSE(*o.compareXdata);
    // "800x600" is split at the x into a width of 800 and a height of 600.
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    EXPECT_TRUE(o.lightBackground);
    EXPECT_TRUE(o.basic);
    // Repeated --support folders are kept in the order given.
    EXPECT_EQ(o.supportDirs, (std::vector<std::string>{"fonts", "more fonts"}));
}

// gui accepts no drawing at all, and any drawings it gets are kept in order, including one whose
// name has a blank.
TEST(FrontEndOptions, GuiTakesAnyNumberOfDrawings) {
    ParsedCommandLine none, two;
    ASSERT_EQ(parse({"gui"}, none), "");
    EXPECT_TRUE(none.gui);
    EXPECT_TRUE(none.drawings.empty());
    ASSERT_EQ(parse({"gui", "a.dxf", "b b.dxf"}, two), "");
    EXPECT_EQ(two.drawings, (std::vector<std::string>{"a.dxf", "b b.dxf"}));
}

// With no option given, both optional settings stay empty and outDir stays an empty text, so a
// caller can tell a setting left out from one given.
TEST(FrontEndOptions, SettingsNotGivenStayAsStored) {
    ParsedCommandLine cl;
    ASSERT_EQ(parse({"compare", "a", "b"}, cl), "");
    EXPECT_FALSE(cl.compare.precision.has_value());
    EXPECT_FALSE(cl.compare.compareXdata.has_value());
    EXPECT_TRUE(cl.compare.outDir.empty());
}

// Each case must produce exactly its message: "1e-3x" is refused for its trailing text and "-1"
// for being below zero, "800" lacks the x and "0x10" has a zero width, and --out after gui is an
// unknown option because gui takes no such option.
TEST(FrontEndOptions, RefusesWhatItCannotUse) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{}, "no command given"},
        {{"diff", "a", "b"}, "unknown command diff"},
        {{"compare", "a"}, "compare needs an old and a new drawing"},
        {{"compare", "a", "b", "c"}, "too many drawings: c"},
        {{"compare", "a", "b", "--precision"}, "--precision needs a number"},
        {{"compare", "a", "b", "--precision", "1e-3x"}, "--precision: not a number of zero or more: 1e-3x"},
        {{"compare", "a", "b", "--precision", "-1"}, "--precision: not a number of zero or more: -1"},
        {{"compare", "a", "b", "--size", "800"}, "--size needs WIDTHxHEIGHT in pixels, such as 1600x1200"},
        {{"compare", "a", "b", "--size", "0x10"}, "--size needs WIDTHxHEIGHT in pixels, such as 1600x1200"},
        {{"compare", "a", "b", "--out"}, "--out needs a folder"},
        {{"compare", "a", "b", "--colour"}, "unknown option --colour"},
        {{"compare", "a", "b", "--support"}, "--support needs a folder"},
        {{"compare", "a", "b", "--list", "--json"}, "--list and --json cannot be given together"},
        {{"compare", "a", "b", "--basic", "--json"},
         "--basic makes no change list for --list or --json"},
        {{"gui", "a", "--out"}, "unknown option --out"},
    };
    // A fresh ParsedCommandLine for each case keeps one case's settings out of the next, and
    // PrintToString shows the failing arguments.
    for (const Case& c : cases) {
        ParsedCommandLine cl;
        EXPECT_EQ(parse(c.args, cl), c.message) << "arguments: " << ::testing::PrintToString(c.args);
    }
}

// --json is accepted before the two drawings as well as after them, and leaving out both flags
// leaves list and json false.
TEST(FrontEndOptions, TheChangeListAsTextOrAsJson) {
    ParsedCommandLine list, json, neither;
    ASSERT_EQ(parse({"compare", "a", "b", "--list"}, list), "");
    EXPECT_TRUE(list.compare.list);
    EXPECT_FALSE(list.compare.json);
    ASSERT_EQ(parse({"compare", "--json", "a", "b"}, json), "");
    EXPECT_TRUE(json.compare.json);
    ASSERT_EQ(parse({"compare", "a", "b"}, neither), "");
    EXPECT_FALSE(neither.compare.list || neither.compare.json);
}

// --help after compare sets help with an empty message instead of the error for missing drawings.
TEST(FrontEndOptions, HelpAndVersion) {
    ParsedCommandLine help, version, compareHelp;
    EXPECT_EQ(parse({"--help"}, help), "");
    EXPECT_TRUE(help.help);
    EXPECT_EQ(parse({"--version"}, version), "");
    EXPECT_TRUE(version.version);
    EXPECT_EQ(parse({"compare", "--help"}, compareHelp), "");
    EXPECT_TRUE(compareHelp.help);
}

}  // namespace
