// The magnifier's arithmetic on its own: the worked rectangles, the source
// sizes of the factors, and the pixel-repeating stretch.
#include "magnifier.h"

#include "greypalette.h"
#include "viewer_testing.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>

// Found by the printer through the rectangle's own (global) namespace.
void PrintTo(const ZoomRect& r, std::ostream* out) {
    *out << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom;
}

namespace {

using viewer_testing::PatternBitmap;

constexpr int kImage = 800;

struct RectCase {
    int x;
    int y;
    int position;
    ZoomRect expected;
};

void PrintTo(const RectCase& c, std::ostream* out) {
    *out << "pointer " << c.x << ", " << c.y << " at position " << c.position;
}

class ZoomRectTest : public ::testing::TestWithParam<RectCase> {};

TEST_P(ZoomRectTest, GivesTheRectangle) {
    const RectCase& c = GetParam();
    EXPECT_EQ(ZoomSourceRect(c.x, c.y, c.position, kImage, kImage), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Worked, ZoomRectTest,
                         ::testing::Values(RectCase{400, 400, 20, {356, 358, 444, 442}},
                                           RectCase{0, 0, 20, {0, 0, 88, 84}},
                                           RectCase{799, 799, 20, {712, 716, 800, 800}},
                                           RectCase{400, 400, 10, {312, 316, 489, 484}},
                                           RectCase{400, 400, 60, {385, 386, 414, 414}},
                                           RectCase{400, 300, 25, {364, 266, 434, 333}}));

// Single precision matters: z = 2.1 is 2.0999999..., so 84 / z is just above
// 40 and the top edge truncates to 359, not 360 as with z = 2.1 exactly.
// Negative edges truncate toward zero before the rectangle is shifted back:
// with the pointer left of the image (a drag held beyond its edge) the right
// edge -55.5 becomes -55, and the rectangle one pixel wider.
INSTANTIATE_TEST_SUITE_P(Precision, ZoomRectTest,
                         ::testing::Values(RectCase{400, 400, 21, {358, 359, 442, 439}},
                                           RectCase{1, 1, 15, {0, 0, 118, 112}},
                                           RectCase{-100, 900, 20, {0, 716, 89, 800}},
                                           RectCase{900, -50, 60, {771, 0, 800, 28}}));

struct SizeCase {
    int position;
    int width;
    int height;
};

class ZoomSizeTest : public ::testing::TestWithParam<SizeCase> {};

// The rectangle keeps its size wherever the pointer is.
TEST_P(ZoomSizeTest, SourceIsFloorOfViewOverFactor) {
    const SizeCase& c = GetParam();
    for (const int x : {0, 1, 50, 400, 760, 799}) {
        for (const int y : {0, 3, 90, 400, 750, 799}) {
            const ZoomRect r = ZoomSourceRect(x, y, c.position, kImage, kImage);
            ASSERT_EQ(r.Right - r.Left, c.width) << x << ", " << y;
            ASSERT_EQ(r.Bottom - r.Top, c.height) << x << ", " << y;
            ASSERT_GE(r.Left, 0);
            ASSERT_GE(r.Top, 0);
            ASSERT_LE(r.Right, kImage);
            ASSERT_LE(r.Bottom, kImage);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Factors, ZoomSizeTest,
                         ::testing::Values(SizeCase{10, 177, 168}, SizeCase{15, 118, 112},
                                           SizeCase{20, 88, 84}, SizeCase{25, 70, 67},
                                           SizeCase{30, 59, 56}, SizeCase{40, 44, 42},
                                           SizeCase{60, 29, 28}));

TEST(Stretch, FactorOneCopiesTheRectangleAsItIs) {
    const QImage source = PatternBitmap();
    const ZoomRect rect = ZoomSourceRect(400, 400, 10, kImage, kImage);
    QImage view;
    StretchNearest(source, rect, &view);
    ASSERT_EQ(view.size(), QSize(kZoomedWidth, kZoomedHeight));
    EXPECT_EQ(view, source.copy(rect.Left, rect.Top, kZoomedWidth, kZoomedHeight));
}

TEST(Stretch, RepeatsEverySourcePixelAndNothingElse) {
    const QImage source = PatternBitmap();
    const ZoomRect rect{356, 358, 444, 442};  // position 20 at the centre
    QImage view;
    StretchNearest(source, rect, &view);

    // The corners are the rectangle's corners: no pixel is lost at an edge.
    EXPECT_EQ(view.pixelIndex(0, 0), source.pixelIndex(356, 358));
    EXPECT_EQ(view.pixelIndex(176, 167), source.pixelIndex(443, 441));

    // Along a row: runs of 2 or 3 equal pixels (177 over 88), each run the
    // next source pixel, all 88 of them in order. No value is blended.
    int run = 1;
    int sourceX = rect.Left;
    std::set<int> runLengths;
    for (int dx = 1; dx < kZoomedWidth; ++dx) {
        if (view.pixelIndex(dx, 10) == view.pixelIndex(dx - 1, 10)) {
            ++run;
            continue;
        }
        ASSERT_EQ(view.pixelIndex(dx - 1, 10), source.pixelIndex(sourceX, 358 + 5)) << dx;
        runLengths.insert(run);
        run = 1;
        ++sourceX;
    }
    EXPECT_EQ(sourceX, rect.Right - 1);
    EXPECT_EQ(runLengths, (std::set<int>{2, 3}));
    // Rows: 168 over 84 is exactly 2.
    for (int dy = 0; dy < kZoomedHeight; ++dy) {
        ASSERT_EQ(view.pixelIndex(0, dy), source.pixelIndex(356, 358 + dy / 2)) << dy;
    }
}

TEST(Stretch, TakesASnapshotOfTheColours) {
    QImage source = PatternBitmap();
    QList<QRgb> table = source.colorTable();
    table[7] = qRgb(1, 2, 3);
    source.setColorTable(table);
    QImage view;
    StretchNearest(source, ZoomSourceRect(0, 0, 20, kImage, kImage), &view);
    EXPECT_EQ(view.colorTable(), table);
    table[7] = qRgb(9, 9, 9);
    source.setColorTable(table);
    EXPECT_EQ(view.color(7), qRgb(1, 2, 3));
}

}  // namespace
