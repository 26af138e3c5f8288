// The one encoder behind the viewer's export and the converter: the format
// names it reads, and that each format reaches its own writer with the
// settings given. BMP files are read back by Qt's own reader.
#include <gtest/gtest.h>

#include <QImage>

#include <optional>
#include <string>

#include "encode.h"
#include "exporttesting.h"
#include "fitswriter.h"
#include "pgmwriter.h"
#include "pngwriter.h"
#include "tiffwriter.h"

namespace {

using exporttest::Bytes;
using exporttest::TestFrame;

// This QByteArray constructor copies the bytes, so the result stays valid when the vector passed
// in is a temporary, as it is in the dispatch test.
QByteArray asBytes(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// One name given to ParseFormat; nullopt means the name has to be refused.
struct NameCase {
    const char* name;
    std::optional<ExportFormat> format;
};

TEST(EncodeNames, EveryNameAndAliasInAnyCase) {
    // Besides aliases and mixed case, the list holds near misses: a leading dot, a trailing blank,
    // one letter too many and an empty name, none of which may be trimmed or matched by prefix.
    const NameCase cases[] = {
        {"png", ExportFormat::Png},   {"PNG", ExportFormat::Png},  {"bmp", ExportFormat::Bmp},
        {"Pgm", ExportFormat::Pgm},   {"tif", ExportFormat::Tiff}, {"TIFF", ExportFormat::Tiff},
        {"fits", ExportFormat::Fits}, {"Fit", ExportFormat::Fits}, {"fts", std::nullopt},
        {".png", std::nullopt},       {"jpg", std::nullopt},       {"", std::nullopt},
        {"pngg", std::nullopt},       {"png ", std::nullopt},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(ParseFormat(QString::fromLatin1(c.name)), c.format) << c.name;
    }
}

// Round trip between FormatExtension and ParseFormat. The dot has to be there and is cut off with
// mid(1), because ParseFormat refuses ".png".
TEST(EncodeNames, EachExtensionNamesItsOwnFormat) {
    for (const ExportFormat format : {ExportFormat::Png, ExportFormat::Bmp, ExportFormat::Pgm,
                                      ExportFormat::Tiff, ExportFormat::Fits}) {
        const QString extension = FormatExtension(format);
        ASSERT_TRUE(extension.startsWith(u'.')) << extension.toStdString();
        EXPECT_EQ(ParseFormat(extension.mid(1)), format) << extension.toStdString();
    }
}

// One frame depth and sign with the format to write it in. labelInPgm goes into the settings for
// each case, but direct() reads it for PGM alone.
struct DispatchCase {
    const char* name;
    ExportFormat format;
    int bits;
    bool isSigned;
    bool labelInPgm;
};

void PrintTo(const DispatchCase& c, std::ostream* os) {
    *os << c.name;
}

// What the format's own writer gives for the frame.
Bytes direct(const DispatchCase& c, const pdsexport::ExportFrame& frame) {
    switch (c.format) {
        case ExportFormat::Png:
            return pdsexport::EncodePng(frame);
        case ExportFormat::Tiff:
            return pdsexport::EncodeTiff(frame);
        case ExportFormat::Fits:
            return pdsexport::EncodeFits(frame);
        case ExportFormat::Pgm:
            return pdsexport::EncodePgm(frame, c.labelInPgm);
        // BMP has no writer to call here, so the result is empty. A BMP case added to the list
        // would stop at the emptiness check in the test instead of being compared.
        case ExportFormat::Bmp:
            break;
    }
    return {};
}

class EncodeDispatch : public testing::TestWithParam<DispatchCase> {};

TEST_P(EncodeDispatch, GivesWhatTheFormatsOwnWriterGives) {
    const DispatchCase c = GetParam();
    TestFrame t;
    // Three padding bytes make the stride 26 for 8 bits and 23 * 2 + 3 = 49 for 16 bits, so a
    // writer that ignores the stride reads wrong samples from the second row on.
    exporttest::MakeFrame(t, 23, 7, c.bits, c.isSigned, 5, 3);
    t.frame.label = "PDS_VERSION_ID = PDS3\r\nEND\r\n";
    const QByteArray expected = asBytes(direct(c, t.frame));
    // Without this, two empty results would count as equal and a refused frame would pass.
    ASSERT_FALSE(expected.isEmpty());

    EncodeSettings settings;
    settings.labelInPgm = c.labelInPgm;
    QString error;
    EXPECT_EQ(Encode(t.frame, c.format, &error, settings), expected) << error.toStdString();

    // A PNG encoder kept from file to file writes the same file twice.
    pdsexport::PngEncoder kept;
    // The settings hold a plain pointer, so the encoder has to outlive both calls. The second call
    // shows that what the first left in it does not change the output; for the other formats the
    // pointer must make no difference.
    settings.png = &kept;
    EXPECT_EQ(Encode(t.frame, c.format, &error, settings), expected);
    EXPECT_EQ(Encode(t.frame, c.format, &error, settings), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, EncodeDispatch,
    testing::Values(DispatchCase{"png8", ExportFormat::Png, 8, false, false},
                    DispatchCase{"png16signed", ExportFormat::Png, 16, true, false},
                    DispatchCase{"tiff16", ExportFormat::Tiff, 16, false, false},
                    DispatchCase{"fits8signed", ExportFormat::Fits, 8, true, false},
                    DispatchCase{"pgm16", ExportFormat::Pgm, 16, false, false},
                    DispatchCase{"pgmWithLabel", ExportFormat::Pgm, 8, false, true}),
    [](const testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

// padding is the count of unused bytes after each row in memory, apart from the alignment of rows
// in the file. Width 17 with padding 1 has a stride of 18 in memory but takes 20 bytes per row in
// the BMP.
struct BmpCase {
    int width, height, padding;
};

class EncodeBmp : public testing::TestWithParam<BmpCase> {};

TEST_P(EncodeBmp, LevelsReadBackThroughTheGreyTable) {
    const BmpCase c = GetParam();
    TestFrame t;
    exporttest::MakeFrame(t, c.width, c.height, 8, false, 9, c.padding);
    QString error;
    const QByteArray file = Encode(t.frame, ExportFormat::Bmp, &error);
    ASSERT_FALSE(file.isEmpty()) << error.toStdString();

    const QImage read = QImage::fromData(file, "BMP");
    ASSERT_EQ(read.size(), QSize(c.width, c.height));
    ASSERT_EQ(read.format(), QImage::Format_Indexed8);
    // With entry i equal to grey i, a pixel's index is also its level, which is why pixelIndex can
    // be compared with the sample below.
    for (int i = 0; i < read.colorCount(); ++i) {
        ASSERT_EQ(read.color(i), qRgb(i, i, i)) << i;
    }
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            ASSERT_EQ(read.pixelIndex(x, y), t.at(x, y)) << x << "," << y;
        }
    }
}

// Widths that need row padding in the file (not a multiple of 4) and frames
// whose rows are padded in memory.
INSTANTIATE_TEST_SUITE_P(Sizes, EncodeBmp,
                         testing::Values(BmpCase{1, 1, 0}, BmpCase{5, 3, 0}, BmpCase{6, 4, 2},
                                         BmpCase{32, 2, 5}, BmpCase{17, 9, 1}));

TEST(EncodeBmpRefuses, FramesThatAreNotUnsignedLevels) {
    struct Refused {
        int bits;
        bool isSigned;
    };
    // The three depth and sign pairs other than unsigned 8-bit. Each has to give no bytes and a
    // reason, since an 8-bit index into a grey table has no place for 16-bit or negative samples.
    for (const Refused r : {Refused{16, false}, Refused{16, true}, Refused{8, true}}) {
        TestFrame t;
        exporttest::MakeFrame(t, 4, 4, r.bits, r.isSigned);
        QString error;
        EXPECT_TRUE(Encode(t.frame, ExportFormat::Bmp, &error).isEmpty()) << r.bits;
        EXPECT_FALSE(error.isEmpty()) << r.bits;
    }
}

TEST(EncodeRefuses, AnEmptyFrameInEveryFormatWithAReason) {
    for (const ExportFormat format : {ExportFormat::Png, ExportFormat::Bmp, ExportFormat::Pgm,
                                      ExportFormat::Tiff, ExportFormat::Fits}) {
        // A default frame with nothing filled in; the writers have to turn it down with a message.
        const pdsexport::ExportFrame empty;
        QString error;
        EXPECT_TRUE(Encode(empty, format, &error).isEmpty())
            << FormatExtension(format).toStdString();
        EXPECT_FALSE(error.isEmpty()) << FormatExtension(format).toStdString();
    }
}

}  // namespace
