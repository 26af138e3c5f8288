// Zoom and pan of the whole frame, and the status bar's readout at every zoom
// and scroll position: the pointer is moved by the window system and the
// readout, the pixel painted under the pointer and the magnifier must agree.
#include "viewer_testing.h"

#include "histogrampanel.h"
#include "imagecontrol.h"
#include "magnifier.h"
#include "viewzoom.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using viewer_testing::ViewerTest;

// The pattern's value at picture pixel (x, y).
int patternAt(int x, int y) {
    return (x * 7 + y * 13) % 256;
}

class ZoomTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        FView = open(writePattern());
        FView->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FView.get()));
    }

    QWidget* viewport() const { return FView->controls().ImageView->viewport(); }
    QScrollBar* across() const { return FView->controls().ImageView->horizontalScrollBar(); }
    QScrollBar* down() const { return FView->controls().ImageView->verticalScrollBar(); }

    // The zoom set through the commands: 1:1, then steps.
    void zoomTo(double scale) {
        FView->ZoomActualClick();
        for (int i = 0; i < 20 && FView->ViewScale() < scale; ++i) {
            FView->ZoomInClick();
        }
        for (int i = 0; i < 20 && FView->ViewScale() > scale; ++i) {
            FView->ZoomOutClick();
        }
        ASSERT_DOUBLE_EQ(FView->ViewScale(), scale);
        settle();
    }

    // The scroll area shows or hides its scroll bars for the new size when
    // its layout next runs, as it does between a person's actions.
    static void settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // The pointer moved by the window system to a point of the viewport
    // (from beside it: a move to where the pointer already is is no move).
    void pointAtViewport(QPoint at) {
        QTest::mouseMove(FView->windowHandle(), viewport()->mapTo(FView.get(), at + QPoint(0, 1)));
        QTest::mouseMove(FView->windowHandle(), viewport()->mapTo(FView.get(), at));
    }

    // Ctrl (or nothing) with the wheel turned by `delta` eighths of a degree
    // over a point of the viewport, delivered to the control there, or to the
    // viewport itself (where a wheel the image does not take arrives).
    void wheel(QPoint at, int delta, Qt::KeyboardModifiers modifiers, bool toViewport = false) {
        QWidget* target =
            toViewport || viewport()->childAt(at) == nullptr ? viewport() : viewport()->childAt(at);
        const QPointF local = target->mapFrom(viewport(), at);
        QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, delta),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }

    QString status() const { return FView->controls().Readout->text(); }

    std::unique_ptr<TFullResView> FView;
};

// ---- The readout ---------------------------------------------------------------

struct ReadoutCase {
    const char* name;
    double scale;
    int scrollX;
    int scrollY;
    QPoint inViewport;  // where the pointer is, when the frame fills the view
    QPoint inImage;     // or, when the frame is smaller than the view, on the picture control
    const char* text;   // the status bar, after "Sensitive to Dark"
};

void PrintTo(const ReadoutCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadoutTest : public ZoomTest, public ::testing::WithParamInterface<ReadoutCase> {};

// Worked by hand: the control pixel is the scroll position plus the point;
// the picture pixel is the one under its centre; lines and samples count
// from 1; the pattern gives the value; Dark shows it doubled, or white from 128.
TEST_P(ReadoutTest, NamesThePixelPaintedUnderThePointer) {
    const ReadoutCase& c = GetParam();
    FView->SensitivetoDark1Click();
    zoomTo(c.scale);
    across()->setValue(c.scrollX);
    down()->setValue(c.scrollY);
    ASSERT_EQ(across()->value(), c.scrollX);
    ASSERT_EQ(down()->value(), c.scrollY);
    const QPoint at =
        c.inImage.isNull() ? c.inViewport : FView->controls().Image->mapTo(viewport(), c.inImage);
    pointAtViewport(at);
    EXPECT_EQ(status(), QString::fromLatin1(c.text));

    // What is painted there is the level the bar reads.
    const QPoint control = FView->controls().Image->mapFrom(viewport(), at);
    const QImage painted = FView->controls().Image->grab(QRect(control, QSize(1, 1))).toImage();
    const int shown = status().section(QStringLiteral("Shown "), 1).section(u' ', 0, 0).toInt();
    EXPECT_EQ(qGray(painted.pixel(0, 0)), shown);
}

INSTANTIATE_TEST_SUITE_P(
    Zooms, ReadoutTest,
    ::testing::Values(
        // (70, 320): 70 * 7 + 320 * 13 = 4650, 42 mod 256; 84 under Dark.
        ReadoutCase{"Actual",
                    1.0,
                    60,
                    300,
                    {10, 20},
                    {},
                    "Line 321  Sample 71  DN 42  Shown 84  Zoom 100%"},
        // Control (1037, 2003) at 4 x: picture (259, 500), value 8313 mod 256 = 121.
        ReadoutCase{"Four",
                    4.0,
                    1000,
                    2000,
                    {37, 3},
                    {},
                    "Line 501  Sample 260  DN 121  Shown 242  Zoom 400%"},
        // Control (5100, 7050) at 16 x: picture (318, 440), value 7946 mod 256 = 10.
        ReadoutCase{"Sixteen",
                    16.0,
                    5000,
                    7000,
                    {100, 50},
                    {},
                    "Line 441  Sample 319  DN 10  Shown 20  Zoom 1600%"},
        // 400 x 400 in the middle of the view: control (100, 51) is picture (201, 103).
        ReadoutCase{
            "Half", 0.5, 0, 0, {}, {100, 51}, "Line 104  Sample 202  DN 186  Shown 255  Zoom 50%"},
        // 100 x 100: control (99, 0) is picture (796, 4), value 5624 mod 256 = 248.
        ReadoutCase{"Eighth",
                    1.0 / 8,
                    0,
                    0,
                    {},
                    {99, 0},
                    "Line 5  Sample 797  DN 248  Shown 255  Zoom 12.5%"},
        // Control (10, 60) at 1/3: picture (31, 181), value 2570 mod 256 = 10.
        ReadoutCase{"Third",
                    1.0 / 3,
                    0,
                    0,
                    {},
                    {10, 60},
                    "Line 182  Sample 32  DN 10  Shown 20  Zoom 33.3%"}),
    [](const ::testing::TestParamInfo<ReadoutCase>& info) { return std::string(info.param.name); });

TEST_F(ZoomTest, LeavingTheImageShowsTheFrameAndTheZoom) {
    pointAtViewport({30, 40});
    EXPECT_TRUE(status().startsWith(QStringLiteral("Line 41  Sample 31  DN ")));
    QTest::mouseMove(FView->windowHandle(), FView->controls().Tabs->geometry().center());
    EXPECT_EQ(status(), "800 lines x 800 samples, 8-bit unsigned  Zoom 100%");
}

// The shown level follows the colour table while the pointer rests.
TEST_F(ZoomTest, TheShownLevelFollowsEveryToolWhileThePointerRests) {
    pointAtViewport({3, 5});  // picture (3, 5): value 86
    EXPECT_EQ(status(), "Line 6  Sample 4  DN 86  Shown 86  Zoom 100%");
    FView->bInvertClick();
    EXPECT_EQ(status(), "Line 6  Sample 4  DN 86  Shown 169  Zoom 100%");
    FView->StretchToLimits(80, 90);
    EXPECT_EQ(status(), "Line 6  Sample 4  DN 86  Shown 153  Zoom 100%");  // 6 / 10 of 255
    FView->StraightCycle1Click();
    FView->CyclerTimer();
    EXPECT_EQ(status(), "Line 6  Sample 4  DN 86  Shown 87  Zoom 100%");
}

// The magnifier gets image pixels at every zoom, and its view reads as the
// pixels it shows.
TEST_F(ZoomTest, TheMagnifierAndItsReadoutWorkAtEveryZoom) {
    FView->DoZoomClick();
    FView->MoveLeftClick();
    // Picture pixel (403, 403) is shown at each of these zooms (at 1/2 only
    // odd pixels are, at 1/3 every third from 1), by this control pixel.
    for (const auto& [scale, control] :
         {std::pair{4.0, 1612}, std::pair{0.5, 201}, std::pair{1.0 / 3, 134}}) {
        zoomTo(scale);
        across()->setValue(control - 300);
        down()->setValue(control - 200);
        const QPoint at = FView->controls().Image->mapTo(viewport(), QPoint(control, control));
        pointAtViewport(at);
        ASSERT_TRUE(status().startsWith(QStringLiteral("Line 404  Sample 404  ")))
            << scale << ": " << status().toStdString();
        // Position 20 around (403, 403): the rectangle 359, 361, 447, 445.
        const QImage& view = FView->controls().ZoomedImage->Picture();
        EXPECT_EQ(view.pixelIndex(0, 0), patternAt(359, 361)) << scale;
        EXPECT_EQ(view.pixelIndex(176, 167), patternAt(446, 444)) << scale;

        // View pixel (100, 50) shows picture (359 + 100 * 88 / 177, 361 + 50 * 84 / 168).
        QTest::mouseMove(FView->windowHandle(),
                         FView->controls().ZoomedImage->mapTo(FView.get(), QPoint(100, 50)));
        EXPECT_EQ(status(), QStringLiteral("Line 387  Sample 409  DN %1  Shown %1  Magnifier 2.0x")
                                .arg(patternAt(408, 386)))
            << scale;
    }
}

// ---- Zooming -----------------------------------------------------------------------

TEST_F(ZoomTest, KeysStepTheZoomAndStopAtTheEnds) {
    FView->controls().ImageView->setFocus();
    const auto key = [this](Qt::Key k, Qt::KeyboardModifiers m = Qt::ControlModifier) {
        QTest::keyClick(FView->controls().ImageView, k, m);
    };
    key(Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(FView->ViewScale(), 2.0);
    key(Qt::Key_Equal);  // Ctrl+= is Ctrl++ without Shift
    EXPECT_DOUBLE_EQ(FView->ViewScale(), 3.0);
    key(Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(FView->ViewScale(), 4.0);
    for (int i = 0; i < 10; ++i) {
        key(Qt::Key_Plus);
    }
    EXPECT_DOUBLE_EQ(FView->ViewScale(), kMaxViewScale);
    EXPECT_EQ(FView->controls().Image->size(), QSize(12800, 12800));
    key(Qt::Key_1);
    EXPECT_DOUBLE_EQ(FView->ViewScale(), 1.0);
    key(Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(FView->ViewScale(), 0.5);
    for (int i = 0; i < 10; ++i) {
        key(Qt::Key_Minus);
    }
    EXPECT_DOUBLE_EQ(FView->ViewScale(), kMinViewScale);
    EXPECT_EQ(FView->controls().Image->size(), QSize(100, 100));
    // The magnifier keeps its own + and -.
    EXPECT_EQ(FView->controls().ZoomFactor->value(), 20);
    QTest::keyClick(FView->controls().ImageView, '+');
    EXPECT_EQ(FView->controls().ZoomFactor->value(), 21);
    EXPECT_DOUBLE_EQ(FView->ViewScale(), kMinViewScale);
}

TEST_F(ZoomTest, FitShowsTheWholeFrameAndFollowsTheWindow) {
    QTest::keyClick(FView->controls().ImageView, Qt::Key_0, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(FView->FitsWindow());
    EXPECT_TRUE(FView->controls().ZoomFit->isChecked());
    const QSize room = FView->controls().ImageView->maximumViewportSize();
    EXPECT_DOUBLE_EQ(FView->ViewScale(), std::min(room.width(), room.height()) / 800.0);
    EXPECT_EQ(across()->maximum(), 0);
    EXPECT_EQ(down()->maximum(), 0);
    EXPECT_TRUE(FView->controls().Image->geometry().intersects(viewport()->rect()));
    EXPECT_TRUE(viewport()->rect().contains(FView->controls().Image->geometry()));

    FView->resize(FView->width() + 200, FView->height() + 300);
    settle();
    const QSize larger = FView->controls().ImageView->maximumViewportSize();
    EXPECT_DOUBLE_EQ(FView->ViewScale(), std::min(larger.width(), larger.height()) / 800.0);
    EXPECT_EQ(down()->maximum(), 0);

    // Any other zoom leaves fit; resizing then keeps the zoom.
    FView->ZoomInClick();
    EXPECT_FALSE(FView->FitsWindow());
    EXPECT_FALSE(FView->controls().ZoomFit->isChecked());
    const double zoomed = FView->ViewScale();
    FView->resize(FView->width() - 100, FView->height() - 100);
    EXPECT_DOUBLE_EQ(FView->ViewScale(), zoomed);
}

// Ctrl+wheel zooms about the pointer: the pixel under it stays under it.
TEST_F(ZoomTest, CtrlWheelZoomsAboutThePointer) {
    across()->setValue(60);
    down()->setValue(100);
    const QPoint at(200, 150);  // picture (260, 250)
    pointAtViewport(at);
    ASSERT_TRUE(status().startsWith(QStringLiteral("Line 251  Sample 261  ")))
        << status().toStdString();

    wheel(at, 120, Qt::ControlModifier);
    settle();
    EXPECT_DOUBLE_EQ(FView->ViewScale(), 2.0);
    pointAtViewport(at + QPoint(1, 0));
    pointAtViewport(at);
    EXPECT_TRUE(status().startsWith(QStringLiteral("Line 251  Sample 261  ")))
        << status().toStdString();

    // Half a notch does nothing yet; the second half makes a step.
    wheel(at, 60, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(FView->ViewScale(), 2.0);
    wheel(at, 60, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(FView->ViewScale(), 3.0);
    wheel(at, -240, Qt::ControlModifier);
    settle();
    EXPECT_DOUBLE_EQ(FView->ViewScale(), 1.0);
    pointAtViewport(at + QPoint(0, 1));
    pointAtViewport(at);
    EXPECT_TRUE(status().startsWith(QStringLiteral("Line 251  Sample 261  ")))
        << status().toStdString();

    // Ctrl+wheel over the margin of the viewport zooms too; without Ctrl
    // the wheel scrolls, as ever.
    wheel(at, 120, Qt::ControlModifier, true);
    EXPECT_DOUBLE_EQ(FView->ViewScale(), 2.0);
    wheel(at, -120, Qt::ControlModifier, true);
    settle();
    const int before = down()->value();
    wheel(at, -120, Qt::NoModifier, true);
    EXPECT_DOUBLE_EQ(FView->ViewScale(), 1.0);
    EXPECT_GT(down()->value(), before);
}

// The keys zoom about the middle of the view: the picture moves under a
// resting pointer, and the bar names the pixel under it now, as the next
// move of the pointer would; off the picture it names none.
TEST_F(ZoomTest, AfterAZoomByKeyTheBarNamesThePixelNowUnderThePointer) {
    const QPoint at(200, 150);
    pointAtViewport(at);
    ASSERT_TRUE(status().startsWith(QStringLiteral("Line 151  Sample 201  ")));
    for (const Qt::Key key : {Qt::Key_Plus, Qt::Key_Plus, Qt::Key_1}) {
        QTest::keyClick(FView->controls().ImageView, key, Qt::ControlModifier);
        settle();
        const QString afterKey = status();
        pointAtViewport(at + QPoint(1, 1));
        pointAtViewport(at);
        EXPECT_EQ(afterKey, status());
    }
    ASSERT_TRUE(status().startsWith(QStringLiteral("Line ")));
    // Scrolling moves the picture under the pointer too.
    QTest::keyClick(FView->controls().ImageView, Qt::Key_Plus, Qt::ControlModifier);
    across()->setValue(across()->value() + 40);
    down()->setValue(down()->value() + 30);
    const QString afterScroll = status();
    pointAtViewport(at + QPoint(1, 1));
    pointAtViewport(at);
    EXPECT_EQ(afterScroll, status());
    // 1/3 of 800 in the middle of the view: (200, 150) is beside it.
    FView->ZoomActualClick();
    FView->ZoomOutClick();
    FView->ZoomOutClick();
    settle();
    EXPECT_EQ(status(), "800 lines x 800 samples, 8-bit unsigned  Zoom 33.3%");
}

// Every frame pixel is a block of whole control pixels above 1:1; below it,
// each control pixel is the frame pixel under its centre: never a blend.
TEST_F(ZoomTest, PixelsStayPixels) {
    FView->SensitivetoMidrange1Click();
    const QList<QRgb> colours = FView->DisplayBitmap().colorTable();
    for (const double scale : {4.0, 3.0, 0.5, 1.0 / 6}) {
        zoomTo(scale);
        across()->setValue(0);
        down()->setValue(0);
        const QImage painted = FView->controls().Image->grab(QRect(0, 0, 48, 48)).toImage();
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x) {
                const int px = PicturePixelOf(x, scale, 800);
                const int py = PicturePixelOf(y, scale, 800);
                ASSERT_EQ(painted.pixel(x, y), colours[patternAt(px, py)] | 0xFF000000)
                    << scale << ": " << x << "," << y;
            }
        }
    }
}

// ---- Panning -----------------------------------------------------------------------

TEST_F(ZoomTest, MiddleDragAndSpaceDragPanAndAPlainDragDoesNot) {
    zoomTo(2.0);
    across()->setValue(400);
    down()->setValue(500);
    QWidget* image = FView->controls().Image;
    const QPoint from = image->mapFrom(viewport(), QPoint(300, 200));
    const auto drag = [&](Qt::MouseButton button) {
        QTest::mousePress(image, button, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(from - QPoint(30, 40)),
                         image->mapToGlobal(QPointF(from - QPoint(30, 40))), Qt::NoButton, button,
                         Qt::NoModifier);
        QApplication::sendEvent(image, &move);
        QTest::mouseRelease(image, button, Qt::NoModifier, from - QPoint(30, 40));
    };

    drag(Qt::MiddleButton);
    EXPECT_EQ(across()->value(), 430);
    EXPECT_EQ(down()->value(), 540);

    drag(Qt::LeftButton);
    EXPECT_EQ(across()->value(), 430) << "a plain left drag is no pan";
    EXPECT_EQ(down()->value(), 540);

    FView->controls().ImageView->setFocus();
    QTest::keyPress(FView->controls().ImageView, Qt::Key_Space);
    EXPECT_EQ(image->cursor().shape(), Qt::OpenHandCursor);
    drag(Qt::LeftButton);
    EXPECT_EQ(across()->value(), 460);
    EXPECT_EQ(down()->value(), 580);
    QTest::keyRelease(FView->controls().ImageView, Qt::Key_Space);
    EXPECT_NE(image->cursor().shape(), Qt::OpenHandCursor);
    drag(Qt::LeftButton);
    EXPECT_EQ(across()->value(), 460) << "Space let go";
}

}  // namespace
