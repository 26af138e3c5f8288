// Palette tools and colour cycling on the form: the display bitmap's colour
// table changes, its pixels never; the cycle is driven tick by tick.
#include "viewer_testing.h"

#include "colourtable.h"
#include "imagecontrol.h"

#include <QAction>
#include <QTimer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using viewer_testing::GreyTable;
using viewer_testing::ViewerTest;

// Opens a fresh viewer on the pattern file for each test and remembers the display bitmap's buffer
// address and pixel values. TearDown compares both again, so every test also proves that its
// palette work left the pixels alone, without asserting it itself.
class PaletteTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        FView = open(writePattern());
        // constBits() does not detach the image, so taking the address cannot itself cause the
        // copy that TearDown looks for.
        FBits = FView->DisplayBitmap().constBits();
        FPixels = viewer_testing::Pixels(FView->DisplayBitmap());
    }

    void TearDown() override {
        // Whatever a test did to the colours, the pixels are the file's, in place.
        EXPECT_EQ(FView->DisplayBitmap().constBits(), FBits) << "the pixel buffer was copied";
        EXPECT_EQ(viewer_testing::Pixels(FView->DisplayBitmap()), FPixels);
        // The viewer is destroyed before the base class cleans up, the reverse of the order in
        // SetUp.
        FView.reset();
        ViewerTest::TearDown();
    }

    QList<QRgb> colours() const { return FView->DisplayBitmap().colorTable(); }

    // Each call also checks that the timer and the stop button agree. It has to be EXPECT here,
    // since ASSERT does not compile in a function that returns a value.
    bool cycling() const {
        EXPECT_EQ(FView->controls().Cycler->isActive(), FView->controls().StopCycle->isEnabled())
            << "StopCycle is enabled exactly while colours cycle";
        return FView->controls().Cycler->isActive();
    }

    // Calls the timer's handler directly, so the number of steps is exact. The running timer adds
    // none of its own, because it fires only when events are processed.
    void ticks(int count) {
        for (int i = 0; i < count; ++i) {
            FView->CyclerTimer();
        }
    }

    std::unique_ptr<TFullResView> FView;
    const uchar* FBits = nullptr;
    std::vector<std::uint8_t> FPixels;
};

// Shifts the grey values, not their places in the table, and wraps at 256: level 250 by 10 gives
// 260 & 0xFF = 4. The table is taken by value, so the caller's stays as it was.
GreyLevels Rotated(GreyLevels levels, int by) {
    for (int32_t& level : levels) {
        level = (level + by) & 0xFF;
    }
    return levels;
}

GreyLevels Inverted(GreyLevels levels) {
    for (int32_t& level : levels) {
        level = 255 - level;
    }
    return levels;
}

// Each curve is triggered on top of the one before, and the expected table holds no trace of that
// one: curves do not add up.
TEST_F(PaletteTest, CurvesReplaceTheColourTable) {
    FView->controls().SensitivetoDark1->trigger();
    EXPECT_EQ(colours(), GreyTable(DarkLevels()));
    EXPECT_EQ(FView->DisplayBitmap().color(100), qRgb(200, 200, 200));
    FView->controls().SensitivetoBright1->trigger();
    EXPECT_EQ(colours(), GreyTable(BrightLevels()));
    EXPECT_EQ(FView->DisplayBitmap().color(255), qRgb(254, 254, 254));
    FView->controls().SensitivetoMidrange1->trigger();
    EXPECT_EQ(colours(), GreyTable(MidrangeLevels()));
    FView->controls().RestoretoOriginal1->trigger();
    EXPECT_EQ(colours(), MakeGreyPalette());
}

// Inverting works on whatever is shown, so twice gives the ramp back. After the dark curve, value
// 100 goes from 200 to 55.
TEST_F(PaletteTest, InvertBuildsOnTheCurrentColours) {
    FView->controls().bInvert->click();
    EXPECT_EQ(colours(), GreyTable(Inverted(IdentityLevels())));
    FView->controls().bInvert->click();
    EXPECT_EQ(colours(), MakeGreyPalette());

    FView->SensitivetoDark1Click();
    FView->bInvertClick();
    EXPECT_EQ(colours(), GreyTable(Inverted(DarkLevels())));
    FView->controls().Tools->click();
    EXPECT_EQ(colours(), MakeGreyPalette()) << "the button part of Tools restores the ramp";
}

TEST_F(PaletteTest, StraightCycleRotatesAndComesBackAfter256Ticks) {
    FView->controls().StraightCycle1->trigger();
    EXPECT_TRUE(cycling());
    EXPECT_EQ(colours(), MakeGreyPalette()) << "nothing changes before the first tick";
    ticks(1);
    EXPECT_EQ(colours(), GreyTable(Rotated(IdentityLevels(), 1)));
    EXPECT_EQ(FView->DisplayBitmap().color(255), qRgb(0, 0, 0));
    // 1 + 254 = 255 steps, one short of a full turn; the next makes 256, which wraps to 0 and
    // gives the ramp.
    ticks(254);
    EXPECT_EQ(colours(), GreyTable(Rotated(IdentityLevels(), 255)));
    ticks(1);
    EXPECT_EQ(colours(), MakeGreyPalette());
    EXPECT_TRUE(cycling());
}

// Stopping does not restore the ramp: value 0 stays at grey 40.
TEST_F(PaletteTest, StopLeavesTheColoursOfTheLastTick) {
    FView->StraightCycle1Click();
    ticks(40);
    FView->controls().StopCycle->click();
    EXPECT_FALSE(cycling());
    EXPECT_EQ(colours(), GreyTable(Rotated(IdentityLevels(), 40)));
}

TEST_F(PaletteTest, HighContrastCycleSweepsItsWindow) {
    FView->HighContrastCycle1Click();
    EXPECT_TRUE(cycling());
    ticks(1);
    // Centre 17: values 0 to 49 stretched from black to white, the rest white.
    GreyLevels expected{};
    FillSweepLevels(&expected, 17);
    EXPECT_EQ(colours(), GreyTable(expected));
    // Literal greys, since the expected table comes from FillSweepLevels itself. Value 24 of 0 to
    // 49 is 24 * 255 / 49 = 124.9, cut to 124.
    EXPECT_EQ(FView->DisplayBitmap().color(49), qRgb(255, 255, 255));
    EXPECT_EQ(FView->DisplayBitmap().color(24), qRgb(124, 124, 124));
    EXPECT_EQ(FView->DisplayBitmap().color(50), qRgb(255, 255, 255));

    // Up to centre 250, then back to 5; from there it repeats every 246 ticks.
    ticks(233);
    // 17 + 233 = 250, the last centre before the sweep goes back.
    FillSweepLevels(&expected, 250);
    EXPECT_EQ(colours(), GreyTable(expected));
    ticks(1);
    FillSweepLevels(&expected, 5);
    EXPECT_EQ(colours(), GreyTable(expected));
    // Centres 5 to 250 are 246 steps, so the same table returns.
    ticks(246);
    EXPECT_EQ(colours(), GreyTable(expected));

    // A new start begins at 16 again.
    FView->HighContrastCycle1Click();
    ticks(1);
    FillSweepLevels(&expected, 17);
    EXPECT_EQ(colours(), GreyTable(expected));
}

// Replays the generator: the same seed gives the same 256 draws, provided the viewer takes one per
// level, in index order, with the same mask.
TEST_F(PaletteTest, RandomCycleDrawsFromTheProcessGenerator) {
    constexpr unsigned kStart = 20240607;
    std::srand(kStart);
    GreyLevels drawn{};
    for (int32_t& level : drawn) {
        level = std::rand() & 0xFF;
    }
    // Seeded again right before the start, as any other draw in between would shift the sequence.
    std::srand(kStart);
    FView->controls().RandomCycle1->trigger();
    EXPECT_TRUE(cycling());
    ticks(1);
    EXPECT_EQ(colours(), GreyTable(Rotated(drawn, 1)));
    // Ten ticks in all still show the first draw, moved by 10: the table is drawn once at the
    // start, not at each tick.
    ticks(9);
    EXPECT_EQ(colours(), GreyTable(Rotated(drawn, 10)));
}

// The sweep's last colours are dropped; a straight cycle does not build on them.
TEST_F(PaletteTest, StraightCycleWhileSweepingStartsFromTheRamp) {
    FView->HighContrastCycle1Click();
    ticks(30);
    FView->StraightCycle1Click();
    ticks(1);
    EXPECT_EQ(colours(), GreyTable(Rotated(IdentityLevels(), 1)));
}

// One tool and the table it must leave. The function receives the colours at the moment the cycle
// stops; only Invert uses them.
struct ToolCase {
    const char* name;
    void (TFullResView::*tool)();
    GreyLevels (*colours)(GreyLevels cycled);
};

void PrintTo(const ToolCase& c, std::ostream* out) {
    *out << c.name;
}

// Takes the parameter interface alone, because TestWithParam would bring in a second
// ::testing::Test base beside PaletteTest's.
class ToolStopsCycleTest : public PaletteTest, public ::testing::WithParamInterface<ToolCase> {};

// Every palette tool stops a running cycle first, then shows its colours.
TEST_P(ToolStopsCycleTest, StopsAndShowsItsColours) {
    FView->StraightCycle1Click();
    ticks(7);
    (FView.get()->*GetParam().tool)();
    EXPECT_FALSE(cycling());
    // For Invert, value 0 stands at 7 after the ticks and must end at 248, which shows that
    // stopping kept the cycled colours before the tool ran.
    EXPECT_EQ(colours(), GreyTable(GetParam().colours(Rotated(IdentityLevels(), 7))));
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolStopsCycleTest,
    ::testing::Values(ToolCase{"Invert", &TFullResView::bInvertClick,
                               [](GreyLevels c) { return Inverted(c); }},
                      ToolCase{"ToolsButton", &TFullResView::ToolsClick,
                               [](GreyLevels) { return IdentityLevels(); }},
                      ToolCase{"Original", &TFullResView::RestoretoOriginal1Click,
                               [](GreyLevels) { return IdentityLevels(); }},
                      ToolCase{"Dark", &TFullResView::SensitivetoDark1Click,
                               [](GreyLevels) { return DarkLevels(); }},
                      ToolCase{"Bright", &TFullResView::SensitivetoBright1Click,
                               [](GreyLevels) { return BrightLevels(); }},
                      ToolCase{"Midrange", &TFullResView::SensitivetoMidrange1Click,
                               [](GreyLevels) { return MidrangeLevels(); }}),
    [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

// The timer itself drives the ticks: one tick arrives within a generous
// timeout (no sleeping: the test waits on the condition).
TEST_F(PaletteTest, CyclerTicksOnItsOwn) {
    FView->StraightCycle1Click();
    // Still the plain ramp: no tick can arrive until qWaitFor processes events.
    const QList<QRgb> ramp = colours();
    EXPECT_TRUE(QTest::qWaitFor([&] { return colours() != ramp; }, 5000));
    FView->StopCycleClick();
}

}  // namespace
