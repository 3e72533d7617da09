// Conversions between numbers and texts in the drawing's unit formats: rtos,
// distof, angtos. Missing mode and precision come from LUNITS/LUPREC and
// AUNITS/AUPREC; rtos also honours DIMZIN's zero suppression for decimals.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>

#include "interp.h"

namespace arxhost::lisp {
namespace {

// Reads a system variable through the host and falls back when the read fails, gives nothing, or
// holds something other than a short or long integer, such as a real.
int intVariable(Interp& in, std::string_view name, int fallback) {
    RbPtr value;
    if (in.host().getVar(name, value) != HostStatus::Ok || !value) return fallback;
    if (value->restype == RTSHORT) return value->resval.rint;
    if (value->restype == RTLONG) return value->resval.rlong;
    return fallback;
}

// Callers here pass at most 16 decimals, and the buffer holds every integer digit of the largest
// finite double as well.
std::string fixed(double v, int precision) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", precision, v);
    std::string s(buf);
    // Rounding to zero does not keep a minus sign.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

// Bit 8 drops trailing zeros after a point ("2.5000" becomes "2.5", "3.000" becomes "3"). Bit 4
// drops a leading zero before the point ("0.25" becomes ".25", "-0.25" becomes "-.25"). With both
// bits, "0.000" ends as "0" and keeps that digit.
std::string suppressZeros(std::string s, int dimzin) {
    std::size_t dot = s.find('.');
    // Only text with a point loses trailing zeros, so "100" stays whole.
    if ((dimzin & 8) && dot != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (dimzin & 4) {
        std::size_t digit = s[0] == '-' ? 1 : 0;
        if (s.size() > digit + 1 && s[digit] == '0' && s[digit + 1] == '.') s.erase(digit, 1);
    }
    return s;
}

// Whole units and a reduced fraction of 1/2^precision: "17 1/2", "1/4", "3".
std::string fraction(long long total, long long den) {
    // total counts steps of 1/den, for example total 35 with den 2 gives "17 1/2". Dividing by the
    // gcd reduces the fraction, so 6 with den 16 gives "3/8".
    long long whole = total / den, num = total % den;
    if (num == 0) return std::to_string(whole);
    long long g = std::gcd(num, den);
    std::string frac = std::to_string(num / g) + "/" + std::to_string(den / g);
    return whole == 0 ? frac : std::to_string(whole) + " " + frac;
}

// Mode 1 is scientific, 2 is plain decimal, 3 is feet with decimal inches, 4 is feet with
// fractional inches, and 5 is a bare fraction. Modes 3 to 5 format the magnitude and put the sign
// in front.
std::string distanceText(double v, int mode, int precision, int dimzin) {
    if (mode == 1) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*E", precision, v);
        return buf;
    }
    if (mode == 2) return suppressZeros(fixed(v, precision), dimzin);
    std::string sign = v < 0 ? "-" : "";
    double a = std::fabs(v);
    if (mode == 3) {
        double feet = std::floor(a / 12.0);
        std::string inches = fixed(a - feet * 12.0, precision);
        // Rounding can make the inches reach twelve. For example 155.9999 at precision 2 gives 12
        // feet and "12.00" inches, which carries to 13'-0.00".
        if (std::atof(inches.c_str()) >= 12.0) feet += 1, inches = fixed(0.0, precision);
        return sign + fixed(feet, 0) + "'-" + inches + "\"";
    }
    // A precision of at most 16 keeps den at most 65536.
    long long den = 1LL << precision;
    // Counted in fractions of an inch, the value must fit a 64-bit integer.
    if (a * static_cast<double>(den) >= 9.0e18) return fixed(v, 0);
    // Rounds to the nearest 1/den inch, so 17.3 at precision 2 becomes 69 quarters and then "17
    // 1/4".
    long long total = std::llround(a * static_cast<double>(den));
    // A value that rounds to nothing, such as -0.01 at precision 2, prints without a minus sign.
    if (total == 0) sign.clear();
    if (mode == 5) return sign + fraction(total, den);
    long long perFoot = 12 * den;
    // For example 30.5 at precision 1 gives total 61 and perFoot 24, so 2 feet and 13 halves
    // remain, which print as 2'-6 1/2".
    long long feet = total / perFoot, rest = total % perFoot;
    std::string inches = fraction(rest, den);
    // Less than one whole inch gets a leading zero, as in 2'-0 1/2". Zero inches print as 0
    // through fraction.
    if (rest != 0 && rest < den) inches = "0 " + inches;
    return sign + std::to_string(feet) + "'-" + inches + "\"";
}

Value rtosFn(Interp& in, Args a) {
    double v = in.numArg(a[0]);
    // A nil argument counts as missing. When the variables can't be read, the defaults are mode 2
    // and precision 4.
    int mode = a.size() > 1 && !a[1].isNil() ? in.intArg(a[1]) : intVariable(in, "LUNITS", 2);
    int precision = a.size() > 2 && !a[2].isNil() ? in.intArg(a[2]) : intVariable(in, "LUPREC", 4);
    if (mode < 1 || mode > 5) in.raise("bad argument value: rtos mode " + std::to_string(mode));
    if (precision < 0 || precision > 16)
        in.raise("bad argument value: rtos precision " + std::to_string(precision));
    if (!std::isfinite(v)) in.raise("function undefined for argument: " + std::to_string(v));
    // DIMZIN is read on every call but only affects mode 2.
    return makeString(distanceText(v, mode, precision, intVariable(in, "DIMZIN", 0)));
}

// A plain number, "W N/D" or "N/D"; false when the text is none of these.
bool parseAmount(std::string s, double& out) {
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    // Only digits and the signs of a number or fraction: no "inf", no hex.
    if (s.empty() || s.find_first_not_of("0123456789.+-eE /") != std::string::npos) return false;
    char* end = nullptr;
    // strtod consuming the whole text means a plain number such as "2.5" or "1e3". Anything left
    // over is tried as a fraction.
    double whole = std::strtod(s.c_str(), &end);
    if (*end == '\0') {
        out = whole;
        return true;
    }
    std::size_t slash = s.find('/');
    if (slash == std::string::npos) return false;
    // The last space before the slash splits off a whole part, so "17 1/2" yields whole text "17"
    // and numerator "1".
    std::size_t space = s.rfind(' ', slash);
    std::string numText =
        space == std::string::npos ? s.substr(0, slash) : s.substr(space + 1, slash - space - 1);
    double w = 0;
    // The whole part is parsed by recursion and must itself be a valid amount.
    if (space != std::string::npos && !parseAmount(s.substr(0, space), w)) return false;
    char* e1 = nullptr;
    char* e2 = nullptr;
    long num = std::strtol(numText.c_str(), &e1, 10);
    std::string denText = s.substr(slash + 1);
    long den = std::strtol(denText.c_str(), &e2, 10);
    // Rejects an empty numerator, as in "1 /2", and also trailing junk, a zero or negative
    // denominator, and a negative numerator.
    if (numText.empty() || denText.empty() || *e1 || *e2 || den <= 0 || num < 0) return false;
    out = w + static_cast<double>(num) / static_cast<double>(den);
    return true;
}

Value distofFn(Interp& in, Args a) {
    std::string s = in.strArg(a[0]);
    bool negative = false;
    std::size_t start = s.find_first_not_of(' ');
    // A leading minus, even after spaces, negates the whole result. The minus and everything
    // before it are removed.
    if (start != std::string::npos && s[start] == '-') negative = true, s.erase(0, start + 1);
    double value = 0;
    std::size_t foot = s.find('\'');
    // Text before the foot mark is feet. After it come an optional dash, inches and an optional
    // inch mark, so "2'-6 1/2\"" gives 24 + 6.5 = 30.5 and "3'" gives 36.
    if (foot != std::string::npos) {
        double feet = 0, inches = 0;
        std::string rest = s.substr(foot + 1);
        // Any part that does not parse makes the result nil.
        if (!parseAmount(s.substr(0, foot), feet)) return Value();
        if (!rest.empty() && rest.front() == '-') rest.erase(0, 1);
        if (!rest.empty() && rest.back() == '"') rest.pop_back();
        if (!rest.empty() && !parseAmount(rest, inches)) return Value();
        value = feet * 12.0 + inches;
    } else {
        // Without a foot mark the text is inches, with an optional trailing inch mark.
        if (!s.empty() && s.back() == '"') s.pop_back();
        if (!parseAmount(s, value)) return Value();
    }
    return Value::real(negative ? -value : value);
}

// Degrees as 45d30'15" with as many parts as the precision asks for.
std::string dms(double degrees, int precision) {
    // Precision 0 shows degrees, 1 or 2 adds minutes, 3 or 4 adds seconds, and each digit above 4
    // becomes a decimal of the seconds. scale counts the smallest unit shown, for example 360000
    // hundredths of a second per degree at precision 6.
    int decimals = precision > 4 ? precision - 4 : 0;
    double scale = precision <= 0 ? 1 : precision <= 2 ? 60 : 3600 * std::pow(10.0, decimals);
    // Rounding once in the smallest unit lets carries ripple upward: 45.99999 at precision 2 gives
    // 2760 minutes, printed as "46d0'".
    double units = std::round(degrees * scale);
    if (precision <= 0) return fixed(units, 0) + "d";
    if (precision <= 2) {
        double d = std::floor(units / 60);
        return fixed(d, 0) + "d" + fixed(units - d * 60, 0) + "'";
    }
    double perDegree = 3600 * std::pow(10.0, decimals);
    double d = std::floor(units / perDegree);
    double rest = units - d * perDegree;
    double perMinute = 60 * std::pow(10.0, decimals);
    double m = std::floor(rest / perMinute);
    // For example 45.50417 at precision 4 gives 163815 seconds, which splits into 45 degrees, 30
    // minutes and 15 seconds.
    double sec = (rest - m * perMinute) / std::pow(10.0, decimals);
    return fixed(d, 0) + "d" + fixed(m, 0) + "'" + fixed(sec, decimals) + "\"";
}

Value angtosFn(Interp& in, Args a) {
    double angle = in.numArg(a[0]);
    // Defaults are mode 0 and precision 0 when the variables can't be read.
    int mode = a.size() > 1 && !a[1].isNil() ? in.intArg(a[1]) : intVariable(in, "AUNITS", 0);
    int precision = a.size() > 2 && !a[2].isNil() ? in.intArg(a[2]) : intVariable(in, "AUPREC", 0);
    if (mode < 0 || mode > 4) in.raise("bad argument value: angtos mode " + std::to_string(mode));
    if (precision < 0 || precision > 16)
        in.raise("bad argument value: angtos precision " + std::to_string(precision));
    if (!std::isfinite(angle))
        in.raise("function undefined for argument: " + std::to_string(angle));
    const double twoPi = 2 * M_PI;
    // The radians are brought into [0, 2π), so -π/2 becomes 3π/2, which is 270 degrees.
    angle = std::fmod(angle, twoPi);
    if (angle < 0) angle += twoPi;
    double degrees = angle * 180.0 / M_PI;
    switch (mode) {
        case 0:
            return makeString(fixed(degrees, precision));
        case 1:
            return makeString(dms(degrees, precision));
        case 2:
            // Grads: 200 per π radians.
            return makeString(fixed(angle * 200.0 / M_PI, precision) + "g");
        case 3:
            return makeString(fixed(angle, precision) + "r");
        default:
            break;
    }
    // Surveyor's units: a bearing east or west of north or south.
    const double eps = 1e-12;
    if (std::fabs(degrees) < eps || std::fabs(degrees - 360) < eps) return makeString("E");
    if (std::fabs(degrees - 90) < eps) return makeString("N");
    if (std::fabs(degrees - 180) < eps) return makeString("W");
    if (std::fabs(degrees - 270) < eps) return makeString("S");
    // For example, 120 degrees lies north of the east–west line and west of north, so at precision
    // 0 it prints "N 30d W". 300 degrees prints "S 30d E".
    const char* ns = degrees < 180 ? "N " : "S ";
    const char* ew = (degrees < 90 || degrees > 270) ? " E" : " W";
    double bearing = degrees < 90    ? 90 - degrees
                     : degrees < 180 ? degrees - 90
                     : degrees < 270 ? 270 - degrees
                                     : degrees - 270;
    return makeString(ns + dms(bearing, precision) + ew);
}

// The names are upper case, matching the form in which the symbol table keeps symbol names.
const BuiltinDef kUnits[] = {
    {"RTOS", 1, 3, rtosFn},
    {"DISTOF", 1, 2, distofFn},
    {"ANGTOS", 1, 3, angtosFn},
};

}  // namespace

// The array has static storage, so the span stays valid for the life of the program.
std::span<const BuiltinDef> unitBuiltins() { return kUnits; }

}  // namespace arxhost::lisp
