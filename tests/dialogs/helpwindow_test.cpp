// Help > Contents on any desktop: where the help file is found, what happens
// when a program opens it, when none does (ORN's own help window: the page, a
// link followed, back and forward, the find field) and on other failures.
#include "helpfile.h"
#include "helpwindow.h"

#include "messages.h"
#include "shellopen.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include "dialogs_testing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A help file of two pages linked both ways, written where `relative` says
// below `root`. The second page holds a word found nowhere else.
void writeHelp(const QString& root, const QString& relative) {
    const QString dir = QDir(root).filePath(relative);
    // Creates the missing parents too, so "share/doc/orn" works below an empty prefix. A failed
    // ASSERT here returns from this helper only; the calling test sees it as a recorded failure.
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile first(QDir(dir).filePath(QLatin1String(kHelpFileName)));
    ASSERT_TRUE(first.open(QIODevice::WriteOnly));
    first.write(
        "<html><head><title>ORN help</title></head><body>"
        "<h1>Getting started</h1><p>Browse a folder of frames.</p>"
        "<p><a href=\"more.htm\">More about the viewer</a></p></body></html>");
    first.close();
    QFile second(QDir(dir).filePath(QStringLiteral("more.htm")));
    ASSERT_TRUE(second.open(QIODevice::WriteOnly));
    // The links are relative, so both pages must lie in one folder. The find cases depend on this
    // text as well: "magnifier" must stay out of the first page.
    second.write(
        "<html><body><h1>The viewer</h1><p>The magnifier follows the mouse.</p>"
        "<p><a href=\"ORN.htm\">Back to the start</a></p></body></html>");
}

QString fileName(const QUrl& url) {
    return QFileInfo(url.toLocalFile()).fileName();
}

// Clicks the link whose text is `text` in the browser, as a user would.
void clickLink(QTextBrowser* browser, const QString& text) {
    const QTextCursor found = browser->document()->find(text);
    ASSERT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor inside(browser->document());
    // One character into the link, so that the click lands on its text and not on its left edge.
    // cursorRect is in viewport coordinates, which is why the viewport gets the click.
    inside.setPosition(found.selectionStart() + 1);
    const QPoint at = browser->cursorRect(inside).center();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
}

struct FindCase {
    const char* name;
    const char* besideProgram;  // where help files exist, relative to the prefix; "" none
    const char* inDocs;
    // Set in every case, because FindHelpFile names a path even when no help file exists.
    const char* expected;  // the file found, relative to the prefix
};

class FindHelpFileTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindHelpFileTest, PrefersTheProgramsFolderThenTheDocumentationFolder) {
    const FindCase& c = GetParam();
    QTemporaryDir prefix;
    ASSERT_TRUE(QDir().mkpath(prefix.filePath(QStringLiteral("bin"))));
    if (*c.besideProgram != '\0') {
        writeHelp(prefix.path(), QLatin1String(c.besideProgram));
    }
    if (*c.inDocs != '\0') {
        writeHelp(prefix.path(), QLatin1String(c.inDocs));
    }
    // Both sides are cleaned, so a result such as "bin/../share/doc/orn/ORN.htm" still equals
    // "share/doc/orn/ORN.htm" below the prefix.
    const QString expected = QDir::cleanPath(prefix.filePath(QLatin1String(c.expected)));
    // The program's folder with and without a trailing slash must lead to the same file.
    for (const QString& appDir :
         {prefix.filePath(QStringLiteral("bin")), prefix.filePath(QStringLiteral("bin/"))}) {
        EXPECT_EQ(QDir::cleanPath(FindHelpFile(appDir)), expected) << appDir.toStdString();
    }
}

// The last two cases expect a file that was never written: with nothing in either place, the
// answer is the path beside the program.
INSTANTIATE_TEST_SUITE_P(
    Places, FindHelpFileTest,
    ::testing::Values(FindCase{"Beside", "bin", "", "bin/ORN.htm"},
                      FindCase{"Docs", "", "share/doc/orn", "share/doc/orn/ORN.htm"},
                      FindCase{"BothBesideWins", "bin", "share/doc/orn", "bin/ORN.htm"},
                      FindCase{"NeitherNamesBeside", "", "", "bin/ORN.htm"},
                      FindCase{"OtherDocsFolderIgnored", "", "share/doc/other", "bin/ORN.htm"}),
    [](const ::testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

// The desktop answers with FAnswer; every request and message box recorded.
class ShowHelpTest : public dialogs_testing::FirstRunTest {
protected:
    void SetUp() override {
        FirstRunTest::SetUp();
        ASSERT_TRUE(FPrefix.isValid());
        FBin = FPrefix.filePath(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(FBin));
        // Only the documentation folder gets a copy, so FHelp can't be confused with the path
        // beside the program.
        writeHelp(FPrefix.path(), QStringLiteral("share/doc/orn"));
        FHelp = QDir::cleanPath(FPrefix.filePath(QStringLiteral("share/doc/orn/ORN.htm")));
    }

    QTemporaryDir FPrefix;
    QString FBin;
    QString FHelp;
    std::vector<QUrl> FOpened;
    // Read at each request, so a test sets it in its body before calling ShowHelp.
    int FAnswer = kShellOpened;
    // Declared after FOpened and FAnswer, which the lambda reaches through `this`: members are
    // destroyed in reverse order, so the hook goes before them.
    ScopedShellOpenHook FShell{[this](const QUrl& url) {
        FOpened.push_back(url);
        return FAnswer;
    }};
    MessageBoxRecorder FBoxes;
};

TEST_F(ShowHelpTest, AProgramThatOpensTheHelpGetsItAndNothingElseShows) {
    EXPECT_EQ(ShowHelp(FBin), nullptr);
    ASSERT_EQ(FOpened.size(), 1u);
    EXPECT_EQ(QDir::cleanPath(FOpened[0].toLocalFile()), FHelp);
    EXPECT_TRUE(FBoxes.requests().empty());
}

TEST_F(ShowHelpTest, WithNoProgramTheHelpWindowShowsTheFileAndFollowsLinks) {
    FAnswer = kShellNoAssociation;
    // QPointer turns null when the window is destroyed, which the end of the test relies on.
    QPointer<HelpWindow> window = ShowHelp(FBin);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(FBoxes.requests().empty());
    ASSERT_EQ(FOpened.size(), 1u);
    // clickLink works from on-screen positions, so the window has to be shown and laid out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTextBrowser* browser = window->browser();
    EXPECT_EQ(QDir::cleanPath(browser->source().toLocalFile()), FHelp);
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Getting started")));

    auto* back = window->findChild<QToolButton*>(QStringLiteral("backButton"));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->isEnabled());

    clickLink(browser, QStringLiteral("More about the viewer"));
    QTRY_COMPARE_WITH_TIMEOUT(fileName(browser->source()), QStringLiteral("more.htm"), 5000);
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("magnifier")));
    EXPECT_TRUE(back->isEnabled());
    // The link stays inside the window: the desktop is not asked again.
    EXPECT_EQ(FOpened.size(), 1u);

    QTest::mouseClick(back, Qt::LeftButton);
    // Checked without waiting: the page must already be back when the click returns.
    EXPECT_EQ(fileName(browser->source()), QStringLiteral("ORN.htm"));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Getting started")));
    // The history still holds both pages with the first one current, so there is a way forward and
    // none back.
    EXPECT_TRUE(browser->isForwardAvailable());
    EXPECT_FALSE(back->isEnabled());

    browser->forward();
    EXPECT_EQ(fileName(browser->source()), QStringLiteral("more.htm"));
    window->close();
    // Closing must also delete the window. The deletion may need the event loop, which this wait
    // keeps running.
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 5000);
}

struct FindTextCase {
    const char* typed;
    bool found;
};

// ShowHelpTest already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would add a second Test base.
class HelpFindTest : public ShowHelpTest, public ::testing::WithParamInterface<FindTextCase> {};

TEST_P(HelpFindTest, TheFindFieldSelectsTheTextInThePage) {
    FAnswer = kShellNoAssociation;
    QPointer<HelpWindow> window = ShowHelp(FBin);
    ASSERT_NE(window, nullptr);
    const FindTextCase& c = GetParam();
    // No Enter is sent and the selection is read straight away, so typing alone must run the
    // search.
    QTest::keyClicks(window->findField(), QLatin1String(c.typed));
    const QString selected = window->browser()->textCursor().selectedText();
    if (c.found) {
        // Compared in lower case because the search ignores case: typing "FRAMES" selects
        // "frames".
        EXPECT_EQ(selected.toLower(), QString::fromLatin1(c.typed).toLower());
        // Again from the last place: round to the same single place.
        EXPECT_TRUE(window->findNext());
        EXPECT_EQ(window->browser()->textCursor().selectedText().toLower(),
                  QString::fromLatin1(c.typed).toLower());
    } else {
        // The "m" of "magnifier" does occur in "frames", yet after the whole word no partial match
        // may stay selected.
        EXPECT_TRUE(selected.isEmpty()) << selected.toStdString();
        EXPECT_FALSE(window->findNext());
    }
    window->close();
}

// "folder" and "frames" each occur once on the first page. "magnifier" is only on the second, so
// finding it would mean the search had left the page shown.
INSTANTIATE_TEST_SUITE_P(Words, HelpFindTest,
                         ::testing::Values(FindTextCase{"folder", true},
                                           FindTextCase{"FRAMES", true},
                                           FindTextCase{"magnifier", false},
                                           FindTextCase{"zebra", false}));

TEST_F(ShowHelpTest, OtherFailuresShowTheErrorBoxAndNoWindow) {
    FAnswer = kShellOutOfResources;
    EXPECT_EQ(ShowHelp(FBin), nullptr);
    ASSERT_EQ(FBoxes.requests().size(), 1u);
    EXPECT_EQ(FBoxes.requests()[0].caption, QStringLiteral("Error"));
    EXPECT_TRUE(FBoxes.requests()[0].text.contains(QStringLiteral("Out of system resources")));
    EXPECT_TRUE(FBoxes.requests()[0].text.contains(FHelp));
}

TEST_F(ShowHelpTest, AMissingHelpFileIsReportedBesideTheProgram) {
    FAnswer = kShellNoAssociation;
    // Removes the only copy, so the search falls back to the name beside the program, which
    // doesn't exist either.
    ASSERT_TRUE(QFile::remove(FHelp));
    EXPECT_EQ(ShowHelp(FBin), nullptr);
    // The missing file is noticed before the desktop is asked; otherwise FAnswer would have led to
    // the help window.
    EXPECT_TRUE(FOpened.empty());
    ASSERT_EQ(FBoxes.requests().size(), 1u);
    EXPECT_TRUE(
        FBoxes.requests()[0].text.contains(QDir(FBin).filePath(QLatin1String(kHelpFileName))));
    EXPECT_TRUE(FBoxes.requests()[0].text.contains(QStringLiteral("File could not be found")));
}

}  // namespace
