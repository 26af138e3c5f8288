// Label times to instants.
#include "labeltime.h"

#include <cstdint>

namespace catalog {
namespace {

// Turns a label's time into a start in seconds and a length that reflects how precisely it was
// written. ParseLabelTime moves one cursor, `at`, through the text; digits() and take() advance it
// on a match and leave it in place otherwise. The date becomes a day count through
// daysFromCivil(), then each finer part adds to the start and shortens the length. Text left over
// after the last part makes the whole time invalid.
constexpr double kSecondsPerDay = 86400;
constexpr int kSecondsPerHour = 3600;
constexpr int kSecondsPerMinute = 60;
constexpr int kMonths = 12;
constexpr int kHours = 24;
constexpr int kMinutes = 60;
// A leap second (23:59:60) is a real label time.
constexpr int kLastSecond = 60;
constexpr int kYearDigits = 4;
constexpr int kDayOfYearDigits = 3;

bool isLeapYear(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` indexes the table, so it must be 1 to 12; ParseLabelTime tests the month before calling
// this.
int daysInMonth(std::int64_t year, int month) {
    static const int kDays[kMonths] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar
// (the era arithmetic keeps it exact for every year, before 1970 too).
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    // January and February count with the year before, which puts the leap day at the end of the
    // shifted year.
    year -= month <= 2;
    // Division truncates toward zero, so a negative year is shifted first: -1 gives era -1, not 0.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // Months count from March = 0, so April starts (153 * 1 + 2) / 5 = 31 days in.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 1979-03-05: era 4 gives 584388, the day of the era is 138430, and less 719468 that makes
    // 3350.
    return era * 146097 + dayOfEra - 719468;
}

// Reads exactly `count` digits at `at`.
bool digits(std::string_view text, std::size_t& at, std::size_t count, int& value) {
    if (at + count > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    // Moved after the last digit matched; on failure `value` may hold a partial number.
    at += count;
    return true;
}

bool take(std::string_view text, std::size_t& at, char c) {
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

}  // namespace

std::optional<TimeSpan> ParseLabelTime(std::string_view text) {
    std::size_t at = 0;
    int year = 0;
    if (!digits(text, at, kYearDigits, year) || !take(text, at, '-')) {
        return std::nullopt;
    }
    // YYYY-MM-DD or YYYY-DDD: three digits with no dash after them is a day of the year.
    std::size_t digitCount = 0;
    // Looks ahead without moving `at`: 064 counts three digits, 03-05 counts two.
    while (at + digitCount < text.size() && text[at + digitCount] >= '0' &&
           text[at + digitCount] <= '9') {
        ++digitCount;
    }
    std::int64_t days = 0;
    if (digitCount == kDayOfYearDigits) {
        int dayOfYear = 0;
        digits(text, at, kDayOfYearDigits, dayOfYear);
        if (dayOfYear < 1 || dayOfYear > (isLeapYear(year) ? 366 : 365)) {
            return std::nullopt;
        }
        days = daysFromCivil(year, 1, 1) + dayOfYear - 1;
    } else {
        int month = 0;
        int day = 0;
        if (!digits(text, at, 2, month) || !take(text, at, '-') || !digits(text, at, 2, day)) {
            return std::nullopt;
        }
        if (month < 1 || month > kMonths || day < 1 || day > daysInMonth(year, month)) {
            return std::nullopt;
        }
        days = daysFromCivil(year, month, day);
    }
    // A date alone spans its whole day; the parts below narrow this.
    TimeSpan span{double(days) * kSecondsPerDay, kSecondsPerDay};
    if (take(text, at, 'T')) {
        int hour = 0;
        if (!digits(text, at, 2, hour) || hour >= kHours) {
            return std::nullopt;
        }
        span.start += hour * kSecondsPerHour;
        span.length = kSecondsPerHour;
        int minute = 0;
        if (take(text, at, ':')) {
            if (!digits(text, at, 2, minute) || minute >= kMinutes) {
                return std::nullopt;
            }
            span.start += minute * kSecondsPerMinute;
            span.length = kSecondsPerMinute;
            int second = 0;
            if (take(text, at, ':')) {
                if (!digits(text, at, 2, second) || second > kLastSecond) {
                    return std::nullopt;
                }
                span.start += second;
                span.length = 1;
                if (take(text, at, '.')) {
                    double scale = 1;
                    double fraction = 0;
                    std::size_t first = at;
                    // For .25 this adds 2 * 0.1 and 5 * 0.01, and leaves a length of 0.01.
                    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                        scale /= 10;
                        fraction += (text[at] - '0') * scale;
                        ++at;
                    }
                    // A point with no digit after it is refused.
                    if (at == first) {
                        return std::nullopt;
                    }
                    span.start += fraction;
                    span.length = scale;
                }
            }
        }
    }
    take(text, at, 'Z');
    if (at != text.size()) {
        return std::nullopt;
    }
    return span;
}

}  // namespace catalog
