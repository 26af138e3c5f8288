// The magnifier and the keys on the form: toggling, parking, the view drawn
// on mouse moves in image pixels at any scroll position, and the five keys
// seen by the form before the focused control.
#include "viewer_testing.h"

#include "exportdialog.h"
#include "imagecontrol.h"
#include "magnifier.h"
#include "messages.h"
#include "savedialog.h"

#include <QDockWidget>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using viewer_testing::ViewerTest;

class MagnifierTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        FView = open(writePattern());
        FView->show();
    }

    // The pointer moved by the window system to image pixel (x, y) of the
    // scrolled image.
    void pointAt(int x, int y) {
        QTest::mouseMove(FView->windowHandle(),
                         FView->controls().Image->mapTo(FView.get(), QPoint(x, y)));
    }

    std::unique_ptr<TFullResView> FView;
};

TEST_F(MagnifierTest, ZoomToggles) {
    FView->DoZoomClick();
    EXPECT_TRUE(FView->controls().ZoomPanel->isVisible());
    EXPECT_TRUE(FView->controls().DoZoom->isChecked());
    EXPECT_TRUE(FView->controls().ZoomedImage->Picture().isNull()) << "empty until the mouse moves";
    FView->DoZoomClick();
    EXPECT_FALSE(FView->controls().ZoomPanel->isVisible());
    EXPECT_FALSE(FView->controls().DoZoom->isChecked());
}

TEST_F(MagnifierTest, ParksAtEitherEdgeOfTheClientArea) {
    FView->resize(730, 491);
    FView->MoveRightClick();
    EXPECT_EQ(FView->controls().ZoomPanel->geometry(), QRect(537, 56, 193, 201));
    FView->MoveLeftClick();
    EXPECT_EQ(FView->controls().ZoomPanel->geometry(), QRect(0, 56, 193, 201));
    FView->resize(1000, 600);
    FView->controls().MoveRight->click();
    EXPECT_EQ(FView->controls().ZoomPanel->x(), 1000 - 193);
    EXPECT_FALSE(FView->controls().ZoomPanel->isVisible()) << "parking does not show the panel";
}

// The window system delivers the move to the image control under the
// pointer; the handler gets image pixels however the view is scrolled.
TEST_F(MagnifierTest, MouseMoveShowsTheRectangleUnderThePointerAtAnyScroll) {
    FView->DoZoomClick();
    FView->MoveLeftClick();
    struct Case {
        int x, y, position, scrollX, scrollY;
        ZoomRect rect;
    };
    for (const Case& c : {Case{400, 400, 20, 150, 300, {356, 358, 444, 442}},
                          Case{420, 300, 10, 100, 250, {332, 216, 509, 384}},
                          Case{799, 799, 20, 800, 800, {712, 716, 800, 800}}}) {
        FView->controls().ImageView->horizontalScrollBar()->setValue(c.scrollX);
        FView->controls().ImageView->verticalScrollBar()->setValue(c.scrollY);
        ASSERT_GT(FView->controls().ImageView->horizontalScrollBar()->value(), 0);
        const QPoint inForm = FView->controls().Image->mapTo(FView.get(), QPoint(c.x, c.y));
        ASSERT_TRUE(viewer_testing::ShowsAt(FView.get(), FView->controls().Image, inForm)) << c.x;
        FView->controls().ZoomFactor->setValue(c.position);

        pointAt(c.x, c.y);

        const QImage& view = FView->controls().ZoomedImage->Picture();
        const QImage& image = FView->DisplayBitmap();
        ASSERT_EQ(view.size(), QSize(177, 168));
        EXPECT_EQ(view.pixelIndex(0, 0), image.pixelIndex(c.rect.Left, c.rect.Top)) << c.x;
        EXPECT_EQ(view.pixelIndex(176, 167), image.pixelIndex(c.rect.Right - 1, c.rect.Bottom - 1))
            << c.x;
        EXPECT_EQ(view.pixelIndex(176, 0), image.pixelIndex(c.rect.Right - 1, c.rect.Top)) << c.x;
    }
}

// The panel is not part of the image: the pointer over it changes nothing.
TEST_F(MagnifierTest, PointerOverThePanelLeavesTheView) {
    FView->DoZoomClick();
    pointAt(600, 300);
    const QImage before = FView->controls().ZoomedImage->Picture().copy();
    ASSERT_FALSE(before.isNull());
    QTest::mouseMove(FView->windowHandle(), FView->controls().ZoomPanel->geometry().center());
    EXPECT_EQ(FView->controls().ZoomedImage->Picture(), before);
}

TEST_F(MagnifierTest, HiddenMagnifierIgnoresTheMouse) {
    FView->ImageMouseMove(400, 400);
    EXPECT_TRUE(FView->controls().ZoomedImage->Picture().isNull());
}

TEST_F(MagnifierTest, ViewKeepsItsColoursUntilTheNextMove) {
    FView->DoZoomClick();
    FView->ImageMouseMove(400, 400);
    const QList<QRgb> before = FView->controls().ZoomedImage->Picture().colorTable();
    FView->bInvertClick();
    EXPECT_EQ(FView->controls().ZoomedImage->Picture().colorTable(), before);
    FView->ImageMouseMove(400, 400);
    EXPECT_EQ(FView->controls().ZoomedImage->Picture().colorTable(),
              FView->DisplayBitmap().colorTable());
}

// ---- Keys ------------------------------------------------------------------

struct KeyCase {
    const char* name;
    char key;
    int tab;
    int startPosition;
    bool zoomShown;  // after the key
    int panelLeft;   // after the key
    int position;    // after the key
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

class KeyTest : public MagnifierTest, public ::testing::WithParamInterface<KeyCase> {};

// The key typed into a line edit of the form: the form acts on it first and
// the line edit still receives it.
TEST_P(KeyTest, ActsOnImageTabAndPassesTheKeyOn) {
    const KeyCase& c = GetParam();
    FView->resize(730, 491);
    FView->controls().Tabs->setCurrentIndex(c.tab);
    FView->controls().ZoomFactor->setValue(c.startPosition);
    auto* edit = new QLineEdit(FView.get());
    edit->show();
    edit->setFocus();
    ASSERT_EQ(FView->focusWidget(), edit);

    QTest::keyClick(edit, c.key);

    EXPECT_EQ(edit->text(), QString(QChar::fromLatin1(c.key))) << "the key was swallowed";
    EXPECT_EQ(FView->controls().ZoomPanel->isVisibleTo(FView.get()), c.zoomShown);
    EXPECT_EQ(FView->controls().ZoomPanel->x(), c.panelLeft);
    EXPECT_EQ(FView->controls().ZoomFactor->value(), c.position);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTest,
                         ::testing::Values(KeyCase{"Z", 'Z', 0, 20, true, 128, 20},
                                           KeyCase{"z", 'z', 0, 20, true, 128, 20},
                                           KeyCase{"L", 'L', 0, 20, false, 0, 20},
                                           KeyCase{"r", 'r', 0, 20, false, 537, 20},
                                           KeyCase{"plus", '+', 0, 20, false, 128, 21},
                                           KeyCase{"minus", '-', 0, 20, false, 128, 19},
                                           KeyCase{"plusAtMax", '+', 0, 60, false, 128, 60},
                                           KeyCase{"minusAtMin", '-', 0, 10, false, 128, 10},
                                           KeyCase{"equals", '=', 0, 20, false, 128, 20},
                                           KeyCase{"otherLetter", 'x', 0, 20, false, 128, 20},
                                           KeyCase{"zOnLabel", 'z', 1, 20, false, 128, 20},
                                           KeyCase{"rOnLabel", 'r', 1, 20, false, 128, 20},
                                           KeyCase{"plusOnLabel", '+', 1, 20, false, 128, 20}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             return std::string(info.param.name);
                         });

// A key that the focused control ignores travels up to its parents; the form
// still acts on it once, not once per widget it passes.
TEST_F(MagnifierTest, KeyPassedUpTheParentsCountsOnce) {
    FView->controls().ImageView->setFocus();
    ASSERT_EQ(FView->focusWidget(), FView->controls().ImageView);
    QTest::keyClick(FView->controls().ImageView, 'z');
    EXPECT_TRUE(FView->controls().ZoomPanel->isVisibleTo(FView.get()));
    QTest::keyClick(FView->controls().ImageView, '+');
    EXPECT_EQ(FView->controls().ZoomFactor->value(), 21);
}

// Only the plain character keys are the viewer's: with Alt, Ctrl or Meta the
// same letters are other commands.
TEST_F(MagnifierTest, KeysWithAltCtrlOrMetaDoNothing) {
    FView->resize(730, 491);
    FView->controls().ImageView->setFocus();
    for (const Qt::KeyboardModifier modifier :
         {Qt::AltModifier, Qt::ControlModifier, Qt::MetaModifier}) {
        for (const char key : {'z', 'Z', 'l', 'r', '+', '-'}) {
            QTest::keyClick(FView->controls().ImageView, key, modifier);
            EXPECT_FALSE(FView->controls().ZoomPanel->isVisibleTo(FView.get()))
                << key << " " << modifier;
            EXPECT_EQ(FView->controls().ZoomPanel->x(), 128) << key << " " << modifier;
            EXPECT_EQ(FView->controls().ZoomFactor->value(), 20) << key << " " << modifier;
        }
    }
    // Shift stays a plain key: it makes the capital and the "+".
    QTest::keyClick(FView->controls().ImageView, 'Z', Qt::ShiftModifier);
    EXPECT_TRUE(FView->controls().ZoomPanel->isVisibleTo(FView.get()));
}

TEST_F(MagnifierTest, ZTwiceLeavesTheMagnifierHiddenAndTheButtonUp) {
    FView->controls().ImageView->setFocus();
    QTest::keyClick(FView->controls().ImageView, 'z');
    QTest::keyClick(FView->controls().ImageView, 'Z');
    EXPECT_FALSE(FView->controls().ZoomPanel->isVisible());
    EXPECT_FALSE(FView->controls().DoZoom->isChecked());
}

// "+" from 20 makes 21, and z = 2.1 in single precision at the next move.
TEST_F(MagnifierTest, PlusTakesEffectAtTheNextMove) {
    FView->DoZoomClick();
    FView->ImageMouseMove(400, 400);
    const QImage before = FView->controls().ZoomedImage->Picture().copy();
    FView->FormKeyPress(u'+');
    EXPECT_EQ(FView->controls().ZoomFactor->value(), 21);
    EXPECT_EQ(FView->controls().ZoomedImage->Picture(), before)
        << "the slider has no change handler";
    FView->ImageMouseMove(400, 400);
    const QImage& view = FView->controls().ZoomedImage->Picture();
    const QImage& image = FView->DisplayBitmap();
    EXPECT_EQ(view.pixelIndex(0, 0), image.pixelIndex(358, 359));
    EXPECT_EQ(view.pixelIndex(176, 167), image.pixelIndex(441, 438));
}

// ---- Command keys -------------------------------------------------------------

// What a command key did, as the seams and the form show it.
struct Effects {
    int infoBoxes = 0;  // Copy's message
    int saveDialogs = 0;
    int exportDialogs = 0;
    bool fullScreen = false;
    int shownIndex = 0;
    double scale = 1.0;
};

struct ShortcutCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int tab;
    Effects effects;
};

void PrintTo(const ShortcutCase& c, std::ostream* out) {
    *out << c.name;
}

class ShortcutTest : public MagnifierTest, public ::testing::WithParamInterface<ShortcutCase> {};

// The key pressed with the image view (or, on the label tab, the label) in
// the focus; every modal interaction is answered through its seam.
TEST_P(ShortcutTest, DoesItsCommandWhereItBelongs) {
    const ShortcutCase& c = GetParam();
    const QString first = writePattern("A.IMQ");
    const QString second = writePattern("B.IMQ");
    const auto view = open(first);
    view->SetFileList({ImagePath(first), ImagePath(second)}, 0);
    view->show();
    view->controls().Tabs->setCurrentIndex(c.tab);
    QWidget* focus =
        c.tab == 0 ? static_cast<QWidget*>(view->controls().ImageView) : view->controls().LabelView;
    focus->setFocus();

    Effects seen;
    MessageBoxRecorder boxes;
    ScopedSaveDialogHook save([&](const SaveDialogRequest&) {
        ++seen.saveDialogs;
        return std::nullopt;
    });
    ScopedExportDialogHook exporting([&](const ExportDialogRequest&) {
        ++seen.exportDialogs;
        return std::nullopt;
    });
    QTest::keyClick(focus, c.key, c.modifiers);
    seen.infoBoxes = static_cast<int>(boxes.requests().size());
    seen.fullScreen = view->windowState().testFlag(Qt::WindowFullScreen);
    seen.shownIndex = view->ShownIndex();
    seen.scale = view->ViewScale();

    EXPECT_EQ(seen.infoBoxes, c.effects.infoBoxes);
    EXPECT_EQ(seen.saveDialogs, c.effects.saveDialogs);
    EXPECT_EQ(seen.exportDialogs, c.effects.exportDialogs);
    EXPECT_EQ(seen.fullScreen, c.effects.fullScreen);
    EXPECT_EQ(seen.shownIndex, c.effects.shownIndex);
    EXPECT_DOUBLE_EQ(seen.scale, c.effects.scale);
    // None of them is one of the magnifier's keys.
    EXPECT_FALSE(view->controls().ZoomPanel->isVisibleTo(view.get()));
    EXPECT_EQ(view->controls().ZoomPanel->x(), 128);
    EXPECT_EQ(view->controls().ZoomFactor->value(), 20);
}

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;

INSTANTIATE_TEST_SUITE_P(
    Keys, ShortcutTest,
    ::testing::Values(
        ShortcutCase{"CtrlC", Qt::Key_C, kCtrl, 0, {1, 0, 0, false, 0, 1.0}},
        ShortcutCase{"CtrlS", Qt::Key_S, kCtrl, 0, {0, 1, 0, false, 0, 1.0}},
        ShortcutCase{"CtrlE", Qt::Key_E, kCtrl, 0, {0, 0, 1, false, 0, 1.0}},
        ShortcutCase{"F11", Qt::Key_F11, kNone, 0, {0, 0, 0, true, 0, 1.0}},
        ShortcutCase{"PageDown", Qt::Key_PageDown, kNone, 0, {0, 0, 0, false, 1, 1.0}},
        ShortcutCase{"CtrlPlus", Qt::Key_Plus, kCtrl, 0, {0, 0, 0, false, 0, 2.0}},
        ShortcutCase{"CtrlMinus", Qt::Key_Minus, kCtrl, 0, {0, 0, 0, false, 0, 0.5}},
        // With Alt, Shift or Meta as well they are not these commands.
        ShortcutCase{"CtrlAltC", Qt::Key_C, kCtrl | Qt::AltModifier, 0, {0, 0, 0, false, 0, 1.0}},
        ShortcutCase{
            "CtrlShiftS", Qt::Key_S, kCtrl | Qt::ShiftModifier, 0, {0, 0, 0, false, 0, 1.0}},
        ShortcutCase{
            "ShiftPageDown", Qt::Key_PageDown, Qt::ShiftModifier, 0, {0, 0, 0, false, 0, 1.0}},
        // On the label tab Ctrl+C is the label's own copy (no message); Save,
        // Export and full screen are the window's; the page and zoom keys are
        // the image's.
        ShortcutCase{"LabelCtrlC", Qt::Key_C, kCtrl, 1, {0, 0, 0, false, 0, 1.0}},
        ShortcutCase{"LabelCtrlS", Qt::Key_S, kCtrl, 1, {0, 1, 0, false, 0, 1.0}},
        ShortcutCase{"LabelCtrlE", Qt::Key_E, kCtrl, 1, {0, 0, 1, false, 0, 1.0}},
        ShortcutCase{"LabelF11", Qt::Key_F11, kNone, 1, {0, 0, 0, true, 0, 1.0}},
        ShortcutCase{"LabelPageDown", Qt::Key_PageDown, kNone, 1, {0, 0, 0, false, 0, 1.0}},
        ShortcutCase{"LabelCtrlPlus", Qt::Key_Plus, kCtrl, 1, {0, 0, 0, false, 0, 1.0}}),
    [](const ::testing::TestParamInfo<ShortcutCase>& info) {
        return std::string(info.param.name);
    });

// F11 again leaves full screen for the state before it.
TEST_F(MagnifierTest, F11TogglesFullScreenBackToTheStateBefore) {
    FView->showMaximized();
    FView->controls().ImageView->setFocus();
    QTest::keyClick(FView->controls().ImageView, Qt::Key_F11);
    EXPECT_TRUE(FView->windowState().testFlag(Qt::WindowFullScreen));
    QTest::keyClick(FView->controls().ImageView, Qt::Key_F11);
    EXPECT_FALSE(FView->windowState().testFlag(Qt::WindowFullScreen));
    EXPECT_TRUE(FView->windowState().testFlag(Qt::WindowMaximized));
}

// H is a plain key like Z: it acts on the image tab and is not swallowed.
TEST_F(MagnifierTest, HShowsTheHistogramAndPassesTheKeyOn) {
    auto* edit = new QLineEdit(FView.get());
    edit->show();
    edit->setFocus();
    QTest::keyClick(edit, 'h');
    EXPECT_EQ(edit->text(), "h");
    EXPECT_FALSE(FView->controls().HistogramDock->isHidden());
    QTest::keyClick(edit, 'H', Qt::ShiftModifier);
    EXPECT_EQ(edit->text(), "hH");
    EXPECT_TRUE(FView->controls().HistogramDock->isHidden());
    QTest::keyClick(edit, 'h', Qt::AltModifier);
    EXPECT_TRUE(FView->controls().HistogramDock->isHidden()) << "Alt+H is not H";
}

}  // namespace
