// The grid's keyboard: where each key leads at the grid's edges and across
// rows, the page following the selection, Enter viewing it, the focus taken by
// a click or Tab and shown by a frame; Backspace up one directory and F5.
#include "browser_testing.h"

#include "directorylistbox.h"
#include "gridsteps.h"
#include "modal.h"
#include "panels.h"
#include "tfullresview.h"
#include "thumbimage.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

namespace {

using browser_testing::BrowserTest;

// ---- Steps, without a window ----------------------------------------------

struct StepCase {
    const char* what;
    int current;  // -1: nothing selected
    int first;    // the page's first entry
    int count;
    int columns;
    int rows;
    GridStep step;
    int expected;
};

void PrintTo(const StepCase& c, std::ostream* out) {
    *out << c.what;
}

class Steps : public ::testing::TestWithParam<StepCase> {};

TEST_P(Steps, LeadWhereTheGridSays) {
    const StepCase& c = GetParam();
    EXPECT_EQ(StepSelection(c.current, c.first, c.count, c.columns, c.rows, c.step), c.expected);
}

// 30 entries in 4 columns: rows 0-3, 4-7, ..., 24-27 and the short row 28-29.
INSTANTIATE_TEST_SUITE_P(
    Grid, Steps,
    ::testing::Values(
        StepCase{"right", 5, 0, 30, 4, 4, GridStep::Right, 6},
        StepCase{"right from a row's end goes to the next row", 3, 0, 30, 4, 4, GridStep::Right, 4},
        StepCase{"left from a row's start goes to the row above", 4, 0, 30, 4, 4, GridStep::Left,
                 3},
        StepCase{"left at the first entry stays", 0, 0, 30, 4, 4, GridStep::Left, 0},
        StepCase{"right at the last entry stays", 29, 16, 30, 4, 4, GridStep::Right, 29},
        StepCase{"up", 9, 0, 30, 4, 4, GridStep::Up, 5},
        StepCase{"up in the first row stays", 2, 0, 30, 4, 4, GridStep::Up, 2},
        StepCase{"down", 5, 0, 30, 4, 4, GridStep::Down, 9},
        StepCase{"down into the short last row", 25, 16, 30, 4, 4, GridStep::Down, 29},
        StepCase{"down onto the short last row's own column", 24, 16, 30, 4, 4, GridStep::Down, 28},
        StepCase{"down in the last row stays", 28, 16, 30, 4, 4, GridStep::Down, 28},
        StepCase{"down where the last row is this one", 6, 0, 8, 4, 4, GridStep::Down, 6},
        StepCase{"page down by the rows shown", 1, 0, 30, 4, 4, GridStep::PageDown, 17},
        StepCase{"page down stops at the last entry", 20, 16, 30, 4, 4, GridStep::PageDown, 29},
        StepCase{"page up stops at the first entry", 9, 8, 30, 4, 4, GridStep::PageUp, 0},
        StepCase{"home", 17, 16, 30, 4, 4, GridStep::First, 0},
        StepCase{"end", 3, 0, 30, 4, 4, GridStep::Last, 29},
        StepCase{"one column: down is the next entry", 3, 0, 5, 1, 3, GridStep::Down, 4},
        StepCase{"nothing selected: an arrow selects the page's first", -1, 8, 30, 4, 4,
                 GridStep::Left, 8},
        StepCase{"nothing selected: end selects the last", -1, 8, 30, 4, 4, GridStep::Last, 29},
        StepCase{"nothing selected: home selects the first shown", -1, 8, 30, 4, 4, GridStep::First,
                 8},
        StepCase{"a selection no longer in the list counts as none", 40, 4, 30, 4, 4,
                 GridStep::Right, 4},
        StepCase{"an empty list selects nothing", -1, 0, 0, 4, 4, GridStep::Last, -1}));

struct PageCase {
    const char* what;
    int index;
    int first;
    int columns;
    int rows;
    int expected;
};

void PrintTo(const PageCase& c, std::ostream* out) {
    *out << c.what;
}

class Pages : public ::testing::TestWithParam<PageCase> {};

TEST_P(Pages, MoveOnlyAsFarAsTheEntryNeeds) {
    const PageCase& c = GetParam();
    EXPECT_EQ(PageShowing(c.index, c.first, c.columns, c.rows), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Grid, Pages,
    ::testing::Values(PageCase{"on the page: it stays", 15, 0, 4, 4, 0},
                      PageCase{"the row below: one row down", 16, 0, 4, 4, 4},
                      PageCase{"far below: its row is the last shown", 29, 0, 4, 4, 16},
                      PageCase{"above: its row is the first shown", 5, 12, 4, 4, 4},
                      PageCase{"a page not on a row's start, entry on it", 9, 8, 3, 2, 8},
                      PageCase{"a page not on a row's start, entry above", 7, 8, 3, 2, 6},
                      PageCase{"one row shown", 9, 0, 4, 1, 8}));

// ---- Keys in the window ------------------------------------------------------

class KeyboardTest : public BrowserTest {
protected:
    // count files 00.imq, 01.imq, ...; each one's label names its level.
    void images(int count) {
        for (int i = 0; i < count; ++i) {
            folder.image(QStringLiteral("%1.imq").arg(i, 2, 10, QChar(u'0')),
                         static_cast<std::uint8_t>(i * 3));
        }
    }
    // The label the entry at index shows: the listing order is the file system's.
    QString labelOf(int index) const {
        const int number = QFileInfo(FForm->list().at(index)->Path).baseName().toInt();
        return QStringLiteral("PRODUCT_ID = FLAT%1\n").arg(number * 3);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(FForm->controls().ThumbPanel, k, modifiers);
    }
};

TEST_F(KeyboardTest, KeysMoveTheSelectionThroughTheGridAndThePageFollows) {
    images(30);
    open();  // 4 columns, 4 rows shown whole (the fifth starts at 464 of 468)
    struct Step {
        Qt::Key key;
        int selected;
        int firstThumb;
    };
    const Step steps[] = {
        {Qt::Key_Right, 0, 0},    // nothing selected: the first shown
        {Qt::Key_Left, 0, 0},     // at the first entry
        {Qt::Key_Up, 0, 0},       // in the first row
        {Qt::Key_End, 29, 16},    // the last, in the last row shown
        {Qt::Key_Right, 29, 16},  // at the last entry
        {Qt::Key_Up, 25, 16},      {Qt::Key_Left, 24, 16},
        {Qt::Key_Left, 23, 16},     // across rows, to the row above's end
        {Qt::Key_PageUp, 7, 4},     // four rows up: its row first on the page
        {Qt::Key_Up, 3, 0},         // scrolls up one row
        {Qt::Key_Down, 7, 0},       //
        {Qt::Key_Down, 11, 0},      //
        {Qt::Key_Down, 15, 0},      // the fourth row: shown whole
        {Qt::Key_Down, 19, 4},      // the fifth shows only in part: one row down
        {Qt::Key_Down, 23, 8},      //
        {Qt::Key_Down, 27, 12},     //
        {Qt::Key_Down, 29, 16},     // below is past the end: the last entry
        {Qt::Key_Home, 0, 0},       //
        {Qt::Key_PageDown, 16, 4},  //
        {Qt::Key_Down, 20, 8},      //
    };
    for (const Step& step : steps) {
        key(step.key);
        SCOPED_TRACE(QTest::toString(QKeySequence(step.key)));
        ASSERT_EQ(FForm->list().selectedIndex(), step.selected);
        EXPECT_EQ(FForm->list().selectedFile().text(), FForm->list().at(step.selected)->Path);
        EXPECT_EQ(FForm->list().firstShown(), step.firstThumb);
        EXPECT_EQ(FForm->controls().ThumbScroll->value(), step.firstThumb)
            << "the scroll bar follows";
        // Selected as a click selects: its label, the View button, the mark on its cell.
        EXPECT_EQ(FForm->controls().PreviewDetails->toPlainText(), labelOf(step.selected));
        EXPECT_TRUE(FForm->controls().FullView->isEnabled());
        TThumbImage* thumb = FForm->list().at(step.selected)->Thumb;
        ASSERT_NE(thumb, nullptr);
        EXPECT_TRUE(thumb->isVisible());
        EXPECT_TRUE(FForm->controls().ThumbHighlight->isVisible());
        EXPECT_EQ(FForm->controls().ThumbHighlight->pos(), thumb->pos() - QPoint(8, 8));
        EXPECT_LE(thumb->geometry().bottom() + 8, FForm->controls().ThumbPanel->height())
            << "shown whole";
    }
}

TEST_F(KeyboardTest, AKeyThatLeadsNowhereBringsTheSelectionBackIntoSight) {
    images(30);
    open();
    key(Qt::Key_Home);
    FForm->controls().ThumbScroll->setValue(20);  // the selection scrolled out of sight
    ASSERT_EQ(FForm->list().firstShown(), 20);
    key(Qt::Key_Up);
    EXPECT_EQ(FForm->list().selectedIndex(), 0);
    EXPECT_EQ(FForm->list().firstShown(), 0);
    EXPECT_TRUE(FForm->controls().ThumbHighlight->isVisible());
}

TEST_F(KeyboardTest, WithoutAWholeRowShownEachStepStillShowsTheSelection) {
    images(12);
    open();
    browser_testing::SetGridSize(*FForm, 493, 100);  // one row, and that only in part
    key(Qt::Key_Right);
    key(Qt::Key_Down);
    EXPECT_EQ(FForm->list().selectedIndex(), 4);
    EXPECT_EQ(FForm->list().firstShown(), 4);
    key(Qt::Key_Down);
    key(Qt::Key_Up);
    EXPECT_EQ(FForm->list().selectedIndex(), 4);
    EXPECT_EQ(FForm->list().firstShown(), 4);
}

TEST_F(KeyboardTest, KeysWithModifiersAreNotTheGrids) {
    images(8);
    open();
    key(Qt::Key_Home);
    key(Qt::Key_Right, Qt::ControlModifier);
    key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(FForm->list().selectedIndex(), 0);
    key(Qt::Key_Right, Qt::KeypadModifier);  // the keypad's arrows are arrows
    EXPECT_EQ(FForm->list().selectedIndex(), 1);
}

// What the modal seam saw: each window's class and title, closed at once.
struct Opened {
    std::vector<QString> titles;
    ScopedModalHook hook{[this](QDialog& window) {
        titles.push_back(window.windowTitle());
        return 0;
    }};
};

TEST_F(KeyboardTest, EnterViewsTheSelectedFile) {
    images(6);
    open();
    Opened viewers;
    key(Qt::Key_Return);
    EXPECT_TRUE(viewers.titles.empty()) << "nothing selected, nothing to view";
    key(Qt::Key_End);
    key(Qt::Key_Left);
    key(Qt::Key_Return);
    key(Qt::Key_Home);
    key(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(viewers.titles.size(), 2u);
    EXPECT_EQ(viewers.titles[0], FForm->list().at(4)->Path);
    EXPECT_EQ(viewers.titles[1], FForm->list().at(0)->Path);
    EXPECT_EQ(FForm->list().selectedIndex(), 0) << "the selection is kept";
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(KeyboardTest, EnterOnAFileThatCannotBeReadFirstViewsNothing) {
    images(2);
    open();
    folder.remove(QFileInfo(FForm->list().at(0)->Path).fileName());
    Opened viewers;
    key(Qt::Key_Home);
    ASSERT_FALSE(FForm->controls().FullView->isEnabled());
    key(Qt::Key_Return);
    EXPECT_TRUE(viewers.titles.empty());
}

// ---- Focus -----------------------------------------------------------------

class FocusTest : public KeyboardTest {
protected:
    void SetUp() override {
        KeyboardTest::SetUp();
        images(6);
        open();
        FForm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
    }
    // The frame's place in the grid's panel, or an empty rectangle when hidden.
    QRect frame() const {
        return FForm->controls().GridFocus->isVisible() ? FForm->controls().GridFocus->geometry()
                                                        : QRect();
    }
    QRect gridArea() const {
        return QRect(0, 0, FForm->controls().ThumbScroll->x(),
                     FForm->controls().ThumbPanel->height());
    }
};

TEST_F(FocusTest, TabReachesTheGridThenItsScrollBarAndTheFrameShowsWhich) {
    FForm->controls().FullView->setEnabled(true);  // a stop on the way, as after a selection
    FForm->controls().FullView->setFocus();
    EXPECT_EQ(frame(), QRect());
    // From the left column through the search to the grid.
    for (QWidget* next : {static_cast<QWidget*>(FForm->controls().SearchBox),
                          static_cast<QWidget*>(FForm->controls().SortBy)}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), next);
        EXPECT_EQ(frame(), QRect());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), FForm->controls().ThumbPanel);
    EXPECT_EQ(frame(), gridArea());
    QTest::keyClick(FForm->controls().ThumbPanel, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), FForm->controls().ThumbScroll);
    EXPECT_EQ(frame(), FForm->controls().ThumbScroll->geometry());
    // Keys there move the scroll bar, not the selection.
    QTest::keyClick(FForm->controls().ThumbScroll, Qt::Key_Down);
    EXPECT_EQ(FForm->controls().ThumbScroll->value(), 1);
    EXPECT_EQ(FForm->list().selectedIndex(), -1);
    FForm->controls().DirList->setFocus();
    EXPECT_EQ(frame(), QRect());
}

TEST_F(FocusTest, AClickOnACellGivesTheGridTheFocus) {
    FForm->controls().DirList->setFocus();
    TThumbImage* thumb = FForm->list().at(2)->Thumb;
    QTest::mouseClick(thumb, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(QApplication::focusWidget(), FForm->controls().ThumbPanel);
    EXPECT_EQ(frame(), gridArea());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(FForm->list().selectedIndex(), 3);
}

TEST_F(FocusTest, TheFrameFollowsTheGridThroughAResize) {
    FForm->controls().ThumbPanel->setFocus();
    browser_testing::SetGridSize(*FForm, 300, 250);
    EXPECT_EQ(frame(), gridArea());
    EXPECT_EQ(frame().size(), QSize(300 - 16, 250));
}

// ---- Backspace and F5 ----------------------------------------------------------

TEST_F(KeyboardTest, BackspaceGoesUpOneDirectoryAndStopsAtTheRoot) {
    images(2);
    folder.mkdir("sub");
    folder.image("sub/inner.imq");
    QDir::setCurrent(folder.file("sub"));
    open();
    ASSERT_EQ(paths(), std::vector<QString>{folder.file("sub/inner.imq")});
    FForm->controls().ThumbPanel->setFocus();
    QTest::keyClick(FForm->controls().ThumbPanel, Qt::Key_Backspace);
    EXPECT_EQ(FForm->controls().DirList->directory(), folder.path());
    EXPECT_EQ(FForm->list().count(), 2);
    // From the directory list as well.
    FForm->controls().DirList->setDirectory("/");
    FForm->controls().DirList->setFocus();
    QTest::keyClick(FForm->controls().DirList, Qt::Key_Backspace);
    EXPECT_EQ(FForm->controls().DirList->directory(), "/");
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(KeyboardTest, F5ListsTheDirectoryAfreshKeepingTheSelectedFile) {
    images(3);
    open();
    key(Qt::Key_End);
    const QString selected = FForm->list().selectedFile().text();
    folder.image("new.imq");
    QTest::keyClick(FForm->controls().ThumbPanel, Qt::Key_F5);
    EXPECT_EQ(FForm->list().count(), 4);
    EXPECT_EQ(FForm->list().selectedFile().text(), selected);
    EXPECT_EQ(FForm->list().at(FForm->list().selectedIndex())->Path, selected);
    EXPECT_TRUE(FForm->controls().FullView->isEnabled());
    EXPECT_TRUE(FForm->controls().ThumbHighlight->isVisible());
    // A selected file that is gone leaves nothing selected.
    folder.remove(QFileInfo(selected).fileName());
    FForm->controls().rescanAction->trigger();
    EXPECT_EQ(FForm->list().count(), 3);
    EXPECT_EQ(FForm->list().selectedIndex(), -1);
    EXPECT_FALSE(FForm->controls().FullView->isEnabled());
    EXPECT_FALSE(FForm->controls().ThumbHighlight->isVisible());
}

TEST_F(KeyboardTest, TheFolderMenuNamesItsKeys) {
    open();
    EXPECT_TRUE(FForm->controls().folderMenu->menuAction()->isVisible());
    EXPECT_EQ(FForm->controls().upAction->shortcut(), QKeySequence(Qt::Key_Backspace));
    EXPECT_EQ(FForm->controls().rescanAction->shortcut(), QKeySequence(Qt::Key_F5));
}

}  // namespace
