// The browser's own controls: the directory list, the drive chooser, the
// thumbnail control, the splitters and the modal seam.
#include "browser_testing.h"

#include "directorylistbox.h"
#include "drivecombobox.h"
#include "modal.h"
#include "panels.h"
#include "thumbimage.h"

#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

namespace {

using browser_testing::BrowseFolder;
using browser_testing::BrowserTest;

// Rows are returned in display order, so comparing the result with a vector checks the sorting as
// well as the contents.
std::vector<QString> itemTexts(const QListWidget& list) {
    std::vector<QString> texts;
    for (int i = 0; i < list.count(); ++i) {
        texts.push_back(list.item(i)->text());
    }
    return texts;
}

// The folder must be built before the list: its constructor changes the current directory, and a
// new list starts there.
TEST(DirectoryList, ShowsAncestorsThenSubDirectoriesByName) {
    BrowseFolder folder;
    for (const char* name : {"beta", "Alpha", ".hidden", "gamma"}) {
        folder.mkdir(name);
    }
    // A plain file among the directories; it is missing from the expected rows because only
    // directories are listed.
    folder.image("file.imq");
    TDirectoryListBox list;
    EXPECT_EQ(list.directory(), folder.path());
    const QStringList parts = folder.path().split(u'/', Qt::SkipEmptyParts);
    std::vector<QString> expected{"/"};
    for (const QString& part : parts) {
        expected.push_back(part);
    }
    for (const char* name : {".hidden", "Alpha", "beta", "gamma"}) {
        expected.push_back(name);
    }
    EXPECT_EQ(itemTexts(list), expected);
    // The root is row 0 and each path part adds a row, so the current directory's row equals the
    // number of parts: for /tmp/x the rows are /, tmp and x, and row 2 is current.
    EXPECT_EQ(list.currentRow(), static_cast<int>(parts.size()));
}

TEST(DirectoryList, ActivatingAnEntryMovesThereAndReportsOnce) {
    BrowseFolder folder;
    folder.mkdir("sub");
    TDirectoryListBox list;
    QSignalSpy changes(&list, &TDirectoryListBox::directoryChanged);
    // Subdirectories follow the ancestors and there is just one, so it is the last row.
    QListWidgetItem* sub = list.item(list.count() - 1);
    ASSERT_EQ(sub->text(), "sub");
    emit list.itemActivated(sub);
    EXPECT_EQ(list.directory(), folder.file("sub"));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].toString(), folder.file("sub"));
    // None of these three calls may move the list or emit: a trailing slash names the directory
    // already shown, a missing path is refused, and so is a plain file. The count therefore stays
    // at the 1 from the activation.
    list.setDirectory(folder.file("sub/"));  // the same directory
    list.setDirectory(folder.file("nothing"));
    folder.image("file.imq");
    list.setDirectory(folder.file("file.imq"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(list.directory(), folder.file("sub"));
    // The parent is an ancestor entry.
    emit list.itemActivated(list.item(list.count() - 2));
    // The directory sub has nothing below it, so its own entry was the last row and its parent's
    // the one before.
    EXPECT_EQ(list.directory(), folder.path());
    list.setDirectory("/");
    EXPECT_EQ(list.directory(), "/");
    EXPECT_EQ(itemTexts(list).front(), "/");
}

// An entry whose directory went away after the list was filled: the user is
// told, as the application tells errors, and the list shows what is there.
TEST(DirectoryList, AVanishedEntryIsReportedAndTheListRefreshed) {
    BrowseFolder folder;
    folder.mkdir("sub");
    folder.mkdir("keep");
    TDirectoryListBox list;
    QSignalSpy changes(&list, &TDirectoryListBox::directoryChanged);
    // value(0) gives a null pointer when nothing matches, which the next check turns into a
    // failure instead of a crash.
    QListWidgetItem* sub = list.findItems("sub", Qt::MatchExactly).value(0);
    ASSERT_NE(sub, nullptr);
    // Removed only after the list was filled, so that its row is stale when activated.
    ASSERT_TRUE(QDir(folder.path()).rmdir("sub"));

    MessageBoxRecorder boxes;
    // Return activates the current item of the focused list, so both have to be set first. This
    // takes the keyboard's path instead of emitting the signal directly.
    list.setCurrentItem(sub);
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Return);

    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].caption, "ORN");
    EXPECT_EQ(boxes.requests()[0].icon, MessageIcon::Error);
    EXPECT_EQ(boxes.requests()[0].text,
              "The directory " + folder.file("sub") + " does not exist any more.");
    EXPECT_EQ(list.directory(), folder.path());
    EXPECT_EQ(changes.count(), 0);
    // The list has been refilled, so rows are looked up again by text; the item pointer from
    // before must not be used any more.
    EXPECT_TRUE(list.findItems("sub", Qt::MatchExactly).isEmpty());
    EXPECT_FALSE(list.findItems("keep", Qt::MatchExactly).isEmpty());
}

// The directory shown is gone itself: the list moves to the nearest one left.
TEST(DirectoryList, AVanishedCurrentDirectoryMovesToItsNearestAncestor) {
    BrowseFolder folder;
    folder.mkdir("a/b");
    TDirectoryListBox list;
    list.setDirectory(folder.file("a/b"));
    // The list stands in a/b, so this row is the entry of the current directory itself, not of a
    // subdirectory.
    QListWidgetItem* child = list.findItems("b", Qt::MatchExactly).value(0);
    ASSERT_NE(child, nullptr);
    // The inner directory goes first, since rmdir removes only empty ones. With both gone, the
    // folder is the nearest ancestor left.
    ASSERT_TRUE(QDir(folder.path()).rmdir("a/b"));
    ASSERT_TRUE(QDir(folder.path()).rmdir("a"));

    MessageBoxRecorder boxes;
    // Attached after the move into a/b, so that only the fallback to the ancestor is counted.
    QSignalSpy changes(&list, &TDirectoryListBox::directoryChanged);
    emit list.itemActivated(child);
    EXPECT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(list.directory(), folder.path());
    ASSERT_EQ(changes.count(), 1);
}

TEST(DriveList, ListsTheRootAndMovesTheDirectoryListThere) {
    BrowseFolder folder;
    TDirectoryListBox dirs;
    TDriveComboBox drives;
    drives.setDirList(&dirs);
    ASSERT_GE(drives.findData(QStringLiteral("/")), 0);
    // Checked separately because every path starts with an empty string, so the prefix check below
    // would pass without a drive.
    EXPECT_FALSE(drives.drive().isEmpty());
    EXPECT_TRUE(folder.path().startsWith(drives.drive()));
    QSignalSpy changes(&dirs, &TDirectoryListBox::directoryChanged);
    const int root = drives.findData(QStringLiteral("/"));
    // Qt emits activated only for a user's choice, not when code sets the index, so emitting it
    // stands for picking the row.
    emit drives.activated(root);
    EXPECT_EQ(dirs.directory(), "/");
    // Exactly one change: the chooser and the list must not set each other off again.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(drives.currentIndex(), root);
}

TEST(ThumbImage, AClickAndADoubleClickAsThePlatformReportsThem) {
    TThumbImage thumb(nullptr);
    thumb.resize(100, 100);
    QSignalSpy clicks(&thumb, &TThumbImage::clicked);
    QSignalSpy doubles(&thumb, &TThumbImage::doubleClicked);
    const QPointF at(30, 30);
    // Qt reports a double click as press, release, double click, release; the second press arrives
    // as the double click event. The button state excludes the left button on a release, as Qt
    // delivers it.
    auto send = [&](QEvent::Type type) {
        QMouseEvent event(type, at, thumb.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&thumb, &event);
    };
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    send(QEvent::MouseButtonDblClick);
    send(QEvent::MouseButtonRelease);
    // Two releases inside the control but one click: the release that ends the double click must
    // not count as another.
    EXPECT_EQ(clicks.count(), 1);
    ASSERT_EQ(doubles.count(), 1);
    EXPECT_EQ(doubles[0][0].value<QObject*>(), &thumb);
    // A press that is let go outside is no click.
    send(QEvent::MouseButtonPress);
    // The control is 100 wide, so x = 150 lies outside it. The event is still sent to the control,
    // as a widget that took the press also receives its release.
    QMouseEvent away(QEvent::MouseButtonRelease, QPointF(150, 30),
                     thumb.mapToGlobal(QPointF(150, 30)), Qt::LeftButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&thumb, &away);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(ThumbImage, TheHintIsShownAsPlainText) {
    TThumbImage thumb(nullptr);
    thumb.resize(100, 100);
    thumb.show();
    const QString path = "/data/<b>bold</b> & co.imq";
    thumb.setHint(path);
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), thumb.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&thumb, &help);
    const QString shown = QToolTip::text();
    EXPECT_EQ(shown, PlainTextHint(path));
    EXPECT_FALSE(shown.contains("<b>"));
    // Reading the hint back as rich text must give the exact path, which shows that the escaping
    // of the tags and the ampersand loses nothing.
    QTextDocument rendered;
    rendered.setHtml(shown);
    EXPECT_EQ(rendered.toPlainText(), path);
    // The tool tip is shared by the whole process, so it is hidden before the next test.
    QToolTip::hideText();
}

TEST(ThumbImage, ALongHintStaysOnOneLine) {
    QLabel label;  // as the tool tip lays it out: rich text, word-wrapped
    label.setWordWrap(true);
    // The path has hyphens where a wrapping label could break it; a height of one font line shows
    // that it did not.
    label.setText(PlainTextHint("/work/main/build-browser/samples/a-rather-long-name/ICE09.IMQ"));
    EXPECT_EQ(label.sizeHint().height(), label.fontMetrics().height());
}

TEST_F(BrowserTest, DraggingASplitterResizesTheColumnAndRelaysOut) {
    for (int i = 0; i < 6; ++i) {
        folder.image(QStringLiteral("%1.imq").arg(i));
    }
    TOrvanelPreview& form = open();
    // The grid was sized by its panel in open(); the fixed heights below need the whole client
    // area at 688 x 468 instead.
    browser_testing::SetClientSize(form, browser_testing::kDesignedClientWidth,
                                   browser_testing::kDesignedClientHeight);
    ASSERT_EQ(form.columns(), 4);
    const QPoint grip(1, 100);
    QTest::mousePress(form.controls().Splitter1, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(form.controls().Splitter1, grip + QPoint(60, 0));
    // The point is local to the splitter, which the move has already shifted. The release must not
    // add a second shift, or the column would end wider than 253.
    QTest::mouseRelease(form.controls().Splitter1, Qt::LeftButton, Qt::NoModifier,
                        grip + QPoint(60, 0));
    // The column was 193 wide and the drag adds 60. The splitter takes 2 more, so the grid starts
    // at 255.
    EXPECT_EQ(form.controls().Panel2->width(), 253);
    EXPECT_EQ(form.controls().Splitter1->x(), 253);
    EXPECT_EQ(form.controls().ThumbPanel->mapTo(&form, QPoint()).x(), 255);
    EXPECT_EQ(form.controls().PreviewDetails->width(), 253 - 16);
    EXPECT_EQ(form.controls().DirList->width(), 253 - 16);
    // The grid has shrunk to 433; less 16 for the scroll bar that leaves 417, and 417 / 116 rounds
    // down to 3 columns, one fewer than before.
    EXPECT_EQ(form.columns(), (493 - 60 - 16) / 116);

    QTest::mousePress(form.controls().DirSplitter, Qt::LeftButton, Qt::NoModifier, QPoint(50, 1));
    QTest::mouseMove(form.controls().DirSplitter, QPoint(50, -49));
    QTest::mouseRelease(form.controls().DirSplitter, Qt::LeftButton, Qt::NoModifier,
                        QPoint(50, -49));
    // Dragging up by 50 takes the upper panel from 249 to 199. The preview below gets the rest,
    // 468 - 199 - 2 = 267, and its button stays 29 above the bottom, at 238.
    EXPECT_EQ(form.controls().DirPanel->height(), 199);
    EXPECT_EQ(form.controls().DirList->height(), 199 - 8 - 72);
    EXPECT_EQ(form.controls().PreviewPanel->height(), 468 - 199 - 2);
    EXPECT_EQ(form.controls().FullView->y(), form.controls().PreviewPanel->height() - 29);
}

TEST_F(BrowserTest, ASplitterKeepsBothSidesAtLeastThirtyWide) {
    TOrvanelPreview& form = open();
    const QPoint grip(1, 100);
    QTest::mousePress(form.controls().Splitter1, Qt::LeftButton, Qt::NoModifier, grip);
    // Both distances exceed what the 688 wide window can give, so each drag runs into a limit. The
    // button stays down between them, and the first width is checked before any release: the move
    // itself resizes.
    QTest::mouseMove(form.controls().Splitter1, grip - QPoint(500, 0));
    EXPECT_EQ(form.controls().Panel2->width(), TSplitter::kMinSize);
    QTest::mouseMove(form.controls().Splitter1, grip + QPoint(1000, 0));
    QTest::mouseRelease(form.controls().Splitter1, Qt::LeftButton, Qt::NoModifier,
                        grip + QPoint(1000, 0));
    EXPECT_EQ(form.controls().ThumbPanel->width(), TSplitter::kMinSize);
}

// The grid's scroll bar is reached by Tab like the other controls and pages
// the grid from the keyboard: arrows and Page Up/Down by one entry (its
// small and large changes), Home and End to either end.
TEST_F(BrowserTest, TheScrollBarTakesTheFocusAndAnswersTheKeys) {
    for (int i = 0; i < 30; ++i) {
        folder.image(QStringLiteral("%1.imq").arg(i, 2, 10, QChar(u'0')));
    }
    TOrvanelPreview& form = open();
    form.activateWindow();
    form.controls().DirList->setFocus();
    bool reached = false;
    // The bound makes a broken tab order fail the test instead of looping for ever. Each key goes
    // to whichever control has the focus by then.
    for (int i = 0; i < 10 && !reached; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached = QApplication::focusWidget() == form.controls().ThumbScroll;
    }
    ASSERT_TRUE(reached) << "Tab never reached the scroll bar";

    struct Step {
        Qt::Key key;
        int position;
        int firstThumb;
    };
    // The steps build on each other, so their order matters. With 4 columns the first thumbnail
    // shown is the position rounded down to a multiple of 4: position 3 still shows from 0, 4 from
    // 4, 27 from 24, and the last entry, 29, from 28.
    for (const Step& step :
         {Step{Qt::Key_Down, 1, 0}, Step{Qt::Key_PageDown, 2, 0}, Step{Qt::Key_Down, 3, 0},
          Step{Qt::Key_PageDown, 4, 4}, Step{Qt::Key_End, 29, 28}, Step{Qt::Key_Up, 28, 28},
          Step{Qt::Key_PageUp, 27, 24}, Step{Qt::Key_Home, 0, 0}}) {
        QTest::keyClick(form.controls().ThumbScroll, step.key);
        EXPECT_EQ(form.controls().ThumbScroll->value(), step.position) << step.key;
        EXPECT_EQ(form.list().firstShown(), step.firstThumb) << step.key;
    }
}

TEST(Modal, TheHookSeesTheBuiltWindowAndAnswersForIt) {
    QDialog dialog;
    dialog.setWindowTitle("Options");
    QString seen;
    {
        // The inner block ends the hook's life, so that the second ShowModal below runs without
        // it.
        ScopedModalHook hook([&](QDialog& window) {
            seen = window.windowTitle();
            return 7;
        });
        EXPECT_EQ(ShowModal(dialog), 7);
    }
    EXPECT_EQ(seen, "Options");
    // Without a hook the dialog's own loop runs; closing it from inside ends it.
    QTimer::singleShot(0, &dialog, [&] { dialog.done(3); });
    // The timer was queued beforehand and fires only once the dialog's loop is running; without it
    // this call would wait for a user.
    EXPECT_EQ(ShowModal(dialog), 3);
}

}  // namespace
