// The basic comparison (KSTV_UI_FAST): the whole old and the whole new drawing
// overlaid in one new document, each in one colour, bound, zoomed to the extents and
// given a legend, without a calculation.
#pragma once

// The block names the two drawings are bound under.
inline constexpr const char* kBasicOldBlock = "KSTV_ODL";
inline constexpr const char* kBasicNewBlock = "KSTV_NAD";
