// The TIFF writer, read back by libtiff (every sample, signed or not, strips
// or tiles, our deflate or libtiff's, the tags with the label) and by Qt when
// its TIFF plugin is installed.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "exporttesting.h"
#include "testutils.h"
#include "tiffwriter.h"

namespace {

using exporttest::Bytes;
using exporttest::TestFrame;

// What libtiff reads from a file.
struct TiffRead {
    // Stays empty when the file was read to the end. Tests must check it first, because after a
    // failure the other fields may still hold their zeros.
    std::string error;
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 0, samplesPerPixel = 0, sampleFormat = 0, photometric = 0, compression = 0,
                  predictor = 0;
    bool tiled = false;
    // Indexed rows[y][x]. A long holds signed and unsigned samples of 8 or 16 bits alike, so one
    // comparison serves every layout.
    std::vector<std::vector<long>> rows;
    std::string description, documentName, software, dateTime;
    // Tells a missing tag from an empty one, since tag() answers "" for both.
    bool hasDescription = false;
};

// Copies the text into a string because libtiff owns the memory behind the pointer and frees it in
// TIFFClose. An absent tag gives "".
std::string tag(TIFF* tif, ttag_t t, bool* present = nullptr) {
    const char* value = nullptr;
    const bool found = TIFFGetField(tif, t, &value) == 1 && value;
    if (present) {
        *present = found;
    }
    return found ? value : "";
}

// Takes a sample index, not a byte offset, and treats any depth other than 8 as 16 bits. The byte
// 0xFF comes out as -1 when signed and 255 when not; the cast to the narrow signed type before
// widening is what carries the sign over.
long sampleAt(const std::vector<std::uint8_t>& buffer, std::size_t i, int bits, bool isSigned) {
    if (bits == 8) {
        return isSigned ? long(std::int8_t(buffer[i])) : long(buffer[i]);
    }
    std::uint16_t v;
    // Sample i lies at bytes 2i and 2i + 1. The copy avoids reading a 16-bit value through a byte
    // pointer, and libtiff has already put the bytes in the machine's own order.
    std::memcpy(&v, buffer.data() + 2 * i, 2);
    return isSigned ? long(std::int16_t(v)) : long(v);
}

// Goes through a real file because TIFFOpen wants a path. Empty input, which is what EncodeTiff
// returns on failure, cannot be opened and so ends up as an error here too.
TiffRead readWithLibtiff(const Bytes& bytes) {
    TiffRead out;
    testutils::TempDir dir;
    const std::string path = dir.file("f.tif");
    testutils::writeFile(path, bytes);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) {
        out.error = "libtiff cannot open the file";
        return out;
    }
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &out.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &out.height);
    // The Defaulted calls fill in the TIFF default when a file leaves the tag out, such as one
    // sample per pixel or no predictor. Width, height and photometric have no default, so without
    // their tags they stay 0.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &out.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &out.samplesPerPixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &out.sampleFormat);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &out.photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &out.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &out.predictor);
    out.description = tag(tif, TIFFTAG_IMAGEDESCRIPTION, &out.hasDescription);
    out.documentName = tag(tif, TIFFTAG_DOCUMENTNAME);
    out.software = tag(tif, TIFFTAG_SOFTWARE);
    out.dateTime = tag(tif, TIFFTAG_DATETIME);
    out.tiled = TIFFIsTiled(tif);
    const bool isSigned = out.sampleFormat == SAMPLEFORMAT_INT;
    const std::size_t bytesPer = out.bits / 8;
    // Full size from the start and filled with zeros, so a row that is never read can still be
    // indexed.
    out.rows.assign(out.height, std::vector<long>(out.width));
    if (out.tiled) {
        std::uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        // The size of a whole decoded tile in bytes. Tiles at the right and bottom edges are
        // stored full size as well, so one buffer does for all of them.
        std::vector<std::uint8_t> tile(std::size_t(TIFFTileSize(tif)));
        // Steps from tile corner to tile corner. An image of 37 x 21 with 16 x 16 tiles has
        // corners at x = 0, 16, 32 and y = 0, 16, which makes six tiles.
        for (std::uint32_t ty = 0; ty < out.height; ty += th) {
            for (std::uint32_t tx = 0; tx < out.width; tx += tw) {
                if (TIFFReadTile(tif, tile.data(), tx, ty, 0, 0) < 0) {
                    out.error = "tile unreadable";
                    TIFFClose(tif);
                    return out;
                }
                // Clips edge tiles to the image, so their filling is not taken for samples. At
                // width 37 the tile starting at x = 32 gives only 5 columns.
                for (std::uint32_t y = ty; y < std::min(out.height, ty + th); ++y) {
                    for (std::uint32_t x = tx; x < std::min(out.width, tx + tw); ++x) {
                        // The step from row to row is the full tile width, even in a clipped tile.
                        // Pixel (34, 17) lies in the tile at (32, 16), at index 1 * 16 + 2 = 18.
                        out.rows[y][x] =
                            sampleAt(tile, std::size_t(y - ty) * tw + (x - tx), out.bits, isSigned);
                    }
                }
            }
        }
    } else {
        // Room for one sample per pixel. libtiff finds the strip, inflates it and undoes the
        // predictor, so the rows per strip do not matter here.
        std::vector<std::uint8_t> line(std::size_t(out.width) * bytesPer);
        for (std::uint32_t y = 0; y < out.height; ++y) {
            if (TIFFReadScanline(tif, line.data(), y, 0) < 0) {
                out.error = "row " + std::to_string(y) + " unreadable";
                // Leaves the loop instead of returning, so that the file is still closed below.
                break;
            }
            for (std::uint32_t x = 0; x < out.width; ++x) {
                out.rows[y][x] = sampleAt(line, x, out.bits, isSigned);
            }
        }
    }
    TIFFClose(tif);
    return out;
}

struct TiffCase {
    const char* name;
    int width;
    int height;
    int bits;
    bool isSigned;
    // Handed to MakeFrame. PaddedRows is the one case where it is not 0.
    int padding;
    // Empty braces in the case list mean the writer's default settings.
    pdsexport::TiffSettings settings;
};

// GoogleTest finds this by its name and argument type and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const TiffCase& c, std::ostream* os) {
    *os << c.name;
}

// With own set to false, libtiff's deflate does the packing. The file must carry the same
// compression tag either way.
pdsexport::TiffSettings strips(int rows, bool own = true, bool predictor = true) {
    pdsexport::TiffSettings s;
    s.rowsPerStrip = rows;
    s.ownDeflate = own;
    s.predictor = predictor;
    return s;
}

pdsexport::TiffSettings tiles(int side, bool own = true) {
    pdsexport::TiffSettings s;
    // Zero rows per strip is what asks for tiles, and the round trip derives the expected layout
    // from this same value.
    s.rowsPerStrip = 0;
    s.tileSide = side;
    s.ownDeflate = own;
    return s;
}

class TiffRoundTrip : public testing::TestWithParam<TiffCase> {};

TEST_P(TiffRoundTrip, LibtiffReadsEverySampleAndTag) {
    const TiffCase c = GetParam();
    TestFrame t;
    exporttest::MakeFrame(t, c.width, c.height, c.bits, c.isSigned, 9, c.padding);
    // Two lines joined by CR LF, so the description check also shows that line ends survive. The
    // text is plain ASCII, the same bytes in Latin-1 and UTF-8, so it can be compared without
    // conversion.
    t.frame.label = exporttest::JoinCrLf({"PDS_VERSION_ID = PDS3", "LINES = 3"});
    std::string error;
    const Bytes tiff = pdsexport::EncodeTiff(t.frame, c.settings, &error);
    ASSERT_FALSE(tiff.empty()) << error;

    const TiffRead r = readWithLibtiff(tiff);
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.width, std::uint32_t(c.width));
    EXPECT_EQ(r.height, std::uint32_t(c.height));
    EXPECT_EQ(r.bits, c.bits);
    EXPECT_EQ(r.samplesPerPixel, 1);
    EXPECT_EQ(r.sampleFormat, c.isSigned ? SAMPLEFORMAT_INT : SAMPLEFORMAT_UINT);
    EXPECT_EQ(r.photometric, PHOTOMETRIC_MINISBLACK);
    EXPECT_EQ(r.compression, COMPRESSION_ADOBE_DEFLATE);
    // Taken from the settings and not from a constant, so the cases with default settings are held
    // to whatever the default is.
    EXPECT_EQ(r.predictor, c.settings.predictor ? PREDICTOR_HORIZONTAL : PREDICTOR_NONE);
    EXPECT_EQ(r.tiled, c.settings.rowsPerStrip == 0);
    int wrong = 0;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            // The count goes up only on a mismatch, as && stops before it otherwise. The first
            // five are reported one by one and the total is checked after the loops, so a broken
            // layout does not flood the log.
            if (r.rows[std::size_t(y)][std::size_t(x)] != t.at(x, y) && ++wrong <= 5) {
                ADD_FAILURE() << "sample (" << x << ", " << y
                              << "): " << r.rows[std::size_t(y)][std::size_t(x)] << " instead of "
                              << t.at(x, y);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(r.description, t.frame.label);
    EXPECT_EQ(r.documentName, "C1234567.IMQ");
    EXPECT_EQ(r.software, "ORN 1.0.0.104");
}

// The sizes leave partial strips and tiles at the edges: 50 rows in strips of 7 make seven full
// strips and one of a single row, and 300 x 270 in tiles of 256 leaves 44 columns and 14 rows
// over. A strip height of 1 << 14 exceeds the image, which gives one strip. Names must be unique
// and free of blanks, as they become part of the test names.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TiffRoundTrip,
    testing::Values(TiffCase{"OnePixel", 1, 1, 8, false, 0, {}},
                    TiffCase{"OnePixel16Signed", 1, 1, 16, true, 0, {}},
                    TiffCase{"Odd3x5", 3, 5, 8, false, 0, {}},
                    TiffCase{"Wide1204", 1204, 3, 16, false, 0, {}},
                    TiffCase{"Column", 1, 300, 8, false, 0, {}},
                    TiffCase{"Signed8", 37, 70, 8, true, 0, {}},
                    TiffCase{"Signed16", 37, 70, 16, true, 0, {}},
                    TiffCase{"PaddedRows", 13, 40, 16, false, 1, {}},
                    TiffCase{"StripPerRow", 29, 9, 16, true, 0, strips(1)},
                    TiffCase{"StripsOfSeven", 29, 50, 8, false, 0, strips(7)},
                    TiffCase{"OneStrip", 29, 50, 16, false, 0, strips(1 << 14)},
                    TiffCase{"NoPredictor", 29, 50, 16, true, 0, strips(32, true, false)},
                    TiffCase{"LibtiffDeflate", 29, 50, 16, true, 0, strips(32, false)},
                    TiffCase{"LibtiffNoPredictor", 29, 50, 8, false, 0, strips(32, false, false)},
                    TiffCase{"Tiles16", 37, 21, 8, false, 0, tiles(16)},
                    TiffCase{"Tiles256Signed16", 300, 270, 16, true, 0, tiles(256)},
                    TiffCase{"LibtiffTiles", 40, 33, 16, false, 0, tiles(32, false)}),
    [](const testing::TestParamInfo<TiffCase>& info) { return info.param.name; });

class TiffLabel : public testing::TestWithParam<exporttest::LabelCase> {};

// ImageDescription holds the label as UTF-8 (what GDAL and exiftool expect),
// byte for byte once converted back, a NUL as a blank.
TEST_P(TiffLabel, ImageDescriptionHoldsTheLabel) {
    TestFrame t;
    exporttest::MakeFrame(t, 4, 4, 8, false);
    t.frame.label = GetParam().label;
    const TiffRead r = readWithLibtiff(pdsexport::EncodeTiff(t.frame));
    ASSERT_TRUE(r.error.empty()) << r.error;
    // An empty label must leave the tag out altogether, not write an empty one.
    EXPECT_EQ(r.hasDescription, !t.frame.label.empty());
    std::string expected = t.frame.label;
    // A TIFF text ends at its first NUL, so one kept inside the label would hide the rest of it.
    std::replace(expected.begin(), expected.end(), '\0', ' ');
    // The label has one byte per character and the file has UTF-8, so both are decoded before
    // comparing. The byte 0xE9 is stored as C3 A9, and both sides decode to é.
    EXPECT_EQ(QString::fromUtf8(r.description.data(), qsizetype(r.description.size())),
              QString::fromLatin1(expected.data(), qsizetype(expected.size())));
}

INSTANTIATE_TEST_SUITE_P(Labels, TiffLabel, testing::ValuesIn(exporttest::HardLabels()),
                         [](const testing::TestParamInfo<exporttest::LabelCase>& info) {
                             return std::string(info.param.name);
                         });

// DateTime is the frame's time in local time, in TIFF's own form.
TEST(TiffTags, DateTimeIsTheFramesTime) {
    TestFrame t;
    exporttest::MakeFrame(t, 2, 2, 8, false);
    const TiffRead r = readWithLibtiff(pdsexport::EncodeTiff(t.frame));
    std::tm tm{};
    ASSERT_NE(strptime(r.dateTime.c_str(), "%Y:%m:%d %H:%M:%S", &tm), nullptr) << r.dateTime;
    // Lets mktime work out whether daylight saving applied on that date. A 0 would put summer
    // times off by an hour.
    tm.tm_isdst = -1;
    EXPECT_EQ(std::mktime(&tm), *t.frame.time) << r.dateTime;
    // Four digits for the year, two for each other field, and five separators. strptime also
    // accepts fields without leading zeros and ignores text after the match, so the length is
    // checked separately.
    EXPECT_EQ(r.dateTime.size(), 19u);
}

TEST(TiffSettings, TileSidesMustBeMultiplesOf16) {
    TestFrame t;
    exporttest::MakeFrame(t, 2, 2, 8, false);
    std::string error;
    // 24 is a multiple of 8 but not of 16. A refusal must give both an empty result and a message.
    EXPECT_TRUE(pdsexport::EncodeTiff(t.frame, tiles(24), &error).empty());
    EXPECT_FALSE(error.empty());
}

// Qt reads the 8-bit files the viewer would open, when its TIFF plugin is there.
TEST(TiffQt, QImageReadsEightBitFrames) {
    if (!QImageReader::supportedImageFormats().contains("tiff")) {
        GTEST_SKIP() << "Qt's TIFF plugin is not installed (qt6-image-formats-plugins)";
    }
    TestFrame t;
    exporttest::MakeFrame(t, 33, 19, 8, false, 4);
    const Bytes tiff = pdsexport::EncodeTiff(t.frame);
    QImage image;
    ASSERT_TRUE(image.loadFromData(tiff.data(), int(tiff.size()), "TIFF"));
    ASSERT_EQ(image.size(), QSize(33, 19));
    // Whatever format the plugin chose, this gives one byte per pixel. Rows are then reached
    // through constScanLine because QImage pads them to 4 bytes: 33 pixels take 36.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < 19; ++y) {
        for (int x = 0; x < 33; ++x) {
            ASSERT_EQ(long(grey.constScanLine(y)[x]), t.at(x, y)) << "(" << x << ", " << y << ")";
        }
    }
}

}  // namespace
