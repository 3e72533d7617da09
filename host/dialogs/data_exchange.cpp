// Data exchange between a dialog's members and its controls, with the standard
// validation messages.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "arxhost/dialog.h"
#include "arxhost/dialog_frontend.h"

namespace arxhost {
namespace {

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx); "é", two bytes, counts as
// one.
std::size_t codePoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
    return n;
}

std::string formatReal(double v) {
    char buf[64];
    // Fifteen significant digits: 0.1 prints as "0.1", 1e20 as "1e+20".
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// The whole text, blanks around it allowed, must be the number, written in decimal:
// strtod would also read "0x10" as sixteen.
bool parseReal(const std::string& text, double& value) {
    const char* begin = text.c_str();
    // Blanks and signs are skipped to reach the first digit, so "-0x1" is refused as well.
    const char* digits = begin + std::strspn(begin, " \t\n\v\f\r+-");
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(begin, &end);
    // Out-of-range values and text such as "inf" or "nan" are refused.
    if (end == begin || errno == ERANGE || !std::isfinite(v)) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return false;
    value = v;
    return true;
}

bool parseInteger(const std::string& text, long long& value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // Base 10, so "0x10" stops at the 'x' and is refused by the trailing-text check.
    const long long v = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return false;
    value = v;
    return true;
}

}  // namespace

// A control the template does not have is the dialog's own mistake: no message box,
// only the failed exchange and the reason in lastError.
bool DataExchange::missing(ControlState* c, int id) {
    // Returns true when the control is absent, so each exchange stops at once.
    if (c) return false;
    failed_ = true;
    dialog_.lastError_ =
        "dialog " + std::to_string(dialog_.templateId()) + " has no control " + std::to_string(id);
    return true;
}

void DataExchange::fail(int id, const std::string& message) {
    failed_ = true;
    HWND w = dialog_.hwnd();
    // The warning names no control; focus moves to the offending one so the person can correct it,
    // and failed_ makes updateData return false.
    arxhostMessageBox(w, message.c_str(), w ? w->caption.c_str() : "", MB_OK | MB_ICONWARNING);
    dialog_.setFocusItem(id);
}

void DataExchange::text(int id, std::string& value) {
    if (skip()) return;
    ControlState* c = dialog_.control(id);
    if (missing(c, id)) return;
    // Saving copies the control into the member; loading copies the member into the control.
    if (saving_)
        value = c->text;
    else
        c->text = value;
}

void DataExchange::text(int id, std::string& value, std::size_t maxChars) {
    if (skip()) return;
    ControlState* c = dialog_.control(id);
    if (missing(c, id)) return;
    if (!saving_) {
        c->text = value;
        return;
    }
    // The limit is only enforced when saving; loading writes a longer value as it is.
    if (codePoints(c->text) > maxChars) {
        fail(id, "Enter no more than " + std::to_string(maxChars) + " characters.");
        return;
    }
    value = c->text;
}

void DataExchange::check(int id, int& value) {
    if (skip()) return;
    ControlState* c = dialog_.control(id);
    if (missing(c, id)) return;
    if (saving_)
        value = c->check;
    else
        c->check = value < 0 ? 0 : value > 2 ? 2 : value;
}

void DataExchange::radio(int firstId, int& value) {
    if (skip()) return;
    ControlState* c = dialog_.control(firstId);
    // A first id that is no radio button is treated like a missing control.
    if (c && c->form.kind != ControlKind::Radio) c = nullptr;
    if (missing(c, firstId)) return;
    if (saving_) {
        value = dialog_.radioIndex(firstId);
        return;
    }
    // Select the value-th button of the group; any other value selects none.
    int index = 0;
    bool in = false;
    for (auto& other : dialog_.window_->controls) {
        if (!in) {
            in = &other == c;
            if (!in) continue;
        } else if (other.form.kind != ControlKind::Radio || other.form.has(kGroup)) {
            break;
        }
        // Buttons are counted from 0 at firstId; a value of -1 or past the group's end leaves
        // every button clear.
        other.check = index++ == value ? 1 : 0;
    }
}

void DataExchange::real(int id, double& value, double minimum, double maximum) {
    if (skip()) return;
    ControlState* c = dialog_.control(id);
    if (missing(c, id)) return;
    if (!saving_) {
        c->text = formatReal(value);
        return;
    }
    double v = 0;
    if (!parseReal(c->text, v)) {
        fail(id, "Enter a number.");
        return;
    }
    if (v < minimum || v > maximum) {
        fail(id,
             "Enter a number between " + formatReal(minimum) + " and " + formatReal(maximum) + ".");
        return;
    }
    value = v;
}

void DataExchange::integer(int id, int& value, int minimum, int maximum) {
    if (skip()) return;
    ControlState* c = dialog_.control(id);
    if (missing(c, id)) return;
    if (!saving_) {
        c->text = std::to_string(value);
        return;
    }
    long long v = 0;
    if (!parseInteger(c->text, v)) {
        fail(id, "Enter a whole number.");
        return;
    }
    // The range is checked on the long long before narrowing, so text beyond int's range fails the
    // check instead of wrapping.
    if (v < minimum || v > maximum) {
        fail(id, "Enter a whole number between " + std::to_string(minimum) + " and " +
                     std::to_string(maximum) + ".");
        return;
    }
    value = static_cast<int>(v);
}

}  // namespace arxhost
