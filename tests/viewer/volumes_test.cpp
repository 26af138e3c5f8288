// The viewer on frames of other sizes: the picture at its own size, the
// magnifier's edges at the frame's edges, Save and Copy of the whole frame.
#include "viewer_testing.h"

#include "bmpfile.h"
#include "imagecontrol.h"
#include "magnifier.h"
#include "pdslayouts.h"
#include "savedialog.h"
#include "utils.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>

namespace {

using viewer_testing::ViewerTest;

// Runs the viewer on an encoded frame of 1204 x 1056 instead of the usual 800 x 800, so that a
// size fixed in the code would show up. The fixture writes the encoded image to the test's folder,
// opens it from there and keeps the source pixels, against which the display, the magnifier, the
// saved file and the clipboard are compared.
class WideFrameTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        FMars = pdsenc::PlanetImageSized(9, 1204, 1056);
        const std::string path = FDir.file("F123A45.IMQ");
        ASSERT_TRUE(testutils::writeFile(
            path, pdsenc::Serialize(pdsenc::EncodeLabelledFrame(pdsenc::MarsFramePlan(FMars)))));
        FView = open(QString::fromStdString(path));
    }
    void TearDown() override {
        // The view goes first, while RegIni still points to this test's store; the base class then
        // deletes that store and its file.
        FView.reset();
        ViewerTest::TearDown();
    }
    pdsenc::Image FMars;
    std::unique_ptr<TFullResView> FView;
};

TEST_F(WideFrameTest, ShowsTheFrameAtItsOwnSizeWithScrollBars) {
    const QImage& display = FView->DisplayBitmap();
    ASSERT_EQ(display.size(), QSize(1204, 1056));
    EXPECT_EQ(viewer_testing::Pixels(display), FMars.pixels);
    EXPECT_EQ(FView->controls().Image->size(), QSize(1204, 1056));
    EXPECT_EQ(FView->ShownFrame().width, 1204);
    FView->show();
    EXPECT_GT(FView->controls().ImageView->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(FView->controls().ImageView->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(FView->State().condition, FileCondition::Sound);
}

TEST_F(WideFrameTest, TheMagnifierStopsAtTheFramesOwnEdges) {
    FView->show();
    FView->DoZoomClick();
    FView->ImageMouseMove(1203, 1055);
    // Position 20: 88 x 84 source pixels, shifted in from the bottom-right corner.
    const ZoomRect rect = ZoomSourceRect(1203, 1055, 20, 1204, 1056);
    EXPECT_EQ(rect.Left, 1204 - 88);
    EXPECT_EQ(rect.Top, 1056 - 84);
    EXPECT_EQ(rect.Right, 1204);
    EXPECT_EQ(rect.Bottom, 1056);
    // The view's top-left pixel is the rectangle's.
    EXPECT_EQ(FView->controls().ZoomedImage->Picture().pixelIndex(0, 0),
              FMars.at(1204 - 88, 1056 - 84));
    // The view's last pixel maps to 176 * 88 / 177 = 87 and 167 * 84 / 168 = 83 within the
    // rectangle, which is the frame's last pixel.
    EXPECT_EQ(FView->controls().ZoomedImage->Picture().pixelIndex(176, 167), FMars.at(1203, 1055));
}

TEST_F(WideFrameTest, SaveWritesTheWholeFrameAndCopyPlacesIt) {
    const QString saved = folder() + QStringLiteral("/wide.bmp");
    {
        ScopedSaveDialogHook hook(
            [&](const SaveDialogRequest&) { return std::optional<QString>(saved); });
        FView->controls().SaveFile->click();
    }
    const std::vector<std::uint8_t> bmp = testutils::readFile(saved.toStdString());
    // Stops here on a short file, since the header reads below index the bytes unchecked.
    ASSERT_GT(bmp.size(), 54u);
    const auto le32 = [&bmp](std::size_t at) {
        // Each byte is widened before its shift, so a top byte of 128 or more cannot overflow a
        // signed int.
        return std::uint32_t(bmp[at]) | std::uint32_t(bmp[at + 1]) << 8 |
               std::uint32_t(bmp[at + 2]) << 16 | std::uint32_t(bmp[at + 3]) << 24;
    };
    // A BMP header holds the width at byte 18 and the height at byte 22.
    EXPECT_EQ(le32(18), 1204u);
    EXPECT_EQ(le32(22), 1056u);
    // Rows of 1204 bytes are already a multiple of 4: 1,078 + 1204 x 1056.
    EXPECT_EQ(bmp.size(), 1078u + 1204u * 1056u);

    MessageBoxRecorder boxes;
    FView->controls().Copy->click();
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(1204, 1056));
    // qGray returns the level itself when red, green and blue are equal.
    EXPECT_EQ(qGray(copied.pixel(1203, 1055)), FMars.at(1203, 1055));
}

}  // namespace
