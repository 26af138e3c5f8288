// Reading single label values: numbers in any base, reals, dates and times,
// symbols, quoted text, and a value's text on one line.
#include "labeltext.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "asciitext.h"

namespace pds::detail {
namespace {

constexpr int kMinRadix = 2;
constexpr int kMaxRadix = 16;
constexpr int kDecimal = 10;

// Takes a leading sign off `s`; true when it was a minus.
bool takeSign(std::string_view& s) {
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        const bool negative = s[0] == '-';
        s.remove_prefix(1);
        return negative;
    }
    return false;
}

// Reads unsigned digits in base `radix` as a 64-bit integer, negated when
// `negative`; false when they are not such digits or the number does not fit.
bool readDigits(std::string_view digits, int radix, bool negative, std::int64_t& out) {
    if (digits.empty() || digits[0] == '+' || digits[0] == '-') {
        return false;
    }
    std::uint64_t magnitude = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, magnitude, radix);
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (error != std::errc() || stop != end || magnitude > kMax + (negative ? 1 : 0)) {
        return false;
    }
    if (!negative) {
        out = static_cast<std::int64_t>(magnitude);
    } else if (magnitude == kMax + 1) {
        out = std::numeric_limits<std::int64_t>::min();
    } else {
        out = -static_cast<std::int64_t>(magnitude);
    }
    return true;
}

bool readInteger(std::string_view s, std::int64_t& out) {
    const bool negative = takeSign(s);
    return readDigits(s, kDecimal, negative, out);
}

// radix#digits#, signed before the radix or after the first '#'.
bool readBased(std::string_view s, std::int64_t& out) {
    const std::size_t first = s.find('#');
    if (first == kNone || s.size() < first + 3 || s.back() != '#') {
        return false;
    }
    std::string_view radixText = s.substr(0, first);
    std::string_view digits = s.substr(first + 1, s.size() - first - 2);
    const bool signBefore = takeSign(radixText);
    const bool signedBefore = radixText.size() < first;
    const bool signAfter = takeSign(digits);
    const bool signedAfter = digits.size() < s.size() - first - 2;
    std::int64_t radix = 0;
    if ((signedBefore && signedAfter) || !readDigits(radixText, kDecimal, false, radix) ||
        radix < kMinRadix || radix > kMaxRadix) {
        return false;
    }
    return readDigits(digits, static_cast<int>(radix), signBefore || signAfter, out);
}

// [+-] digits [. digits] [E [+-] digits], with a point or an exponent or both.
bool readReal(std::string_view s, double& out) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        ++i;
    }
    const std::size_t mantissa = i;
    std::size_t digits = 0;
    while (i < s.size() && is(static_cast<unsigned char>(s[i]), kDigit)) {
        ++i;
        ++digits;
    }
    bool point = false;
    if (i < s.size() && s[i] == '.') {
        point = true;
        ++i;
        while (i < s.size() && is(static_cast<unsigned char>(s[i]), kDigit)) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    bool exponent = false;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            ++i;
        }
        const std::size_t exponentDigits = i;
        while (i < s.size() && is(static_cast<unsigned char>(s[i]), kDigit)) {
            ++i;
        }
        if (i == exponentDigits) {
            return false;
        }
        exponent = true;
    }
    if (i != s.size() || (!point && !exponent)) {
        return false;
    }
    // from_chars takes no '+' and, unlike strtod, ignores the locale.
    const char* first = s.data() + (s[0] == '+' ? mantissa : 0);
    const auto [end, error] =
        std::from_chars(first, s.data() + s.size(), out, std::chars_format::general);
    return error == std::errc() && end == s.data() + s.size();
}

// Reads `count` digits at s[i] as a number in [low, high]; advances i.
bool fixedDigits(std::string_view s, std::size_t& i, int count, int low, int high) {
    if (i + static_cast<std::size_t>(count) > s.size()) {
        return false;
    }
    int value = 0;
    for (int k = 0; k < count; ++k, ++i) {
        if (!is(static_cast<unsigned char>(s[i]), kDigit)) {
            return false;
        }
        value = value * kDecimal + (s[i] - '0');
    }
    return value >= low && value <= high;
}

constexpr int kYearDigits = 4;
constexpr int kMonths = 12;
constexpr int kMonthDays = 31;
constexpr int kYearDays = 366;
constexpr int kLastHour = 23;
constexpr int kLastMinute = 59;
constexpr int kLastSecond = 60;  // a leap second

// hh:mm[:ss[.fff]] followed by Z or a zone offset [+-]hh[:mm], or nothing.
bool readClock(std::string_view s, std::size_t i) {
    if (!fixedDigits(s, i, 2, 0, kLastHour) || i >= s.size() || s[i] != ':' ||
        !fixedDigits(s, ++i, 2, 0, kLastMinute)) {
        return false;
    }
    if (i < s.size() && s[i] == ':') {
        if (!fixedDigits(s, ++i, 2, 0, kLastSecond)) {
            return false;
        }
        if (i < s.size() && s[i] == '.') {
            const std::size_t fraction = ++i;
            while (i < s.size() && is(static_cast<unsigned char>(s[i]), kDigit)) {
                ++i;
            }
            if (i == fraction) {
                return false;
            }
        }
    }
    if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
        ++i;
    } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (!fixedDigits(s, ++i, 2, 0, kLastHour)) {
            return false;
        }
        if (i < s.size() && s[i] == ':' && !fixedDigits(s, ++i, 2, 0, kLastMinute)) {
            return false;
        }
    }
    return i == s.size();
}

// yyyy-mm-dd or yyyy-ddd, optionally followed by T and a clock time; or a
// clock time alone.
bool isTime(std::string_view s) {
    std::size_t i = 0;
    if (!fixedDigits(s, i, kYearDigits, 0, 9999) || i >= s.size() || s[i] != '-') {
        return readClock(s, 0);
    }
    ++i;
    const std::size_t rest = s.find_first_of("Tt", i);
    const std::size_t dateDigits = (rest == kNone ? s.size() : rest) - i;
    if (dateDigits == 3) {
        if (!fixedDigits(s, i, 3, 1, kYearDays)) {
            return false;
        }
    } else if (!fixedDigits(s, i, 2, 1, kMonths) || i >= s.size() || s[i] != '-' ||
               !fixedDigits(s, ++i, 2, 1, kMonthDays)) {
        return false;
    }
    if (i == s.size()) {
        return true;
    }
    return (s[i] == 'T' || s[i] == 't') && readClock(s, i + 1);
}

bool isSymbol(std::string_view s) {
    if (s.empty() || !is(static_cast<unsigned char>(s[0]), kLetter)) {
        return false;
    }
    return std::all_of(s.begin() + 1, s.end(),
                       [](char c) { return is(static_cast<unsigned char>(c), kSymbolTail); });
}

}  // namespace

// Text for a problem message: at most kExcerptBytes of it, bytes that are not
// printable ASCII as '?'.
std::string shown(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size() && i < kExcerptBytes; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        out += (c < 0x20 || c >= 0x7F) ? '?' : static_cast<char>(c);
    }
    if (s.size() > kExcerptBytes) {
        out += "...";
    }
    return out;
}

std::string excerpt(std::string_view s) {
    return "\"" + shown(s) + "\"";
}

// A bare word as a value: a number, a date or time, or a symbol.
bool classifyBare(std::string_view s, LabelValue& v) {
    const auto first = static_cast<unsigned char>(s[0]);
    if (is(first, kLetter)) {
        if (!isSymbol(s)) {
            return false;
        }
        v.kind = ValueKind::Symbol;
        v.text = asciiUpperCopy(s);
        return true;
    }
    if (readInteger(s, v.integer) || readBased(s, v.integer)) {
        v.kind = ValueKind::Integer;
        v.number = static_cast<double>(v.integer);
        return true;
    }
    if (readReal(s, v.number)) {
        v.kind = ValueKind::Real;
        return true;
    }
    if (is(first, kDigit) && isTime(s)) {
        v.kind = ValueKind::Time;
        v.text = std::string(s);
        return true;
    }
    return false;
}

// Quoted text with each line break as one LF.
std::string textContent(std::string_view s) {
    if (s.find('\r') == kNone) {
        return std::string(s);
    }
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            continue;
        }
        out += s[i];
    }
    return out;
}

// A value as written, on one line: a gap between tokens that holds a line
// break or a comment becomes one blank, blanks around a line break inside
// quoted text too, and comments go.
std::string oneLine(std::string_view s) {
    s = s.substr(0, kMaxValueBytes);
    if (s.find('\n') == kNone && s.find("/*") == kNone) {
        return std::string(s);
    }
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    const auto gapAt = [&](std::size_t k) {
        return k < s.size() && (is(static_cast<unsigned char>(s[k]), kBlank) || s[k] == '\n' ||
                                (s[k] == '/' && k + 1 < s.size() && s[k + 1] == '*'));
    };
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = s.find(c, i + 1);
            const std::size_t end = close == kNone ? s.size() : close + 1;
            for (std::size_t k = i; k < end;) {
                if (is(static_cast<unsigned char>(s[k]), kBlank) || s[k] == '\n') {
                    const std::size_t run = k;
                    while (k < end &&
                           (is(static_cast<unsigned char>(s[k]), kBlank) || s[k] == '\n')) {
                        ++k;
                    }
                    const std::string_view blanks = s.substr(run, k - run);
                    if (blanks.find('\n') == kNone) {
                        out += blanks;
                    } else {
                        out += ' ';
                    }
                } else {
                    out += s[k++];
                }
            }
            i = end;
        } else if (gapAt(i)) {
            const std::size_t run = i;
            bool folded = false;
            while (gapAt(i)) {
                if (s[i] == '/') {
                    const std::size_t close = s.find("*/", i + 2);
                    i = close == kNone ? s.size() : close + 2;
                    folded = true;
                } else {
                    folded = folded || s[i] == '\n';
                    ++i;
                }
            }
            if (!out.empty() && i < s.size()) {
                if (folded) {
                    out += ' ';
                } else {
                    out += s.substr(run, i - run);
                }
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace pds::detail
