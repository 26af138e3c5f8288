// The browser window's start-up, design, layout, placement and help.
#include "browser_testing.h"

#include "application.h"
#include "directorylistbox.h"
#include "drivecombobox.h"
#include "panels.h"
#include "shellopen.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QUrl>

#include <stdexcept>

namespace {

using browser_testing::BrowserTest;

// Starts and closes the browser window and checks what it shows and what it leaves in RegIni. The
// window tests share a fixture with folder, boxes, open and close; files and stored settings are
// prepared first, because the start reads them. The placement tests close one window and build
// another to see the saved bounds come back. The version check is tested through a real start and
// alone, and the last tests do without the window and throw into RunGuarded and an event handler.
constexpr char kRunning[] = "1.0.0.104";  // the version block of every ORN program

TEST_F(BrowserTest, FirstRunOpensAtTheDesignedBoundsWithoutANotice) {
    folder.image("a.imq");
    TOrvanelPreview form;
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.frameGeometry(), QRect(247, 197, 696, 514));
    EXPECT_EQ(form.windowTitle(), "Orvanel Image Viewer");
    EXPECT_TRUE(boxes.requests().empty());
    // The default "none" would come back if the start had written nothing, so this proves that the
    // entry was stored.
    EXPECT_EQ(RegIni->ReadString("General", "LastVersion", "none"), kRunning);
    // The first page is drawn and nothing is selected.
    ASSERT_EQ(form.list().count(), 1);
    EXPECT_NE(form.list().at(0)->Thumb, nullptr);
    EXPECT_TRUE(form.list().selectedFile().text().isEmpty());
    EXPECT_TRUE(form.controls().PreviewDetails->toPlainText().isEmpty());
    EXPECT_FALSE(form.controls().PreviewDetails->isEnabled());
    EXPECT_FALSE(form.controls().FullView->isEnabled());
    EXPECT_EQ(form.controls().DirList->directory(), folder.path());
    EXPECT_EQ(AppDir, QCoreApplication::applicationDirPath() + u'/');
}

TEST_F(BrowserTest, ControlsCarryTheirDesignedSettings) {
    TOrvanelPreview& form = open();
    EXPECT_EQ(form.controls().Panel2->width(), 193);
    EXPECT_EQ(form.controls().Splitter1->width(), 2);
    EXPECT_EQ(form.controls().DirPanel->height(), 249);
    EXPECT_EQ(form.controls().DirSplitter->height(), 2);
    EXPECT_EQ(form.controls().DriveList->parentWidget(), form.controls().Panel2);
    EXPECT_EQ(form.controls().DirList->parentWidget(), form.controls().DirPanel);
    EXPECT_EQ(form.controls().Label1->text(), "&Drive:");
    // The buddy is what makes the ampersand work: Alt+D on the label moves the focus to the drive
    // box.
    EXPECT_EQ(form.controls().Label1->buddy(), form.controls().DriveList);
    EXPECT_EQ(form.controls().Label1->pos(), QPoint(8, 8));
    EXPECT_EQ(form.controls().Label2->text(), "Di&rectory:");
    EXPECT_EQ(form.controls().Label2->buddy(), form.controls().DirList);
    EXPECT_EQ(form.controls().Label2->pos(), QPoint(8, 56));
    EXPECT_EQ(form.controls().DriveList->pos(), QPoint(8, 24));
    EXPECT_EQ(form.controls().DirList->pos(), QPoint(8, 72));

    EXPECT_EQ(form.controls().ThumbScroll->orientation(), Qt::Vertical);
    EXPECT_EQ(form.controls().ThumbScroll->width(), 16);
    EXPECT_EQ(form.controls().ThumbScroll->x() + 16, form.controls().ThumbPanel->width());
    EXPECT_EQ(form.controls().ThumbScroll->minimum(), 0);
    EXPECT_EQ(form.controls().ThumbScroll->maximum(), 100);  // no image in the folder
    EXPECT_EQ(form.controls().ThumbScroll->singleStep(), 1);
    EXPECT_EQ(form.controls().ThumbScroll->pageStep(), 1);
    EXPECT_TRUE(form.controls().ThumbHighlight->isHidden());

    EXPECT_EQ(form.controls().PreviewDetails->pos(), QPoint(8, 8));
    EXPECT_TRUE(form.controls().PreviewDetails->isReadOnly());
    EXPECT_EQ(form.controls().PreviewDetails->lineWrapMode(), QPlainTextEdit::NoWrap);
    // Scroll bars where the label needs them, so that long lines can be read.
    EXPECT_EQ(form.controls().PreviewDetails->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(form.controls().PreviewDetails->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(form.controls().PreviewDetails->font().family(), "Courier New");
    EXPECT_EQ(form.controls().PreviewDetails->font().pixelSize(), 11);
    EXPECT_EQ(form.font().family(), "MS Sans Serif");
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_EQ(form.controls().FullView->text(), "&View");
    EXPECT_EQ(form.controls().FullView->toolTip(), "View Full Resolution Image");
    EXPECT_EQ(form.controls().FullView->size(), QSize(65, 25));

    EXPECT_FALSE(form.controls().Tools1->menuAction()->isVisible());
    EXPECT_EQ(form.controls().Tools1->title(), "&Tools");
    EXPECT_EQ(form.controls().Options1->text(), "&Options...");
    EXPECT_TRUE(form.controls().Help1->menuAction()->isVisible());
    EXPECT_EQ(form.controls().Help1->title(), "&Help");
    EXPECT_EQ(form.controls().Contents1->text(), "&Contents");
    EXPECT_EQ(form.controls().Contents1->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(form.controls().About1->text(), "&About...");
}

// The version notice against the running version 1.0.0.104, by stored text.
struct StartCase {
    const char* stored;  // nullptr: nothing stored
    bool notice;
};

// Googletest finds this overload by argument-dependent lookup; without it a failing case would be
// printed as raw bytes.
void PrintTo(const StartCase& c, std::ostream* out) {
    *out << "stored " << (c.stored ? c.stored : "nothing");
}

// Adds WithParamInterface to the window fixture, because TestWithParam would bring in a second
// testing::Test base.
class VersionAtStart : public BrowserTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(VersionAtStart, NoticeOnlyWhenTheRunningTextSortsLower) {
    // Has to come before open, which reads the entry and then overwrites it with the running
    // version.
    if (GetParam().stored != nullptr) {
        RegIni->WriteString("General", "LastVersion", GetParam().stored);
    }
    open();
    if (GetParam().notice) {
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(
            boxes.requests()[0].text,
            QStringLiteral("This version is %1 last was %2").arg(kRunning, GetParam().stored));
        EXPECT_EQ(boxes.requests()[0].caption, "Version");
        EXPECT_EQ(boxes.requests()[0].icon, MessageIcon::Error);
    } else {
        EXPECT_TRUE(boxes.requests().empty());
    }
    EXPECT_EQ(RegIni->ReadString("General", "LastVersion", ""), kRunning);
    // The next start with the same version says nothing.
    close();
    // boxes still holds what the first start recorded, so an unchanged count, 1 or 0, shows that
    // this start was silent.
    open();
    EXPECT_EQ(boxes.requests().size(), GetParam().notice ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Stored, VersionAtStart,
                         ::testing::Values(StartCase{nullptr, false}, StartCase{"1.0.0.104", false},
                                           StartCase{"2.0.0.0", true},
                                           StartCase{"1.0.0.99", true},  // went up, sorts lower
                                           StartCase{"1.0.0.1040", true},
                                           StartCase{"1.0.0.1", false}, StartCase{"0.9", false}));

struct VersionCase {
    const char* running;
    const char* stored;  // nullptr: nothing stored, so "0.0.0.0"
    const char* notice;  // nullptr: none
};

// The quotes keep an empty running text visible, and the Latin-1 step turns the byte E9 into valid
// UTF-8 output.
void PrintTo(const VersionCase& c, std::ostream* out) {
    *out << "running '" << QString::fromLatin1(c.running).toStdString() << "' stored "
         << (c.stored ? c.stored : "nothing");
}

class VersionCheck : public ::testing::TestWithParam<VersionCase> {
protected:
    // An entry left by the case before would pass for a stored version in the cases that want
    // none.
    void SetUp() override { browser_testing::ForgetSettings(); }
};

TEST_P(VersionCheck, ComparesTextsByteByByteAndAlwaysStoresTheRunningOne) {
    const VersionCase& c = GetParam();
    if (c.stored != nullptr) {
        RegIni->WriteString("General", "LastVersion", c.stored);
    }
    MessageBoxRecorder boxes;
    CheckLastVersion(RegIni, QString::fromLatin1(c.running));
    if (c.notice != nullptr) {
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text, c.notice);
        EXPECT_EQ(boxes.requests()[0].caption, "Version");
    } else {
        EXPECT_TRUE(boxes.requests().empty());
    }
    // The default differs from the empty running text, so an empty entry is told apart from a
    // missing one.
    EXPECT_EQ(RegIni->ReadString("General", "LastVersion", "none"), QString::fromLatin1(c.running));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionCheck,
    ::testing::Values(VersionCase{"2.0.0.9", nullptr, nullptr},
                      VersionCase{"2.0.0.9", "2.0.0.9", nullptr},
                      VersionCase{"2.0.0.9", "2.0.1.0", "This version is 2.0.0.9 last was 2.0.1.0"},
                      VersionCase{"2.0.0.10", "2.0.0.9",
                                  "This version is 2.0.0.10 last was 2.0.0.9"},
                      VersionCase{"2.0.0.9", "2.0.0.10", nullptr},
                      VersionCase{"", nullptr, "This version is  last was 0.0.0.0"},
                      VersionCase{"2.0.0.\xE9", "2.0.0.e", nullptr}));  // unsigned order

TEST_F(BrowserTest, NoticeShowsOverTheEmptyWindowBeforeTheFirstScan) {
    folder.image("a.imq");
    RegIni->WriteString("General", "LastVersion", "9");
    bool visible = false;
    // Stays -1 if the hook never ran or found no form, which the expected 0 would otherwise hide.
    int listed = -1;
    // Runs while the form's constructor is still at work. The variable below cannot be used yet,
    // so the window is looked up among the top-level widgets.
    ScopedMessageBoxHook hook([&](const MessageBoxRequest&) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<TOrvanelPreview*>(w)) {
                visible = form->isVisible();
                listed = form->list().count();
            }
        }
        return 0;
    });
    TOrvanelPreview form;
    EXPECT_TRUE(visible);
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(form.list().count(), 1);
}

TEST_F(BrowserTest, ResizeLaysOutTheLeftColumnAtTheDesignedSize) {
    TOrvanelPreview& form = open();
    browser_testing::SetClientSize(form, browser_testing::kDesignedClientWidth,
                                   browser_testing::kDesignedClientHeight);
    // The preview gets what the fixed parts leave: 468 - 249 - 2 = 217. The button's top is 25 + 4
    // above the bottom, at 188; the details start at 8 and end 4 above the button, so they are 176
    // high. The width 177 is 193 less 8 on either side.
    ASSERT_EQ(form.controls().PreviewPanel->size(), QSize(193, 217));
    EXPECT_EQ(form.controls().FullView->y(), 188);
    EXPECT_EQ(form.controls().PreviewDetails->size(), QSize(177, 176));
    EXPECT_EQ(form.controls().DirList->size(), QSize(177, 169));
    EXPECT_EQ(form.controls().DriveList->width(), 177);
    // The search above, the grid, and the status line under it share the
    // column's 493 x 468.
    EXPECT_EQ(form.controls().GridColumn->geometry(), QRect(195, 0, 493, 468));
    // These two heights depend on the font, so they are read from the window; the three parts must
    // then stack without a gap and fill 468.
    const int search = form.controls().SearchPanel->height();
    const int status = form.controls().StatusPanel->height();
    EXPECT_GT(search, form.controls().SearchBox->fontMetrics().height());
    EXPECT_GT(status, form.controls().StatusCounts->fontMetrics().height());
    EXPECT_EQ(form.controls().SearchPanel->geometry(), QRect(0, 0, 493, search));
    EXPECT_EQ(form.controls().ThumbPanel->geometry(), QRect(0, search, 493, 468 - search - status));
    EXPECT_EQ(form.controls().StatusPanel->geometry(), QRect(0, 468 - status, 493, status));
    EXPECT_EQ(form.controls().ThumbScroll->x(), 477);
}

TEST_F(BrowserTest, ResizeAppliesNoLowerBound) {
    TOrvanelPreview& form = open();
    // A preview area 10 high leaves the button above its top edge.
    browser_testing::SetClientSize(form, 300, 249 + 2 + 10);
    // The same sums as at the designed size now go below zero: the button at 10 - 29 = -19 and the
    // details 10 - 8 - 4 - 29 = -31 high. DirList depends on DirPanel's 249, which has not
    // changed, and keeps its 169.
    ASSERT_EQ(form.controls().PreviewPanel->height(), 10);
    EXPECT_EQ(form.controls().FullView->y(), 10 - (25 + 4));
    EXPECT_EQ(form.controls().PreviewDetails->height(), -31);
    EXPECT_EQ(form.controls().DirList->height(), 169);
}

TEST_F(BrowserTest, PlacementIsSavedOnCloseAndRestoredOnTheNextStart) {
    TOrvanelPreview& form = open();
    // setGeometry places the client area, but the settings hold the outer frame, so the frame is
    // read back for comparing.
    form.setGeometry(QRect(QPoint(100, 90), QSize(600, 400)));
    const QRect outer = form.frameGeometry();
    close();
    EXPECT_EQ(RegIni->ReadInteger("MDIWindow", "Left", 0), outer.left());
    EXPECT_EQ(RegIni->ReadInteger("MDIWindow", "Width", 0), outer.width());
    // 0 is the normal state; the default -1 keeps a missing entry from passing for it.
    EXPECT_EQ(RegIni->ReadInteger("MDIWindow", "WindowState", -1), 0);
    TOrvanelPreview again;
    EXPECT_EQ(again.frameGeometry(), outer);
}

// The width 50 is raised to 100 and the left edge -200 to -50. A top that is not a number falls
// back to the designed 197. The height is cut to the screen's plus 32, so the expected 900 or less
// assumes a screen at most 868 high.
TEST_F(BrowserTest, RestoredPlacementIsClampedToTheScreen) {
    RegIni->WriteString("MDIWindow", "Left", "-200");
    RegIni->WriteString("MDIWindow", "Top", "abc");
    RegIni->WriteString("MDIWindow", "Width", "50");
    RegIni->WriteString("MDIWindow", "Height", "900");
    TOrvanelPreview form;
    const QSize screen = form.screen()->geometry().size();
    EXPECT_EQ(form.frameGeometry(), QRect(-50, 197, 100, screen.height() + 32));
}

// A maximized close stores the state, 2, but not the maximized size, which would replace the
// bounds to return to.
TEST_F(BrowserTest, ClosingMaximizedKeepsTheLastNormalBounds) {
    TOrvanelPreview& form = open();
    form.setGeometry(QRect(QPoint(100, 90), QSize(600, 400)));
    const QRect normal = form.frameGeometry();
    form.showMaximized();
    close();
    EXPECT_EQ(RegIni->ReadInteger("MDIWindow", "WindowState", -1), 2);
    EXPECT_EQ(RegIni->ReadString("MDIWindow", "Width", "absent"), "absent");
    // Closed once in the normal state, then maximized: the normal bounds stay.
    // (It starts maximized; bounds given to it make it normal, and count once
    // they have settled.)
    open().setGeometry(QRect(QPoint(100, 90), QSize(600, 400)));
    // The window system may apply the new bounds late. Each poll therefore has FormDestroy store
    // the placement again and reads the width back, until it is the normal one or five seconds are
    // over.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            FForm->FormDestroy();
            return RegIni->ReadInteger("MDIWindow", "Width", 0) == normal.width();
        },
        5000));
    close();
    // This start follows a normal close; closing it maximized must leave the width that close
    // stored as it was.
    open().showMaximized();
    close();
    EXPECT_EQ(RegIni->ReadInteger("MDIWindow", "Width", 0), normal.width());
    TOrvanelPreview again;
    EXPECT_TRUE(again.isMaximized());
    again.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return again.frameGeometry() == normal; }, 5000))
        << again.frameGeometry().width() << "x" << again.frameGeometry().height();
}

TEST_F(BrowserTest, ContentsOpensTheHelpFileBesideTheProgram) {
    TOrvanelPreview& form = open();
    std::vector<QUrl> opened;
    // Takes the place of the desktop's opener: it records the address and reports success, so no
    // failure message is due.
    ScopedShellOpenHook shell([&](const QUrl& url) {
        opened.push_back(url);
        return kShellOpened;
    });
    form.controls().Contents1->trigger();
    ASSERT_EQ(opened.size(), 1u) << "messages: " << boxes.requests().size();
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/ORN.htm"));
    EXPECT_TRUE(boxes.requests().empty());
}

TEST(Guard, AnErrorThatEscapesStartUpIsShownAndTheExitCodeIsZero) {
    MessageBoxRecorder boxes;
    // Not Qt's display name, which the platform would add to every caption.
    EXPECT_TRUE(QGuiApplication::applicationDisplayName() != QLatin1String(kApplicationTitle));
    const int code = RunGuarded([] { throw std::runtime_error("Cannot create the window"); });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, "Cannot create the window");
    EXPECT_EQ(boxes.requests()[0].caption, "ORN");
    // A run without an error returns 0 as well and adds no box, so the exit code does not tell the
    // two apart.
    EXPECT_EQ(RunGuarded([] {}), 0);
    EXPECT_EQ(boxes.requests().size(), 1u);
}

// An object whose event handler fails.
class Failing : public QObject {
public:
    // Counted before the throw, so that a failed delivery counts too.
    int events = 0;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            ++events;
            throw std::runtime_error("List index out of bounds (7)");
        }
        return QObject::event(e);
    }
};

TEST(Guard, AnErrorInAnEventHandlerIsShownAndTheLoopGoesOn) {
    MessageBoxRecorder boxes;
    Failing failing;
    // The queue takes ownership of a posted event, so it must come from new and is not deleted
    // here.
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    // Delivers both queued events at once, without a running loop. An exception that got through
    // would leave this call at the first event, so a count of 2 shows that it was caught for each
    // delivery.
    QCoreApplication::sendPostedEvents(&failing, QEvent::User);
    EXPECT_EQ(failing.events, 2);
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_EQ(boxes.requests()[0].text, "List index out of bounds (7)");
}

}  // namespace
