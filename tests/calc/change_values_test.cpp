// Values in the change list as a user reads them: numbers to the digits the precision lets
// count, colours and lineweights by name.
#include "change_values.h"

#include <gtest/gtest.h>

namespace {

TEST(ChangeValues, NumbersShowWhatThePrecisionCounts) {
    struct Case {
        double precision, value;
        const char* text;
    };
    const Case cases[] = {
        {1e-5, 10.0, "10"},       {1e-5, 5600.5, "5600.5"},
        {1e-5, 0.1 + 0.2, "0.3"}, {1e-5, 10.00002, "10.00002"},
        {1e-5, -1e-9, "0"},       {0.5, 12.346, "12.35"},
        {1, 12.345, "12.3"},      {0, 0.1 + 0.2, "0.30000000000000004"},
        {0, -0.0, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberText(c.value, DecimalsFor(c.precision)), c.text)
            << c.value << " at " << c.precision;
}

TEST(ChangeValues, ColoursAndLineweightsByName) {
    EXPECT_EQ(ColourIndexText(256), "BYLAYER");
    EXPECT_EQ(ColourIndexText(0), "BYBLOCK");
    EXPECT_EQ(ColourIndexText(1), "red");
    EXPECT_EQ(ColourIndexText(7), "white");
    EXPECT_EQ(ColourIndexText(30), "30");
    EXPECT_EQ(LineweightText(-1), "BYLAYER");
    EXPECT_EQ(LineweightText(-3), "DEFAULT");
    EXPECT_EQ(LineweightText(25), "0.25 mm");
    EXPECT_EQ(LineweightText(100), "1 mm");
}

}  // namespace
