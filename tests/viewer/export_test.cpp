// Export through its seam: the dialog's request, the names it completes, and
// the files read back by other readers (Qt and the PNG chunks, libtiff,
// cfitsio) with their label and values, as stored and as shown; a failed
// export leaves nothing behind.
#include "viewer_testing.h"

#include "exportdialog.h"
#include "exportimage.h"
#include "messages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <fitsio.h>
#include <tiffio.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

using viewer_testing::ViewerTest;

// The label of the test files as the decoder gives it.
const std::string kLabelBytes =
    "PDS_VERSION_ID = PDS3\r\nPRODUCT_ID = \"PIC00042\"\r\nNOTE = \"caf\xE9\"\r\n";
const std::string kWideLabel = "PRODUCT_ID = \"WIDE\"";

// ---- Names and formats ------------------------------------------------------------

struct NameCase {
    const char* typed;
    ExportFormat filter;
    const char* written;
    ExportFormat format;
};

// Googletest finds this function by argument-dependent lookup, so it must stay in the namespace of
// NameCase. A failing case is then listed by its typed name and not as the raw bytes of the
// struct.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.typed;
}

class ExportNameTest : public ::testing::TestWithParam<NameCase> {};

// The file's extension always says what it holds.
TEST_P(ExportNameTest, CompletesTheNameAndDecidesTheFormat) {
    const NameCase& c = GetParam();
    const QString written = CompleteExportName(QString::fromLatin1(c.typed), c.filter);
    EXPECT_EQ(written, QString::fromLatin1(c.written));
    EXPECT_EQ(FormatOfName(written), c.format);
}

// The cases with extra dots check the edges: trailing dots are dropped before the extension is
// added, so "a.." gives "a.fits", and the dot in the folder "v1.2" is not taken for the start of
// an extension.
INSTANTIATE_TEST_SUITE_P(
    Names, ExportNameTest,
    ::testing::Values(
        NameCase{"/out/a", ExportFormat::Png, "/out/a.png", ExportFormat::Png},
        NameCase{"/out/a", ExportFormat::Tiff, "/out/a.tif", ExportFormat::Tiff},
        NameCase{"/out/a", ExportFormat::Fits, "/out/a.fits", ExportFormat::Fits},
        NameCase{"/out/a.", ExportFormat::Png, "/out/a.png", ExportFormat::Png},
        NameCase{"/out/a..", ExportFormat::Fits, "/out/a.fits", ExportFormat::Fits},
        // A format's own extension wins over the filter, in any case.
        NameCase{"/out/a.TIFF", ExportFormat::Png, "/out/a.TIFF", ExportFormat::Tiff},
        NameCase{"/out/a.fts", ExportFormat::Tiff, "/out/a.fts", ExportFormat::Fits},
        NameCase{"/out/a.Fit", ExportFormat::Png, "/out/a.Fit", ExportFormat::Fits},
        // Any other extension is no format: the filter's is added.
        NameCase{"/out/a.jpg", ExportFormat::Png, "/out/a.jpg.png", ExportFormat::Png},
        NameCase{"/out/v1.2/a", ExportFormat::Tiff, "/out/v1.2/a.tif", ExportFormat::Tiff}));

// ---- Reading the files back -------------------------------------------------------

// The text chunks of a PNG file: type and keyword, and the rest of the data.
std::vector<std::pair<std::string, std::string>> pngText(const std::vector<std::uint8_t>& png) {
    std::vector<std::pair<std::string, std::string>> chunks;
    // The walk starts behind the 8-byte PNG signature. A chunk has 12 bytes besides its data:
    // length, type and checksum, 4 each. IHDR with its 13 bytes of data thus puts the second chunk
    // at 8 + 12 + 13 = 33.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = std::size_t(png[at]) << 24 | std::size_t(png[at + 1]) << 16 |
                                   std::size_t(png[at + 2]) << 8 | png[at + 3];
        const std::string type(png.begin() + std::ptrdiff_t(at + 4),
                               png.begin() + std::ptrdiff_t(at + 8));
        // A length that reaches beyond the end of the file stops the walk before any data is
        // copied; the chunks found so far are still returned.
        if (at + 12 + length > png.size()) {
            break;
        }
        if (type == "tEXt" || type == "iTXt") {
            const std::string data(png.begin() + std::ptrdiff_t(at + 8),
                                   png.begin() + std::ptrdiff_t(at + 8 + length));
            // The cut is at the first NUL, which ends the keyword, so in an iTXt chunk the flag,
            // method and language bytes stay at the front of the value. Without a NUL, npos + 1
            // wraps to 0, and key and value both hold all the data.
            const auto nul = data.find('\0');
            chunks.emplace_back(type + ":" + data.substr(0, nul), data.substr(nul + 1));
        }
        at += 12 + length;
    }
    return chunks;
}

std::string chunk(const std::vector<std::pair<std::string, std::string>>& chunks,
                  const std::string& key) {
    for (const auto& [k, v] : chunks) {
        if (k == key) {
            return v;
        }
    }
    return "<missing>";
}

// A TIFF file's grey samples, its sample format and its description.
struct TiffContent {
    int width = 0, height = 0, bits = 0, format = 0;
    std::string description;
    std::vector<std::int32_t> values;
};

TiffContent readTiff(const QString& path) {
    TiffContent content;
    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "r");
    // EXPECT and the early return stand in for ASSERT, which cannot be used in a function that
    // returns a value. The caller goes on with an empty content, and its own comparisons fail as
    // well.
    EXPECT_NE(tiff, nullptr) << path.toStdString();
    if (tiff == nullptr) {
        return content;
    }
    std::uint32_t width = 0, height = 0;
    // TIFFGetField leaves its argument alone when the tag is absent, so the presets count: sample
    // format 1, unsigned integer, is what TIFF assumes for a file that does not state it.
    std::uint16_t bits = 0, format = 1;
    char* description = nullptr;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    // The pointer leads into memory that libtiff owns and frees on closing, so the text is copied
    // here, while the file is open.
    if (TIFFGetField(tiff, TIFFTAG_IMAGEDESCRIPTION, &description) == 1) {
        content.description = description;
    }
    content.width = int(width);
    content.height = int(height);
    content.bits = bits;
    content.format = format;
    std::vector<std::uint8_t> row(TIFFScanlineSize(tiff));
    for (std::uint32_t y = 0; y < height; ++y) {
        TIFFReadScanline(tiff, row.data(), y);
        for (std::uint32_t x = 0; x < width; ++x) {
            if (bits == 8) {
                // The cast carries the sign into the 32-bit value: a byte of 0xFF is added as -1
                // in format 2 and as 255 otherwise.
                content.values.push_back(format == 2 ? std::int8_t(row[x]) : row[x]);
            } else {
                std::uint16_t v;
                // Any depth other than 8 is read as 16 bits per sample. libtiff has already put
                // the bytes in the machine's order; memcpy takes them from the byte buffer without
                // breaking the aliasing rules.
                std::memcpy(&v, row.data() + 2 * x, 2);
                content.values.push_back(format == 2 ? std::int32_t(std::int16_t(v))
                                                     : std::int32_t(v));
            }
        }
    }
    TIFFClose(tiff);
    return content;
}

// A FITS file's primary image as PDS lines run (its rows are bottom-up), its
// BITPIX and its header cards.
struct FitsContent {
    int bitpix = 0;
    long width = 0, height = 0;
    std::vector<std::int32_t> values;
    std::vector<std::string> cards;
};

FitsContent readFits(const QString& path) {
    FitsContent content;
    fitsfile* fits = nullptr;
    // cfitsio takes the status in and out: once it is positive, the calls that read return at once
    // and leave it as it is. That is why they go unchecked below and one look after closing covers
    // them.
    int status = 0;
    fits_open_file(&fits, path.toLocal8Bit().constData(), READONLY, &status);
    EXPECT_EQ(status, 0) << path.toStdString();
    if (status != 0) {
        return content;
    }
    fits_get_img_type(fits, &content.bitpix, &status);
    long size[2] = {0, 0};
    fits_get_img_size(fits, 2, size, &status);
    content.width = size[0];
    content.height = size[1];
    std::vector<std::int32_t> all(static_cast<std::size_t>(size[0] * size[1]));
    // FITS counts pixels from 1, so this is the first one of the first row. TINT has cfitsio
    // convert to int whatever BITPIX is, and the null pointer for the null value turns off the
    // check for undefined pixels.
    long first[2] = {1, 1};
    fits_read_pix(fits, TINT, first, LONGLONG(all.size()), nullptr, all.data(), nullptr, &status);
    // The last row stored is the top line, so it is copied first: with 5 rows of 300, the elements
    // from 1200 to 1499 come first and those from 0 to 299 last.
    for (long y = size[1] - 1; y >= 0; --y) {
        content.values.insert(content.values.end(), all.begin() + y * size[0],
                              all.begin() + (y + 1) * size[0]);
    }
    int count = 0;
    fits_get_hdrspace(fits, &count, nullptr, &status);
    char card[FLEN_CARD];
    for (int i = 1; i <= count; ++i) {
        fits_read_record(fits, i, card, &status);
        content.cards.emplace_back(card);
    }
    fits_close_file(fits, &status);
    EXPECT_EQ(status, 0);
    return content;
}

bool hasCard(const std::vector<std::string>& cards, const std::string& start) {
    return std::any_of(cards.begin(), cards.end(),
                       [&](const std::string& c) { return c.rfind(start, 0) == 0; });
}

// ---- Through the viewer -------------------------------------------------------------

class ExportTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        // The viewer that exportAs uses unless it is given another. The base fixture has to be set
        // up first, because open and writePattern belong to it.
        FView = open(writePattern());
    }

    // Runs Export with the dialog answered; the request is kept.
    void exportAs(const QString& name, int filter, ExportValues values,
                  TFullResView* view = nullptr) {
        // The hook answers in place of the dialog while this call lasts. The request is copied
        // before the answer is returned, so FRequest shows what was proposed, not what the test
        // chose. An empty name acts as a cancelled dialog.
        ScopedExportDialogHook hook([&](const ExportDialogRequest& request) {
            FRequest = request;
            ++FDialogs;
            return std::optional<ExportDialogAnswer>({name, filter, values});
        });
        (view != nullptr ? view : FView.get())->controls().ExportFile->click();
    }

    std::vector<std::int32_t> patternValues(const GreyLevels& levels = IdentityLevels()) const {
        std::vector<std::int32_t> values;
        for (const std::uint8_t v : viewer_testing::PatternImage().pixels) {
            values.push_back(levels[v]);
        }
        return values;
    }

    std::unique_ptr<TFullResView> FView;
    ExportDialogRequest FRequest;
    int FDialogs = 0;
};

TEST_F(ExportTest, TheDialogOffersTheFormatsAndProposesTheName) {
    exportAs(QString(), 0, ExportValues::Stored);
    ASSERT_EQ(FDialogs, 1);
    EXPECT_EQ(FRequest.title, "Export");
    EXPECT_EQ(FRequest.filters, (QStringList{"PNG images (*.png)", "TIFF images (*.tif *.tiff)",
                                             "FITS images (*.fits *.fit *.fts)"}));
    EXPECT_EQ(FRequest.filter, 0);
    EXPECT_EQ(FRequest.values, ExportValues::Stored);
    EXPECT_EQ(FRequest.fileName, folder() + QStringLiteral("/PIC00042"));
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{"PIC00042.IMQ"}) << "cancelled";

    // The output folder, as Save proposes it; and the last choices again.
    RegIni->WriteString(QStringLiteral("General"), QStringLiteral("OutputDir"), folder() + "/out");
    QDir(folder()).mkdir(QStringLiteral("out"));
    exportAs(folder() + QStringLiteral("/out/x"), 2, ExportValues::Shown);
    // The 0 and Stored passed here are just this call's answer. The request, taken before it, must
    // carry the 2 and Shown chosen in the export one line up.
    exportAs(QString(), 0, ExportValues::Stored);
    EXPECT_EQ(FRequest.fileName, folder() + QStringLiteral("/out/PIC00042"));
    EXPECT_EQ(FRequest.filter, 2);
    EXPECT_EQ(FRequest.values, ExportValues::Shown);
}

TEST_F(ExportTest, PngHoldsTheStoredValuesAndTheLabel) {
    MessageBoxRecorder boxes;
    FView->SensitivetoDark1Click();  // not in the stored values
    exportAs(folder() + QStringLiteral("/stored"), 0, ExportValues::Stored);
    const QString written = folder() + QStringLiteral("/stored.png");
    const QImage png(written);
    ASSERT_EQ(png.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(viewer_testing::Pixels(png), viewer_testing::PatternImage().pixels);
    const auto chunks = pngText(testutils::readFile(written.toStdString()));
    // iTXt after the keyword: compression flag and method, empty language and
    // translated keyword; the label as UTF-8 (é as C3 A9).
    std::string utf8 = kLabelBytes;
    utf8.replace(utf8.find('\xE9'), 1, "\xC3\xA9");
    EXPECT_EQ(chunk(chunks, "iTXt:PDS3 label"), std::string("\0\0\0\0", 4) + utf8);
    EXPECT_EQ(chunk(chunks, "tEXt:Source"), "PIC00042.IMQ");
    EXPECT_EQ(chunk(chunks, "tEXt:Software").rfind("ORN 1.", 0), 0u);
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(ExportTest, ShownValuesAreTheGreyLevelsOnScreen) {
    FView->SensitivetoDark1Click();
    exportAs(folder() + QStringLiteral("/shown.tif"), 0, ExportValues::Shown);
    const TiffContent tiff = readTiff(folder() + QStringLiteral("/shown.tif"));
    EXPECT_EQ(tiff.bits, 8);
    EXPECT_EQ(tiff.format, 1);
    EXPECT_EQ(tiff.values, patternValues(DarkLevels()));
    EXPECT_EQ(tiff.description,
              std::string(kLabelBytes).replace(kLabelBytes.find('\xE9'), 1, "\xC3\xA9"));

    // Inverted on top, and as FITS.
    FView->bInvertClick();
    exportAs(folder() + QStringLiteral("/shown"), 2, ExportValues::Shown);
    GreyLevels inverted = DarkLevels();
    for (std::int32_t& level : inverted) {
        // Inverting works on the result of the dark stretch, not on the stored value: a pixel that
        // the stretch shows as 40 must be exported as 215.
        level = 255 - level;
    }
    const FitsContent fits = readFits(folder() + QStringLiteral("/shown.fits"));
    EXPECT_EQ(fits.bitpix, BYTE_IMG);
    EXPECT_EQ(fits.values, patternValues(inverted));
}

// A signed 16-bit frame keeps its values in TIFF and FITS, whatever is shown.
TEST_F(ExportTest, WideFramesKeepTheirSignedValuesWithTheLabel) {
    const auto wide =
        open(writeBytes("WIDE.IMG", viewer_testing::SignedFrameFile(300, 5, -1000, {kWideLabel})));
    wide->StretchToLimits(0, 100);
    // The values noted at the pixel checks below fit -1000 + 1000 * y + 3 * x: 3897 at (299, 4), 0
    // at (0, 1) and 51 at (17, 1). They need a sign and more than 8 bits.
    const std::vector<std::int32_t> stored = viewer_testing::SignedValues(300, 5, -1000);

    exportAs(folder() + QStringLiteral("/wide"), 1, ExportValues::Stored, wide.get());
    const TiffContent tiff = readTiff(folder() + QStringLiteral("/wide.tif"));
    EXPECT_EQ(tiff.width, 300);
    EXPECT_EQ(tiff.height, 5);
    EXPECT_EQ(tiff.bits, 16);
    EXPECT_EQ(tiff.format, 2);
    EXPECT_EQ(tiff.values, stored);
    EXPECT_NE(tiff.description.find(kWideLabel + "\r\n"), std::string::npos);

    exportAs(folder() + QStringLiteral("/wide.fits"), 0, ExportValues::Stored, wide.get());
    const FitsContent fits = readFits(folder() + QStringLiteral("/wide.fits"));
    EXPECT_EQ(fits.bitpix, SHORT_IMG);
    EXPECT_EQ(fits.values, stored);
    // A keyword longer than FITS names: a HIERARCH card; and the label's line.
    EXPECT_TRUE(hasCard(fits.cards, "HIERARCH PRODUCT_ID = 'WIDE'"));
    EXPECT_TRUE(hasCard(fits.cards, "COMMENT |" + kWideLabel));

    // As shown: 8-bit, through the stretch of 0 to 100.
    exportAs(folder() + QStringLiteral("/wideshown.png"), 0, ExportValues::Shown, wide.get());
    const QImage png(folder() + QStringLiteral("/wideshown.png"));
    ASSERT_EQ(png.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(qGray(png.pixel(0, 0)), 0);                       // -1000
    EXPECT_EQ(qGray(png.pixel(299, 4)), 255);                   // 3897
    EXPECT_EQ(qGray(png.pixel(0, 1)), 0);                       // 0
    // 51 of 100 lies near 130 of 255, hence the bounds of 100 and 160 below. pixelIndex gives an
    // index, which has to go through the colour table before it can be compared with a grey value.
    const int level = wide->DisplayBitmap().pixelIndex(17, 1);  // 51: about half of 100
    EXPECT_EQ(qGray(png.pixel(17, 1)), qGray(wide->DisplayBitmap().color(level)));
    EXPECT_GT(qGray(png.pixel(17, 1)), 100);
    EXPECT_LT(qGray(png.pixel(17, 1)), 160);
}

TEST_F(ExportTest, AFailedExportIsReportedAndLeavesNothing) {
    const std::filesystem::path locked = FDir.path() / "locked";
    std::filesystem::create_directory(locked);
    const QString old = QString::fromStdString((locked / "old.png").string());
    ASSERT_TRUE(testutils::writeFile(old.toStdString(), {'o', 'l', 'd'}));
    std::filesystem::permissions(FDir.path(), std::filesystem::perms::all,
                                 std::filesystem::perm_options::add);
    // Reading and entering stay allowed, but writing is taken from everyone, the owner included:
    // no file can be created in the folder, be it the export itself or a temporary one.
    std::filesystem::permissions(
        locked,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
            std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
        std::filesystem::perm_options::replace);
    MessageBoxRecorder boxes;
    {
        // Permission bits do not hold back a superuser, so both exports run within this scope. It
        // ends before the checks.
        viewer_testing::Unprivileged user;
        exportAs(QString::fromStdString((locked / "new").string()), 0, ExportValues::Stored);
        exportAs(old, 0, ExportValues::Stored);
    }
    ASSERT_EQ(boxes.requests().size(), 2u);
    for (const MessageBoxRequest& box : boxes.requests()) {
        EXPECT_EQ(box.icon, MessageIcon::Error);
        EXPECT_EQ(box.caption, "Export");
    }
    EXPECT_TRUE(
        boxes.requests()[0].text.contains(QString::fromStdString((locked / "new.png").string())));
    // Hidden files are listed too, so that a leftover temporary file with a leading dot would be
    // seen.
    EXPECT_EQ(QDir(QString::fromStdString(locked.string())).entryList(QDir::Files | QDir::Hidden),
              QStringList{"old.png"});
    EXPECT_EQ(testutils::readFile(old.toStdString()), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

TEST_F(ExportTest, AFileThatCannotBeReadHasNothingToExport) {
    const auto gone = open(folder() + QStringLiteral("/GONE.IMQ"));
    EXPECT_FALSE(gone->controls().ExportFile->isEnabled());
    MessageBoxRecorder boxes;
    exportAs(folder() + QStringLiteral("/x.png"), 0, ExportValues::Stored, gone.get());
    // The click above does nothing on a disabled button, so the handler is called directly as
    // well: it has to refuse by itself, without a dialog or a message.
    gone->ExportClick();
    EXPECT_EQ(FDialogs, 0);
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("/x.png")));
}

TEST_F(ExportTest, ExportStopsCycling) {
    FView->StraightCycle1Click();
    // The empty name cancels the dialog, and the cycle must be stopped all the same.
    exportAs(QString(), 0, ExportValues::Stored);
    EXPECT_FALSE(FView->controls().Cycler->isActive());
    EXPECT_FALSE(FView->controls().StopCycle->isEnabled());
}

// The real dialog, answered inside its own loop: the TIFF filter, the shown
// values, a name without an extension.
TEST_F(ExportTest, TheRealDialogChoosesFormatValuesAndName) {
    FView->SensitivetoBright1Click();
    // An ASSERT inside the lambda leaves the lambda, not the test, so this flag tells the test
    // body that the dialog and its two fields were found.
    bool found = false;
    // ExportClick blocks until the dialog closes. The timer is set before that call and fires
    // inside the dialog's event loop, where the dialog is the active modal widget and the captured
    // locals are still alive.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* values = dialog->findChild<QComboBox*>(QLatin1String(kExportValuesBox));
        // fileNameEdit is the object name Qt gives the name field in its own file dialog; a native
        // dialog has no such child.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(values, nullptr);
        ASSERT_NE(name, nullptr);
        found = true;
        EXPECT_EQ(dialog->selectedNameFilter(), "PNG images (*.png)");
        EXPECT_EQ(dialog->directory().absolutePath(), folder());
        EXPECT_EQ(name->text(), "PIC00042");
        dialog->selectNameFilter(QStringLiteral("TIFF images (*.tif *.tiff)"));
        values->setCurrentIndex(1);
        name->setText(QStringLiteral("real"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    FView->ExportClick();
    ASSERT_TRUE(found);
    const TiffContent tiff = readTiff(folder() + QStringLiteral("/real.tif"));
    EXPECT_EQ(tiff.bits, 8);
    EXPECT_EQ(tiff.values, patternValues(BrightLevels()));
}

}  // namespace
