// Opening documents and web addresses: what reaches the desktop, and the
// message for each failure.
#include "shellopen.h"

#include "messages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "settings_testing.h"

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

namespace {

// Calls ShellOpen with web addresses, documents and missing files, while a hook takes the place of
// the desktop and a recorder that of the message boxes. The hook notes each URL and answers with
// FAnswer, so a test picks an outcome by setting that before its call. Each test then compares two
// lists: what reached the desktop and what the user was told. Missing files must be reported
// without the hook being asked.
constexpr char kWebAddress[] = "https://example.org/orn?page=1#top";

// Compared as a whole with the message shown, so each character counts, and the target appears
// exactly as the caller passed it.
QString composed(const QString& target, const QString& failure) {
    return "As error occurred whilst trying to start " + target + ".\nThe error message is '" +
           failure + "'.";
}

// Records what the desktop would be asked to open and answers with a code.
class ShellOpenTest : public ::testing::Test {
protected:
    std::vector<QUrl> FOpened;
    // Read by the hook at each call, so a test may change it after the fixture is built.
    int FAnswer = kShellOpened;
    // Captures the fixture and is declared after the two fields it uses, so they outlive it.
    ScopedShellOpenHook FShell{[this](const QUrl& url) {
        FOpened.push_back(url);
        return FAnswer;
    }};
    MessageBoxRecorder FBoxes;
    QTemporaryDir FDir;
};

struct FailureCase {
    int code;
    const char* text;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << "code " << c.code;
}

class ShellFailureTest : public ShellOpenTest, public ::testing::WithParamInterface<FailureCase> {};

// One recorded URL per failure also shows that ShellOpen does not try again.
TEST_P(ShellFailureTest, ShowsTheComposedMessageUnderTheCaptionError) {
    FAnswer = GetParam().code;
    ShellOpen(kWebAddress);
    ASSERT_EQ(FOpened.size(), 1u);
    ASSERT_EQ(FBoxes.requests().size(), 1u);
    EXPECT_EQ(FBoxes.requests()[0].text, composed(kWebAddress, GetParam().text));
    EXPECT_EQ(FBoxes.requests()[0].caption, "Error");
    EXPECT_EQ(FBoxes.requests()[0].icon, MessageIcon::Error);
}

// Codes without a text of their own, here 4, 12 and -1, show as "Error" and the number.
INSTANTIATE_TEST_SUITE_P(
    Codes, ShellFailureTest,
    ::testing::Values(
        FailureCase{0, "Out of system resources"}, FailureCase{2, "File could not be found"},
        FailureCase{3, "Path could not be found"}, FailureCase{4, "Error 4"},
        FailureCase{5, "Access denied"}, FailureCase{12, "Error 12"},
        FailureCase{30,
                    "The DDE transaction could not be completed because other DDE transactions "
                    "were being processed"},
        FailureCase{31, "There is no application associated with the given file name extension"},
        FailureCase{32, "The specified dynamic-link library was not found"},
        FailureCase{-1, "Error -1"}));

TEST_F(ShellOpenTest, AnOpenedTargetShowsNothing) {
    ShellOpen(kWebAddress);
    ASSERT_EQ(FOpened.size(), 1u);
    EXPECT_EQ(FOpened[0], QUrl(kWebAddress));
    EXPECT_TRUE(FBoxes.requests().empty());
}

TEST_F(ShellOpenTest, WebAddressesGoToTheDesktopUnchanged) {
    for (const char* target : {"http://example.org/a%20b", "mailto:someone@example.org"}) {
        ShellOpen(target);
    }
    ASSERT_EQ(FOpened.size(), 2u);
    // Compared in encoded form, where a decoded space or a doubly encoded "%2520" would show.
    EXPECT_EQ(FOpened[0].toEncoded(), "http://example.org/a%20b");
    EXPECT_EQ(FOpened[1].scheme(), "mailto");
    EXPECT_TRUE(FBoxes.requests().empty());
}

TEST_F(ShellOpenTest, ADocumentGoesAsAFileAddressWhateverItsNameHolds) {
    // Characters that a shell or a URL parser would take for syntax.
    const QString path = FDir.filePath("help $(touch x); a b#1?.htm");
    QFile file(path);
    // The document has to exist, since a missing one is reported and never reaches the desktop.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    ShellOpen(path);
    ASSERT_EQ(FOpened.size(), 1u);
    EXPECT_TRUE(FOpened[0].isLocalFile());
    // Comparing the path read back catches a name cut at "#" or "?", which in a URL begin the
    // fragment and the query.
    EXPECT_EQ(FOpened[0].toLocalFile(), path);
    EXPECT_TRUE(FBoxes.requests().empty());
    EXPECT_FALSE(QFile::exists(FDir.filePath("x")));
}

TEST_F(ShellOpenTest, ARelativePathIsTakenFromTheCurrentFolder) {
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(FDir.path()));
    QFile file("ORN.htm");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ShellOpen("ORN.htm");
    // The current folder belongs to the whole process, so it is put back before the checks, which
    // may leave the test early.
    QDir::setCurrent(saved);
    ASSERT_EQ(FOpened.size(), 1u);
    EXPECT_EQ(FOpened[0].toLocalFile(), QDir(FDir.path()).absoluteFilePath("ORN.htm"));
}

struct MissingCase {
    const char* relative;  // below the temporary folder
    bool asFileUrl;
    // Depends on the folder: "ORN.htm" is missing from a folder that exists, so the file is named
    // as the problem, while for "gone/ORN.htm" the folder itself is absent and the path is.
    const char* failure;
};

void PrintTo(const MissingCase& c, std::ostream* out) {
    *out << c.relative << (c.asFileUrl ? " as file URL" : "");
}

class ShellMissingTest : public ShellOpenTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(ShellMissingTest, IsReportedWithoutAskingTheDesktop) {
    const QString path = FDir.filePath(GetParam().relative);
    // The message must repeat the target in the form it was given, so for a file URL it shows the
    // URL and not the path.
    const QString target = GetParam().asFileUrl ? QUrl::fromLocalFile(path).toString() : path;
    ShellOpen(target);
    EXPECT_TRUE(FOpened.empty());
    ASSERT_EQ(FBoxes.requests().size(), 1u);
    EXPECT_EQ(FBoxes.requests()[0].text, composed(target, GetParam().failure));
    EXPECT_EQ(FBoxes.requests()[0].caption, "Error");
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ShellMissingTest,
    ::testing::Values(MissingCase{"ORN.htm", false, "File could not be found"},
                      MissingCase{"gone/ORN.htm", false, "Path could not be found"},
                      MissingCase{"ORN.htm", true, "File could not be found"},
                      MissingCase{"gone/ORN.htm", true, "Path could not be found"}));

}  // namespace
