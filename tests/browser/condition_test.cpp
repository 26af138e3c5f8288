// What a file is, where the user looks: the cells, hints and preview of
// damaged and unreadable files, pictures decoded on black so that nothing of
// an earlier file shows, and names that are not valid text.
#include "browser_testing.h"

#include "damage.h"
#include "greypalette.h"
#include "modal.h"
#include "tfullresview.h"
#include "viewerlayout.h"
#include "thumbimage.h"
#include "unprivileged.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <unistd.h>

namespace {

using browser_testing::BrowserTest;

// Colours without their alpha.
constexpr QRgb kBlue = 0x0000FF;
constexpr QRgb kAmber = 0xFFA000;
constexpr QRgb kRed = 0xFF0000;

// A level no damaged file below decodes to, so that a pixel left over from the
// file decoded before shows.
constexpr std::uint8_t kEarlierLevel = 201;

pdsenc::Bytes truncatedFile(int lines) {
    pdsenc::FileParts parts =
        pdsenc::EncodeImage(browser_testing::PositionImage(3), {"PRODUCT_ID = CUT"});
    parts.lines.resize(static_cast<std::size_t>(lines));
    return pdsenc::Serialize(parts);
}

pdsenc::Bytes noEndFile() {
    pdsenc::FileParts parts = pdsenc::EncodeImage(pdsenc::FlatImage(90), {"PRODUCT_ID = NOEND"});
    parts.endRecord = false;
    return pdsenc::Serialize(parts);
}

pdsenc::Bytes cutInsideARecord() {
    pdsenc::Bytes bytes =
        pdsenc::EncodeFile(browser_testing::PositionImage(5), {"PRODUCT_ID = HALF"});
    bytes.resize(bytes.size() / 2 + 1);
    return bytes;
}

pdsenc::Bytes randomBytes() {
    pdsenc::Random random(42);
    pdsenc::Bytes bytes(5000);
    for (std::uint8_t& b : bytes) {
        b = static_cast<std::uint8_t>(random.next());
    }
    return bytes;
}

struct DamagedCase {
    const char* name;
    std::function<pdsenc::Bytes()> make;
    const char* reason;  // a part of the reason that must be there
};

void PrintTo(const DamagedCase& c, std::ostream* out) {
    *out << c.name;
}

// The file decoded by itself onto a black bitmap: what its cell must show.
struct FreshDecode {
    QImage bitmap = MakeImageBitmap();
    DecodeReport report;
    QString label;
};

FreshDecode decodeFresh(const QString& path) {
    FreshDecode fresh;
    EXPECT_EQ(LoadPdsImage(path, &fresh.bitmap, &fresh.report), "");
    fresh.label = LabelTextString();
    return fresh;
}

QRgb frameOf(TThumbImage* thumb) {
    return thumb->grab().toImage().pixel(0, 0) & 0xFFFFFF;
}

class ConditionTest : public BrowserTest {
protected:
    // Opens the browser on an empty folder and leaves the image bitmap
    // holding a bright picture, as after decoding a sound file.
    void openAfterAnEarlierDecode() {
        folder.mkdir("aside");
        folder.image("aside/earlier.imq", kEarlierLevel);
        open();
        ASSERT_EQ(LoadPdsImage(folder.file("aside/earlier.imq"), FForm->decodeBitmap()), "");
    }

    int indexOf(const QString& name) const {
        for (int i = 0; i < FForm->list().count(); ++i) {
            if (FForm->list().at(i)->Path == folder.file(name)) {
                return i;
            }
        }
        return -1;
    }
    TThumbImage* thumb(const QString& name) const {
        const int index = indexOf(name);
        return index < 0 ? nullptr : FForm->list().at(index)->Thumb;
    }
};

class DamagedCell : public ConditionTest, public ::testing::WithParamInterface<DamagedCase> {};

// The cell shows what the file supplies on black, never the picture decoded
// before it, framed in amber, with the decoder's reason below the path.
TEST_P(DamagedCell, ShowsWhatTheFileHoldsOnBlackFramedAmberWithTheReason) {
    openAfterAnEarlierDecode();
    folder.write("damaged.imq", GetParam().make());
    const FreshDecode fresh = decodeFresh(folder.file("damaged.imq"));
    const QString summary = QString::fromStdString(DamageSummary(fresh.report));
    ASSERT_TRUE(summary.contains(QLatin1String(GetParam().reason))) << summary.toStdString();
    ASSERT_EQ(LoadPdsImage(folder.file("aside/earlier.imq"), FForm->decodeBitmap()), "");

    FForm->ScanDirectory();

    TThumbImage* cell = thumb("damaged.imq");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->State(), FileState::Damaged(summary));
    EXPECT_EQ(cell->ShownHint(), folder.file("damaged.imq") + "\ndamaged: " + summary);
    EXPECT_EQ(frameOf(cell), kAmber);
    const QImage& picture = cell->Picture();
    ASSERT_EQ(picture.size(), QSize(100, 100));
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            ASSERT_EQ(picture.pixelIndex(x, y), fresh.bitmap.pixelIndex(x * 8, y * 8))
                << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedCell,
    ::testing::Values(
        DamagedCase{"Truncated", [] { return truncatedFile(312); }, "only 312 of 800 lines"},
        DamagedCase{"NoEnd", noEndFile, "no END in the label"},
        DamagedCase{"EndsInsideARecord", cutInsideARecord, "the file ends inside a record"}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

class NotAnImageCell : public ConditionTest, public ::testing::WithParamInterface<DamagedCase> {};

// Bytes without a label from which nothing decodes, and an empty file, are
// not images: an empty red cell with the reason in its hint, and when
// selected the reason above an empty label, never the bytes as text.
TEST_P(NotAnImageCell, IsRedWithItsReasonAndNoBytesAsLabel) {
    folder.image("good.imq", 60);
    folder.write("junk.imq", GetParam().make());
    open();
    const QString reason = QLatin1String(GetParam().reason);
    TThumbImage* cell = thumb("junk.imq");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->State(), FileState::Unreadable(reason));
    EXPECT_EQ(cell->ShownHint(), folder.file("junk.imq") + "\ncannot be read: " + reason);
    EXPECT_EQ(frameOf(cell), kRed);
    EXPECT_TRUE(cell->Picture().isNull());

    FForm->PreviewClick(thumb("good.imq"));
    FForm->PreviewClick(cell);
    EXPECT_EQ(FForm->controls().PreviewDetails->toPlainText(), "");
    ASSERT_TRUE(FForm->controls().PreviewReason->isVisible());
    EXPECT_EQ(FForm->controls().PreviewReason->text(), "cannot be read: " + reason);
}

INSTANTIATE_TEST_SUITE_P(
    Files, NotAnImageCell,
    ::testing::Values(DamagedCase{"Empty", [] { return pdsenc::Bytes(); }, "empty file"},
                      DamagedCase{"RandomBytes", randomBytes, "not a PDS image"}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

TEST_F(ConditionTest, ATruncatedFilesMissingRowsAreBlack) {
    openAfterAnEarlierDecode();
    folder.write("cut.imq", truncatedFile(312));
    FForm->ScanDirectory();
    const QImage& picture = thumb("cut.imq")->Picture();
    // Row 39 samples line 312, the first one missing.
    EXPECT_NE(picture.pixelIndex(50, 38), 0);
    for (int y = 39; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            ASSERT_EQ(picture.pixelIndex(x, y), 0) << x << "," << y;
        }
    }
}

TEST_F(ConditionTest, ASoundFileIsFramedBlueWithThePathAlone) {
    folder.image("good.imq", 60);
    open();
    TThumbImage* cell = thumb("good.imq");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->State(), FileState{});
    EXPECT_EQ(cell->ShownHint(), folder.file("good.imq"));
    EXPECT_EQ(frameOf(cell), kBlue);
}

using testutils::Unprivileged;

// A file that cannot be read: an empty cell framed in red, the reason in its
// hint, and tried again at every redraw until it can be read.
TEST_F(ConditionTest, AnUnreadableFileHasAnEmptyRedCellAndIsTriedAgain) {
    namespace fs = std::filesystem;
    folder.image("locked.imq", 120);
    const fs::path locked = folder.file("locked.imq").toStdString();
    fs::permissions(folder.path().toStdString(), fs::perms::all, fs::perm_options::add);
    fs::permissions(locked, fs::perms::none);
    {
        Unprivileged user;
        open();
    }
    TThumbImage* cell = thumb("locked.imq");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->State(), FileState::Unreadable("Permission denied"));
    EXPECT_TRUE(cell->Picture().isNull());
    EXPECT_EQ(cell->ShownHint(), folder.file("locked.imq") + "\ncannot be read: Permission denied");
    const QImage shown = cell->grab().toImage();
    EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, kRed);
    EXPECT_EQ(shown.pixel(99, 99) & 0xFFFFFF, kRed);
    EXPECT_EQ(shown.pixel(50, 50), cell->palette().window().color().rgb())
        << "nothing inside the frame";

    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const QPoint place = cell->pos();
    {
        Unprivileged user;
        FForm->DrawThumbs();
    }
    EXPECT_EQ(thumb("locked.imq"), cell);
    EXPECT_EQ(cell->State(), FileState{}) << cell->State().reason.toStdString();
    EXPECT_EQ(cell->Picture().pixelIndex(50, 50), 120);
    EXPECT_EQ(frameOf(cell), kBlue);
    EXPECT_EQ(cell->pos(), place);
}

// ---- The preview ------------------------------------------------------------

class PreviewTest : public ConditionTest {
protected:
    void SetUp() override {
        ConditionTest::SetUp();
        folder.image("good.imq", 60);
        folder.write("cut.imq", truncatedFile(312));
        folder.image("gone.imq", 90);
        open();
        // The left column at its designed size, where the label's place is known.
        browser_testing::SetClientSize(*FForm, browser_testing::kDesignedClientWidth,
                                       browser_testing::kDesignedClientHeight);
    }
};

TEST_F(PreviewTest, ADamagedFileShowsItsReasonAboveItsExactLabel) {
    FForm->PreviewClick(thumb("cut.imq"));
    EXPECT_EQ(FForm->controls().PreviewDetails->toPlainText(), "PRODUCT_ID = CUT\n");
    ASSERT_TRUE(FForm->controls().PreviewReason->isVisible());
    EXPECT_EQ(FForm->controls().PreviewReason->text(), "damaged: only 312 of 800 lines");
    EXPECT_EQ(FForm->controls().PreviewReason->textFormat(), Qt::PlainText);
    // The label starts below the reason and ends where it always does.
    const QRect reason = FForm->controls().PreviewReason->geometry();
    EXPECT_EQ(reason.topLeft(), QPoint(8, 8));
    EXPECT_EQ(reason.width(), FForm->controls().PreviewDetails->width());
    EXPECT_EQ(FForm->controls().PreviewDetails->y(), reason.bottom() + 1 + 4);
    EXPECT_EQ(FForm->controls().PreviewDetails->geometry().bottom() + 1,
              FForm->controls().FullView->y() - 4);
    EXPECT_TRUE(FForm->controls().FullView->isEnabled());

    // A sound file: no reason, and the label where the design has it.
    FForm->PreviewClick(thumb("good.imq"));
    EXPECT_FALSE(FForm->controls().PreviewReason->isVisible());
    EXPECT_EQ(FForm->controls().PreviewDetails->geometry(), QRect(8, 8, 177, 176));
    EXPECT_EQ(FForm->controls().PreviewDetails->toPlainText(), "PRODUCT_ID = FLAT60\n");
}

TEST_F(PreviewTest, TheReasonStaysAboveTheLabelThroughAResize) {
    FForm->PreviewClick(thumb("cut.imq"));
    browser_testing::SetClientSize(*FForm, 800, 600);
    EXPECT_EQ(FForm->controls().PreviewReason->width(), FForm->controls().PreviewDetails->width());
    EXPECT_EQ(FForm->controls().PreviewDetails->y(),
              FForm->controls().PreviewReason->geometry().bottom() + 1 + 4);
    EXPECT_EQ(FForm->controls().PreviewDetails->geometry().bottom() + 1,
              FForm->controls().FullView->y() - 4);
}

TEST_F(PreviewTest, AFileThatCannotBeReadIsSelectedWithItsReasonAndNoLabel) {
    FForm->PreviewClick(thumb("good.imq"));
    folder.remove("gone.imq");
    FForm->PreviewClick(thumb("gone.imq"));
    EXPECT_EQ(FForm->list().selectedFile().text(), folder.file("gone.imq"));
    EXPECT_EQ(FForm->controls().PreviewDetails->toPlainText(), "") << "no label of another file";
    ASSERT_TRUE(FForm->controls().PreviewReason->isVisible());
    EXPECT_EQ(FForm->controls().PreviewReason->text(), "cannot be read: no such file");
    EXPECT_TRUE(FForm->controls().FullView->isEnabled()) << "kept from the earlier selection";
    // The mark is on its cell.
    EXPECT_EQ(FForm->controls().ThumbHighlight->pos(), thumb("gone.imq")->pos() - QPoint(8, 8));
    EXPECT_TRUE(FForm->controls().ThumbHighlight->isVisible());
}

// What a modal viewer showed while it was open.
struct SeenViewer {
    QString fileName;
    QString label;
    int centrePixel = -1;
    QString reason;
    bool reasonShown = false;
};

SeenViewer viewerOpenedBy(const std::function<void()>& action) {
    SeenViewer seen;
    ScopedModalHook hook([&](QDialog& window) {
        auto* view = qobject_cast<TFullResView*>(&window);
        EXPECT_NE(view, nullptr);
        if (view != nullptr) {
            seen = {view->FileName(), view->controls().LabelView->toPlainText(),
                    view->DisplayBitmap().pixelIndex(400, 400),
                    view->controls().ReasonBanner->text(),
                    !view->controls().ReasonBanner->isHidden()};
        }
        return 0;
    });
    action();
    return seen;
}

TEST_F(PreviewTest, ViewOnAFileThatCannotBeReadShowsBlackAndTheReason) {
    FForm->PreviewClick(thumb("good.imq"));
    folder.remove("gone.imq");
    FForm->PreviewClick(thumb("gone.imq"));
    const SeenViewer seen = viewerOpenedBy([&] { FForm->controls().FullView->click(); });
    EXPECT_EQ(seen.fileName, folder.file("gone.imq"));
    EXPECT_EQ(seen.centrePixel, 0) << "not the picture of the file selected before";
    EXPECT_EQ(seen.label, "");
    EXPECT_TRUE(seen.reasonShown);
    EXPECT_EQ(seen.reason, "cannot be read: no such file");
}

TEST_F(PreviewTest, ADoubleClickOnADamagedFileOpensItWithItsReason) {
    const SeenViewer seen = viewerOpenedBy([&] { FForm->PreviewDblClick(thumb("cut.imq")); });
    EXPECT_EQ(seen.fileName, folder.file("cut.imq"));
    EXPECT_EQ(seen.label, "PRODUCT_ID = CUT\n");
    EXPECT_TRUE(seen.reasonShown);
    EXPECT_EQ(seen.reason, "damaged: only 312 of 800 lines");
    EXPECT_EQ(seen.centrePixel, 0) << "line 400 is missing";
}

TEST_F(PreviewTest, AScanClearsTheReason) {
    FForm->PreviewClick(thumb("cut.imq"));
    ASSERT_TRUE(FForm->controls().PreviewReason->isVisible());
    FForm->ScanDirectory();
    EXPECT_FALSE(FForm->controls().PreviewReason->isVisible());
    EXPECT_EQ(FForm->controls().PreviewDetails->geometry(), QRect(8, 8, 177, 176));
}

// ---- Names ------------------------------------------------------------------

// A name with a byte that is not valid UTF-8 (Latin-1 "é"), made by its bytes.
void writeByBytes(const browser_testing::BrowseFolder& folder, const std::string& name,
                  const pdsenc::Bytes& bytes) {
    ASSERT_TRUE(testutils::writeFile(folder.path().toStdString() + "/" + name, bytes));
}

TEST_F(ConditionTest, ANameThatIsNotValidTextIsListedDecodedAndOpenedByItsBytes) {
    writeByBytes(folder, "caf\xE9.imq", browser_testing::FlatFile(70));
    writeByBytes(folder, "caf\xE8.imq", browser_testing::FlatFile(80));
    folder.image("T[*]1.IMQ", 90);
    open();
    ASSERT_EQ(FForm->list().count(), 3);
    // Both Latin-1 names show alike; each cell is its own file's.
    std::vector<int> levels;
    for (int i = 0; i < 3; ++i) {
        const ThumbEntry* entry = FForm->list().at(i);
        ASSERT_NE(entry->Thumb, nullptr) << entry->Path.toStdString();
        EXPECT_EQ(entry->Thumb->State(), FileState{}) << entry->Path.toStdString();
        levels.push_back(entry->Thumb->Picture().pixelIndex(50, 50));
        if (entry->File.native().filename() != "T[*]1.IMQ") {
            EXPECT_EQ(entry->Path, folder.path() + QStringLiteral("/caf\uFFFD.imq"));
        }
    }
    std::sort(levels.begin(), levels.end());
    EXPECT_EQ(levels, (std::vector<int>{70, 80, 90}));

    for (int i = 0; i < 3; ++i) {
        const ThumbEntry* entry = FForm->list().at(i);
        const int level = entry->Thumb->Picture().pixelIndex(50, 50);
        const SeenViewer seen = viewerOpenedBy([&] { FForm->PreviewDblClick(entry->Thumb); });
        EXPECT_EQ(seen.fileName, entry->Path);
        EXPECT_EQ(seen.centrePixel, level);
        EXPECT_EQ(seen.label, QStringLiteral("PRODUCT_ID = FLAT%1\n").arg(level));
        EXPECT_FALSE(seen.reasonShown);
        // The selection is that very file, and its cell is marked.
        EXPECT_EQ(FForm->controls().ThumbHighlight->pos(), entry->Thumb->pos() - QPoint(8, 8));
    }
}

}  // namespace
