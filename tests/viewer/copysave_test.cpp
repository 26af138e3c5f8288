// Copy and save through the seams: the clipboard read back, the message-box
// recorder, the save dialog answered by the test, the written file read back.
#include "viewer_testing.h"

#include "colourtable.h"
#include "messages.h"
#include "savedialog.h"

#include <QClipboard>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTabBar>
#include <QTextCursor>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

using viewer_testing::ViewerTest;

// 641078 is the 1078 bytes ahead of the pixels plus 800 * 800 pixels of one byte; a row of 800 is
// a multiple of four, so BMP adds no padding to it.
constexpr std::size_t kBmpSize = 641078;
// 54 bytes of headers and 256 colours of four bytes: 54 + 1024 = 1078.
constexpr std::size_t kPixelOffset = 1078;
constexpr std::size_t kColourTableOffset = 54;

// Each test starts with the pattern file open in FView and an empty clipboard. save() and
// selectLabel() act on FView; a test that opens a further file works on its own view directly.
class CopySaveTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        FPath = writePattern();
        FView = open(FPath);
        // The clipboard outlives the test, so what an earlier one left there must not pass for
        // this one's copy.
        QGuiApplication::clipboard()->clear();
    }

    void TearDown() override {
        // FView works on the fixture's bitmap and folder, so it goes before the base class tears
        // down.
        FView.reset();
        ViewerTest::TearDown();
    }

    // Runs SaveFileClick with the dialog answered by `answer`; the request the
    // dialog got is kept in FRequest.
    void save(std::optional<QString> answer) {
        // The hook answers in place of the dialog while it is in scope, and click() runs the whole
        // save before it returns, so answer can be taken by reference. An empty answer counts as
        // Cancel.
        ScopedSaveDialogHook hook([&](const SaveDialogRequest& request) {
            FRequest = request;
            ++FDialogs;
            return answer;
        });
        FView->controls().SaveFile->click();
    }

    // Shows the label tab with characters [from, to) selected.
    void selectLabel(int from, int to) {
        FView->controls().Tabs->setCurrentIndex(1);
        // textCursor() hands out a copy, so the selection shows only once it is set back. The
        // first setPosition drops the anchor at from, the second moves the cursor alone.
        QTextCursor cursor = FView->controls().LabelView->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        FView->controls().LabelView->setTextCursor(cursor);
    }

    QString FPath;
    std::unique_ptr<TFullResView> FView;
    SaveDialogRequest FRequest;
    int FDialogs = 0;
};

// ---- Copy ------------------------------------------------------------------

TEST_F(CopySaveTest, ImageCopyIsThePlainGreyFileDecodedAfresh) {
    // Inversion changes only the display's colour table, so the copy must come out in the file's
    // own greys while the screen keeps the inverted ones.
    FView->bInvertClick();
    FBitmap.fill(0);  // the lent bitmap is decoded again before the copy
    MessageBoxRecorder boxes;
    FView->controls().Copy->click();

    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    const QImage grey = copied.convertToFormat(QImage::Format_Grayscale8);
    EXPECT_EQ(viewer_testing::Pixels(grey), viewer_testing::PatternImage().pixels);
    EXPECT_EQ(FView->DisplayBitmap().color(0), qRgb(255, 255, 255)) << "the screen stays inverted";

    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, "The Image has been placed on the clipboard.");
    EXPECT_EQ(boxes.requests()[0].caption, "Copy");
    EXPECT_EQ(boxes.requests()[0].icon, MessageIcon::Information);
}

// The file gone since the viewer opened: the lent bitmap still holds its
// pixels from construction, and that is what is copied.
TEST_F(CopySaveTest, ImageCopyOfARemovedFileCopiesTheLentBitmap) {
    ASSERT_TRUE(QFile::remove(FPath));
    MessageBoxRecorder boxes;
    FView->CopyClick();
    const QImage grey =
        QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_Grayscale8);
    EXPECT_EQ(viewer_testing::Pixels(grey), viewer_testing::PatternImage().pixels);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, "The Image has been placed on the clipboard.");
}

// Decoded afresh on black: what the file does not supply is black in the
// copy, whatever the lent bitmap held.
TEST_F(CopySaveTest, ImageCopyOfADamagedFileIsBlackWhereTheFileEnds) {
    pdsenc::FileParts parts = pdsenc::EncodeImage(viewer_testing::PatternImage(), kLabel);
    parts.lines.resize(100);
    const std::string path = FDir.file("CUT.IMQ");
    ASSERT_TRUE(testutils::writeFile(path, pdsenc::Serialize(parts)));
    const auto view = open(QString::fromStdString(path));
    // Filled after the viewer opened: a row taken from the lent bitmap instead of a fresh decode
    // would show 201, not black.
    FBitmap.fill(201);
    MessageBoxRecorder boxes;
    view->CopyClick();
    const QImage grey =
        QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_Grayscale8);
    ASSERT_EQ(grey.size(), QSize(800, 800));
    const pdsenc::Image pattern = viewer_testing::PatternImage();
    // A sparse grid is enough. The file keeps rows 0 to 99; row 99 is the last sampled row with
    // data and 108 the first without.
    for (int y = 0; y < 800; y += 9) {
        for (int x = 0; x < 800; x += 11) {
            ASSERT_EQ(qGray(grey.pixel(x, y)), y < 100 ? pattern.at(x, y) : 0) << x << "," << y;
        }
    }
}

TEST_F(CopySaveTest, LabelCopyTakesTheSelection) {
    // Characters 4, 5 and 6 of PDS_VERSION_ID, counted from 0; the end position is exclusive.
    selectLabel(4, 7);

    MessageBoxRecorder boxes;
    FView->CopyClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "VER");
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, "The selected text has been placed on the clipboard.");
    EXPECT_EQ(boxes.requests()[0].caption, "Copy");
}

TEST_F(CopySaveTest, LabelCopyAcrossLinesKeepsTheLabelsLineEnds) {
    // The text view counts a line end as one character: 19 and 20 are S3, 21 is the line end, 22
    // to 24 are PRO. The copy turns that one into the label's two, so six selected characters
    // become seven.
    selectLabel(19, 25);
    MessageBoxRecorder boxes;
    FView->CopyClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "S3\r\nPRO");
}

TEST_F(CopySaveTest, LabelCopyWithoutSelectionTakesTheWholeLabel) {
    FView->controls().Tabs->setCurrentIndex(1);
    MessageBoxRecorder boxes;
    FView->CopyClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromLatin1("PDS_VERSION_ID = PDS3\r\nPRODUCT_ID = \"PIC00042\"\r\n"
                                  "NOTE = \"caf\xE9\"\r\n"));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, "The whole text has been placed on the clipboard.");
}

TEST_F(CopySaveTest, EmptyLabelCopiesAnEmptyText) {
    const auto view = open(writeImage("EMPTY.IMQ", viewer_testing::PatternImage(), {}));
    // Something to be overwritten: a copy that skipped an empty label would leave it there.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    view->controls().Tabs->setCurrentIndex(1);
    MessageBoxRecorder boxes;
    view->CopyClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, "The whole text has been placed on the clipboard.");
}

TEST_F(CopySaveTest, CopyStopsTheCycleKeepingItsColours) {
    FView->StraightCycle1Click();
    // Called directly, so the tick does not depend on the timer's clock; it makes the colours
    // differ from those the file opened with.
    FView->CyclerTimer();
    const QList<QRgb> shown = FView->DisplayBitmap().colorTable();
    MessageBoxRecorder boxes;
    FView->CopyClick();
    EXPECT_FALSE(FView->controls().Cycler->isActive());
    EXPECT_FALSE(FView->controls().StopCycle->isEnabled());
    EXPECT_EQ(FView->DisplayBitmap().colorTable(), shown);
}

// ---- Save ------------------------------------------------------------------

TEST_F(CopySaveTest, DialogIsTheBitmapSaveDialog) {
    save(std::nullopt);
    ASSERT_EQ(FDialogs, 1);
    EXPECT_EQ(FRequest.title, "Save As Bitmap...");
    EXPECT_EQ(FRequest.filter, "Windows Bitmaps (*.bmp)");
    EXPECT_EQ(FRequest.defaultSuffix, "bmp");
    EXPECT_TRUE(FRequest.overwritePrompt);
    EXPECT_TRUE(FRequest.pathMustExist);
    EXPECT_TRUE(FRequest.enableSizing);
}

struct NameCase {
    const char* name;
    const char* outputDir;  // null: the setting is absent
    const char* proposed;   // "<dir>" stands for the shown file's folder
};

// GoogleTest finds this through the argument's namespace, so it must stay beside NameCase; without
// it a failure would print the struct's raw bytes.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.name;
}

// CopySaveTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second testing::Test.
class ProposedNameTest : public CopySaveTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ProposedNameTest, FolderAndNameWithoutExtension) {
    // FView is already open here, so the setting counts only if it is read after the viewer was
    // built. Null and empty both end in the shown file's folder, but only null leaves the setting
    // unwritten.
    if (GetParam().outputDir != nullptr) {
        RegIni->WriteString(QStringLiteral("General"), QStringLiteral("OutputDir"),
                            QString::fromLatin1(GetParam().outputDir));
    }
    save(std::nullopt);
    EXPECT_EQ(FRequest.fileName,
              QString::fromLatin1(GetParam().proposed).replace(QStringLiteral("<dir>"), folder()));
}

INSTANTIATE_TEST_SUITE_P(
    Names, ProposedNameTest,
    ::testing::Values(NameCase{"Absent", nullptr, "<dir>/PIC00042"},
                      NameCase{"Empty", "", "<dir>/PIC00042"},
                      NameCase{"WithoutSeparator", "/srv/out", "/srv/out/PIC00042"},
                      NameCase{"WithSeparator", "/srv/out/", "/srv/out/PIC00042"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// Qt takes [*] in a window title as the place of its modified mark, so a name read back from the
// caption could lose it.
TEST_F(CopySaveTest, TheProposedNameComesFromThePathNotTheCaption) {
    const auto view = open(writePattern("T[*]1.IMQ"));
    // save() clicks the button of FView, so this second view needs its own hook.
    ScopedSaveDialogHook hook([&](const SaveDialogRequest& request) {
        FRequest = request;
        return std::nullopt;
    });
    view->SaveFileClick();
    EXPECT_EQ(FRequest.fileName, folder() + QStringLiteral("/T[*]1"));
}

// A name that ends in a dot has no extension: the default one is added,
// without a second dot.
TEST_F(CopySaveTest, ANameEndingInADotGetsTheExtensionOnce) {
    // The first two names both end as trail.bmp, the second save replacing the first, so three
    // saves leave two new files. The hook bypasses the real dialog, so the extension is not
    // QFileDialog's doing.
    for (const char* typed : {"/trail.", "/trail..", "/plain"}) {
        save(folder() + QLatin1String(typed));
    }
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files),
              (QStringList{"PIC00042.IMQ", "plain.bmp", "trail.bmp"}));
}

std::vector<std::uint8_t> ReadBmp(const QString& path) {
    return testutils::readFile(path.toStdString());
}

// Gives the four bytes of a colour as stored: blue, green, red and a reserved one. Entry 100
// starts at 54 + 400 = 454. Nothing here checks the bounds, so the caller asserts the file's size
// first.
std::array<std::uint8_t, 4> BmpColour(const std::vector<std::uint8_t>& bmp, int index) {
    const std::size_t at = kColourTableOffset + 4 * static_cast<std::size_t>(index);
    return {bmp[at], bmp[at + 1], bmp[at + 2], bmp[at + 3]};
}

// Rows are stored bottom-up.
std::vector<std::uint8_t> BmpPixels(const std::vector<std::uint8_t>& bmp) {
    std::vector<std::uint8_t> pixels;
    // Counting the stored rows down from 799 puts the top of the picture first, the order of the
    // pattern's pixels. Stored row 799 starts at 1078 + 800 * 799 = 640278.
    for (int y = 799; y >= 0; --y) {
        const auto row = bmp.begin() + static_cast<std::ptrdiff_t>(kPixelOffset + 800 * y);
        pixels.insert(pixels.end(), row, row + 800);
    }
    return pixels;
}

// The curve goes into the file's colour table alone: entry 100 becomes 200, entries from 128 up
// are white, and the pixel bytes stay those of the pattern.
TEST_F(CopySaveTest, SaveAfterDarkWritesTheCurveAndTheFilesPixels) {
    FView->SensitivetoDark1Click();
    MessageBoxRecorder boxes;
    save(folder() + QStringLiteral("/PIC00042"));

    const QString written = folder() + QStringLiteral("/PIC00042.bmp");
    const std::vector<std::uint8_t> bmp = ReadBmp(written);
    ASSERT_EQ(bmp.size(), kBmpSize) << "the default extension is added";
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(BmpColour(bmp, 100), (std::array<std::uint8_t, 4>{200, 200, 200, 0}));
    EXPECT_EQ(BmpColour(bmp, 64), (std::array<std::uint8_t, 4>{128, 128, 128, 0}));
    for (int i = 128; i < 256; ++i) {
        ASSERT_EQ(BmpColour(bmp, i), (std::array<std::uint8_t, 4>{255, 255, 255, 0})) << i;
    }
    EXPECT_EQ(BmpPixels(bmp), viewer_testing::PatternImage().pixels);
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(CopySaveTest, SaveDuringACycleStopsItAndWritesTheLastTick) {
    FView->StraightCycle1Click();
    for (int i = 0; i < 3; ++i) {
        FView->CyclerTimer();
    }
    save(folder() + QStringLiteral("/cycled.bmp"));
    EXPECT_FALSE(FView->controls().Cycler->isActive());
    EXPECT_FALSE(FView->controls().StopCycle->isEnabled());
    const std::vector<std::uint8_t> bmp = ReadBmp(folder() + QStringLiteral("/cycled.bmp"));
    ASSERT_EQ(bmp.size(), kBmpSize);
    // After three ticks entry i holds (i + 3) modulo 256: 0 gives 3, and 254 gives 257, which
    // wraps to 1.
    EXPECT_EQ(BmpColour(bmp, 0), (std::array<std::uint8_t, 4>{3, 3, 3, 0}));
    EXPECT_EQ(BmpColour(bmp, 254), (std::array<std::uint8_t, 4>{1, 1, 1, 0}));
}

TEST_F(CopySaveTest, CancelWritesNothingAndSaysNothing) {
    MessageBoxRecorder boxes;
    save(std::nullopt);
    EXPECT_EQ(FDialogs, 1);
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{"PIC00042.IMQ"});
}

using viewer_testing::Unprivileged;

TEST_F(CopySaveTest, FailedWriteIsReportedAndLeavesTheOldFile) {
    const std::filesystem::path locked = FDir.path() / "locked";
    std::filesystem::create_directory(locked);
    const QString target = QString::fromStdString((locked / "old.bmp").string());
    ASSERT_TRUE(testutils::writeFile(target.toStdString(), {'o', 'l', 'd'}));
    // The folder above is opened to everybody, so the save gets as far as locked and fails there
    // rather than on the way.
    std::filesystem::permissions(FDir.path(), std::filesystem::perms::all,
                                 std::filesystem::perm_options::add);
    // Read and search but no write: without the right to write, nothing can be created, renamed or
    // removed inside locked.
    std::filesystem::permissions(
        locked,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
            std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
            std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
        std::filesystem::perm_options::replace);

    MessageBoxRecorder boxes;
    {
        // Root passes over permission bits, so the save runs under this guard; its scope ends
        // before the file is read back.
        Unprivileged user;
        save(target);
    }
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].icon, MessageIcon::Error);
    EXPECT_TRUE(boxes.requests()[0].text.contains(target))
        << boxes.requests()[0].text.toStdString();
    EXPECT_EQ(testutils::readFile(target.toStdString()),
              (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    // No half-written or temporary file may stay behind either.
    EXPECT_EQ(QDir(QString::fromStdString(locked.string())).entryList(QDir::Files),
              QStringList{"old.bmp"});
}

// The real dialog, answered by a timer inside its own loop: a name in a
// missing folder is refused with a message and the dialog stays open; a name
// without an extension gets ".bmp".
TEST_F(CopySaveTest, RealDialogRequiresAnExistingFolderAndAddsTheExtension) {
    MessageBoxRecorder boxes;
    bool stayedOpen = false;
    QString proposed;
    // Queued before the click, since SaveFileClick blocks in the dialog's own event loop; the
    // timer fires there and finds the dialog as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // fileNameEdit is the object name Qt gives the name field in its own dialog; a native one
        // has no such child.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        proposed = dialog->directory().absoluteFilePath(name->text());
        name->setText(folder() + QStringLiteral("/missing/out"));
        QTest::keyClick(name, Qt::Key_Return);
        stayedOpen = dialog->isVisible();
        name->setText(folder() + QStringLiteral("/out"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    FView->SaveFileClick();

    EXPECT_EQ(proposed, folder() + QStringLiteral("/PIC00042"));
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.requests()[0].text.contains(QStringLiteral("does not exist")));
    EXPECT_EQ(ReadBmp(folder() + QStringLiteral("/out.bmp")).size(), kBmpSize);
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("/missing")));
}

// "OutputDir" names a folder that is not there: the dialog proposes the name
// in that folder, refuses it, and saves nowhere else.
TEST_F(CopySaveTest, RealDialogKeepsAMissingOutputDirAndRefusesIt) {
    const QString missing = folder() + QStringLiteral("/missing");
    RegIni->WriteString(QStringLiteral("General"), QStringLiteral("OutputDir"), missing);
    MessageBoxRecorder boxes;
    QString shownName;
    QString shownFolder;
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        shownName = name->text();
        shownFolder = dialog->directory().absolutePath();
        QTest::keyClick(name, Qt::Key_Return);
        stayedOpen = dialog->isVisible();
        // The dialog refused the name and is still open; without reject() SaveFileClick would not
        // return.
        dialog->reject();
    });
    FView->SaveFileClick();

    // The name field holds the full path because the dialog cannot enter a folder that is not
    // there; its own folder falls back to the parent.
    EXPECT_EQ(shownName, missing + QStringLiteral("/PIC00042"));
    EXPECT_EQ(shownFolder, folder()) << "the nearest folder that exists";
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text,
              "The folder " + missing + " does not exist.\nCheck the name and try again.");
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{"PIC00042.IMQ"});
    // The working folder is searched too, as a name that lost its folder would end up there.
    EXPECT_TRUE(QDir::current().entryList({QStringLiteral("*.bmp")}, QDir::Files).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// Typed in the real dialog, "trail." saves trail.bmp; and the dialog leaves
// no file of its own in the settings folder.
TEST_F(CopySaveTest, RealDialogSavesTrailDotAsTrailBmpAndKeepsNoHistory) {
    // Listed before the dialog opens, to be compared afterwards: QFileDialog keeps its history and
    // last folder in QtProject.conf in this place.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QStringList before = QDir(config).entryList(QDir::Files);
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(folder() + QStringLiteral("/trail."));
        QTest::keyClick(name, Qt::Key_Return);
    });
    FView->SaveFileClick();
    EXPECT_EQ(ReadBmp(folder() + QStringLiteral("/trail.bmp")).size(), kBmpSize);
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("/trail..bmp")));
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("/trail.")));
    EXPECT_EQ(QDir(config).entryList(QDir::Files), before);
    EXPECT_FALSE(QFileInfo::exists(config + QStringLiteral("/QtProject.conf")));
}

TEST_F(CopySaveTest, FolderThatIsAFileIsReported) {
    MessageBoxRecorder boxes;
    // FPath is a regular file, so nothing can be created under it. The hook passes the name
    // straight on, so the refusal does not come from QFileDialog's own check of the folder.
    save(FPath + QStringLiteral("/inside.bmp"));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].icon, MessageIcon::Error);
    EXPECT_EQ(boxes.requests()[0].caption, "Save As Bitmap...");
}

}  // namespace
