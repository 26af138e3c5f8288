// The PGM writer: the layout the converter has always written, 16-bit
// samples most significant byte first, the label as comment lines on request,
// read back by Qt and (when installed) by netpbm.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <string>

#include "exporttesting.h"
#include "pgmwriter.h"
#include "testutils.h"

namespace {

using exporttest::Bytes;
using exporttest::TestFrame;

// Built from a pointer and a length so that NUL bytes survive. from + n must lie inside b, which
// is why the tests assert the file size before calling it.
std::string text(const Bytes& b, std::size_t from, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(b.data()) + from, n);
}

struct PgmCase {
    const char* name;
    int width, height, bits;
    bool isSigned;
    int padding;
};

void PrintTo(const PgmCase& c, std::ostream* os) {
    *os << c.name;
}

class PgmLayout : public testing::TestWithParam<PgmCase> {};

TEST_P(PgmLayout, HeaderThenRowsMostSignificantByteFirst) {
    const PgmCase c = GetParam();
    TestFrame t;
    exporttest::MakeFrame(t, c.width, c.height, c.bits, c.isSigned, 2, c.padding);
    // The label is set but comments are not asked for, so none of it may appear in the header
    // compared below.
    t.frame.label = "IGNORED = 1\r\n";
    const Bytes pgm = pdsexport::EncodePgm(t.frame, false);
    std::string header = "P5\n";
    if (c.isSigned) {
        header += c.bits == 8 ? "# signed samples stored plus 128\n"
                              : "# signed samples stored plus 32768\n";
    }
    header += std::to_string(c.width) + " " + std::to_string(c.height) + "\n" +
              (c.bits == 8 ? "255" : "65535") + "\n";
    const std::size_t sampleBytes = std::size_t(c.bits / 8);
    // The size leaves no room for row padding, and a wrong size stops the test before the loop
    // indexes the bytes.
    ASSERT_EQ(pgm.size(),
              header.size() + std::size_t(c.width) * std::size_t(c.height) * sampleBytes);
    EXPECT_EQ(text(pgm, 0, header.size()), header);
    // PGM samples are unsigned, so signed ones are stored moved up by half the range: at 8 bits
    // -128 becomes 0 and 127 becomes 255. The header comment above tells a reader how to undo it.
    const long shift = c.isSigned ? (c.bits == 8 ? 128 : 32768) : 0;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const std::size_t at =
                header.size() +
                (std::size_t(y) * std::size_t(c.width) + std::size_t(x)) * sampleBytes;
            // The first byte is the high one: 0x12 then 0x34 gives 0x1234.
            const long stored = c.bits == 8 ? long(pgm[at]) : long(pgm[at] << 8 | pgm[at + 1]);
            ASSERT_EQ(stored, t.at(x, y) + shift) << "(" << x << ", " << y << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PgmLayout,
    testing::Values(PgmCase{"OnePixel", 1, 1, 8, false, 0},
                    PgmCase{"Wide1204", 1204, 2, 8, false, 0}, PgmCase{"Deep", 7, 5, 16, false, 0},
                    PgmCase{"DeepPadded", 7, 5, 16, false, 3}, PgmCase{"Signed8", 7, 5, 8, true, 0},
                    PgmCase{"Signed16", 7, 5, 16, true, 0}),
    [](const testing::TestParamInfo<PgmCase>& info) { return info.param.name; });

// Every label line becomes one comment line, whatever ends it; the picture
// after the comments is unchanged, and Qt still reads it.
TEST(PgmComments, EveryLabelLineIsACommentLine) {
    TestFrame t;
    exporttest::MakeFrame(t, 6, 4, 8, false, 3);
    // A lone CR also ends a comment line, although SplitLabelLines leaves it in the text; left in
    // place, it could end the comment early for a reader and turn the rest into header data. The
    // empty line becomes "# ", the last line gets a break it lacked, and the NUL stays inside its
    // line.
    const char label[] = "A = 1\r\nB = \"two\"\nC = 3\rD = \xe9\r\n\r\nE = \"x\0y\"";
    const char comments[] = "P5\n# A = 1\n# B = \"two\"\n# C = 3\n# D = \xe9\n# \n# E = \"x\0y\"\n";
    // sizeof counts the closing NUL, so one is taken off; strlen would stop at the NUL inside E.
    t.frame.label = std::string(label, sizeof label - 1);
    const Bytes pgm = pdsexport::EncodePgm(t.frame, true);
    const std::string expectedHeader = std::string(comments, sizeof comments - 1) + "6 4\n255\n";
    ASSERT_GE(pgm.size(), expectedHeader.size());
    EXPECT_EQ(text(pgm, 0, expectedHeader.size()), expectedHeader);
    const Bytes plain = pdsexport::EncodePgm(t.frame, false);
    // 24 is 6 x 4 samples of one byte, the whole picture.
    EXPECT_TRUE(std::equal(plain.end() - 24, plain.end(), pgm.end() - 24));

    QImage image;
    ASSERT_TRUE(image.loadFromData(pgm.data(), int(pgm.size()), "PGM"));
    ASSERT_EQ(image.size(), QSize(6, 4));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(qGray(image.pixel(x, y)), t.at(x, y)) << "(" << x << ", " << y << ")";
        }
    }
}

// netpbm, the format's own tools, reads the commented 16-bit file as the
// same picture (pamtopnm rewrites it without the comments).
TEST(PgmComments, NetpbmReadsTheCommentedFile) {
    if (std::system("command -v pamtopnm >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "netpbm is not installed";
    }
    TestFrame t;
    exporttest::MakeFrame(t, 9, 7, 16, false, 5);
    t.frame.label = exporttest::HardLabels()[0].label + exporttest::HardLabels()[2].label;
    testutils::TempDir dir;
    testutils::writeFile(dir.file("in.pgm"), pdsexport::EncodePgm(t.frame, true));
    const std::string command =
        "pamtopnm '" + dir.file("in.pgm") + "' > '" + dir.file("out.pgm") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Byte equality is possible because the samples are unsigned: a plain file of signed ones
    // would carry a comment of its own, which pamtopnm drops.
    EXPECT_EQ(testutils::readFile(dir.file("out.pgm")), pdsexport::EncodePgm(t.frame, false));
}

}  // namespace
