// Window placement: the clamp, restoring on screens of known sizes, saving,
// and what is saved coming back unchanged.
#include "placement.h"

#include "reginifile.h"
#include "settings_testing.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace {

using settings_testing::SettingsTest;

// Runs texts and stored placements through ClampInt, RestoreFormPlacement and SaveFormPlacement
// and checks the windows and store entries that result. Two table-driven tests cover the clamp and
// restoring. The later tests share a fixture that turns the five store entries into one Placement
// and back, so a window read by placementOf and the store read by stored compare directly. A
// Placement holds outer bounds, frame included. The expected numbers hold only on the two framed
// offscreen screens that the tests' main sets up.
constexpr char kSection[] = "MDIWindow";
// The browser window's designed bounds.
const QRect kDesigned(247, 197, 696, 514);

// One call of ClampInt. Where lo exceeds hi the upper limit wins: "7" in [5, 2] gives 2.
struct ClampCase {
    const char* text;
    int lo;
    int hi;
    int expected;
};

// GoogleTest finds this overload through the namespace of ClampCase, so it has to stay beside the
// type.
void PrintTo(const ClampCase& c, std::ostream* out) {
    *out << '"' << c.text << "\" in [" << c.lo << ", " << c.hi << "]";
}

class ClampIntTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampIntTest, ReadsAndClamps) {
    EXPECT_EQ(ClampInt(QString::fromLatin1(GetParam().text), GetParam().lo, GetParam().hi),
              GetParam().expected);
}

// Text that is no whole decimal int gives the lower limit, so "2147483648" in [1, 100] gives 1,
// not 100. After 0x, digits are read up to the first character that is not hexadecimal: "0x1Fzz"
// gives 31. No digits at all count as 0, which "0x" in [3, 100] lifts to 3. A hexadecimal value
// too large for int stops at INT_MAX. A sign before 0x is not accepted, so "-0x5" gives its lower
// limit, -10.
INSTANTIATE_TEST_SUITE_P(
    Texts, ClampIntTest,
    ::testing::Values(ClampCase{"0x1F", 0, 100, 31}, ClampCase{"0XFF", 0, 100, 100},
                      ClampCase{"", 5, 10, 5}, ClampCase{"12abc", 0, 100, 0},
                      ClampCase{"-7", -4, 10, -4}, ClampCase{"7", 5, 2, 2},
                      ClampCase{"42", 0, 100, 42}, ClampCase{"-50", -50, 992, -50},
                      ClampCase{"0x1Fzz", 0, 100, 31}, ClampCase{"0xg", -5, 100, 0},
                      ClampCase{"0x", 3, 100, 3}, ClampCase{"0x7FFFFFFF", 0, INT_MAX, INT_MAX},
                      ClampCase{"0xFFFFFFFFFFFFFFFFFF", INT_MIN, INT_MAX, INT_MAX},
                      ClampCase{"-0x5", -10, 10, -10}, ClampCase{"2147483648", 1, 100, 1},
                      ClampCase{"-2147483648", INT_MIN, 0, INT_MIN}, ClampCase{"1e3", 0, 5000, 0},
                      ClampCase{"x10", 7, 100, 7}));

// The form's placement as the values it would be saved as.
struct Placement {
    int left;
    int top;
    int width;
    int height;
    // 0 is normal, 1 minimized and 2 maximized, as in the store's WindowState entry.
    int state;
};

bool operator==(const Placement& a, const Placement& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height &&
           a.state == b.state;
}

std::ostream& operator<<(std::ostream& out, const Placement& p) {
    return out << p.left << "," << p.top << " " << p.width << "x" << p.height << " state "
               << p.state;
}

int stateOf(const QWidget& form) {
    // Tested first because a window can carry both bits: one minimized while maximized counts as
    // 1.
    if (form.windowState() & Qt::WindowMinimized) {
        return 1;
    }
    return form.windowState() & Qt::WindowMaximized ? 2 : 0;
}

Placement placementOf(const QWidget& form) {
    const QRect outer = form.frameGeometry();
    return {outer.left(), outer.top(), outer.width(), outer.height(), stateOf(form)};
}

// A window made normal again settles before its bounds count: wait for it.
constexpr int kSettleTimeoutMs = 5000;

// Handles events while it waits, so late geometry and state changes can arrive, and gives false
// after the timeout. The state is compared too, so callers waiting for normal bounds pass 0.
bool settlesAt(const QWidget& form, const Placement& expected) {
    return QTest::qWaitFor([&] { return placementOf(form) == expected; }, kSettleTimeoutMs);
}

// A form at its designed bounds, not shown yet.
void design(QWidget& form, const QRect& bounds = kDesigned) {
    // move() places the frame's corner but resize() sets the size without the frame, so a framed
    // window's outer size ends up larger than the size given here.
    form.move(bounds.topLeft());
    form.resize(bounds.size());
}

struct RestoreCase {
    const char* name;
    // Texts by entry name, so that a case can also hold something that is no number. Bounds left
    // out keep their designed values.
    std::map<std::string, std::string> stored;
    Placement expected;
};

void PrintTo(const RestoreCase& c, std::ostream* out) {
    *out << c.name;
}

// SettingsTest already derives from GoogleTest's base class, so only the parameter interface is
// added; TestWithParam would bring that base in a second time.
class RestoreTest : public SettingsTest, public ::testing::WithParamInterface<RestoreCase> {};

// On the left screen the upper limits are its size less 32 for the position (992, 736) and plus 32
// for the size (1056, 800). In ScreenAskedAnew, Left 1100 becomes 992, which puts the middle of
// the 696 wide form at 1340, on the right screen. Top 900 then stays, where the left screen would
// have cut it to 736. Width "0x300" gives the designed 696, not 768, because the store reads
// decimal only.
TEST_P(RestoreTest, ClampsEachValueToTheScreenItIsOn) {
    for (const auto& [ident, text] : GetParam().stored) {
        ini().WriteString(kSection, QString::fromStdString(ident), QString::fromStdString(text));
    }
    QWidget form;
    design(form);
    RestoreFormPlacement(&form, &ini(), kSection);
    const Placement& expected = GetParam().expected;
    // Read before the form is made normal below, which would wipe out a restored maximized state.
    // A stored 1 is expected as 0: a form saved minimized comes back normal.
    EXPECT_EQ(stateOf(form), expected.state);
    // The bounds are those of the window shown in the normal state.
    form.show();
    // For a maximized form this brings out the normal bounds kept behind the maximized ones.
    form.setWindowState(Qt::WindowNoState);
    const Placement normal{expected.left, expected.top, expected.width, expected.height, 0};
    EXPECT_TRUE(settlesAt(form, normal)) << placementOf(form);
}

// The left screen is 1024 x 768, the right one 1600 x 1200.
INSTANTIATE_TEST_SUITE_P(
    Stored, RestoreTest,
    ::testing::Values(
        RestoreCase{"Nothing", {}, {247, 197, 696, 514, 0}},
        RestoreCase{"AllInRange",
                    {{"Left", "10"},
                     {"Top", "20"},
                     {"Width", "500"},
                     {"Height", "400"},
                     {"WindowState", "0"}},
                    {10, 20, 500, 400, 0}},
        RestoreCase{"LeftFarLeft", {{"Left", "-200"}}, {-50, 197, 696, 514, 0}},
        RestoreCase{"TopAbove", {{"Top", "-30"}}, {247, -4, 696, 514, 0}},
        RestoreCase{"WidthTooSmall", {{"Width", "50"}}, {247, 197, 100, 514, 0}},
        RestoreCase{"HeightTooSmall", {{"Height", "-9"}}, {247, 197, 696, 100, 0}},
        RestoreCase{"LeftOffTheRight", {{"Left", "2000"}}, {992, 197, 696, 514, 0}},
        RestoreCase{"TopOffTheBottom", {{"Top", "2000"}}, {247, 736, 696, 514, 0}},
        RestoreCase{"WidthTooLarge", {{"Width", "5000"}}, {247, 197, 1056, 514, 0}},
        RestoreCase{"HeightTooLarge", {{"Height", "900"}}, {247, 197, 696, 800, 0}},
        RestoreCase{"TopNotANumber", {{"Top", "abc"}}, {247, 197, 696, 514, 0}},
        RestoreCase{"WidthInHexadecimal", {{"Width", "0x300"}}, {247, 197, 696, 514, 0}},
        RestoreCase{"Minimized", {{"WindowState", "1"}}, {247, 197, 696, 514, 0}},
        RestoreCase{"Maximized", {{"WindowState", "2"}}, {247, 197, 696, 514, 2}},
        RestoreCase{"StateAboveRange", {{"WindowState", "5"}}, {247, 197, 696, 514, 2}},
        RestoreCase{"StateBelowRange", {{"WindowState", "-3"}}, {247, 197, 696, 514, 0}},
        RestoreCase{"StateNotANumber", {{"WindowState", "max"}}, {247, 197, 696, 514, 0}},
        // Left is clamped on the left screen and puts the form on the right
        // one, whose size then bounds the rest.
        RestoreCase{"ScreenAskedAnew",
                    {{"Left", "1100"}, {"Top", "900"}, {"Width", "1500"}, {"Height", "1100"}},
                    {992, 900, 1500, 1100, 0}}),
    [](const ::testing::TestParamInfo<RestoreCase>& info) { return std::string(info.param.name); });

class PlacementTest : public SettingsTest {
protected:
    Placement stored() {
        // With INT_MIN as the default an entry that is absent shows up, since no expected
        // placement holds that number.
        return {ini().ReadInteger(kSection, "Left", INT_MIN),
                ini().ReadInteger(kSection, "Top", INT_MIN),
                ini().ReadInteger(kSection, "Width", INT_MIN),
                ini().ReadInteger(kSection, "Height", INT_MIN),
                ini().ReadInteger(kSection, "WindowState", INT_MIN)};
    }

    void store(const Placement& p) {
        ini().WriteInteger(kSection, "Left", p.left);
        ini().WriteInteger(kSection, "Top", p.top);
        ini().WriteInteger(kSection, "Width", p.width);
        ini().WriteInteger(kSection, "Height", p.height);
        ini().WriteInteger(kSection, "WindowState", p.state);
    }
};

TEST_F(PlacementTest, SavesTheOuterBoundsOfANormalWindow) {
    QWidget form;
    design(form);
    form.show();
    const QRect outer = form.frameGeometry();
    // Without a frame the outer and inner sizes would be equal, and the test could not tell which
    // of them was saved.
    ASSERT_GT(outer.width(), form.width()) << "the offscreen windows have frames";
    SaveFormPlacement(&form, &ini(), kSection);
    EXPECT_EQ(stored(), (Placement{outer.left(), outer.top(), outer.width(), outer.height(), 0}));
}

TEST_F(PlacementTest, SavesOnlyTheStateOfAMaximizedOrMinimizedWindow) {
    for (const auto& [state, ordinal] :
         {std::pair{Qt::WindowMaximized, 2}, std::pair{Qt::WindowMinimized, 1}}) {
        // Unlike the designed bounds, so a save that wrote the form's own bounds would show.
        // Stored anew in each round, so nothing carries over from the round before.
        const Placement before{11, 22, 333, 444, 0};
        store(before);
        QWidget form;
        design(form);
        form.setWindowState(state);
        form.show();
        SaveFormPlacement(&form, &ini(), kSection);
        EXPECT_EQ(stored(), (Placement{11, 22, 333, 444, ordinal}));
    }
}

TEST_F(PlacementTest, WhatAShownWindowSavesComesBackWhenTheNextOneIsShown) {
    // Outlives the first window, which is gone before the next one is made, so only the store
    // links the two.
    Placement saved;
    {
        QWidget form;
        design(form, QRect(150, 120, 640, 480));
        form.show();
        // Differs from the size the window was shown with, so the save has to take the current
        // one.
        form.resize(700, 500);
        SaveFormPlacement(&form, &ini(), kSection);
        saved = placementOf(form);
    }
    QWidget next;
    design(next);
    RestoreFormPlacement(&next, &ini(), kSection);
    next.show();
    EXPECT_EQ(placementOf(next), saved);

    // A second save without a change must give the same numbers. Were the outer and inner sizes
    // mixed up, each round of saving and restoring would shift the size by the frame.
    SaveFormPlacement(&next, &ini(), kSection);
    EXPECT_EQ(stored(), saved);
}

TEST_F(PlacementTest, RestoringAShownWindowGivesItTheStoredOuterBounds) {
    store({300, 200, 640, 480, 0});
    QWidget form;
    design(form);
    form.show();
    // The frame is already there, so the inner size has to come out smaller than 640 x 480 by the
    // frame.
    RestoreFormPlacement(&form, &ini(), kSection);
    EXPECT_EQ(placementOf(form), (Placement{300, 200, 640, 480, 0}));
}

TEST_F(PlacementTest, AWindowNeverShownSavesWhatWasRestored) {
    store({300, 200, 640, 480, 0});
    QWidget form;
    design(form);
    RestoreFormPlacement(&form, &ini(), kSection);
    // Until the first show() Qt's frameGeometry() includes no frame, yet the outer bounds must
    // come back unchanged.
    SaveFormPlacement(&form, &ini(), kSection);
    EXPECT_EQ(stored(), (Placement{300, 200, 640, 480, 0}));
}

TEST_F(PlacementTest, AMaximizedWindowComesBackMaximizedOverItsLastNormalBounds) {
    store({300, 200, 640, 480, 0});
    {
        QWidget form;
        design(form);
        RestoreFormPlacement(&form, &ini(), kSection);
        form.show();
        form.setWindowState(Qt::WindowMaximized);
        // Made while maximized, so only the state entry may change, from 0 to 2.
        SaveFormPlacement(&form, &ini(), kSection);
    }
    EXPECT_EQ(stored(), (Placement{300, 200, 640, 480, 2}));
    QWidget next;
    design(next);
    RestoreFormPlacement(&next, &ini(), kSection);
    next.show();
    EXPECT_EQ(stateOf(next), 2);
    // Makes sure the window really fills another area and does not just carry the maximized state
    // over its normal bounds.
    EXPECT_NE(next.frameGeometry(), QRect(300, 200, 640, 480));
    next.setWindowState(Qt::WindowNoState);
    // Leaving the maximized state must lead to the stored bounds, not to the designed ones that
    // this window started from.
    EXPECT_TRUE(settlesAt(next, {300, 200, 640, 480, 0})) << placementOf(next);
    SaveFormPlacement(&next, &ini(), kSection);
    EXPECT_EQ(stored(), (Placement{300, 200, 640, 480, 0}));
}

// Runs `during` inside the window's change of state, before the window sees it.
class OnStateChange : public QObject {
public:
    // Keeps a reference to the form, so the form must outlive it. The tests declare it after the
    // form and it is therefore destroyed first.
    OnStateChange(QWidget& form, std::function<void()> during)
        : FForm(form), FDuring(std::move(during)) {
        form.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &FForm && event->type() == QEvent::WindowStateChange && FDuring) {
            // Emptied before the call, so the action runs once even if it sets off another state
            // change itself.
            std::exchange(FDuring, nullptr)();
        }
        // The event is not swallowed: the window goes on to handle it as usual.
        return false;
    }

private:
    QWidget& FForm;
    std::function<void()> FDuring;
};

// A window manager restoring a maximized window reports the normal state
// first and the geometry after it, size and position one at a time: a save in
// between (the viewer saves on every resize) must not store the mixture.
TEST_F(PlacementTest, ASaveWhileTheWindowManagerRestoresStoresTheLastNormalBounds) {
    const Placement normal{300, 200, 640, 480, 0};
    store(normal);
    QWidget form;
    design(form);
    RestoreFormPlacement(&form, &ini(), kSection);
    form.show();
    // The size taken next must be the settled one, or a late change to it could pass for the
    // maximized size in the wait below.
    ASSERT_TRUE(settlesAt(form, normal));
    const QSize normalClient = form.size();
    form.showMaximized();
    // The maximized geometry may arrive after showMaximized() has returned, and the position read
    // next has to be the maximized one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.size() != normalClient; }, kSettleTimeoutMs));
    const QRect maximized = form.geometry();

    // The normal size at the maximized position, as the window manager first
    // reports it.
    OnStateChange restoring(form, [&] {
        // 600 x 400 is not the stored size, so a save of this passing mixture would show in the
        // store.
        form.setGeometry(QRect(maximized.topLeft(), QSize(600, 400)));
        SaveFormPlacement(&form, &ini(), kSection);
    });
    // The lambda runs within this call. The filter is installed only after maximizing, since that
    // earlier state change would have used up its single run.
    form.setWindowState(Qt::WindowNoState);
    EXPECT_EQ(stored(), normal);
}

// Where the window manager puts a restored window is where it is, once it has
// stayed there: the next save stores that.
TEST_F(PlacementTest, AWindowRestoredElsewhereKeepsThoseBoundsOnceSettled) {
    store({300, 200, 640, 480, 0});
    QWidget form;
    design(form);
    RestoreFormPlacement(&form, &ini(), kSection);
    form.show();
    ASSERT_TRUE(settlesAt(form, {300, 200, 640, 480, 0}));
    const QSize normalClient = form.size();
    form.showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.size() != normalClient; }, kSettleTimeoutMs));
    OnStateChange restoring(form,
                            [&] { form.setGeometry(QRect(QPoint(50, 60), QSize(500, 300))); });
    form.setWindowState(Qt::WindowNoState);
    // Taken before the wait, so the last check also shows that the window has not moved since.
    const QRect elsewhere = form.frameGeometry();
    ASSERT_EQ(form.geometry(), QRect(QPoint(50, 60), QSize(500, 300)));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Saving is part of the wait: a save made too early keeps the last normal bounds, so
            // it is repeated, with events handled in between, until the store matches the window.
            SaveFormPlacement(&form, &ini(), kSection);
            return stored() == placementOf(form);
        },
        kSettleTimeoutMs))
        << stored();
    EXPECT_EQ(stored(), (Placement{elsewhere.left(), elsewhere.top(), elsewhere.width(),
                                   elsewhere.height(), 0}));
}

TEST_F(PlacementTest, ASizeSetAfterRestoringIsKeptWhenTheWindowIsShown) {
    store({300, 200, 640, 480, 0});
    QWidget form;
    design(form);
    RestoreFormPlacement(&form, &ini(), kSection);
    // Comes between the restore and show(), so nothing that the restore leaves for show() to do
    // may put the stored size back over it.
    form.resize(320, 240);
    form.show();
    EXPECT_EQ(form.size(), QSize(320, 240));
}

}  // namespace
