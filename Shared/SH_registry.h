// The settings store both modules share: named values under one per-user key of
// the host's registry. Every operation opens the key, works and closes it again, so
// a value written by one module is what the other reads next.
//
// Readers never fail for want of a value: a missing or unusable value is replaced
// by its default, which is written back and returned. Every operation returns 1 on
// success and 0 on failure; each failing step reports itself once through the
// module's internal-error hook and leaves the output argument untouched.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// The per-user key the settings live under (below HKEY_CURRENT_USER).
inline constexpr const char* kSettingsKeyPath = "Software\\Zentu\\Kestrovale\\R2013";

// Texts longer than this many characters are not accepted by ReadSettingString.
inline constexpr int kSettingTextMaxChars = 511;

// Receives the source unit ("SH_registry") and the number of the step that failed.
using SettingsErrorHook = std::function<void(std::string_view unit, int location)>;

// Set once by each module when it is loaded; an empty hook drops the reports.
void SetSettingsErrorHook(SettingsErrorHook hook);
// What the store said about the failure being reported, for the hook to show beside the
// internal error text: "\n<store file>: <what went wrong>", or empty when it said nothing.
std::string SettingsFailureDetail();
// The folder of the module's own file, ending with "/"; the default variable
// selection file lies there.
void SetSettingsModuleFolder(std::string folder);

int ReadSettingInt(const std::string& name, int& value);
// At most kSettingTextMaxChars characters (code points) of UTF-8 text.
int ReadSettingString(const std::string& name, std::string& text);
// Only for "LastPrecision"; any other name is an internal error. A stored text that
// gives no finite number of zero or more is replaced by the default, 1e-5.
int ReadSettingDouble(const std::string& name, double& value);

int WriteSettingInt(const std::string& name, int value);
int WriteSettingString(const std::string& name, const std::string& text);
// Stores the number as text in the form "%10e".
int WriteSettingDouble(const std::string& name, double value);

// Reads a real number written with a point or a decimal comma: blanks before it are
// skipped, the longest numeric prefix is taken and the rest ignored. A text with no
// number there, a hexadecimal one, or one no double can hold gives the fallback.
double ParseDecimal(std::string_view text, double fallback);

// Failure locations reported to the hook.
enum SettingsErrorLocation : int {
    kLocReadIntOpen = 101,
    kLocReadIntNoDefault = 102,
    kLocReadIntWriteDefault = 103,
    kLocReadIntClose = 104,
    kLocReadTextOpen = 201,
    kLocReadTextNoDefault = 202,
    kLocReadTextWriteDefault = 203,
    kLocReadTextClose = 204,
    kLocReadTextNoModuleFolder = 205,
    kLocReadDoubleName = 301,
    kLocReadDoubleText = 302,
    kLocReadDoubleWriteDefault = 303,
    kLocWriteIntOpen = 401,
    kLocWriteIntSet = 402,
    kLocWriteIntClose = 403,
    kLocWriteTextOpen = 501,
    kLocWriteTextSet = 502,
    kLocWriteTextClose = 503,
    kLocWriteDouble = 601,
};
