#include "SH_registry.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "arxhost/registry.h"
#include "arxhost/utf8.h"

namespace {

constexpr std::string_view kUnit = "SH_registry";
constexpr std::string_view kVarFileName = "VarFile";
constexpr std::string_view kPrecisionName = "LastPrecision";
constexpr double kDefaultPrecision = 1e-5;

// Room for the longest usable text even when every character needs a surrogate
// pair; whether it is usable is then decided by counting its characters.
constexpr DWORD kTextRoomBytes = (kSettingTextMaxChars * 2 + 1) * 2;

struct IntDefault {
    std::string_view name;
    int value;
};

// clang-format off
constexpr IntDefault kIntDefaults[] = {
    {"OutputLocationType", 2},
    {"Maxdirs", 9},
    {"CompareXdata", 1},
    {"ReportUnchanged", 0},
    {"CompType", 0},
    {"ShowOld", 1},
    {"ShowNew", 1},
    {"ShowCombined", 1},
    {"ShowSumRep", 1},
    {"ShowTblRep", 1},
    {"AutoDelFile", 1},
    {"WarnManyDwgs", 1},
    {"ViewDelColor", 1},
    {"ViewChoColor", 6},
    {"ViewUnoColor", 252},
    {"ViewAddColor", 3},
    {"ViewChnColor", 2},
    {"ViewUnnColor", 254},
};
// clang-format on

// Every text default is empty except VarFile's, which depends on the module folder.
// LastPrecision is here because the real number is stored as text: its empty text
// is what ReadSettingDouble turns into the default precision.
constexpr std::string_view kTextDefaultNames[] = {"LastOldFile",       "LastNewFile",   "LastDir",
                                                  "OutputLocationDir", "LastPrecision", "VarFile"};

// Each module compiles its own copy of this unit, so these belong to one module.
SettingsErrorHook& errorHook() {
    static SettingsErrorHook hook;
    return hook;
}

std::string& moduleFolder() {
    static std::string folder;
    return folder;
}

std::string& failureDetail() {
    static std::string detail;
    return detail;
}

int fail(int location) {
    const std::string said = arxhostRegistryLastError();
    failureDetail() = said.empty() ? std::string() : "\n" + said;
    if (errorHook()) errorHook()(kUnit, location);
    return 0;
}

// The settings key, open for one operation. close() reports whether closing worked;
// a key left open by an early return is closed without a check.
class SettingsKey {
  public:
    SettingsKey() = default;
    SettingsKey(const SettingsKey&) = delete;
    SettingsKey& operator=(const SettingsKey&) = delete;
    ~SettingsKey() {
        if (handle_ != nullptr) RegCloseKey(handle_);
    }

    LONG open(REGSAM access, bool& created) {
        DWORD disposition = 0;
        const LONG status =
            RegCreateKeyEx(HKEY_CURRENT_USER, kSettingsKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                           access, nullptr, &handle_, &disposition);
        if (status != ERROR_SUCCESS) handle_ = nullptr;
        created = disposition == REG_CREATED_NEW_KEY;
        return status;
    }

    LONG close() { return RegCloseKey(std::exchange(handle_, nullptr)); }

    HKEY get() const { return handle_; }

  private:
    HKEY handle_ = nullptr;
};

std::optional<int> intDefault(std::string_view name) {
    for (const IntDefault& entry : kIntDefaults) {
        if (entry.name == name) return entry.value;
    }
    return std::nullopt;
}

bool hasTextDefault(std::string_view name) {
    for (std::string_view entry : kTextDefaultNames) {
        if (entry == name) return true;
    }
    return false;
}

std::optional<int> queryInt(HKEY key, const std::string& name) {
    unsigned char bytes[4] = {};
    DWORD type = REG_NONE;
    DWORD size = sizeof bytes;
    if (RegQueryValueEx(key, name.c_str(), &type, bytes, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    if (type != REG_DWORD || size != sizeof bytes) return std::nullopt;
    const DWORD value =
        bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<DWORD>(bytes[3]) << 24;
    return static_cast<int>(value);
}

LONG setInt(HKEY key, const std::string& name, int value) {
    const DWORD bits = static_cast<DWORD>(value);
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
        static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
    return RegSetValueEx(key, name.c_str(), REG_DWORD, bytes, sizeof bytes);
}

// The stored text, or nothing when it is missing, of another type or too long.
std::optional<std::string> queryText(HKEY key, const std::string& name) {
    std::vector<unsigned char> data(kTextRoomBytes);
    DWORD type = REG_NONE;
    DWORD size = kTextRoomBytes;
    if (RegQueryValueEx(key, name.c_str(), &type, data.data(), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    if (type != REG_SZ) return std::nullopt;
    std::string text = utf8FromRegSz(data.data(), size);
    if (arxhost::countCodePoints(text) > static_cast<std::size_t>(kSettingTextMaxChars)) {
        return std::nullopt;
    }
    return text;
}

LONG setText(HKEY key, const std::string& name, std::string_view text) {
    const std::vector<unsigned char> data = regSzFromUtf8(text);
    return RegSetValueEx(key, name.c_str(), REG_SZ, data.data(), static_cast<DWORD>(data.size()));
}

// The "%10e" form of a number, independent of the program's locale.
std::string formatExponent(double value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 6);
    std::string text(buffer, result.ptr);
    if (text.size() < 10) text.insert(0, 10 - text.size(), ' ');
    return text;
}

bool isCBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

void SetSettingsErrorHook(SettingsErrorHook hook) { errorHook() = std::move(hook); }

std::string SettingsFailureDetail() { return failureDetail(); }

void SetSettingsModuleFolder(std::string folder) { moduleFolder() = std::move(folder); }

int ReadSettingInt(const std::string& name, int& value) {
    SettingsKey key;
    bool created = false;
    if (key.open(KEY_READ | KEY_WRITE, created) != ERROR_SUCCESS) return fail(kLocReadIntOpen);
    std::optional<int> result;
    if (!created) result = queryInt(key.get(), name);
    if (!result) {
        // There may be nothing to delete; only the write of the default counts.
        RegDeleteValue(key.get(), name.c_str());
        result = intDefault(name);
        if (!result) return fail(kLocReadIntNoDefault);
        if (setInt(key.get(), name, *result) != ERROR_SUCCESS) {
            return fail(kLocReadIntWriteDefault);
        }
    }
    if (key.close() != ERROR_SUCCESS) return fail(kLocReadIntClose);
    value = *result;
    return 1;
}

int ReadSettingString(const std::string& name, std::string& text) {
    SettingsKey key;
    bool created = false;
    if (key.open(KEY_READ | KEY_WRITE, created) != ERROR_SUCCESS) return fail(kLocReadTextOpen);
    std::optional<std::string> result;
    if (!created) result = queryText(key.get(), name);
    if (!result) {
        RegDeleteValue(key.get(), name.c_str());
        if (!hasTextDefault(name)) return fail(kLocReadTextNoDefault);
        if (name == kVarFileName) {
            // A module that never recorded its folder would store a relative path.
            if (moduleFolder().empty()) return fail(kLocReadTextNoModuleFolder);
            result = moduleFolder() + "variables.txt";
        } else {
            result.emplace();
        }
        if (setText(key.get(), name, *result) != ERROR_SUCCESS) {
            return fail(kLocReadTextWriteDefault);
        }
    }
    if (key.close() != ERROR_SUCCESS) return fail(kLocReadTextClose);
    text = std::move(*result);
    return 1;
}

int ReadSettingDouble(const std::string& name, double& value) {
    if (name != kPrecisionName) return fail(kLocReadDoubleName);
    std::string text;
    if (ReadSettingString(name, text) == 0) return fail(kLocReadDoubleText);
    // A tolerance below zero, or one that is not a number at all, would make every
    // entity of a drawing differ from itself: such a text is replaced like a missing one.
    const double stored = ParseDecimal(text, std::numeric_limits<double>::quiet_NaN());
    if (!std::isfinite(stored) || stored < 0) {
        if (WriteSettingDouble(name, kDefaultPrecision) == 0) {
            return fail(kLocReadDoubleWriteDefault);
        }
        value = kDefaultPrecision;
        return 1;
    }
    value = stored;
    return 1;
}

int WriteSettingInt(const std::string& name, int value) {
    SettingsKey key;
    bool created = false;
    if (key.open(KEY_WRITE, created) != ERROR_SUCCESS) return fail(kLocWriteIntOpen);
    if (setInt(key.get(), name, value) != ERROR_SUCCESS) return fail(kLocWriteIntSet);
    if (key.close() != ERROR_SUCCESS) return fail(kLocWriteIntClose);
    return 1;
}

int WriteSettingString(const std::string& name, const std::string& text) {
    SettingsKey key;
    bool created = false;
    if (key.open(KEY_WRITE, created) != ERROR_SUCCESS) return fail(kLocWriteTextOpen);
    if (setText(key.get(), name, text) != ERROR_SUCCESS) return fail(kLocWriteTextSet);
    if (key.close() != ERROR_SUCCESS) return fail(kLocWriteTextClose);
    return 1;
}

int WriteSettingDouble(const std::string& name, double value) {
    if (WriteSettingString(name, formatExponent(value)) == 0) return fail(kLocWriteDouble);
    return 1;
}

double ParseDecimal(std::string_view text, double fallback) {
    if (text.empty()) return fallback;
    std::string number(text);
    if (const auto comma = number.find(','); comma != std::string::npos) number[comma] = '.';
    const char* first = number.data();
    const char* const last = number.data() + number.size();
    while (first != last && isCBlank(*first)) ++first;
    // from_chars takes no plus sign, and unlike strtod it ignores the program's locale.
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    if (first != last && (*first == '+' || *first == '-')) return fallback;
    // "0x10" is no decimal number; its prefix "0" would pass for one.
    if (last - first >= 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X'))
        return fallback;
    double value = 0.0;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec != std::errc()) return fallback;
    return negative ? -value : value;
}
