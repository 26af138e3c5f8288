// Next and previous through the browser's list in one viewer window: the
// ends of the list, damaged, refused and vanished files on their way, and
// what is kept (the zoom, the stretch mode, the magnifier) and what follows
// the file (caption, label, banner, picture, histogram, status bar).
#include "viewer_testing.h"

#include "histogrampanel.h"
#include "imagecontrol.h"
#include "pdslayouts.h"

#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using viewer_testing::Pixels;
using viewer_testing::ViewerTest;

// The list: a sound frame, a damaged one, one of another compression, a
// signed 16-bit frame, one that has gone, and a last sound one.
class NavigationTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        FFirst = writePattern("FIRST.IMQ");
        FCut = writeCut("CUT.IMQ", 100);
        FOther = writeBytes("OTHER.IMQ", pdsenc::OtherCompressionFile("SOME-OTHER-CODE"));
        FWide = writeBytes(
            "WIDE.IMG", viewer_testing::SignedFrameFile(300, 5, -1000, {"PRODUCT_ID = \"WIDE\""}));
        FGone = folder() + QStringLiteral("/GONE.IMQ");
        FLast = writeImage("LAST.IMQ", pdsenc::PlanetImage(5), {"PRODUCT_ID = \"LAST\""});
        for (const QString& path : {FFirst, FCut, FOther, FWide, FGone, FLast}) {
            FFiles.emplace_back(path);
        }
    }

    // A viewer opened on entry `index`, shown, with the list.
    std::unique_ptr<TFullResView> openAt(int index) {
        auto view = open(FFiles[static_cast<std::size_t>(index)].text());
        view->SetFileList(FFiles, index);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->controls().ImageView->setFocus();
        return view;
    }

    static void key(TFullResView& view, Qt::Key k) {
        QTest::keyClick(view.focusWidget() != nullptr ? view.focusWidget() : &view, k);
    }

    QString FFirst, FCut, FOther, FWide, FGone, FLast;
    std::vector<ImagePath> FFiles;
};

// ---- The ends of the list ------------------------------------------------------

TEST_F(NavigationTest, TheArrowsAreDisabledAtTheEndsAndTheKeysDoNothingThere) {
    const auto view = openAt(0);
    EXPECT_FALSE(view->controls().PreviousImage->isEnabled());
    EXPECT_TRUE(view->controls().NextImage->isEnabled());
    key(*view, Qt::Key_PageUp);
    EXPECT_EQ(view->ShownIndex(), 0);
    EXPECT_EQ(view->windowTitle(), FFirst);

    for (int i = 0; i < 5; ++i) {
        key(*view, Qt::Key_PageDown);
    }
    EXPECT_EQ(view->ShownIndex(), 5);
    EXPECT_EQ(view->ShownFile(), ImagePath(FLast));
    EXPECT_TRUE(view->controls().PreviousImage->isEnabled());
    EXPECT_FALSE(view->controls().NextImage->isEnabled());
    key(*view, Qt::Key_PageDown);
    EXPECT_EQ(view->ShownIndex(), 5);
    EXPECT_EQ(view->windowTitle(), FLast);

    view->controls().PreviousImage->click();
    EXPECT_EQ(view->ShownIndex(), 4);
    EXPECT_TRUE(view->controls().NextImage->isEnabled());
}

// A viewer opened without a list, or on a file the list does not hold,
// has nowhere to go.
TEST_F(NavigationTest, WithoutAPlaceInTheListThereIsNowhereToGo) {
    for (const int index : {-1, 6, 99}) {
        const auto view = open(FFirst);
        view->SetFileList(FFiles, index);
        EXPECT_FALSE(view->controls().PreviousImage->isEnabled()) << index;
        EXPECT_FALSE(view->controls().NextImage->isEnabled()) << index;
        view->NextImageClick();
        EXPECT_EQ(view->windowTitle(), FFirst) << index;
    }
    const auto empty = open(FFirst);
    empty->SetFileList({}, 0);
    EXPECT_FALSE(empty->controls().NextImage->isEnabled());
}

// ---- Over damaged, refused and vanished files -----------------------------------

TEST_F(NavigationTest, EachFileShowsItsOwnPictureLabelAndReason) {
    const auto view = openAt(0);
    const pdsenc::Image pattern = viewer_testing::PatternImage();

    key(*view, Qt::Key_PageDown);  // CUT: 100 of 800 lines
    EXPECT_EQ(view->windowTitle(), FCut);
    EXPECT_EQ(view->State(), FileState::Damaged("only 100 of 800 lines"));
    EXPECT_FALSE(view->controls().ReasonBanner->isHidden());
    EXPECT_EQ(view->controls().ReasonBanner->text(), "damaged: only 100 of 800 lines");
    for (int y = 0; y < 800; y += 9) {
        ASSERT_EQ(view->DisplayBitmap().pixelIndex(401, y), y < 100 ? pattern.at(401, y) : 0) << y;
    }
    EXPECT_TRUE(view->controls().LabelView->toPlainText().startsWith(
        QStringLiteral("PDS_VERSION_ID = PDS3\n")));

    key(*view, Qt::Key_PageDown);  // OTHER: refused, black, its own label says why
    EXPECT_EQ(view->windowTitle(), FOther);
    EXPECT_EQ(view->State().condition, FileCondition::Unreadable);
    EXPECT_TRUE(
        view->controls().ReasonBanner->text().startsWith(QStringLiteral("cannot be read: ")));
    EXPECT_TRUE(view->controls().ReasonBanner->text().contains(QStringLiteral("SOME-OTHER-CODE")));
    EXPECT_EQ(view->DisplayBitmap().size(), QSize(800, 800));
    EXPECT_EQ(Pixels(view->DisplayBitmap()), std::vector<std::uint8_t>(800 * 800, 0))
        << "nothing of the damaged file before it";
    EXPECT_TRUE(
        view->controls().LabelView->toPlainText().contains(QStringLiteral("SOME-OTHER-CODE")));
    EXPECT_FALSE(view->controls().ExportFile->isEnabled());
    EXPECT_EQ(view->ValueCounts().total, 0u);
    EXPECT_EQ(view->controls().Readout->text(), "Zoom 100%");

    key(*view, Qt::Key_PageDown);  // WIDE: signed 16-bit
    EXPECT_EQ(view->windowTitle(), FWide);
    EXPECT_EQ(view->State(), FileState{});
    EXPECT_TRUE(view->controls().ReasonBanner->isHidden());
    EXPECT_EQ(view->DisplayBitmap().size(), QSize(300, 5));
    EXPECT_EQ(view->ShownFrame().value(299, 4), -1000 + 3 * 299 + 4000);
    EXPECT_TRUE(view->controls().ExportFile->isEnabled());
    EXPECT_EQ(view->controls().Readout->text(), "5 lines x 300 samples, 16-bit signed  Zoom 100%");

    key(*view, Qt::Key_PageDown);  // GONE
    EXPECT_EQ(view->windowTitle(), FGone);
    EXPECT_EQ(view->State(), FileState::Unreadable("no such file"));
    EXPECT_EQ(view->controls().ReasonBanner->text(), "cannot be read: no such file");
    EXPECT_EQ(view->controls().LabelView->toPlainText(), "");
    EXPECT_EQ(Pixels(view->DisplayBitmap()), std::vector<std::uint8_t>(800 * 800, 0));

    key(*view, Qt::Key_PageDown);  // LAST
    EXPECT_EQ(view->controls().LabelView->toPlainText(), "PRODUCT_ID = \"LAST\"\n");
    EXPECT_EQ(Pixels(view->DisplayBitmap()), pdsenc::PlanetImage(5).pixels);
    EXPECT_TRUE(view->controls().ReasonBanner->isHidden());

    // And back again over the same files.
    for (int i = 0; i < 5; ++i) {
        key(*view, Qt::Key_PageUp);
    }
    EXPECT_EQ(view->windowTitle(), FFirst);
    EXPECT_EQ(Pixels(view->DisplayBitmap()), pattern.pixels);
    EXPECT_TRUE(view->controls().ReasonBanner->isHidden());
}

// ---- What is kept ---------------------------------------------------------------

TEST_F(NavigationTest, TheZoomIsKeptAndFitFitsEachFrame) {
    const auto view = openAt(0);
    view->ZoomInClick();
    view->ZoomInClick();
    key(*view, Qt::Key_PageDown);
    EXPECT_DOUBLE_EQ(view->ViewScale(), 3.0);
    EXPECT_EQ(view->controls().Image->size(), QSize(2400, 2400));
    key(*view, Qt::Key_PageDown);
    key(*view, Qt::Key_PageDown);  // WIDE, 300 x 5
    EXPECT_DOUBLE_EQ(view->ViewScale(), 3.0);
    EXPECT_EQ(view->controls().Image->size(), QSize(900, 15));

    view->ZoomFitClick();
    const QSize room = view->controls().ImageView->maximumViewportSize();
    EXPECT_DOUBLE_EQ(view->ViewScale(), std::min(16.0, room.width() / 300.0));
    key(*view, Qt::Key_PageDown);  // GONE: the black 800 x 800 fitted
    key(*view, Qt::Key_PageDown);  // LAST: 800 x 800
    EXPECT_TRUE(view->FitsWindow());
    EXPECT_DOUBLE_EQ(view->ViewScale(), std::min(room.width(), room.height()) / 800.0);
}

TEST_F(NavigationTest, TheStretchModeIsKeptAndWorkedOutForEachFrame) {
    const auto view = openAt(0);
    // Limits: the same stored values on the next frame.
    view->StretchToLimits(50, 150);
    key(*view, Qt::Key_PageDown);
    EXPECT_EQ(view->Stretch(), TFullResView::StretchMode::Limits);
    EXPECT_EQ(qGray(view->DisplayBitmap().color(100)), 128);
    EXPECT_EQ(view->controls().Histogram->LowValue->value(), 50);

    // Percentiles: worked out anew. The damaged frame is 7/8 black (0) where
    // the file supplied nothing, and those lines are left out; the 16-bit one
    // runs from -1000 to 3897.
    view->StretchToPercent(0.5, 99.5);
    EXPECT_GT(view->StretchLow(), 0);
    key(*view, Qt::Key_PageDown);  // OTHER: no values, the mode stays
    EXPECT_EQ(view->Stretch(), TFullResView::StretchMode::Percent);
    EXPECT_EQ(view->DisplayBitmap().colorTable(), MakeGreyPalette());
    key(*view, Qt::Key_PageDown);  // WIDE
    EXPECT_EQ(view->Stretch(), TFullResView::StretchMode::Percent);
    EXPECT_GT(view->StretchLow(), -1000);
    EXPECT_LT(view->StretchLow(), -900);
    EXPECT_GT(view->StretchHigh(), 3800);
    EXPECT_LT(view->StretchHigh(), 3897);
    EXPECT_EQ(view->controls().Histogram->LowValue->value(), std::lround(view->StretchLow()));
    EXPECT_EQ(qGray(view->DisplayBitmap().color(0)), 0);
    EXPECT_EQ(qGray(view->DisplayBitmap().color(255)), 255);

    // Off: the plain grey ramp, whatever the last tool was.
    view->SensitivetoDark1Click();
    key(*view, Qt::Key_PageDown);
    EXPECT_EQ(view->Stretch(), TFullResView::StretchMode::Off);
    EXPECT_EQ(view->DisplayBitmap().colorTable(), MakeGreyPalette());
}

// Typed limits carry over to frames of the same kind of samples only; a
// frame of another kind gets the automatic stretch, and the panel says so.
TEST_F(NavigationTest, TypedLimitsGiveWayOnAFrameOfAnotherKind) {
    const auto view = openAt(1);  // CUT, 8-bit
    view->StretchToLimits(50, 150);
    key(*view, Qt::Key_PageDown);  // OTHER: no values
    key(*view, Qt::Key_PageDown);  // WIDE: signed 16-bit
    EXPECT_EQ(view->Stretch(), TFullResView::StretchMode::Percent);
    EXPECT_GT(view->StretchLow(), -1000);
    EXPECT_LT(view->StretchHigh(), 3897);
    EXPECT_EQ(view->controls().Histogram->note().toStdString(),
              "The limits 50 to 150 were typed for a frame of another kind of samples; this "
              "16-bit signed frame has the automatic stretch");

    // Typed on the 16-bit frame, they do not reach the 8-bit one after it.
    view->StretchToLimits(500, 2000);
    key(*view, Qt::Key_PageDown);  // GONE
    key(*view, Qt::Key_PageDown);  // LAST, 8-bit
    EXPECT_EQ(view->Stretch(), TFullResView::StretchMode::Percent);
    EXPECT_LE(view->StretchHigh(), 255);
    EXPECT_LT(view->StretchLow(), view->StretchHigh());
}

TEST_F(NavigationTest, TheMagnifierIsKeptAndShowsTheNewFrame) {
    const auto view = openAt(4);  // GONE
    view->DoZoomClick();
    view->MoveRightClick();
    view->controls().ZoomFactor->setValue(40);
    view->ImageMouseMove(400, 400);
    const QRect parked = view->controls().ZoomPanel->geometry();
    key(*view, Qt::Key_PageDown);  // LAST
    EXPECT_TRUE(view->controls().ZoomPanel->isVisible());
    EXPECT_TRUE(view->controls().DoZoom->isChecked());
    EXPECT_EQ(view->controls().ZoomPanel->geometry(), parked);
    EXPECT_EQ(view->controls().ZoomFactor->value(), 40);
    // Position 40 around (400, 400): 44 x 42 from (378, 379).
    const pdsenc::Image last = pdsenc::PlanetImage(5);
    EXPECT_EQ(view->controls().ZoomedImage->Picture().pixelIndex(0, 0), last.at(378, 379));
    EXPECT_EQ(view->controls().ZoomedImage->Picture().pixelIndex(176, 167), last.at(421, 420));
}

TEST_F(NavigationTest, MovingStopsCycling) {
    const auto view = openAt(0);
    view->HighContrastCycle1Click();
    view->NextImageClick();
    EXPECT_FALSE(view->controls().Cycler->isActive());
    EXPECT_FALSE(view->controls().StopCycle->isEnabled());
}

// On the label tab Page Up and Page Down are the label's own: they scroll it.
TEST_F(NavigationTest, OnTheLabelTabThePageKeysScrollTheLabel) {
    std::vector<std::string> longLabel;
    for (int i = 0; i < 200; ++i) {
        longLabel.push_back("LINE_" + std::to_string(i) + " = " + std::to_string(i));
    }
    FFiles[0] = ImagePath(writeImage("LONG.IMQ", viewer_testing::PatternImage(), longLabel));
    const auto view = openAt(0);
    view->controls().Tabs->setCurrentIndex(1);
    view->controls().LabelView->setFocus();
    const int top = view->controls().LabelView->verticalScrollBar()->value();
    QTest::keyClick(view->controls().LabelView, Qt::Key_PageDown);
    EXPECT_EQ(view->ShownIndex(), 0);
    EXPECT_GT(view->controls().LabelView->verticalScrollBar()->value(), top);
}

}  // namespace
