// Opening from anywhere: a path given at start (a directory browsed, a file
// viewed with its directory behind it and the file selected, a path that
// cannot be opened told before the usual start) and a path dropped on the
// window, which does the same.
#include "browser_testing.h"
#include "drivecombobox.h"

#include "directorylistbox.h"
#include "modal.h"
#include "openpath.h"
#include "pdslayouts.h"
#include "thumbimage.h"

#include <QDialog>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using browser_testing::BrowserTest;

// Checks how a path becomes a browsed directory, a viewed file or a message. ResolveOpenPath is
// tested alone first, then the same outcomes are followed through a start with a path and through
// a drop on an open window. Viewers are modal, so Opened hooks them, notes the title and ends them
// at once; it has to exist before the start or drop that may open one. The viewer comes from the
// event loop, so tests wait for it, or give the loop a turn before they state that none came.
constexpr int kWaitMs = 5000;

// ---- Resolving a path ------------------------------------------------------

TEST(OpenPaths, WhatAPathAsksToOpen) {
    browser_testing::BrowseFolder folder;  // the current directory
    folder.mkdir("sub");
    folder.image("sub/A.IMQ");
    // A pipe exists but is neither a file nor a directory, which tells NotOpenable from Missing.
    ASSERT_EQ(::mkfifo(folder.file("pipe.imq").toLocal8Bit().constData(), 0600), 0);
    // A relative target is read from the link's own directory, so this link does lead to the
    // image.
    ASSERT_EQ(::symlink("sub/A.IMQ", folder.file("link.imq").toLocal8Bit().constData()), 0);
    const QString sub = folder.file("sub");
    struct Case {
        QString given;
        OpenKind kind;
        QString directory;
        QString file;
    };
    // Results are absolute and cleaned: sub/../sub/./A.IMQ becomes the folder's sub/A.IMQ, and a
    // trailing slash goes, except for the root itself. Nothing, Missing and NotOpenable leave both
    // the directory and the file empty.
    const Case cases[] = {
        {"", OpenKind::Nothing, "", ""},
        {sub, OpenKind::Directory, sub, ""},
        {sub + "/", OpenKind::Directory, sub, ""},
        {"sub", OpenKind::Directory, sub, ""},  // from the current directory
        {"/", OpenKind::Directory, "/", ""},
        {sub + "/A.IMQ", OpenKind::File, sub, sub + "/A.IMQ"},
        {"sub/../sub/./A.IMQ", OpenKind::File, sub, sub + "/A.IMQ"},
        // A link is opened where it is, not where it leads.
        {"link.imq", OpenKind::File, folder.path(), folder.file("link.imq")},
        {sub + "/B.IMQ", OpenKind::Missing, "", ""},
        {"/no/such/dir", OpenKind::Missing, "", ""},
        {"pipe.imq", OpenKind::NotOpenable, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        const OpenTarget target = ResolveOpenPath(ImagePath(c.given));
        EXPECT_EQ(target.kind, c.kind);
        EXPECT_EQ(target.directory, c.directory);
        EXPECT_EQ(target.file.text(), c.file);
    }
    EXPECT_EQ(OpenFailureText(OpenKind::Missing, ImagePath(QStringLiteral("x/<b>y</b>.imq"))),
              "x/<b>y</b>.imq does not exist.");
    EXPECT_EQ(OpenFailureText(OpenKind::NotOpenable, ImagePath(QStringLiteral("pipe.imq"))),
              "pipe.imq is neither a file nor a directory.");
    EXPECT_EQ(OpenFailureText(OpenKind::File, ImagePath(QStringLiteral("a.imq"))), "");
}

// A name whose bytes are not valid text is the same path as its directory entry.
TEST(OpenPaths, AFileIsNamedByItsBytes) {
    browser_testing::BrowseFolder folder;
    const std::string name = "caf\xE9.imq";
    const std::filesystem::path native = std::filesystem::path(folder.path().toStdString()) / name;
    ASSERT_TRUE(testutils::writeFile(native.string(), browser_testing::FlatFile(5)));
    // A lone byte E9 is not valid UTF-8, so a detour through text could change the name. The
    // relative name is resolved against the current directory and compared as native bytes.
    const OpenTarget target = ResolveOpenPath(ImagePath::FromNative(std::filesystem::path(name)));
    ASSERT_EQ(target.kind, OpenKind::File);
    EXPECT_EQ(target.file.native(), native);
}

// ---- At start ----------------------------------------------------------------

// Every modal window shown, by title, closed at once.
struct Opened {
    // Declared before the hook, whose lambda writes here: members are destroyed in reverse order,
    // so the list outlives the hook.
    std::vector<QString> titles;
    ScopedModalHook hook{[this](QDialog& window) {
        titles.push_back(window.windowTitle());
        return 0;
    }};
};

class OpeningTest : public BrowserTest {
protected:
    // Starts the browser as `orn path` does.
    TOrvanelPreview& start(const QString& path) {
        // FForm is set only after the constructor has returned, so a message hook that runs during
        // the start cannot reach the new window through it.
        FForm = std::make_unique<TOrvanelPreview>(nullptr, ImagePath(path));
        return *FForm;
    }
    // Lets the event loop run until the viewer has come and gone, or not.
    bool viewerOpened(const Opened& opened) {
        // Returns as soon as a title is recorded; without one it gives up after kWaitMs and
        // returns false.
        return QTest::qWaitFor([&] { return !opened.titles.empty(); }, kWaitMs);
    }
    // Gives the event loop a turn: what would open from it has opened.
    static void settle() { QCoreApplication::processEvents(); }
};

TEST_F(OpeningTest, ADirectoryIsBrowsedFromTheFirstScan) {
    folder.image("here.imq");
    folder.mkdir("volume");
    folder.image("volume/A.IMQ");
    folder.image("volume/B.IMQ");
    Opened viewers;
    start(folder.file("volume"));
    EXPECT_EQ(FForm->controls().DirList->directory(), folder.file("volume"));
    EXPECT_EQ(FForm->list().count(), 2);
    EXPECT_EQ(FForm->list().selectedIndex(), -1);
    EXPECT_EQ(FForm->focusWidget(), static_cast<QWidget*>(FForm->controls().DriveList))
        << "the first control in tab order";
    // Lets anything the start has queued run first; only then do empty titles mean that no viewer
    // opens.
    settle();
    EXPECT_TRUE(viewers.titles.empty());
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(OpeningTest, AFileIsViewedWithItsDirectoryBehindItAndSelectedThere) {
    folder.mkdir("volume");
    for (int i = 0; i < 30; ++i) {
        folder.image(QStringLiteral("volume/F%1.IMQ").arg(i, 2, 10, QChar(u'0')),
                     static_cast<std::uint8_t>(i));
    }
    Opened viewers;
    // The file listed last, so that the grid must scroll to show it.
    QDir::setCurrent(folder.file("volume"));
    // This first browser only shows which file the listing puts last. It is closed and the current
    // directory set back before the real start, which then gets a path relative to the folder.
    FForm = std::make_unique<TOrvanelPreview>();
    const QString last = FForm->list().at(29)->Path;
    FForm.reset();
    QDir::setCurrent(folder.path());
    start(QStringLiteral("volume/") + QFileInfo(last).fileName());
    browser_testing::SetGridSize(*FForm, 493, 468);
    EXPECT_EQ(FForm->controls().DirList->directory(), folder.file("volume"));
    EXPECT_EQ(FForm->list().selectedFile().text(), last);
    EXPECT_EQ(FForm->list().selectedIndex(), 29);
    EXPECT_TRUE(FForm->controls().FullView->isEnabled());
    // Each image was made with its own number, so the label proves which file was loaded: F29
    // expects FLAT29, and F07 would expect FLAT7, since toInt drops the zero.
    EXPECT_EQ(
        FForm->controls().PreviewDetails->toPlainText(),
        QStringLiteral("PRODUCT_ID = FLAT%1\n").arg(QFileInfo(last).baseName().mid(1).toInt()));
    ASSERT_TRUE(viewerOpened(viewers));
    ASSERT_EQ(viewers.titles.size(), 1u);
    EXPECT_EQ(viewers.titles[0], last);
    // Closing it leaves the browser on the file's page.
    EXPECT_GT(FForm->list().firstShown(), 0);
    ASSERT_NE(FForm->list().at(29)->Thumb, nullptr);
    EXPECT_TRUE(FForm->list().at(29)->Thumb->isVisible());
    EXPECT_TRUE(FForm->controls().ThumbHighlight->isVisible());
    // A start without a file leaves the focus on DriveList; here it has to be on the grid.
    EXPECT_EQ(FForm->focusWidget(), static_cast<QWidget*>(FForm->controls().ThumbPanel))
        << "the grid's keys go on from the file";
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(OpeningTest, AFileThatCannotBeReadIsStillViewedToSayWhy) {
    // The content is no image, but the name has a listed extension, so the file can be selected
    // and the viewer opened for it.
    folder.write("junk.imq", pdsenc::Bytes(100, 0x41));
    Opened viewers;
    start(folder.file("junk.imq"));
    EXPECT_EQ(FForm->list().selectedFile().text(), folder.file("junk.imq"));
    ASSERT_TRUE(viewerOpened(viewers));
    EXPECT_EQ(viewers.titles, std::vector<QString>{folder.file("junk.imq")});
}

TEST_F(OpeningTest, ALabelWhoseDataIsBesideItOpensTheDataFile) {
    pdsenc::RawFramePlan raw;
    raw.width = 30;
    raw.height = 20;
    raw.values = pdsenc::PlanetValues(1, 30, 20, 0, 255);
    // The label refers to its data by this name, so the file written next must carry the same one.
    raw.dataName = "F.IMG";
    folder.write("F.IMG", pdsenc::RawSamples(raw));
    const std::string label = pdsenc::DetachedLabel(raw);
    folder.write("f.lbl", pdsenc::Bytes(label.begin(), label.end()));
    Opened viewers;
    start(folder.file("f.lbl"));
    EXPECT_EQ(FForm->list().selectedFile().text(), folder.file("F.IMG"));
    ASSERT_TRUE(viewerOpened(viewers));
    EXPECT_EQ(viewers.titles, std::vector<QString>{folder.file("F.IMG")});
}

struct RefusedStart {
    const char* what;
    QString path;        // relative to the folder
    QString message;     // with %1 for the path as given
    bool browsesFolder;  // the file's directory is browsed (it exists)
};

void PrintTo(const RefusedStart& c, std::ostream* out) {
    *out << c.what;
}

class RefusedStartTest : public OpeningTest, public ::testing::WithParamInterface<RefusedStart> {
protected:
    // The browser window being built, found among the top-level windows.
    static TOrvanelPreview* building() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<TOrvanelPreview*>(window)) {
                return form;
            }
        }
        return nullptr;
    }
    std::vector<MessageBoxRequest> boxesSeen;
};

// Told in the application's words, after the window shows and before the
// first scan; the start then goes on where it would have.
TEST_P(RefusedStartTest, IsToldAndTheStartGoesOn) {
    // Each directory holds one listed image, so the count is 1 wherever the start ends up, and the
    // directory check tells which it was. The text file and the pipe do not add to it.
    folder.image("here.imq");
    folder.mkdir("elsewhere");
    folder.image("elsewhere/there.imq");
    folder.write("elsewhere/notes.txt", pdsenc::Bytes(10, 0x41));
    ASSERT_EQ(::mkfifo(folder.file("elsewhere/pipe").toLocal8Bit().constData(), 0600), 0);
    Opened viewers;
    bool windowShown = false;
    // Stays -1 if no message came or no window was found, as opposed to 0 for a list still empty.
    int listedWhenTold = -1;
    ScopedMessageBoxHook hook([&](const MessageBoxRequest& request) {
        // The message comes up inside the constructor, before FForm is set, hence the search among
        // the top-level windows.
        const TOrvanelPreview* form = building();
        windowShown = form != nullptr && form->isVisible();
        listedWhenTold = form != nullptr ? form->list().count() : -1;
        boxesSeen.push_back(request);
        return 0;
    });
    const QString given = folder.file(GetParam().path);
    start(given);
    ASSERT_EQ(boxesSeen.size(), 1u);
    EXPECT_EQ(boxesSeen[0].text, GetParam().message.arg(given));
    EXPECT_EQ(boxesSeen[0].caption, "ORN");
    EXPECT_EQ(boxesSeen[0].icon, MessageIcon::Error);
    const QString dir = GetParam().browsesFolder ? folder.file("elsewhere") : folder.path();
    EXPECT_EQ(FForm->controls().DirList->directory(), dir);
    EXPECT_EQ(FForm->list().count(), 1);
    EXPECT_EQ(FForm->list().selectedIndex(), -1);
    EXPECT_EQ(FForm->focusWidget(), static_cast<QWidget*>(FForm->controls().DriveList))
        << "the first control in tab order";
    settle();
    EXPECT_TRUE(viewers.titles.empty());
    EXPECT_TRUE(windowShown);
    if (!GetParam().browsesFolder) {
        EXPECT_EQ(listedWhenTold, 0) << "told before the first scan";
    }
}

// A missing path leaves the start in its usual folder even if the parent exists:
// elsewhere/gone.imq does not bring up elsewhere. Only notes.txt does, being an existing file of a
// kind that is not listed.
INSTANTIATE_TEST_SUITE_P(
    Paths, RefusedStartTest,
    ::testing::Values(
        RefusedStart{"missing file", "elsewhere/gone.imq", "%1 does not exist.", false},
        RefusedStart{"missing directory", "nowhere/at/all", "%1 does not exist.", false},
        RefusedStart{"a pipe", "elsewhere/pipe", "%1 is neither a file nor a directory.", false},
        RefusedStart{"not an image", "elsewhere/notes.txt",
                     "%1 is not one of the image files ORN lists (.imq, .ibg, .img, .lbl).",
                     true}));

TEST_F(OpeningTest, TheVersionNoticeComesFirstThenTheMissingPath) {
    // Sorts above the running version, so this start has two messages to show, and their order is
    // what is tested.
    RegIni->WriteString("General", "LastVersion", "9.9.9.9");
    start(folder.file("gone.imq"));
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_EQ(boxes.requests()[0].caption, "Version");
    EXPECT_EQ(boxes.requests()[1].text, folder.file("gone.imq") + " does not exist.");
}

// ---- Dropped on the window ---------------------------------------------------

class DropTest : public OpeningTest {
protected:
    // The window opens last, with the files in place, so that its first listing already has
    // here.imq.
    void SetUp() override {
        OpeningTest::SetUp();
        folder.image("here.imq");
        folder.mkdir("volume");
        folder.image("volume/A.IMQ", 10);
        folder.image("volume/B.IMQ", 20);
        open();
    }
    // A drag over the grid and its drop, as a file manager sends them;
    // returns whether the window took the drag.
    bool drop(const QList<QUrl>& urls, const QString& text = QString()) {
        // The events hold a plain pointer to this data and do not own it, so it has to outlive all
        // three.
        QMimeData mime;
        if (!urls.isEmpty()) {
            mime.setUrls(urls);
        }
        if (!text.isEmpty()) {
            mime.setText(text);
        }
        const QPointF at(400, 200);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(FForm.get(), &enter);
        // A refused enter ends the drag, so no move or drop is sent after it.
        if (!enter.isAccepted()) {
            return false;
        }
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(FForm.get(), &move);
        QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(FForm.get(), &dropped);
        return move.isAccepted() && dropped.isAccepted();
    }
    static QUrl local(const QString& path) { return QUrl::fromLocalFile(path); }
};

TEST_F(DropTest, ADroppedDirectoryIsBrowsed) {
    Opened viewers;
    ASSERT_TRUE(drop({local(folder.file("volume"))}));
    // Waits because the browsing need not be done when the drop event returns.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return FForm->controls().DirList->directory() == folder.file("volume"); }, kWaitMs));
    EXPECT_EQ(FForm->list().count(), 2);
    settle();
    EXPECT_TRUE(viewers.titles.empty());
}

TEST_F(DropTest, ADroppedFileIsViewedWithItsDirectoryBehindIt) {
    Opened viewers;
    // The web address is passed over, B.IMQ is the first local path and is opened, and here.imq
    // after it is ignored, so a single title is expected.
    ASSERT_TRUE(drop({QUrl(QStringLiteral("https://example.org/x.imq")),
                      local(folder.file("volume/B.IMQ")), local(folder.file("here.imq"))}));
    ASSERT_TRUE(viewerOpened(viewers));
    EXPECT_EQ(viewers.titles, std::vector<QString>{folder.file("volume/B.IMQ")})
        << "the first local path";
    EXPECT_EQ(FForm->controls().DirList->directory(), folder.file("volume"));
    EXPECT_EQ(FForm->list().selectedFile().text(), folder.file("volume/B.IMQ"));
    EXPECT_EQ(FForm->controls().PreviewDetails->toPlainText(), "PRODUCT_ID = FLAT20\n");
}

TEST_F(DropTest, AFileOfTheDirectoryShownIsSelectedWithoutARescan) {
    Opened viewers;
    // Kept only for comparing: the entry must still hold this same thumbnail after the drop.
    TThumbImage* made = FForm->list().at(0)->Thumb;
    ASSERT_TRUE(drop({local(folder.file("here.imq"))}));
    ASSERT_TRUE(viewerOpened(viewers));
    EXPECT_EQ(FForm->list().at(0)->Thumb, made) << "the directory was not listed again";
    EXPECT_EQ(FForm->list().selectedFile().text(), folder.file("here.imq"));
}

TEST_F(DropTest, AVanishedPathIsToldAndNothingChanges) {
    // The directory volume exists and only the file is missing, yet the window must not move
    // there.
    ASSERT_TRUE(drop({local(folder.file("volume/gone.imq"))}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.requests().empty(); }, kWaitMs));
    EXPECT_EQ(boxes.requests()[0].text, folder.file("volume/gone.imq") + " does not exist.");
    EXPECT_EQ(FForm->controls().DirList->directory(), folder.path());
}

TEST_F(DropTest, TextAndRemoteAddressesAreNotTaken) {
    // The text is the path of a real image and is refused all the same, as it does not come as a
    // URL.
    EXPECT_FALSE(drop({}, folder.file("here.imq")));
    EXPECT_FALSE(drop({QUrl(QStringLiteral("https://example.org/x.imq"))}));
    EXPECT_EQ(FForm->controls().DirList->directory(), folder.path());
}

}  // namespace
