// How the change list names a group and shows its values: a plain property name per
// record type and group code, and values as a user reads them (points as x,y,z, angles
// in degrees, colours by name or index).
#pragma once

#include <string>
#include <string_view>

#include "change_list.h"
#include "compare_entities.h"

// Digits after the decimal point that show every difference the precision lets count:
// one more than the precision's own; all that round-trip when the precision is 0.
int DecimalsFor(double precision);

// A number with at most `decimals` digits after the point, trailing zeros dropped;
// decimals < 0 gives the shortest text that reads back as the same number.
std::string NumberText(double value, int decimals);

// A colour index as a user reads it: BYLAYER, BYBLOCK, the seven named colours, else the
// index.
std::string ColourIndexText(long index);
// A lineweight in hundredths of a millimetre ("0.25 mm"), or BYLAYER, BYBLOCK, DEFAULT.
std::string LineweightText(long value);

// The record of the change list for one differing group. A side without the group
// shows the value the entity has without it, where that is known (colour BYLAYER...).
GroupChange DescribeDifference(const GroupDifference& difference, int decimals);
