// The arithmetic behind the status bar and the zoom of the whole frame: the
// picture pixel under a control pixel at every scale, the zoom steps and fit,
// and the readout of a pixel on the image and on the magnified view.
#include "imagecontrol.h"
#include "magnifier.h"
#include "readout.h"
#include "viewer_testing.h"
#include "viewzoom.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// ---- Control pixels and picture pixels ---------------------------------------

struct PixelCase {
    double scale;
    int control;
    int picture;
    int pixels = 800;  // the picture's extent along the axis
};

void PrintTo(const PixelCase& c, std::ostream* out) {
    *out << "control pixel " << c.control << " at scale " << c.scale;
}

class PicturePixelTest : public ::testing::TestWithParam<PixelCase> {};

// A control pixel shows the picture pixel under its centre.
TEST_P(PicturePixelTest, IsThePixelUnderTheCentre) {
    EXPECT_EQ(PicturePixelOf(GetParam().control, GetParam().scale, GetParam().pixels),
              GetParam().picture);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, PicturePixelTest,
    ::testing::Values(PixelCase{1.0, 0, 0}, PixelCase{1.0, 799, 799},
                      // 4 x: control pixels 8..11 are picture pixel 2.
                      PixelCase{4.0, 7, 1}, PixelCase{4.0, 8, 2}, PixelCase{4.0, 11, 2},
                      PixelCase{4.0, 12, 3}, PixelCase{16.0, 12799, 799},
                      // 1/8: control pixel 3 covers picture 24..31; its centre is at 28.
                      PixelCase{1.0 / 8, 0, 4}, PixelCase{1.0 / 8, 3, 28},
                      PixelCase{1.0 / 8, 99, 796},
                      // 1/3: control pixel 1 covers 3..5, centre 4.5.
                      PixelCase{1.0 / 3, 1, 4},
                      // A fitted scale: 0.55 x; control 10 covers 18.18..20.0, centre 19.09.
                      PixelCase{0.55, 10, 19},
                      // 1204 pixels at 1/3: the last control pixel, 401, covers
                      // 1203..1205 with its centre (1204.5) beyond the picture: it shows
                      // the last picture pixel, and so does the pointer there.
                      PixelCase{1.0 / 3, 401, 1203, 1204}, PixelCase{1.0 / 3, 400, 1201, 1204}));

struct ExtentCase {
    int pixels;
    double scale;
    int extent;
};

class ScaledExtentTest : public ::testing::TestWithParam<ExtentCase> {};

// Every picture pixel at least partly shown, and no more: in particular no
// spare pixel where a fitted scale times the size is whole in exact arithmetic.
TEST_P(ScaledExtentTest, CoversThePicture) {
    const ExtentCase& c = GetParam();
    const int extent = ScaledExtent(c.pixels, c.scale);
    EXPECT_EQ(extent, c.extent);
    EXPECT_LT((extent - 1) / c.scale, c.pixels) << "the last control pixel starts on the picture";
    EXPECT_GE(extent / c.scale, c.pixels - 1e-6) << "the control reaches the picture's end";
    EXPECT_LE(PicturePixelOf(extent - 1, c.scale, c.pixels), c.pixels - 1);
    EXPECT_GT(PicturePixelOf(extent - 1, c.scale, c.pixels), c.pixels - 1 - 1 / c.scale)
        << "the last control pixel shows a pixel of the last block";
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledExtentTest,
                         ::testing::Values(ExtentCase{800, 1.0, 800}, ExtentCase{800, 16.0, 12800},
                                           ExtentCase{800, 1.0 / 8, 100},
                                           ExtentCase{1204, 1.0 / 3, 402},
                                           ExtentCase{1056, 439.0 / 1056, 439},
                                           ExtentCase{1204, 730.0 / 1204, 730}));

// ---- Zoom steps, fit and text ------------------------------------------------

struct StepCase {
    double from;
    double next;
    double previous;
};

void PrintTo(const StepCase& c, std::ostream* out) {
    *out << "from " << c.from;
}

class ViewScaleStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(ViewScaleStepTest, GoesToTheNextStepEachWay) {
    EXPECT_DOUBLE_EQ(NextViewScale(GetParam().from), GetParam().next);
    EXPECT_DOUBLE_EQ(PreviousViewScale(GetParam().from), GetParam().previous);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ViewScaleStepTest,
    ::testing::Values(StepCase{1.0, 2.0, 0.5}, StepCase{2.0, 3.0, 1.0}, StepCase{0.5, 1.0, 1.0 / 3},
                      // The ends stay where they are.
                      StepCase{16.0, 16.0, 12.0}, StepCase{1.0 / 8, 1.0 / 6, 1.0 / 8},
                      // A fitted scale between steps goes to the nearer one each way.
                      StepCase{0.55, 1.0, 0.5}, StepCase{5.0, 6.0, 4.0},
                      // A step computed as a quotient is still that step.
                      StepCase{1.0 / 3 + 1e-12, 0.5, 0.25}));

TEST(ViewScale, StepsStartAndEndAtTheRangeAndRise) {
    EXPECT_DOUBLE_EQ(kViewScaleSteps.front(), 1.0 / 8);
    EXPECT_DOUBLE_EQ(kViewScaleSteps.back(), 16.0);
    for (std::size_t i = 1; i < kViewScaleSteps.size(); ++i) {
        EXPECT_LT(kViewScaleSteps[i - 1], kViewScaleSteps[i]);
        // Above 1:1 a frame pixel is a whole block; below, a whole share.
        const double step = kViewScaleSteps[i];
        const double whole = step >= 1 ? step : 1 / step;
        EXPECT_DOUBLE_EQ(whole, std::round(whole)) << step;
    }
}

struct FitCase {
    QSize viewport;
    QSize frame;
    double scale;
};

class FitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTest, FitsTheWholeFrame) {
    const FitCase& c = GetParam();
    const double scale = FitViewScale(c.viewport, c.frame);
    EXPECT_DOUBLE_EQ(scale, c.scale);
    if (!c.frame.isEmpty() && !c.viewport.isEmpty() && scale > kMinViewScale &&
        scale < kMaxViewScale) {
        EXPECT_LE(ScaledExtent(c.frame.width(), scale), c.viewport.width());
        EXPECT_LE(ScaledExtent(c.frame.height(), scale), c.viewport.height());
        // And fills one side.
        EXPECT_TRUE(ScaledExtent(c.frame.width(), scale) == c.viewport.width() ||
                    ScaledExtent(c.frame.height(), scale) == c.viewport.height());
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FitTest,
                         ::testing::Values(FitCase{{730, 400}, {800, 800}, 0.5},
                                           FitCase{{730, 439}, {1204, 1056}, 439.0 / 1056},
                                           FitCase{{1600, 900}, {800, 800}, 900.0 / 800},
                                           // Limited to the steps' range.
                                           FitCase{{1000, 1000}, {10, 10}, 16.0},
                                           FitCase{{50, 50}, {800, 800}, 1.0 / 8},
                                           FitCase{{0, 0}, {800, 800}, 1.0},
                                           FitCase{{730, 439}, {0, 0}, 1.0}));

TEST(ZoomText, ReadsAsAPercentage) {
    const std::pair<double, const char*> cases[] = {
        {1.0, "Zoom 100%"},      {16.0, "Zoom 1600%"},   {1.0 / 8, "Zoom 12.5%"},
        {1.0 / 3, "Zoom 33.3%"}, {0.5471, "Zoom 54.7%"}, {0.9999, "Zoom 100%"}};
    for (const auto& [scale, text] : cases) {
        EXPECT_EQ(ZoomText(scale), QString::fromLatin1(text)) << scale;
    }
}

// ---- The readout --------------------------------------------------------------

// An 8-bit frame holding the pattern, with its display bitmap.
Frame patternFrame() {
    Frame frame;
    frame.reset(800, 800);
    frame.levels = viewer_testing::PatternImage().pixels;
    frame.minValue = 0;
    frame.maxValue = 255;
    return frame;
}

QImage displayOf(const Frame& frame) {
    QImage display(frame.width, frame.height, QImage::Format_Indexed8);
    display.setColorTable(viewer_testing::GreyTable(IdentityLevels()));
    for (int y = 0; y < frame.height; ++y) {
        std::copy_n(frame.levels.begin() + std::ptrdiff_t(y) * frame.width, frame.width,
                    display.scanLine(y));
    }
    return display;
}

TEST(Readout, CountsLinesAndSamplesFromOneAndShowsTheColourTablesLevel) {
    const Frame frame = patternFrame();
    QImage display = displayOf(frame);
    // (x, y) = (3, 5): the pattern's value 3 * 7 + 5 * 13 = 86.
    EXPECT_EQ(ReadoutAt(frame, display, 3, 5), (PixelReadout{6, 4, 86, 86}));
    display.setColorTable(viewer_testing::GreyTable(DarkLevels()));
    EXPECT_EQ(ReadoutAt(frame, display, 3, 5), (PixelReadout{6, 4, 86, 172})) << "Dark: 2 x 86";
    InvertColourTable(&display);
    EXPECT_EQ(ReadoutAt(frame, display, 3, 5)->shown, 255 - 172);
    EXPECT_EQ(ReadoutAt(frame, display, 799, 799)->line, 800);
    EXPECT_EQ(ReadoutAt(frame, display, 799, 799)->sample, 800);
    for (const QPoint outside : {QPoint(-1, 0), QPoint(0, -1), QPoint(800, 0), QPoint(0, 800)}) {
        EXPECT_FALSE(ReadoutAt(frame, display, outside.x(), outside.y()))
            << outside.x() << "," << outside.y();
    }
    EXPECT_FALSE(ReadoutAt(Frame{}, display, 0, 0)) << "no frame, no values";
}

// A signed 16-bit frame: the stored value, not its level, with the level it
// is shown in.
TEST(Readout, WideFramesGiveTheStoredValue) {
    Frame frame;
    frame.reset(3, 1);
    frame.bits = 16;
    frame.isSigned = true;
    for (const std::int16_t v : {std::int16_t(-2000), std::int16_t(0), std::int16_t(30000)}) {
        frame.samples.push_back(static_cast<std::uint16_t>(v));
    }
    frame.minValue = -2000;
    frame.maxValue = 30000;
    StretchToLevels(frame);
    const QImage display = displayOf(frame);
    EXPECT_EQ(ReadoutAt(frame, display, 0, 0), (PixelReadout{1, 1, -2000, 0}));
    EXPECT_EQ(ReadoutAt(frame, display, 1, 0), (PixelReadout{1, 2, 0, LevelOfValue(frame, 0)}));
    EXPECT_EQ(ReadoutAt(frame, display, 2, 0), (PixelReadout{1, 3, 30000, 255}));
}

// Every pixel of the magnified view reads as the frame pixel it shows.
TEST(Readout, MagnifiedViewReadsThePixelItShows) {
    const Frame frame = patternFrame();
    const QImage display = displayOf(frame);
    for (const int position : {10, 20, 25, 60}) {
        const ZoomRect rect = ZoomSourceRect(799, 3, position, 800, 800);
        QImage view;
        StretchNearest(display, rect, &view);
        for (int vy = 0; vy < view.height(); vy += 5) {
            for (int vx = 0; vx < view.width(); vx += 3) {
                const std::optional<PixelReadout> r = MagnifiedReadoutAt(frame, view, rect, vx, vy);
                ASSERT_TRUE(r);
                ASSERT_GE(r->sample - 1, rect.Left);
                ASSERT_LT(r->sample - 1, rect.Right);
                ASSERT_GE(r->line - 1, rect.Top);
                ASSERT_LT(r->line - 1, rect.Bottom);
                ASSERT_EQ(view.pixelIndex(vx, vy), frame.value(r->sample - 1, r->line - 1))
                    << position << ": " << vx << "," << vy;
            }
        }
        // The corners are the rectangle's corners.
        EXPECT_EQ(MagnifiedReadoutAt(frame, view, rect, 0, 0)->sample, rect.Left + 1);
        EXPECT_EQ(MagnifiedReadoutAt(frame, view, rect, 176, 167)->line, rect.Bottom);
        EXPECT_FALSE(MagnifiedReadoutAt(frame, view, rect, 177, 0));
    }
}

TEST(Readout, Texts) {
    EXPECT_EQ(ReadoutText(PixelReadout{401, 301, -173, 200}, ZoomText(2.0)),
              "Line 401  Sample 301  DN -173  Shown 200  Zoom 200%");
    EXPECT_EQ(MagnifierText(20), "Magnifier 2.0x");
    EXPECT_EQ(MagnifierText(25), "Magnifier 2.5x");
    Frame frame;
    frame.reset(1204, 1056);
    EXPECT_EQ(FrameText(frame, ZoomText(1.0)),
              "1056 lines x 1204 samples, 8-bit unsigned  Zoom 100%");
    EXPECT_EQ(FrameText(Frame{}, ZoomText(0.5)), "Zoom 50%");
}

}  // namespace
