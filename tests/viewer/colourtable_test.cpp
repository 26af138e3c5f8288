// Colour-table tools on their own: the curves and the sweep against their
// sample tables, inversion, and that no tool touches a pixel.
#include "colourtable.h"

#include "greypalette.h"
#include "viewer_testing.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using viewer_testing::PatternBitmap;

// One row of the samples below: pixel is the index into all three level tables, the rest are the
// levels expected there. Dark doubles and stops at 255 (127 gives 254, 128 gives 255). Bright
// stays at 0 up to 128 and then rises by two (160 gives 64). Midrange does the same from 64 (100
// gives 72) and is 255 from 192 on.
struct LevelSample {
    int pixel;
    int dark;
    int bright;
    int midrange;
};

// Pixel value -> grey level of the three curves.
constexpr LevelSample kCurveSamples[] = {
    {0, 0, 0, 0},         {1, 2, 0, 0},         {63, 126, 0, 0},      {64, 128, 0, 0},
    {65, 130, 0, 2},      {100, 200, 0, 72},    {127, 254, 0, 126},   {128, 255, 0, 128},
    {129, 255, 2, 130},   {160, 255, 64, 192},  {191, 255, 126, 254}, {192, 255, 128, 255},
    {224, 255, 192, 255}, {255, 255, 254, 255},
};

TEST(Curves, MatchTheSampleLevels) {
    const GreyLevels dark = DarkLevels();
    const GreyLevels bright = BrightLevels();
    const GreyLevels midrange = MidrangeLevels();
    for (const LevelSample& s : kCurveSamples) {
        SCOPED_TRACE(s.pixel);
        EXPECT_EQ(dark[s.pixel], s.dark);
        EXPECT_EQ(bright[s.pixel], s.bright);
        EXPECT_EQ(midrange[s.pixel], s.midrange);
    }
}

TEST(Curves, StayWithinTheGreyRange) {
    for (const GreyLevels& levels :
         {IdentityLevels(), DarkLevels(), BrightLevels(), MidrangeLevels()}) {
        for (int i = 0; i < kGreyLevels; ++i) {
            ASSERT_GE(levels[i], 0);
            ASSERT_LE(levels[i], 255);
            if (i > 0) {
                ASSERT_GE(levels[i], levels[i - 1]) << "curves never darken a brighter value";
            }
        }
    }
}

// The window reaches 32 either side of centre, cut off at 0 and 255, and middle is the middle of
// what is left: centre 5 gives 0 to 37 with middle 18. Levels inside are (i - lo) * 255 / (hi -
// lo) rounded down, here 18 * 255 / 37 = 124 at middle and 36 * 255 / 37 = 248 at hi - 1.
struct SweepCase {
    int centre;
    int lo;
    int middle;
    int hi;
    int atMiddle;
    int belowHi;
};

// Centre, lo, middle, hi of the window and the levels at middle and hi - 1;
// lo is always black and hi white.
constexpr SweepCase kSweepCases[] = {
    {5, 0, 18, 37, 124, 248},       {17, 0, 24, 49, 124, 249},      {100, 68, 100, 132, 127, 251},
    {222, 190, 222, 254, 127, 251}, {250, 218, 236, 255, 124, 248},
};

class SweepTest : public ::testing::TestWithParam<SweepCase> {};

TEST_P(SweepTest, StretchesTheWindowOverTheGreyRange) {
    const SweepCase& c = GetParam();
    GreyLevels levels;
    // No expected level is -1, so an entry outside the window that was left unwritten fails the
    // loops below.
    levels.fill(-1);
    FillSweepLevels(&levels, c.centre);
    EXPECT_EQ(levels[c.lo], 0);
    EXPECT_EQ(levels[c.middle], c.atMiddle);
    EXPECT_EQ(levels[c.hi - 1], c.belowHi);
    EXPECT_EQ(levels[c.hi], 255);
    for (int i = 0; i < c.lo; ++i) {
        ASSERT_EQ(levels[i], 0) << i;
    }
    for (int i = c.hi; i < kGreyLevels; ++i) {
        ASSERT_EQ(levels[i], 255) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Centres, SweepTest, ::testing::ValuesIn(kSweepCases));

TEST(ColourTable, InvertTwiceRestoresAndKeepsAlpha) {
    QImage image = MakeImageBitmap();
    QList<QRgb> table = image.colorTable();
    // Three different channels and a half-transparent alpha: each channel must become 255 minus
    // itself in its own place, and the 128 must stay.
    table[3] = qRgba(10, 20, 30, 128);
    image.setColorTable(table);

    InvertColourTable(&image);
    EXPECT_EQ(image.color(0), qRgb(255, 255, 255));
    EXPECT_EQ(image.color(200), qRgb(55, 55, 55));
    EXPECT_EQ(image.color(3), qRgba(245, 235, 225, 128));
    InvertColourTable(&image);
    EXPECT_EQ(image.colorTable(), table);
}

TEST(ColourTable, GreyLevelsUseTheLowEightBits) {
    QImage image = MakeImageBitmap();
    GreyLevels levels = IdentityLevels();
    // 256 + 7 keeps 7, while -1 and 511 both keep 255: the value wraps. Clamping would give 255, 0
    // and 255.
    levels[0] = 256 + 7;
    levels[1] = -1;
    levels[2] = 511;
    SetGreyLevels(&image, levels);
    EXPECT_EQ(image.color(0), qRgb(7, 7, 7));
    EXPECT_EQ(image.color(1), qRgb(255, 255, 255));
    EXPECT_EQ(image.color(2), qRgb(255, 255, 255));
    EXPECT_EQ(image.color(3), qRgb(3, 3, 3));
}

TEST(ColourTable, ToolsNeverRewriteThePixels) {
    QImage image = PatternBitmap();
    // A deep copy: a plain assignment would share the buffer, and the first change to image would
    // then detach it and move its bits.
    const QImage before = image.copy();
    const uchar* bits = image.constBits();

    InvertColourTable(&image);
    SetGreyLevels(&image, DarkLevels());
    InvertColourTable(&image);

    EXPECT_EQ(image.constBits(), bits) << "the pixel buffer was copied";
    EXPECT_EQ(std::memcmp(image.constBits(), before.constBits(), before.sizeInBytes()), 0);
    // The dark curve replaces the inverted table outright, so entry 100 is 200 and the last
    // inversion makes it 55.
    EXPECT_EQ(image.color(100), qRgb(55, 55, 55));
}

TEST(ColourTable, ImageWithoutColourTableIsLeftAlone) {
    QImage rgb(4, 4, QImage::Format_RGB32);
    rgb.fill(qRgb(1, 2, 3));
    const QImage before = rgb.copy();
    InvertColourTable(&rgb);
    SetGreyLevels(&rgb, DarkLevels());
    EXPECT_EQ(rgb, before);
    EXPECT_TRUE(rgb.colorTable().isEmpty());
}

TEST(ColourTable, ShortTableChangesOnlyItsEntries) {
    QImage image(2, 2, QImage::Format_Indexed8);
    image.setColorTable({qRgb(0, 0, 0), qRgb(9, 9, 9)});
    SetGreyLevels(&image, DarkLevels());
    // The level is taken by index, not by the old colour: entry 1 held 9 and gets the dark level
    // of 1, which is 2.
    EXPECT_EQ(image.colorTable(), (QList<QRgb>{qRgb(0, 0, 0), qRgb(2, 2, 2)}));
}

}  // namespace
