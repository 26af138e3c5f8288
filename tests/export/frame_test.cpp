// What every writer shares: the frames they refuse, the text conversions
// (checked against Qt's), and how a label splits into lines.
#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "exporttesting.h"
#include "fitswriter.h"
#include "pgmwriter.h"
#include "pngwriter.h"
#include "tiffwriter.h"

namespace {

using exporttest::Bytes;
using exporttest::TestFrame;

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

// Latin-1 to UTF-8 gives what Qt gives, for every byte but NUL.
TEST(Text, Latin1ToUtf8AgreesWithQt) {
    std::string all;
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
