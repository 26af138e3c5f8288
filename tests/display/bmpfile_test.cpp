// The BMP writer shared by the viewer's "Save as .bmp" and the converter:
// its byte layout for any width and colour table, and its failures.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include "bmpfile.h"
#include "greypalette.h"
#include "testimages.h"
#include "bytefields.h"
#include "testutils.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testutils::Le16;
using testutils::Le32;

// The colour count is both the length of the table and the limit for the pixel values, which run
// from 0 to colours - 1.
struct LayoutCase {
    const char* name;
    int width;
    int height;
    int colours;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class BmpLayout : public testing::TestWithParam<LayoutCase> {};

// Every byte of the file where it belongs: headers, the colour table as
// given, rows bottom-up and padded with zeros to four bytes.
TEST_P(BmpLayout, WritesHeadersTableAndPaddedRowsBottomUp) {
    const LayoutCase c = GetParam();
    // The seed depends only on the case, so a failure can be repeated with the same picture. For
    // PadThree it is 5 * 7919 + 16 = 39611.
    pdsenc::Random rng(std::uint64_t(c.width) * 7919 + std::uint64_t(c.colours));
    QImage image(c.width, c.height, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < c.colours; ++i) {
        table.append(qRgb(rng.below(256), rng.below(256), rng.below(256)));
    }
    image.setColorTable(table);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            // Keeps every index inside the table, so the colours can be compared pixel by pixel
            // later.
            image.scanLine(y)[x] = std::uint8_t(rng.below(c.colours));
        }
    }
    testutils::TempDir dir;
    const std::string path = dir.file("out.bmp");
    QString error;
    ASSERT_TRUE(WriteIndexedBmp(image, QString::fromStdString(path), &error))
        << error.toStdString();

    const Bytes bmp = testutils::readFile(path);
    // Rounds the width up to a multiple of four. A width of 5 gives (5 + 3) / 4 * 4 = 8, so three
    // padding bytes; a width of 8 stays 8.
    const std::size_t rowSize = (std::size_t(c.width) + 3) / 4 * 4;
    // The pixels follow the 14-byte file header, the 40-byte info header and four bytes for each
    // colour. With 16 colours that is 118, so the 5 by 3 image takes 118 + 3 * 8 = 142 bytes.
    const std::size_t offset = 14 + 40 + 4 * std::size_t(c.colours);
    ASSERT_EQ(bmp.size(), offset + rowSize * std::size_t(c.height));
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Le32(bmp, 2), bmp.size());
    EXPECT_EQ(Le32(bmp, 6), 0u);  // reserved
    EXPECT_EQ(Le32(bmp, 10), offset);
    EXPECT_EQ(Le32(bmp, 14), 40u);
    EXPECT_EQ(Le32(bmp, 18), std::uint32_t(c.width));
    // A positive height is what tells a BMP reader that the rows are stored bottom-up.
    EXPECT_EQ(Le32(bmp, 22), std::uint32_t(c.height));
    EXPECT_EQ(Le16(bmp, 26), 1);
    EXPECT_EQ(Le16(bmp, 28), 8);
    // Zero means uncompressed, so the data size that follows is simply the padded row size times
    // the height.
    EXPECT_EQ(Le32(bmp, 30), 0u);
    EXPECT_EQ(Le32(bmp, 34), rowSize * std::size_t(c.height));
    EXPECT_EQ(Le32(bmp, 46), std::uint32_t(c.colours));
    EXPECT_EQ(Le32(bmp, 50), 0u);
    for (int i = 0; i < c.colours; ++i) {
        const std::size_t at = 54 + 4 * std::size_t(i);
        // A table entry is stored as blue, green, red and a zero byte, the reverse of the order in
        // which qRgb() takes them.
        EXPECT_EQ(bmp[at], qBlue(table[i]));
        EXPECT_EQ(bmp[at + 1], qGreen(table[i]));
        EXPECT_EQ(bmp[at + 2], qRed(table[i]));
        EXPECT_EQ(bmp[at + 3], 0);
    }
    for (int y = 0; y < c.height; ++y) {
        // Image row 0 is the last one in the file. With three rows, y = 0 is found at stored row 2
        // and y = 2 at stored row 0.
        const std::size_t row = offset + std::size_t(c.height - 1 - y) * rowSize;
        for (int x = 0; x < c.width; ++x) {
            ASSERT_EQ(bmp[row + std::size_t(x)], image.constScanLine(y)[x]) << x << "," << y;
        }
        for (std::size_t pad = std::size_t(c.width); pad < rowSize; ++pad) {
            ASSERT_EQ(bmp[row + pad], 0) << "padding of row " << y;
        }
    }
    // Qt's own reader agrees.
    const QImage back(QString::fromStdString(path));
    // A file that Qt could not load gives a null image of size 0 by 0, so this also stops the
    // pixel loop from reading one.
    ASSERT_EQ(back.size(), image.size());
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            // pixel() returns the colour after the table lookup, so this checks indices and table
            // together, however the reader arranges its own table.
            ASSERT_EQ(back.pixel(x, y), image.pixel(x, y)) << x << "," << y;
        }
    }
}

// The widths cover each remainder modulo four, and so zero to three padding bytes. The table sizes
// include short ones, for which the pixel offset must move forward.
INSTANTIATE_TEST_SUITE_P(
    Shapes, BmpLayout,
    testing::Values(LayoutCase{"Frame", 800, 800, 256}, LayoutCase{"OnePixel", 1, 1, 2},
                    LayoutCase{"PadThree", 5, 3, 16}, LayoutCase{"PadTwo", 6, 4, 256},
                    LayoutCase{"PadOne", 7, 2, 100}, LayoutCase{"NoPad", 8, 5, 3}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(BmpFile, TheImageBitmapIsTheViewersFile) {
    QImage bitmap = MakeImageBitmap();
    // Two opposite corners get distinct values, so a picture stored upside down or mirrored would
    // put them in the wrong places.
    bitmap.scanLine(0)[0] = 200;
    bitmap.scanLine(799)[799] = 17;
    testutils::TempDir dir;
    // The error pointer may be null when the caller has no use for the reason.
    ASSERT_TRUE(WriteIndexedBmp(bitmap, QString::fromStdString(dir.file("f.bmp")), nullptr));
    const Bytes bmp = testutils::readFile(dir.file("f.bmp"));
    // 54 bytes of headers, 256 * 4 bytes of table and 800 * 800 pixels: 1078 + 640000 = 641078. A
    // width of 800 needs no padding.
    ASSERT_EQ(bmp.size(), 641078u);
    EXPECT_EQ(Le32(bmp, 10), 1078u);
    EXPECT_EQ(bmp[1078 + 799 * 800], 200);  // top-left pixel: first of the last row stored
    EXPECT_EQ(bmp[1078 + 799], 17);         // bottom-right pixel: last of the first row stored
}

struct RefusedCase {
    const char* name;
    QImage image;
};

// Images that are no 8-bit indexed image with a colour table are refused
// with a reason, and nothing is written.
TEST(BmpFile, RefusesImagesItCannotWriteAndWritesNothing) {
    QImage noTable(4, 4, QImage::Format_Indexed8);
    // Gives the pixels a defined value, so the empty colour table is the only thing that sets this
    // image apart from a writable one.
    noTable.fill(0);
    const RefusedCase cases[] = {
        {"null", QImage()},
        {"rgb", QImage(4, 4, QImage::Format_RGB32)},
        {"grey", QImage(4, 4, QImage::Format_Grayscale8)},
        {"no colour table", noTable},
    };
    testutils::TempDir dir;
    for (const RefusedCase& c : cases) {
        // Each case has a path of its own, so the existence check cannot be misled by a file from
        // another case.
        const std::string path = dir.file(std::string(c.name) + ".bmp");
        QString error;
        EXPECT_FALSE(WriteIndexedBmp(c.image, QString::fromStdString(path), &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    }
}

TEST(BmpFile, AFailedWriteGivesAReasonAndLeavesTheOldFile) {
    testutils::TempDir dir;
    QString error;
    // The directories in this path were never created, so the image is valid and it is opening the
    // file that fails.
    EXPECT_FALSE(WriteIndexedBmp(MakeImageBitmap(),
                                 QString::fromStdString(dir.file("no/such/dir/f.bmp")), &error));
    EXPECT_FALSE(error.isEmpty());

    // A refused image leaves an earlier file untouched.
    ASSERT_TRUE(testutils::writeFile(dir.file("old.bmp"), {'o', 'l', 'd'}));
    // The refusal has to come before the file is opened for writing, since opening could already
    // cut the old content to nothing.
    EXPECT_FALSE(WriteIndexedBmp(QImage(2, 2, QImage::Format_RGB32),
                                 QString::fromStdString(dir.file("old.bmp")), &error));
    EXPECT_EQ(testutils::readFile(dir.file("old.bmp")), (Bytes{'o', 'l', 'd'}));
}

}  // namespace
