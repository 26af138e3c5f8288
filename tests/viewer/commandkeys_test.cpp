// The viewer's key table and colour cycler on their own, without a form: which
// command each key asks for, and the levels of each cycling tick.
#include "colourcycler.h"
#include "commandkeys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The modifiers and the open tab decide along with the key; an empty expected means that
// commandOfKey names no command. name also becomes the test's name, so it must be unique and hold
// no spaces or punctuation.
struct KeyCase {
    std::string name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool onImageTab;
    std::optional<ViewerCommand> expected;
};

class CommandKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CommandKeyTest, AsksForItsCommand) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(commandOfKey(c.key, c.modifiers, c.onImageTab), c.expected);
}

const Qt::KeyboardModifiers kNone = Qt::NoModifier;
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
// Plus shares its key with = on many keyboards, so Ctrl+Shift+= has to count as Ctrl+Plus.
const Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// PageDown and Ctrl+C are commands on the image tab only, while F11, Ctrl+S and Ctrl+E also work
// over the label. The keypad flag that comes with Ctrl+Minus makes no difference, but Alt or Meta
// added to Ctrl leaves no command. Plain + and z give none here because commandOfCharacter answers
// for them.
INSTANTIATE_TEST_SUITE_P(
    Keys, CommandKeyTest,
    ::testing::Values(
        KeyCase{"PageDownNext", Qt::Key_PageDown, kNone, true, ViewerCommand::NextImage},
        KeyCase{"PageUpPrevious", Qt::Key_PageUp, kNone, true, ViewerCommand::PreviousImage},
        KeyCase{"PageDownOnLabelIsTheLabels", Qt::Key_PageDown, kNone, false, std::nullopt},
        KeyCase{"ShiftPageDownIsNotACommand", Qt::Key_PageDown, Qt::ShiftModifier, true,
                std::nullopt},
        KeyCase{"F11OnBothTabs", Qt::Key_F11, kNone, false, ViewerCommand::FullScreen},
        KeyCase{"CtrlPlus", Qt::Key_Plus, kCtrl, true, ViewerCommand::ZoomIn},
        KeyCase{"CtrlShiftEqualsIsPlus", Qt::Key_Equal, kCtrlShift, true, ViewerCommand::ZoomIn},
        KeyCase{"CtrlKeypadMinus", Qt::Key_Minus, kCtrl | Qt::KeypadModifier, true,
                ViewerCommand::ZoomOut},
        KeyCase{"CtrlZeroFits", Qt::Key_0, kCtrl, true, ViewerCommand::ZoomFit},
        KeyCase{"CtrlOneActual", Qt::Key_1, kCtrl, true, ViewerCommand::ZoomActual},
        KeyCase{"PlainPlusIsTheMagnifiers", Qt::Key_Plus, kNone, true, std::nullopt},
        KeyCase{"CtrlAltPlusIsNot", Qt::Key_Plus, kCtrl | Qt::AltModifier, true, std::nullopt},
        KeyCase{"CtrlC", Qt::Key_C, kCtrl, true, ViewerCommand::Copy},
        KeyCase{"CtrlCOnLabelIsTheLabels", Qt::Key_C, kCtrl, false, std::nullopt},
        KeyCase{"CtrlShiftCIsNot", Qt::Key_C, kCtrlShift, true, std::nullopt},
        KeyCase{"CtrlSOnLabel", Qt::Key_S, kCtrl, false, ViewerCommand::Save},
        KeyCase{"CtrlEOnLabel", Qt::Key_E, kCtrl, false, ViewerCommand::Export},
        KeyCase{"MetaEIsNot", Qt::Key_E, kCtrl | Qt::MetaModifier, true, std::nullopt},
        KeyCase{"PlainZIsACharacter", Qt::Key_Z, kNone, true, std::nullopt}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST(CharacterKeys, EitherCaseAsksForTheSameCommand) {
    const struct {
        char16_t lower;
        char16_t upper;
        ViewerCommand expected;
    } cases[] = {{u'z', u'Z', ViewerCommand::ToggleMagnifier},
                 {u'l', u'L', ViewerCommand::MagnifierLeft},
                 {u'r', u'R', ViewerCommand::MagnifierRight},
                 {u'h', u'H', ViewerCommand::ToggleHistogram}};
    for (const auto& c : cases) {
        EXPECT_EQ(commandOfCharacter(QChar(c.lower)), c.expected);
        EXPECT_EQ(commandOfCharacter(QChar(c.upper)), c.expected);
    }
    EXPECT_EQ(commandOfCharacter(QChar(u'+')), ViewerCommand::MagnifierIn);
    EXPECT_EQ(commandOfCharacter(QChar(u'-')), ViewerCommand::MagnifierOut);
    // An unmodified = is not taken for +, though commandOfKey takes it with Ctrl and Shift; the
    // last character lies outside ASCII.
    for (const char16_t other : {u'x', u'=', u' ', u'0', u'\u00e9'}) {
        EXPECT_EQ(commandOfCharacter(QChar(other)), std::nullopt) << char(other);
    }
}

// Every tick of a rotating cycle adds one to every level, modulo 256.
TEST(ColourCycler, StraightAndRandomCyclesRotateOneLevelATick) {
    ColourCycler straight;
    straight.startStraight();
    // The first tick already moves by one, so counting starts at 1. 300 ticks go past a full turn:
    // level 255 is 0 at tick 1, and at tick 256 every level is back at its own index.
    for (int tick = 1; tick <= 300; ++tick) {
        const GreyLevels& levels = straight.tick();
        for (int i = 0; i < kGreyLevels; ++i) {
            ASSERT_EQ(levels[static_cast<std::size_t>(i)], (i + tick) % 256)
                << "tick " << tick << " level " << i;
        }
    }

    ColourCycler random;
    random.startRandom();
    // The starting offset is not known, so the first tick serves as the base and each later one is
    // compared with the one before. previous is a copy, so it keeps its levels through the next
    // tick.
    GreyLevels previous = random.tick();
    for (int tick = 0; tick < 300; ++tick) {
        const GreyLevels& levels = random.tick();
        for (std::size_t i = 0; i < levels.size(); ++i) {
            ASSERT_EQ(levels[i], (previous[i] + 1) & 0xFF) << "tick " << tick;
            ASSERT_GE(levels[i], 0);
        }
        previous = levels;
    }
}

// The high-contrast window starts just past 16, moves one value a tick, and
// after 250 starts again at 5; starting again begins at the start.
TEST(ColourCycler, HighContrastSweepWrapsFromTheHighEndToTheLowEnd) {
    ColourCycler cycler;
    for (int round = 0; round < 2; ++round) {
        // The second start comes while the sweep stands at 124, and its first tick must give 17
        // again, not 125.
        cycler.startHighContrast();
        int position = 16;
        for (int tick = 0; tick < 600; ++tick) {
            // Ticks 1 to 234 go from 17 to 250, the next gives 5, and a full lap after that takes
            // 246 ticks, so 600 ticks wrap twice.
            position = position == 250 ? 5 : position + 1;
            GreyLevels expected{};
            // The expected table comes from the function that colourtable_test.cpp checks against
            // fixed numbers, so this test is about the position alone.
            FillSweepLevels(&expected, position);
            ASSERT_EQ(cycler.tick(), expected) << "round " << round << " tick " << tick;
        }
    }
}

}  // namespace
