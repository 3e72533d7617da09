// The standard colour indexes of the host and their RGB values (0xRRGGBB).
#pragma once

#include <cstdint>

// RGB of an index 1-255; 0 for anything else.
std::uint32_t arxhostColorIndexToRgb(int index);
// The index 1-255 whose colour lies nearest to the given RGB.
int arxhostNearestColorIndex(std::uint32_t rgb);
