// Label times read as instants: both forms, dates alone, the span each names,
// and what is no time at all. Expected instants come from Qt's calendar.
#include <gtest/gtest.h>

#include "catalogtesting.h"
#include "labeltime.h"

namespace {

using catalog::ParseLabelTime;
using catalogtest::Utc;

struct TimeCase {
    const char* text;
    double start;
    double length;
};

void PrintTo(const TimeCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class LabelTimes : public ::testing::TestWithParam<TimeCase> {};

TEST_P(LabelTimes, ReadAsTheInstantAndSpanTheyName) {
    const TimeCase& c = GetParam();
    const auto span = ParseLabelTime(c.text);
    ASSERT_TRUE(span.has_value()) << c.text;
    EXPECT_NEAR(span->start, c.start, 1e-6) << c.text;
    EXPECT_NEAR(span->length, c.length, 1e-9) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, LabelTimes,
    ::testing::Values(TimeCase{"1979-03-05T12:00:00.000Z", Utc(1979, 3, 5, 12), 0.001},
                      TimeCase{"1979-03-05T12:00:00.000", Utc(1979, 3, 5, 12), 0.001},
                      // Day 64 of 1979 is 5 March; of the leap year 1980, 4 March.
                      TimeCase{"1979-064T12:00:00", Utc(1979, 3, 5, 12), 1},
                      TimeCase{"1980-064T12:00:00", Utc(1980, 3, 4, 12), 1},
                      TimeCase{"1980-366", Utc(1980, 12, 31), 86400},
                      TimeCase{"1979-03-05", Utc(1979, 3, 5), 86400},
                      TimeCase{"1979-064", Utc(1979, 3, 5), 86400},
                      TimeCase{"1981-08-25T02:11", Utc(1981, 8, 25, 2, 11), 60},
                      TimeCase{"1981-08-25T02", Utc(1981, 8, 25, 2), 3600},
                      TimeCase{"1999-11-02T05:43:11.20", Utc(1999, 11, 2, 5, 43, 11, 200), 0.01},
                      TimeCase{"2291-03-17T04:12:09.330", Utc(2291, 3, 17, 4, 12, 9, 330), 0.001},
                      // Before 1970, and in a century year that is not leap.
                      TimeCase{"1962-12-14T00:00:00Z", Utc(1962, 12, 14), 1},
                      TimeCase{"1900-03-01", Utc(1900, 3, 1), 86400},
                      TimeCase{"2000-02-29", Utc(2000, 2, 29), 86400},
                      // A leap second is a real label time: it reads as the second after 59.
                      TimeCase{"1998-12-31T23:59:60Z", Utc(1999, 1, 1), 1}),
    catalogtest::RowName());

class NotTimes : public ::testing::TestWithParam<const char*> {};

TEST_P(NotTimes, AreRefused) {
    EXPECT_FALSE(ParseLabelTime(GetParam()).has_value()) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Malformed, NotTimes,
                         ::testing::Values("", "1979", "1979-3-5", "1979-13-01", "1979-02-29",
                                           "1900-02-29", "1979-000", "1979-366", "1979-03-05T",
                                           "1979-03-05T24:00", "1979-03-05T12:60",
                                           "1979-03-05T12:00:61", "1979-03-05T12:00:00.",
                                           "1979-03-05 12:00", "1979-03-05T12:00:00ZZ", "JUPITER",
                                           "1.5", "1979-03-05T12:00:00.000Z "),
                         catalogtest::RowName());

}  // namespace
