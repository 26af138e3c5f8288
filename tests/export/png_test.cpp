// The PNG writer, read back by libpng and by Qt: samples exact at 8 and 16
// bits for any size, the label byte for byte in its iTXt chunk, the source and
// software in tEXt chunks, every filter and deflater, and files no larger than
// netpbm's for realistic frames.
#include <gtest/gtest.h>

#include <png.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "exporttesting.h"
#include "pngwriter.h"
#include "testimages.h"
#include "testutils.h"

namespace {

using exporttest::Bytes;
using exporttest::TestFrame;

// What libpng reads from a file.
struct PngRead {
    // Empty when libpng read the file to its end. Otherwise the other members hold no more than
    // was read before the failure, so tests check this first.
    std::string error;
    png_uint_32 width = 0, height = 0;
    // -1 is no valid colour type or interlace method; grey and not interlaced are both 0, so a
    // header that was not read cannot look right.
    int depth = 0, colourType = -1, interlace = -1;
    std::vector<std::vector<unsigned>> rows;  // samples as stored
    struct Text {
        std::string text;
        int compression = 0;
        bool international = false;
    };
    // Keyed by keyword, so a second chunk with the same keyword replaces the first and count gives
    // 0 or 1.
    std::map<std::string, Text> texts;
    std::vector<std::string> chunkOrder;  // chunk types in file order
};

struct MemoryReader {
    const Bytes* bytes;
    std::size_t pos = 0;
    // libpng calls this for its input. It takes a plain function pointer, so the method is static
    // and finds its object through the pointer given to png_set_read_fn.
    static void read(png_structp png, png_bytep out, png_size_t n) {
        auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
        // png_error does not return: it jumps to the setjmp in readWithLibpng, so the copy below
        // does not run for a file that is cut short.
        if (r->pos + n > r->bytes->size()) {
            png_error(png, "read past the end");
        }
        std::memcpy(out, r->bytes->data() + r->pos, n);
        r->pos += n;
    }
};

// Called once for the texts before the pixels and once for those after, which libpng keeps in
// separate info structs. The strings are copied, as libpng frees its own in
// png_destroy_read_struct.
void collectTexts(png_structp png, png_infop info, PngRead& out) {
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(png, info, &texts, &count);
    for (int i = 0; i < count; ++i) {
        // libpng keeps the length in a different field for each kind: itxt_length for iTXt and
        // text_length for tEXt and zTXt. The compression value tells which kind it was, and the
        // wrong field would lose the text.
        const bool international = texts[i].compression == PNG_ITXT_COMPRESSION_NONE ||
                                   texts[i].compression == PNG_ITXT_COMPRESSION_zTXt;
        const std::size_t length = international ? texts[i].itxt_length : texts[i].text_length;
        out.texts[texts[i].key] = {std::string(texts[i].text, length), texts[i].compression,
                                   international};
    }
}

PngRead readWithLibpng(const Bytes& file) {
    PngRead out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_infop endInfo = png_create_info_struct(png);
    MemoryReader reader{&file};
    // libpng reports an error by jumping back here, so this stands before the first read. Either
    // way out destroys the read struct and both info structs.
    if (setjmp(png_jmpbuf(png))) {
        out.error = "libpng refused the file";
        png_destroy_read_struct(&png, &info, &endInfo);
        return out;
    }
    png_set_read_fn(png, &reader, &MemoryReader::read);
    png_read_info(png, info);
    int compression = 0, filter = 0;
    png_get_IHDR(png, info, &out.width, &out.height, &out.depth, &out.colourType, &out.interlace,
                 &compression, &filter);
    collectTexts(png, info, out);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_byte> row(rowBytes);
    for (png_uint_32 y = 0; y < out.height; ++y) {
        png_read_row(png, row.data(), nullptr);
        std::vector<unsigned> samples(out.width);
        for (png_uint_32 x = 0; x < out.width; ++x) {
            // PNG stores 16-bit samples high byte first and no swap is asked of libpng: bytes 0x01
            // and 0x2C give 300.
            samples[x] = out.depth == 16 ? unsigned(row[2 * x] << 8 | row[2 * x + 1]) : row[x];
        }
        out.rows.push_back(std::move(samples));
    }
    // Comes after exactly height rows. It reads through the end chunk, so damage behind the pixels
    // is reported as well.
    png_read_end(png, endInfo);
    collectTexts(png, endInfo, out);
    png_destroy_read_struct(&png, &info, &endInfo);
    // Chunk order, walked by hand from the lengths.
    for (std::size_t at = 8; at + 8 <= file.size();) {
        // A chunk is a four-byte length, high byte first, a four-byte type, the data and a
        // four-byte checksum, and the walk begins after the eight-byte signature. The length
        // counts the data alone, hence the 12 added: the header chunk with 13 data bytes moves at
        // from 8 to 33.
        const std::size_t length = std::size_t(file[at]) << 24 | std::size_t(file[at + 1]) << 16 |
                                   std::size_t(file[at + 2]) << 8 | file[at + 3];
        out.chunkOrder.emplace_back(reinterpret_cast<const char*>(&file[at + 4]), 4);
        at += 12 + length;
    }
    return out;
}

// The value a sample is stored as: signed ones shifted by half the range.
unsigned storedValue(const TestFrame& t, int x, int y) {
    const long v = t.at(x, y);
    if (!t.frame.isSigned) {
        return unsigned(v);
    }
    // At 8 bits -128 gives 0 and 127 gives 255; at 16 bits -1 gives 32767.
    return unsigned(v + (t.frame.bits == 8 ? 128 : 32768));
}

// The label as a PNG iTXt chunk must hold it: UTF-8, NUL bytes as blanks.
std::string expectedLabelUtf8(std::string label) {
    // NUL cannot stand in iTXt text. The label is taken by value, so the caller's frame keeps its
    // NUL bytes.
    std::replace(label.begin(), label.end(), '\0', ' ');
    return QString::fromLatin1(label.data(), qsizetype(label.size())).toUtf8().toStdString();
}

struct ShapeCase {
    const char* name;
    int width;
    int height;
    int bits;
    bool isSigned;
    int padding;
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.name;
}

class PngShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(PngShape, LibpngReadsEverySampleAndText) {
    const ShapeCase c = GetParam();
    TestFrame t;
    exporttest::MakeFrame(t, c.width, c.height, c.bits, c.isSigned, 7, c.padding);
    t.frame.label = exporttest::JoinCrLf(pdsenc::SampleLabel("SHAPE", 20));
    std::string error;
    const Bytes png = pdsexport::EncodePng(t.frame, &error);
    ASSERT_FALSE(png.empty()) << error;

    const PngRead r = readWithLibpng(png);
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.width, png_uint_32(c.width));
    EXPECT_EQ(r.height, png_uint_32(c.height));
    EXPECT_EQ(r.depth, c.bits);
    EXPECT_EQ(r.colourType, PNG_COLOR_TYPE_GRAY);
    EXPECT_EQ(r.interlace, PNG_INTERLACE_NONE);
    ASSERT_EQ(r.rows.size(), std::size_t(c.height));
    int wrong = 0;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            // wrong counts the mismatches, since the increment runs only when the samples differ.
            // The first five are reported in detail, and the total is checked after the loop, so a
            // bad 800 x 800 frame does not print 640000 failures.
            if (r.rows[std::size_t(y)][std::size_t(x)] != storedValue(t, x, y) && ++wrong <= 5) {
                ADD_FAILURE() << "sample (" << x << ", " << y
                              << "): " << r.rows[std::size_t(y)][std::size_t(x)] << " instead of "
                              << storedValue(t, x, y);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    ASSERT_TRUE(r.texts.count("Source"));
    EXPECT_EQ(r.texts.at("Source").text, "C1234567.IMQ");
    EXPECT_FALSE(r.texts.at("Source").international);
    ASSERT_TRUE(r.texts.count("Software"));
    EXPECT_EQ(r.texts.at("Software").text, "ORN 1.0.0.104");
    ASSERT_TRUE(r.texts.count(pdsexport::kPngLabelKeyword));
    // Compared without conversion, which holds for a label of ASCII characters, whose UTF-8 is the
    // same bytes. PngLabel covers the rest through expectedLabelUtf8.
    EXPECT_EQ(r.texts.at(pdsexport::kPngLabelKeyword).text, t.frame.label);
    // Signed samples are shifted, and the file says so.
    EXPECT_EQ(r.texts.count("Comment") == 1, c.isSigned);
}

// A single column has no left neighbour for the filters, and a single pixel has no upper one
// either. The padded cases check that bytes between rows do not reach the file.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PngShape,
    testing::Values(
        ShapeCase{"OnePixel8", 1, 1, 8, false, 0}, ShapeCase{"OnePixel16", 1, 1, 16, false, 0},
        ShapeCase{"Column8", 1, 300, 8, false, 0}, ShapeCase{"Odd3x5_8", 3, 5, 8, false, 0},
        ShapeCase{"Odd3x5_16", 3, 5, 16, false, 0}, ShapeCase{"Wide1204_8", 1204, 3, 8, false, 0},
        ShapeCase{"Wide1204_16", 1204, 3, 16, false, 0}, ShapeCase{"Signed8", 37, 11, 8, true, 0},
        ShapeCase{"Signed16", 37, 11, 16, true, 0}, ShapeCase{"PaddedRows8", 13, 9, 8, false, 3},
        ShapeCase{"PaddedOddRows16", 13, 9, 16, false, 1},
        ShapeCase{"Frame800_16", 800, 800, 16, false, 0}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

class PngLabel : public testing::TestWithParam<exporttest::LabelCase> {};

// The iTXt text, converted back from UTF-8 to Latin-1, is the label byte for
// byte; it is plain text up to 64 KB (so that metadata tools print it) and
// compressed above.
TEST_P(PngLabel, ITxtHoldsTheLabelAsUtf8) {
    TestFrame t;
    exporttest::MakeFrame(t, 5, 4, 8, false);
    t.frame.label = GetParam().label;
    const Bytes png = pdsexport::EncodePng(t.frame);
    const PngRead r = readWithLibpng(png);
    ASSERT_TRUE(r.error.empty()) << r.error;
    // An empty label must leave no chunk behind, not an empty one, and there is then no text to
    // check further.
    if (t.frame.label.empty()) {
        EXPECT_EQ(r.texts.count(pdsexport::kPngLabelKeyword), 0u);
        return;
    }
    ASSERT_EQ(r.texts.count(pdsexport::kPngLabelKeyword), 1u);
    const PngRead::Text& text = r.texts.at(pdsexport::kPngLabelKeyword);
    EXPECT_TRUE(text.international);
    EXPECT_EQ(text.text, expectedLabelUtf8(t.frame.label));
    // The limit applies to the UTF-8 text, not the label: 40000 bytes of 0xE9 become 80000 and are
    // compressed. A text exactly at the limit stays plain.
    const bool large = text.text.size() > pdsexport::kPngCompressLabelAbove;
    EXPECT_EQ(text.compression, large ? PNG_ITXT_COMPRESSION_zTXt : PNG_ITXT_COMPRESSION_NONE);
    // Text chunks come before the pixels.
    const auto order = r.chunkOrder;
    const auto idat = std::find(order.begin(), order.end(), "IDAT");
    const auto itxt = std::find(order.begin(), order.end(), "iTXt");
    EXPECT_LT(itxt - order.begin(), idat - order.begin());
}

INSTANTIATE_TEST_SUITE_P(Labels, PngLabel, testing::ValuesIn(exporttest::HardLabels()),
                         [](const testing::TestParamInfo<exporttest::LabelCase>& info) {
                             return std::string(info.param.name);
                         });

// Qt, the viewer's own reader, sees the same picture and the same texts.
struct QtCase {
    const char* name;
    int bits;
    QImage::Format format;
};

void PrintTo(const QtCase& c, std::ostream* os) {
    *os << c.name;
}

class PngQt : public testing::TestWithParam<QtCase> {};

TEST_P(PngQt, QImageReadsSamplesAndTexts) {
    TestFrame t;
    exporttest::MakeFrame(t, 41, 17, GetParam().bits, false, 3);
    t.frame.label = exporttest::HardLabels()[2].label;  // Latin-1 bytes
    const Bytes png = pdsexport::EncodePng(t.frame);
    QImage image;
    ASSERT_TRUE(image.loadFromData(png.data(), int(png.size()), "PNG"));
    // Fatal, because the loop reads raw scan lines: with another format the cast to quint16 would
    // misread the pixels or run past the row.
    ASSERT_EQ(image.format(), GetParam().format);
    ASSERT_EQ(image.size(), QSize(41, 17));
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 41; ++x) {
            // Qt has already put 16-bit samples in the machine's byte order, so they are read as
            // whole numbers, unlike the bytes in readWithLibpng.
            const unsigned got = GetParam().bits == 8
                                     ? image.constScanLine(y)[x]
                                     : reinterpret_cast<const quint16*>(image.constScanLine(y))[x];
            ASSERT_EQ(got, unsigned(t.at(x, y))) << "(" << x << ", " << y << ")";
        }
    }
    EXPECT_EQ(image.text(pdsexport::kPngLabelKeyword),
              QString::fromLatin1(t.frame.label.data(), qsizetype(t.frame.label.size())));
    EXPECT_EQ(image.text("Source"), "C1234567.IMQ");
    EXPECT_EQ(image.text("Software"), "ORN 1.0.0.104");
}

INSTANTIATE_TEST_SUITE_P(Depths, PngQt,
                         testing::Values(QtCase{"Grey8", 8, QImage::Format_Grayscale8},
                                         QtCase{"Grey16", 16, QImage::Format_Grayscale16}),
                         [](const testing::TestParamInfo<QtCase>& info) {
                             return info.param.name;
                         });

// A name beyond Latin-1 cannot go in tEXt: it goes, whole, in an iTXt chunk.
TEST(PngText, NameBeyondLatin1GoesInITxt) {
    TestFrame t;
    exporttest::MakeFrame(t, 2, 2, 8, false);
    t.frame.sourceName = "\xe6\x9c\xa8\xe6\x98\x9f_\xc3\xa9.IMQ";  // CJK, then a Latin-1 e-acute
    t.frame.software = "ORN caf\xc3\xa9";                          // all Latin-1 as UTF-8
    const PngRead r = readWithLibpng(pdsexport::EncodePng(t.frame));
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_TRUE(r.texts.count("Source"));
    // One character beyond Latin-1 moves the whole name to UTF-8: the e-acute in it stays C3 A9
    // and is not reduced to E9.
    EXPECT_TRUE(r.texts.at("Source").international);
    EXPECT_EQ(r.texts.at("Source").text, t.frame.sourceName);
    ASSERT_TRUE(r.texts.count("Software"));
    // The kind is chosen for each text on its own: Software stays in tEXt beside a Source in iTXt,
    // with C3 A9 stored as the single byte E9.
    EXPECT_FALSE(r.texts.at("Software").international);
    EXPECT_EQ(r.texts.at("Software").text, "ORN caf\xe9");  // tEXt holds Latin-1
}

// Every filter and every deflater gives back the samples: the benchmark's
// comparisons are between correct files.
struct SettingsCase {
    const char* name;
    pdsexport::PngSettings settings;
};

void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << c.name;
}

class PngSettingsRoundTrip : public testing::TestWithParam<SettingsCase> {};

TEST_P(PngSettingsRoundTrip, SamplesComeBack) {
    // Both depths, because PNG filters work on bytes and look back one whole pixel: one byte at 8
    // bits and two at 16.
    for (const int bits : {8, 16}) {
        TestFrame t;
        exporttest::MakeFrame(t, 203, 31, bits, false, 11);
        pdsexport::PngEncoder encoder(GetParam().settings);
        const PngRead r = readWithLibpng(encoder.encode(t.frame));
        ASSERT_TRUE(r.error.empty()) << r.error << " at " << bits << " bits";
        ASSERT_EQ(r.rows.size(), 31u);
        for (int y = 0; y < 31; ++y) {
            for (int x = 0; x < 203; ++x) {
                ASSERT_EQ(r.rows[std::size_t(y)][std::size_t(x)], unsigned(t.at(x, y)))
                    << "(" << x << ", " << y << ") at " << bits << " bits";
            }
        }
    }
}

using pdsexport::PngDeflater;
using pdsexport::PngFilter;
// Runs meets each of the six filters listed, at level 0; the other deflaters are tried with one or
// two pairs of level and filter.
INSTANTIATE_TEST_SUITE_P(
    Settings, PngSettingsRoundTrip,
    testing::Values(SettingsCase{"RunsNone", {PngDeflater::Runs, 0, PngFilter::None}},
                    SettingsCase{"RunsSub", {PngDeflater::Runs, 0, PngFilter::Sub}},
                    SettingsCase{"RunsUp", {PngDeflater::Runs, 0, PngFilter::Up}},
                    SettingsCase{"RunsAverage", {PngDeflater::Runs, 0, PngFilter::Average}},
                    SettingsCase{"RunsPaeth", {PngDeflater::Runs, 0, PngFilter::Paeth}},
                    SettingsCase{"RunsAdaptive", {PngDeflater::Runs, 0, PngFilter::Adaptive}},
                    SettingsCase{"Libdeflate1", {PngDeflater::Libdeflate, 1, PngFilter::Adaptive}},
                    SettingsCase{"Libdeflate9", {PngDeflater::Libdeflate, 9, PngFilter::Paeth}},
                    SettingsCase{"Zlib6", {PngDeflater::Zlib, 6, PngFilter::Sub}},
                    SettingsCase{"ZlibFiltered", {PngDeflater::ZlibFiltered, 4, PngFilter::Up}},
                    SettingsCase{"ZlibHuffman",
                                 {PngDeflater::ZlibHuffmanOnly, 1, PngFilter::Average}},
                    SettingsCase{"ZlibRle", {PngDeflater::ZlibRle, 1, PngFilter::Adaptive}}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

// A level the deflater does not have is refused, not written as a broken file.
TEST(PngSettingsRange, LevelOutOfRangeIsAnError) {
    TestFrame t;
    exporttest::MakeFrame(t, 3, 3, 8, false);
    // Both levels are one past the top: libdeflate ends at 12 and zlib at 9.
    for (const pdsexport::PngSettings settings :
         {pdsexport::PngSettings{pdsexport::PngDeflater::Libdeflate, 13},
          pdsexport::PngSettings{pdsexport::PngDeflater::Zlib, 10}}) {
        pdsexport::PngEncoder encoder(settings);
        std::string error;
        EXPECT_TRUE(encoder.encode(t.frame, &error).empty());
        EXPECT_FALSE(error.empty());
    }
}

// One encoder writes many files: nothing of one file leaks into the next
// (a smaller frame after a larger one, 8 bits after 16).
TEST(PngEncoderReuse, EachFileStandsAlone) {
    pdsexport::PngEncoder encoder;
    TestFrame big, small;
    // The first frame is larger in width, height and depth, and signed, so leftover rows, bytes or
    // a Comment chunk would show in the second file.
    exporttest::MakeFrame(big, 300, 40, 16, true, 1);
    exporttest::MakeFrame(small, 7, 3, 8, false, 2);
    small.frame.label = "A = 1\r\n";
    encoder.encode(big.frame);
    // Byte equality needs EncodePng to use the same settings as an encoder built without any.
    EXPECT_EQ(encoder.encode(small.frame), pdsexport::EncodePng(small.frame));
}

// Files no larger than 1.03 x what netpbm's pnmtopng writes for the same
// pixels, on realistic frames (the generator's planets, one with lines lost,
// a 16-bit planet; the benchmark's size table covers the sample volume).
struct SizeCase {
    const char* name;
    // Fills an empty TestFrame after the check for the tool, so no planet is generated if the test
    // is skipped.
    std::function<void(TestFrame&)> make;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

// The samples pointer is set last, after t.bytes has its contents, because assigning the vector
// may move its storage. t then owns the pixels, and the image may go away.
void fromImage(TestFrame& t, const pdsenc::Image& image) {
    t.bytes = image.pixels;
    t.frame = {};
    t.frame.width = image.width;
    t.frame.height = image.height;
    t.frame.bits = 8;
    t.frame.samples = t.bytes.data();
}

class PngSize : public testing::TestWithParam<SizeCase> {};

TEST_P(PngSize, NoLargerThanNetpbmWrites) {
    if (std::system("command -v pnmtopng >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "pnmtopng (Debian netpbm) is not installed";
    }
    TestFrame t;
    GetParam().make(t);
    testutils::TempDir dir;
    {
        // The block closes the stream, which flushes the file before pnmtopng opens it.
        std::ofstream pgm(dir.file("f.pgm"), std::ios::binary);
        // Written here and not by EncodePgm, so an error in that writer cannot change the
        // comparison.
        pgm << "P5\n"
            << t.frame.width << ' ' << t.frame.height << '\n'
            << (t.frame.bits == 8 ? 255 : 65535) << '\n';
        for (int y = 0; y < t.frame.height; ++y) {
            for (int x = 0; x < t.frame.width; ++x) {
                const long v = t.at(x, y);
                if (t.frame.bits == 16) {
                    // High byte first, as PGM asks: 0x1234 is written as 0x12, then 0x34.
                    pgm.put(char(v >> 8));
                }
                pgm.put(char(v & 0xFF));
            }
        }
    }
    const std::string command =
        "pnmtopng '" + dir.file("f.pgm") + "' > '" + dir.file("f.png") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::size_t netpbm = std::filesystem::file_size(dir.file("f.png"));
    const std::size_t ours = pdsexport::EncodePng(t.frame).size();
    // If netpbm writes 100000 bytes, up to 103000 pass.
    EXPECT_LE(double(ours), 1.03 * double(netpbm)) << ours << " bytes against " << netpbm;
}

INSTANTIATE_TEST_SUITE_P(
    Frames, PngSize,
    testing::Values(SizeCase{"Planet1", [](TestFrame& t) { fromImage(t, pdsenc::PlanetImage(1)); }},
                    SizeCase{"Planet2", [](TestFrame& t) { fromImage(t, pdsenc::PlanetImage(2)); }},
                    // Lines lost in transmission, filled with black, as damaged frames have them.
                    SizeCase{"PlanetWithMissingLines",
                             [](TestFrame& t) {
                                 pdsenc::Image image = pdsenc::PlanetImage(5);
                                 // Rows 300 to 519 of a picture 800 pixels wide, 220 rows or
                                 // 176000 pixels. The end is exclusive, and the picture must have
                                 // at least 520 rows.
                                 std::fill(image.pixels.begin() + 300 * 800,
                                           image.pixels.begin() + 520 * 800, 0);
                                 fromImage(t, image);
                             }},
                    SizeCase{"Planet16",
                             [](TestFrame& t) {
                                 const auto samples = pdsenc::PlanetImage16(1);
                                 // Two bytes for a sample, copied in the machine's own order. The
                                 // copy is needed because samples ends with this lambda, while the
                                 // frame is read later.
                                 t.bytes.resize(samples.size() * 2);
                                 std::memcpy(t.bytes.data(), samples.data(), t.bytes.size());
                                 t.frame = {};
                                 t.frame.width = pdsenc::kWidth;
                                 t.frame.height = pdsenc::kHeight;
                                 t.frame.bits = 16;
                                 t.frame.samples = t.bytes.data();
                             }}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

}  // namespace
