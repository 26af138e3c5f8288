// Times as labels write them, read as instants so that the catalog can compare
// and sort them: 1979-03-05T12:00:00.000Z, the day-of-year form
// 1979-064T12:00:00, and dates alone. No Qt here.
#pragma once

#include <optional>
#include <string_view>

namespace catalog {

// A time read from text: the instant it starts at, in seconds since
// 1970-01-01T00:00:00 (UTC; labels state UTC with or without the Z), and how
// long the span it names lasts: a date alone is a whole day, 12:00 a whole
// minute, 12:00:00.5 a tenth of a second. A query's "START_TIME<=1979-03-05"
// so includes the whole of that day.
struct TimeSpan {
    double start = 0;
    double length = 0;
    double end() const { return start + length; }
};

// Reads YYYY-MM-DD or YYYY-DDD, optionally followed by T and hh, hh:mm,
// hh:mm:ss or hh:mm:ss.fff (any number of fraction digits) and an optional
// Z. Nothing else may stand in the text. Empty when the text is no such time
// or names no real day (month 13, day 366 of a common year, hour 24).
std::optional<TimeSpan> ParseLabelTime(std::string_view text);

}  // namespace catalog
