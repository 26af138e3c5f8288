// What every writer shares: the frames they refuse, the text conversions
// (checked against Qt's), and how a label splits into lines.
#include <gtest/gtest.h>

#include <QString>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "exporttesting.h"
#include "fitswriter.h"
#include "pdsframe.h"
#include "pgmwriter.h"
#include "pngwriter.h"
#include "tiffwriter.h"

namespace {

using exporttest::Bytes;
using exporttest::TestFrame;

// A way to turn a valid frame into one that must be refused. MakeFrame fills a good 4 x 4 frame
// first and spoil changes a single field, so a refusal can be traced to that field.
struct BadFrame {
    const char* name;
    std::function<void(pdsexport::ExportFrame&)> spoil;
};

void PrintTo(const BadFrame& c, std::ostream* os) {
    *os << c.name;
}

class Refused : public testing::TestWithParam<BadFrame> {};

// Every writer refuses the frame with a reason, and writes nothing.
TEST_P(Refused, ByEveryWriterWithAReason) {
    TestFrame t;
    exporttest::MakeFrame(t, 4, 4, 8, false);
    GetParam().spoil(t.frame);
    // The lambdas hold t by reference and run after spoil has changed it, so each writer sees the
    // spoiled frame. The wrapper also hides that TIFF and PGM take an extra argument.
    const std::vector<std::pair<const char*, std::function<Bytes(std::string*)>>> writers = {
        {"PNG", [&](std::string* e) { return pdsexport::EncodePng(t.frame, e); }},
        {"TIFF", [&](std::string* e) { return pdsexport::EncodeTiff(t.frame, {}, e); }},
        {"FITS", [&](std::string* e) { return pdsexport::EncodeFits(t.frame, e); }},
        {"PGM", [&](std::string* e) { return pdsexport::EncodePgm(t.frame, true, e); }},
    };
    for (const auto& [name, write] : writers) {
        std::string error;
        EXPECT_TRUE(write(&error).empty()) << name;
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_TRUE(write(nullptr).empty()) << name << " without a place for the reason";
    }
}

// Sizes and stride change without the buffer changing, so the check has to come before a sample is
// read: 8193 claims far more than the 4 x 4 samples present. 8193 is one past the largest side,
// and a stride of 3 is one byte short of a row of 4 samples at 8 bits.
INSTANTIATE_TEST_SUITE_P(
    Frames, Refused,
    testing::Values(BadFrame{"NoWidth", [](pdsexport::ExportFrame& f) { f.width = 0; }},
                    BadFrame{"NegativeHeight", [](pdsexport::ExportFrame& f) { f.height = -3; }},
                    BadFrame{"Wider8192", [](pdsexport::ExportFrame& f) { f.width = 8193; }},
                    BadFrame{"Taller8192", [](pdsexport::ExportFrame& f) { f.height = 8193; }},
                    BadFrame{"TwelveBits", [](pdsexport::ExportFrame& f) { f.bits = 12; }},
                    BadFrame{"NoSamples", [](pdsexport::ExportFrame& f) { f.samples = nullptr; }},
                    BadFrame{"StrideShorterThanARow",
                             [](pdsexport::ExportFrame& f) { f.stride = 3; }}),
    [](const testing::TestParamInfo<BadFrame>& info) { return info.param.name; });

// The largest side is taken: a 8192 x 1 frame is written.
TEST(Accepted, SidesOf8192) {
    TestFrame t;
    exporttest::MakeFrame(t, 8192, 1, 16, false);
    std::string error;
    EXPECT_FALSE(pdsexport::EncodePng(t.frame, &error).empty()) << error;
    EXPECT_FALSE(pdsexport::EncodeFits(t.frame, &error).empty()) << error;
}

struct LoadedCase {
    const char* name;
    int bits;
    bool isSigned;
    bool apart;                        // values kept apart from the levels
    std::vector<std::int32_t> values;  // stored values, 3 x 2
};

void PrintTo(const LoadedCase& c, std::ostream* os) {
    *os << c.name;
}

class FromLoadedFrame : public testing::TestWithParam<LoadedCase> {};

// A frame as the loader holds it reaches the writers with its stored values
// (not its display levels), in their own depth and signedness.
TEST_P(FromLoadedFrame, StoredValuesInTheirOwnType) {
    const LoadedCase& c = GetParam();
    Frame loaded;
    loaded.reset(3, 2);
    loaded.bits = c.bits;
    loaded.isSigned = c.isSigned;
    for (std::size_t i = 0; i < c.values.size(); ++i) {
        loaded.levels[i] = std::uint8_t(i * 40);  // display levels, never the stored values here
        if (c.apart) {
            // Negative values wrap to 16 bits: -1 becomes 0xFFFF and -128 becomes 0xFF80, even
            // when bits is 8. ExportFrameOf then has to bring the 8-bit case down to one byte,
            // here 0x80, which is read back below as -128.
            loaded.samples.push_back(std::uint16_t(c.values[i]));  // sign-extended patterns
        } else {
            loaded.levels[i] = std::uint8_t(c.values[i]);
        }
    }
    // The export frame holds a bare pointer to its samples, so scratch and loaded are both
    // declared in this scope and outlive f.
    std::vector<std::uint8_t> scratch;
    const pdsexport::ExportFrame f = pdsexport::ExportFrameOf(loaded, scratch);
    ASSERT_TRUE(pdsexport::CheckFrame(f, nullptr));
    EXPECT_EQ(f.width, 3);
    EXPECT_EQ(f.height, 2);
    EXPECT_EQ(f.bits, c.bits);
    EXPECT_EQ(f.isSigned, c.isSigned);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const std::uint8_t* row = pdsexport::RowStart(f, y);
            long v = 0;
            if (f.bits == 8) {
                v = f.isSigned ? long(std::int8_t(row[x])) : long(row[x]);
            } else {
                std::uint16_t u;
                // Copying two bytes avoids any alignment demand on the row pointer, and reads the
                // sample in the machine's own byte order.
                std::memcpy(&u, row + 2 * x, 2);
                v = f.isSigned ? long(std::int16_t(u)) : long(u);
            }
            EXPECT_EQ(v, c.values[std::size_t(y * 3 + x)]) << "(" << x << ", " << y << ")";
        }
    }
}

// The values sit where a wrong type would show: 128 and 32768 turn negative if read as signed, 256
// is lost if just the low byte is kept, and the negative ones come back large if the sign is
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FromLoadedFrame,
    testing::Values(LoadedCase{"Unsigned8", 8, false, false, {0, 1, 127, 128, 254, 255}},
                    LoadedCase{"Signed8", 8, true, true, {-128, -1, 0, 1, 100, 127}},
                    LoadedCase{"Unsigned16", 16, false, true, {0, 1, 255, 256, 32768, 65535}},
                    LoadedCase{"Signed16", 16, true, true, {-32768, -1, 0, 1, 256, 32767}}),
    [](const testing::TestParamInfo<LoadedCase>& info) { return info.param.name; });

// Latin-1 to UTF-8 gives what Qt gives, for every byte but NUL.
TEST(Text, Latin1ToUtf8AgreesWithQt) {
    std::string all;
    // NUL is left out because the two differ on it: Latin1ToUtf8 puts a blank or a given character
    // in its place, as the two checks after the comparison show.
    for (int b = 1; b < 256; ++b) {
        all += char(b);
    }
    EXPECT_EQ(pdsexport::Latin1ToUtf8(all),
              QString::fromLatin1(all.data(), qsizetype(all.size())).toUtf8().toStdString());
    EXPECT_EQ(pdsexport::Latin1ToUtf8(std::string("a\0b", 3)), "a b");
    EXPECT_EQ(pdsexport::Latin1ToUtf8(std::string("a\0b", 3), '?'), "a?b");
}

struct Utf8Case {
    const char* name;
    std::string utf8;
    bool latin1;
    std::string expected;
};

void PrintTo(const Utf8Case& c, std::ostream* os) {
    *os << c.name;
}

class Utf8ToLatin1 : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToLatin1, ConvertsWhatLatin1Holds) {
    const auto got = pdsexport::Utf8ToLatin1(GetParam().utf8);
    ASSERT_EQ(got.has_value(), GetParam().latin1);
    if (got) {
        EXPECT_EQ(*got, GetParam().expected);
    }
}

// Three outcomes are covered. Valid UTF-8 up to U+00FF is converted: C3 A9 gives 3 * 64 + 0x29 =
// 0xE9. Valid UTF-8 beyond it gives no value: C4 80 is U+0100, the first such character. Bytes
// that are not valid UTF-8, including overlong forms such as C0 AF for a slash, come back
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Names, Utf8ToLatin1,
    testing::Values(Utf8Case{"Ascii", "C1234567.IMQ", true, "C1234567.IMQ"},
                    Utf8Case{"TwoByteLatin1", "caf\xc3\xa9 \xc3\xbf", true, "caf\xe9 \xff"},
                    Utf8Case{"BeyondLatin1", "\xc4\x80", false, ""},
                    Utf8Case{"ThreeBytes", "a\xe2\x82\xac", false, ""},
                    Utf8Case{"FourBytes", "\xf0\x9f\x98\x80", false, ""},
                    Utf8Case{"LoneLatin1Byte", "caf\xe9", true, "caf\xe9"},
                    Utf8Case{"OverlongSlash", "\xc0\xaf", true, "\xc0\xaf"},
                    Utf8Case{"OverlongThreeBytes", "\xe0\x81\x81", true, "\xe0\x81\x81"},
                    Utf8Case{"CutSequenceAtEnd", "ab\xc3", true, "ab\xc3"},
                    Utf8Case{"BadContinuation", "\xc3(", true, "\xc3("}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return info.param.name; });

struct SplitCase {
    const char* name;
    std::string label;
    std::vector<std::pair<std::string, std::string>> lines;  // text, end
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitLines : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitLines, TextAndEndOfEachLine) {
    std::vector<std::pair<std::string, std::string>> got;
    for (const pdsexport::LabelLine& l : pdsexport::SplitLabelLines(GetParam().label)) {
        got.emplace_back(l.text, l.end);
    }
    EXPECT_EQ(got, GetParam().lines);
}

// Only LF ends a line, and a CR directly before it belongs to the end, not the text. A break at
// the very end starts no further line, so "A\nB\n" gives two lines and an empty label gives none.
// Joining each text and end gives the label back.
INSTANTIATE_TEST_SUITE_P(
    Labels, SplitLines,
    testing::Values(SplitCase{"Empty", "", {}},
                    SplitCase{"CrLf", "A\r\nB\r\n", {{"A", "\r\n"}, {"B", "\r\n"}}},
                    SplitCase{"Lf", "A\nB\n", {{"A", "\n"}, {"B", "\n"}}},
                    SplitCase{"NoFinalBreak", "A\r\nB", {{"A", "\r\n"}, {"B", ""}}},
                    SplitCase{"EmptyLines", "\r\n\n", {{"", "\r\n"}, {"", "\n"}}},
                    SplitCase{"LoneCrStaysInTheText", "A\rB\n", {{"A\rB", "\n"}}},
                    SplitCase{"CrAtTheVeryEnd", "A\r", {{"A\r", ""}}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

}  // namespace

namespace {

// The time zone for the life of a scope, put back after.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        // The old value is copied at once, since the pointer from getenv may not survive the
        // setenv call below.
        if (const char* old = std::getenv("TZ")) {
            FOld = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // A variable that was not set before is removed, not left empty. tzset has to follow again, as
    // the C library keeps the zone it last worked out.
    ~ScopedTimeZone() {
        if (FOld) {
            ::setenv("TZ", FOld->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> FOld;
};

struct TimeCase {
    const char* zone;  // POSIX TZ: "XYZ-2" is two hours east of UTC
    std::time_t time;
    const char* utc;
    const char* local;
};

TEST(WriteTimeText, UtcWhateverTheZoneLocalTimeInIt) {
    // 1700000000 is 22:13:20 UTC, so two hours east passes midnight into the next day. Time 0 has
    // to count as a given time, not as a missing one, and 951825600 falls on the leap day of 2000.
    const TimeCase cases[] = {
        {"UTC0", 1700000000, "2023-11-14 22:13:20", "2023-11-14 22:13:20"},
        {"XYZ-2", 1700000000, "2023-11-14 22:13:20", "2023-11-15 00:13:20"},
        {"XYZ+5", 1700000000, "2023-11-14 22:13:20", "2023-11-14 17:13:20"},
        {"XYZ-2", 0, "1970-01-01 00:00:00", "1970-01-01 02:00:00"},
        {"XYZ+1", 951825600, "2000-02-29 12:00:00", "2000-02-29 11:00:00"},
    };
    for (const TimeCase& c : cases) {
        // Ends with the pass, so TZ is back to its first value before the next case saves and
        // replaces it.
        const ScopedTimeZone zone(c.zone);
        pdsexport::ExportFrame frame;
        frame.time = c.time;
        const char* format = "%Y-%m-%d %H:%M:%S";
        EXPECT_EQ(pdsexport::WriteTimeText(frame, format, pdsexport::Clock::Utc), c.utc) << c.zone;
        EXPECT_EQ(pdsexport::WriteTimeText(frame, format, pdsexport::Clock::Local), c.local)
            << c.zone;
    }
}

std::string utcText(std::time_t t, const char* format) {
    char text[64];
    return std::string(text, std::strftime(text, sizeof text, format, std::gmtime(&t)));
}

TEST(WriteTimeText, NowWhenTheFrameGivesNoTime) {
    const pdsexport::ExportFrame frame;
    const char* format = "%Y-%m-%d %H:%M:%S";
    // The clock is read on both sides of the call because the second may change in between: either
    // reading is accepted, and no fixed time is expected.
    const std::time_t before = std::time(nullptr);
    const std::string said = pdsexport::WriteTimeText(frame, format, pdsexport::Clock::Utc);
    const std::time_t after = std::time(nullptr);
    EXPECT_TRUE(said == utcText(before, format) || said == utcText(after, format)) << said;
}

}  // namespace
