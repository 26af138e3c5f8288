// The viewer form: its design, what construction leaves, the lent bitmap,
// placement across viewers, the two tabs and closing.
#include "viewer_testing.h"

#include "imagecontrol.h"
#include "messages.h"
#include "pdsimage.h"

#include <QAction>
#include <QDockWidget>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QWindow>
#include <QFrame>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSlider>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using viewer_testing::Pixels;
using viewer_testing::ShowsAt;
using viewer_testing::ViewerTest;

constexpr char kSection[] = "FullResWindow";
const QRect kDesigned(232, 136, 738, 518);

QString Value(const char* name) {
    // The default "absent" marks an entry that was never written, which an empty default could not
    // tell from one written empty.
    return RegIni->ReadString(QString::fromLatin1(kSection), QString::fromLatin1(name),
                              QStringLiteral("absent"));
}

using FormTest = ViewerTest;

TEST_F(FormTest, ConstructionShowsTheFile) {
    const QString path = writePattern();
    MessageBoxRecorder boxes;
    const auto view = open(path);

    EXPECT_EQ(view->windowTitle(), path);
    // The file's CRLF line ends must come out as plain line feeds, and its byte E9 as é, read as
    // Latin-1.
    EXPECT_EQ(view->controls().LabelView->toPlainText(),
              QString::fromLatin1("PDS_VERSION_ID = PDS3\nPRODUCT_ID = \"PIC00042\"\n"
                                  "NOTE = \"caf\xE9\"\n"));
    const QImage& display = view->DisplayBitmap();
    EXPECT_EQ(display.size(), QSize(800, 800));
    EXPECT_EQ(display.format(), QImage::Format_Indexed8);
    EXPECT_EQ(display.colorTable(), MakeGreyPalette());
    EXPECT_EQ(Pixels(display), viewer_testing::PatternImage().pixels);
    EXPECT_EQ(view->controls().Image->size(), QSize(800, 800));

    // The lent bitmap holds the decode and keeps size, format and colour table;
    // the display bitmap is a copy of its own.
    EXPECT_EQ(FBitmap.size(), QSize(800, 800));
    EXPECT_EQ(FBitmap.format(), QImage::Format_Indexed8);
    EXPECT_EQ(FBitmap.colorTable(), MakeGreyPalette());
    EXPECT_EQ(Pixels(FBitmap), viewer_testing::PatternImage().pixels);
    // QImage copies share their pixels until one of them is changed, so equal contents would not
    // prove two bitmaps; different addresses do. constBits reads the address without detaching,
    // which would itself make the two differ.
    EXPECT_NE(display.constBits(), FBitmap.constBits());
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(FormTest, StartsInTheDesignedState) {
    const auto view = open(writePattern());
    EXPECT_EQ(view->controls().Tabs->count(), 2);
    EXPECT_EQ(view->controls().Tabs->tabText(0), "Image");
    EXPECT_EQ(view->controls().Tabs->tabText(1), "Label");
    EXPECT_EQ(view->controls().Tabs->currentIndex(), 0);
    // The form is not shown yet, so isVisible would be false for each child. isVisibleTo asks
    // whether the panel would appear once the form does.
    EXPECT_FALSE(view->controls().ZoomPanel->isVisibleTo(view.get()));
    EXPECT_EQ(view->controls().ZoomPanel->geometry(), QRect(128, 56, 193, 201));
    EXPECT_EQ(view->controls().ZoomedImage->geometry(), QRect(8, 8, 177, 168));
    EXPECT_TRUE(view->controls().ZoomedImage->Picture().isNull());
    EXPECT_EQ(view->controls().ZoomFactor->minimum(), 10);
    EXPECT_EQ(view->controls().ZoomFactor->maximum(), 60);
    EXPECT_EQ(view->controls().ZoomFactor->value(), 20);
    EXPECT_FALSE(view->controls().Cycler->isActive());
    EXPECT_EQ(view->controls().Cycler->interval(), 50);
    EXPECT_FALSE(view->controls().StopCycle->isEnabled());
    EXPECT_FALSE(view->controls().DoZoom->isChecked());
    EXPECT_TRUE(view->controls().LabelView->isReadOnly());

    EXPECT_EQ(view->controls().DoZoom->toolTip(), "Zoom Toggle (Z)");
    EXPECT_EQ(view->controls().Copy->toolTip(), "Copy");
    EXPECT_EQ(view->controls().SaveFile->toolTip(), "Save as .bmp");
    EXPECT_EQ(view->controls().bInvert->toolTip(), "Invert Image");
    EXPECT_EQ(view->controls().ZoomFactor->toolTip(), "ZoomFactor (+/-)");
    EXPECT_EQ(view->controls().MoveLeft->toolTip(), "Move Zoom Window Left (L)");
    EXPECT_EQ(view->controls().MoveRight->toolTip(), "Move Zoom Window Right (R)");

    // Tool bar order: separator, zoom, separator, copy, save, separator,
    // invert, tools, stop, as designed; export beside save, and after stop
    // the histogram, the zoom of the whole frame and the previous and next
    // file. Every button with its glyph.
    const QList<QWidget*> expected = {view->controls().ToolButton1,
                                      view->controls().DoZoom,
                                      view->controls().ToolButton2,
                                      view->controls().Copy,
                                      view->controls().SaveFile,
                                      view->controls().ExportFile,
                                      view->controls().ToolButton3,
                                      view->controls().bInvert,
                                      view->controls().Tools,
                                      view->controls().StopCycle,
                                      view->controls().histogramSeparator,
                                      view->controls().ShowHistogram,
                                      view->controls().zoomSeparator,
                                      view->controls().ZoomOut,
                                      view->controls().ZoomIn,
                                      view->controls().ZoomFit,
                                      view->controls().ZoomActual,
                                      view->controls().navigationSeparator,
                                      view->controls().PreviousImage,
                                      view->controls().NextImage};
    QList<QWidget*> order;
    // The bar is read back through its actions in their order. The separators count here too,
    // because each is a widget of the form that widgetForAction returns for the comparison.
    for (QAction* action : view->controls().ToolBar1->actions()) {
        order.append(view->controls().ToolBar1->widgetForAction(action));
    }
    EXPECT_EQ(order, expected);
    for (QToolButton* button :
         {view->controls().DoZoom, view->controls().Copy, view->controls().SaveFile,
          view->controls().bInvert, view->controls().Tools, view->controls().StopCycle,
          view->controls().MoveLeft, view->controls().MoveRight, view->controls().ExportFile,
          view->controls().ShowHistogram, view->controls().ZoomOut, view->controls().ZoomIn,
          view->controls().ZoomFit, view->controls().ZoomActual, view->controls().PreviousImage,
          view->controls().NextImage}) {
        EXPECT_FALSE(button->icon().isNull());
    }
    // Every tool bar glyph is its own: no added command looks like another.
    const QList<QToolButton*> buttons = {
        view->controls().DoZoom,        view->controls().Copy,          view->controls().SaveFile,
        view->controls().bInvert,       view->controls().Tools,         view->controls().StopCycle,
        view->controls().ExportFile,    view->controls().ShowHistogram, view->controls().ZoomOut,
        view->controls().ZoomIn,        view->controls().ZoomFit,       view->controls().ZoomActual,
        view->controls().PreviousImage, view->controls().NextImage};
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        // j starts behind i, so each pair is compared once: 14 buttons make 91 pairs.
        for (qsizetype j = i + 1; j < buttons.size(); ++j) {
            // The icons are drawn at 18 by 18 and compared as images, since comparing the icon
            // objects would not tell whether two of them look alike. The tool tips name the pair
            // that failed.
            EXPECT_NE(buttons[i]->icon().pixmap(18, 18).toImage(),
                      buttons[j]->icon().pixmap(18, 18).toImage())
                << buttons[i]->toolTip().toStdString() << " / "
                << buttons[j]->toolTip().toStdString();
        }
    }
    EXPECT_EQ(view->controls().ExportFile->toolTip(), "Export as PNG, TIFF or FITS... (Ctrl+E)");
    EXPECT_EQ(view->controls().ShowHistogram->toolTip(), "Histogram and Stretch (H)");
    EXPECT_EQ(view->controls().PreviousImage->toolTip(), "Previous Image (Page Up)");
    EXPECT_EQ(view->controls().NextImage->toolTip(), "Next Image (Page Down)");
    // Without the browser's list there is nowhere to go.
    EXPECT_FALSE(view->controls().PreviousImage->isEnabled());
    EXPECT_FALSE(view->controls().NextImage->isEnabled());
    EXPECT_EQ(view->ViewScale(), 1.0);
    EXPECT_FALSE(view->FitsWindow());
    // isHidden tells that the dock itself is hidden; isVisible would be false here even for a dock
    // that appears together with the form.
    EXPECT_TRUE(view->controls().HistogramDock->isHidden());

    EXPECT_EQ(view->controls().Tools->menu(), view->controls().ProcessingMenu);
    EXPECT_EQ(view->controls().ProcessingMenu->defaultAction(),
              view->controls().RestoretoOriginal1);
    QStringList items;
    for (QAction* action : view->controls().ProcessingMenu->actions()) {
        items.append(action->text());
    }
    EXPECT_EQ(items, (QStringList{"Original", "Sensitive to Dark", "Sensitive to Bright",
                                  "Sensitive to Mid-range", "Cycle Colours"}));
    QStringList cycles;
    for (QAction* action : view->controls().CycleColours1->actions()) {
        cycles.append(action->text());
    }
    EXPECT_EQ(cycles, (QStringList{"Straight Cycle", "High Contrast Cycle", "Random Cycle"}));
}

// A file removed after it was selected: the viewer shows black, no label and
// why, never what the lent bitmap and the label hold from the last decode.
TEST_F(FormTest, MissingFileShowsBlackAndItsReason) {
    const pdsenc::Image planet = pdsenc::PlanetImage(3);
    const QString previous = writeImage("PREVIOUS.IMQ", planet, {"PREVIOUS LABEL"});
    // Fills the lent bitmap and the label with another file's decode, so that anything left of
    // them would show up in the viewer opened next. The empty string means that the load
    // succeeded.
    ASSERT_EQ(LoadPdsImage(previous, &FBitmap), QString());

    MessageBoxRecorder boxes;
    const QString gone = folder() + QStringLiteral("/GONE.IMQ");
    const auto view = open(gone);
    EXPECT_EQ(view->FileName(), gone);
    EXPECT_EQ(view->controls().LabelView->toPlainText(), "");
    EXPECT_EQ(Pixels(view->DisplayBitmap()), std::vector<std::uint8_t>(800 * 800, 0));
    EXPECT_EQ(view->State(), FileState::Unreadable("no such file"));
    EXPECT_FALSE(view->controls().ReasonBanner->isHidden());
    EXPECT_EQ(view->controls().ReasonBanner->text(), "cannot be read: no such file");
    EXPECT_TRUE(boxes.requests().empty());
}

// The lent bitmap holds another picture; the file supplies 312 lines.
TEST_F(FormTest, DamagedFileShowsWhatItHoldsOnBlackAndItsReasonOnBothTabs) {
    pdsenc::FileParts parts = pdsenc::EncodeImage(viewer_testing::PatternImage(), kLabel);
    parts.lines.resize(312);
    const std::string path = FDir.file("CUT.IMQ");
    ASSERT_TRUE(testutils::writeFile(path, pdsenc::Serialize(parts)));
    // 201 stands for stale pixels: if the lines from 312 on were taken from the lent bitmap as it
    // was, they would read 201 instead of 0.
    FBitmap.fill(201);

    const auto view = open(QString::fromStdString(path));
    view->show();
    const QImage& display = view->DisplayBitmap();
    const pdsenc::Image pattern = viewer_testing::PatternImage();
    for (int y = 0; y < 800; y += 7) {
        for (int x = 0; x < 800; x += 13) {
            ASSERT_EQ(display.pixelIndex(x, y), y < 312 ? pattern.at(x, y) : 0) << x << "," << y;
        }
    }
    EXPECT_EQ(view->controls().LabelView->toPlainText(),
              QString::fromLatin1("PDS_VERSION_ID = PDS3\nPRODUCT_ID = \"PIC00042\"\n"
                                  "NOTE = \"caf\xE9\"\n"));
    EXPECT_EQ(view->controls().ReasonBanner->text(), "damaged: only 312 of 800 lines");
    EXPECT_EQ(view->controls().ReasonBanner->textFormat(), Qt::PlainText);
    const QPoint banner = view->controls().ReasonBanner->geometry().center();
    // The second visit to tab 0 checks that switching back, which brings the image view to the
    // front again, does not cover the banner.
    for (const int tab : {0, 1, 0}) {
        view->controls().Tabs->setCurrentIndex(tab);
        EXPECT_TRUE(ShowsAt(view.get(), view->controls().ReasonBanner, banner)) << "tab " << tab;
    }
}

TEST_F(FormTest, SoundFileShowsNoBanner) {
    const auto view = open(writePattern());
    view->show();
    EXPECT_EQ(view->State(), FileState{});
    // isVisible means something here because the form is shown; on a form not yet shown this would
    // pass with a banner too.
    EXPECT_FALSE(view->controls().ReasonBanner->isVisible());
}

// The caption is the path as it is, whatever characters it holds; no
// application name is added to it.
TEST_F(FormTest, CaptionShowsThePathLiterally) {
    // Qt treats "[*]" in a window title as the place of the modified mark and drops it, and takes
    // "[*][*]" for one literal "[*]". A path handed over unchanged would lose those characters.
    // The third name would change if tags or an ampersand were interpreted.
    for (const char* name : {"T[*]1.IMQ", "A[*][*]B.IMQ", "<i>x<i> & y.IMQ"}) {
        const QString path = writePattern(name);
        const auto view = open(path);
        // Asking for the id creates the native window without showing the form; before that,
        // windowHandle would be null.
        view->winId();  // the window the platform titles
        ASSERT_NE(view->windowHandle(), nullptr);
        EXPECT_EQ(view->windowHandle()->title(), path) << name;
        EXPECT_EQ(view->FileName(), path);
    }
}

TEST_F(FormTest, EscDoesNotCloseTheViewer) {
    const auto view = open(writePattern());
    view->show();
    // A QDialog closes on Escape by default. The key is sent to the form and then to the focused
    // image view as well, because a key that a child ignores is passed up to its parent.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    view->controls().ImageView->setFocus();
    QTest::keyClick(view->controls().ImageView, Qt::Key_Escape);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->result(), 0);
}

// ---- Placement -------------------------------------------------------------

TEST_F(FormTest, FirstViewerOpensAtTheDesignedBoundsAndSavesNothingWhileBuilt) {
    const auto view = open(writePattern());
    // Both entries are read before show, so they catch a write made while the form is being built
    // and placed.
    EXPECT_EQ(Value("Left"), "absent");
    EXPECT_EQ(Value("WindowState"), "absent");
    view->show();
    EXPECT_EQ(view->frameGeometry(), kDesigned);
    EXPECT_EQ(view->windowState(), Qt::WindowNoState);
}

TEST_F(FormTest, OpensWhereTheLastOneWasResized) {
    const QString path = writePattern();
    {
        const auto first = open(path);
        first->show();
        // resize sets the size inside the frame, while the stored values and kDesigned measure the
        // frame. Adding to the current size makes both grow alike: 738 + 40 = 778 and 518 + 30 =
        // 548.
        first->resize(first->width() + 40, first->height() + 30);
        EXPECT_EQ(Value("Width"), QString::number(738 + 40));
        EXPECT_EQ(Value("Height"), QString::number(518 + 30));
        EXPECT_EQ(Value("WindowState"), "0");
    }
    const auto second = open(path);
    second->show();
    EXPECT_EQ(second->frameGeometry(), QRect(232, 136, 778, 548));
}

TEST_F(FormTest, MovingWithoutResizingWritesNothing) {
    const QString path = writePattern();
    {
        const auto first = open(path);
        first->show();
        // Read after show, so that what showing itself may have written is not taken for an effect
        // of the move.
        const QString left = Value("Left");
        const QString top = Value("Top");
        first->move(first->x() + 50, first->y() + 60);
        EXPECT_EQ(Value("Left"), left);
        EXPECT_EQ(Value("Top"), top);
        first->close();
    }
    const auto second = open(path);
    second->show();
    EXPECT_EQ(second->frameGeometry().topLeft(), kDesigned.topLeft());
}

TEST_F(FormTest, MaximizedKeepsTheLastNormalBoundsAndReopensMaximized) {
    const QString path = writePattern();
    {
        const auto first = open(path);
        first->show();
        first->resize(700, 500);
        // The width of the frame's borders depends on the platform, so the stored value is read
        // back after the resize rather than worked out from 700.
        const QString width = Value("Width");
        first->showMaximized();
        EXPECT_EQ(Value("WindowState"), "2");
        // Maximizing resizes the form too, but that must change the state entry alone: were the
        // bounds written as well, the normal size to go back to would be lost.
        EXPECT_EQ(Value("Width"), width);
        EXPECT_EQ(Value("Left"), "232");
    }
    const auto second = open(path);
    // The flag is tested with & because windowState can hold several at once, and before show, as
    // construction has to set it.
    EXPECT_TRUE(second->windowState() & Qt::WindowMaximized);
}

TEST_F(FormTest, MinimizedReopensNormal) {
    const QString path = writePattern();
    {
        const auto first = open(path);
        first->show();
        first->showMinimized();
        EXPECT_EQ(Value("WindowState"), "1");
    }
    const auto second = open(path);
    // The stored 1 is not restored as it is: a viewer that reopened minimized would start out of
    // sight.
    EXPECT_EQ(second->windowState(), Qt::WindowNoState);
}

// ---- Tabs ------------------------------------------------------------------

TEST_F(FormTest, TabsChooseTheViewAndKeepTheMagnifierAboveTheImage) {
    const auto view = open(writePattern());
    view->show();
    const QPoint inPanel = view->controls().ZoomPanel->geometry().center();
    // The panel's designed geometry runs from 128 to 320 across and from 56 to 256 down, so (600,
    // 300) lies clear of it. One point tells what covers the panel's place, the other what covers
    // the rest.
    const QPoint outsidePanel(600, 300);
    EXPECT_TRUE(ShowsAt(view.get(), view->controls().ImageView, outsidePanel));

    view->DoZoomClick();
    EXPECT_TRUE(ShowsAt(view.get(), view->controls().ZoomPanel, inPanel));

    view->controls().Tabs->setCurrentIndex(1);
    EXPECT_TRUE(ShowsAt(view.get(), view->controls().LabelView, inPanel));
    EXPECT_TRUE(ShowsAt(view.get(), view->controls().LabelView, outsidePanel));
    // The panel still counts as visible although the label lies over it: isVisible does not regard
    // being covered by a sibling, which is why ShowsAt is used for what can be seen.
    EXPECT_TRUE(view->controls().ZoomPanel->isVisible());
    EXPECT_TRUE(view->controls().ImageView->isVisible()) << "views are stacked, never hidden";

    view->controls().Tabs->setCurrentIndex(0);
    EXPECT_TRUE(ShowsAt(view.get(), view->controls().ZoomPanel, inPanel));
    EXPECT_TRUE(ShowsAt(view.get(), view->controls().ImageView, outsidePanel));
}

TEST_F(FormTest, ZoomButtonOnTheLabelTabShowsThePanelAboveTheText) {
    const auto view = open(writePattern());
    view->show();
    view->controls().Tabs->setCurrentIndex(1);
    // This goes through the button, where the previous test calls the handler directly, so the
    // checked state and the panel must change together.
    view->controls().DoZoom->click();
    EXPECT_TRUE(view->controls().ZoomPanel->isVisible());
    EXPECT_TRUE(view->controls().DoZoom->isChecked());
    EXPECT_TRUE(ShowsAt(view.get(), view->controls().ZoomPanel,
                        view->controls().ZoomPanel->geometry().center()));
}

// ---- Closing ---------------------------------------------------------------

// The browser runs the viewer modally and deletes it once exec() returns:
// closing must end the loop without the form deleting itself.
TEST_F(FormTest, ClosingEndsTheModalLoopAndLeavesDeletionToTheCaller) {
    auto* view = new TFullResView(nullptr, writePattern(), &FBitmap);
    // QPointer turns null when its object is deleted, so it can still be asked when the raw
    // pointer would dangle.
    QPointer<TFullResView> alive(view);
    // Set before exec, so that it fires in the loop exec starts. With the view as context, the
    // timer does nothing once the view is gone.
    QTimer::singleShot(0, view, &QWidget::close);
    view->exec();
    // processEvents leaves deferred deletions waiting, so they are delivered by hand: a
    // deleteLater made on closing would take effect here and be seen by the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_FALSE(alive.isNull());
    EXPECT_FALSE(view->isVisible());
    delete view;
    EXPECT_TRUE(alive.isNull());
}

}  // namespace
