// What both modules say about themselves: the version text, the installation label
// and the support address of the internal error text. Chosen once, here.
#pragma once

#include <string>
#include <string_view>

// The version text both version functions answer and the internal error text names.
inline constexpr const char* kModuleVersion = "7.10";
// The installation label the summary report prints after the version.
inline constexpr const char* kInstallationLabel = "Standard";
// Where users send internal error reports.
inline constexpr const char* kSupportAddress = "support@kestrovale.org";

// "Kestrovale encountered an internal error. ..." naming the reporting source unit and
// the failing step's location number.
inline std::string InternalErrorText(std::string_view unit, int location) {
    std::string text = "Kestrovale encountered an internal error.\n\nFile   \t: ";
    text += unit;
    text += "\nVersion\t: ";
    text += kModuleVersion;
    text += "\nLine   \t: ";
    text += std::to_string(location);
    text += "\nPlease contact ";
    text += kSupportAddress;
    text += " to get this error solved.";
    return text;
}
