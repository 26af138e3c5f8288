// The directory scan: which files are listed, how their paths are made, and
// what a scan resets.
#include "browser_testing.h"

#include "directorylistbox.h"
#include "filescan.h"
#include "pdsfile.h"
#include "thumbimage.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <fcntl.h>
#include <sys/inotify.h>
#endif

namespace {

using browser_testing::BrowserTest;

// Takes the list by value, so the caller's list keeps its order. Sorting both sides of a
// comparison checks which files are listed and leaves their order to another test.
std::vector<QString> sorted(std::vector<QString> names) {
    std::sort(names.begin(), names.end());
    return names;
}

struct NameCase {
    const char* name;
    bool listed;
};

// Whether a name alone in its folder is listed: the folder listing's rule
// goes by the extension in any letter case.
bool listedAlone(const char* name) {
    // ImageNamesToList gives back the positions of the names it accepts, so with a single name an
    // empty result means that name was refused.
    return !ImageNamesToList({std::string(name)}).empty();
}

TEST(ImageNames, TheExtensionRuleInAnyLetterCase) {
    // The edge cases are a name that is nothing but an extension (".imq" counts), one with no dot
    // before it ("ibg" does not), and a trailing blank, which makes another extension.
    const NameCase cases[] = {
        {"ABC.IMQ", true},      {"abc.Ibg", true},   {".imq", true},      {"x.y.imq", true},
        {"abc.imq.bak", false}, {"abc", false},      {"abcimq", false},   {"abc.imq ", false},
        {"abc.im", false},      {"abc.imqq", false}, {"abc.", false},     {"ibg", false},
        {"abc.Img", true},      {"abc.lbl", true},   {"abc.imgg", false},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(listedAlone(c.name), c.listed) << c.name;
    }
    // A separator is added only where the path does not already end in one: "/" stays as it is,
    // "/data" becomes "/data/".
    EXPECT_EQ(IncludeTrailingSeparator("/"), "/");
    EXPECT_EQ(IncludeTrailingSeparator("/data"), "/data/");
}

TEST_F(BrowserTest, ListsOrdinaryImageFilesOnly) {
    for (const char* name : {"ABC.IMQ", "abc.Ibg", ".imq", "abc.imq.bak", "abc", "abcimq"}) {
        folder.image(name);
    }
    // From here on the names carry a listed extension but are not plain files: a directory, a FIFO
    // and two symbolic links. Only the link that leads to a regular file is expected in the list.
    folder.mkdir("dir.imq");
    ASSERT_EQ(::mkfifo(folder.file("x.imq").toLocal8Bit().constData(), 0600), 0);
    // The link's target is relative, so it is resolved from the folder the link stands in.
    ASSERT_EQ(::symlink("ABC.IMQ", folder.file("link.imq").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink("missing", folder.file("broken.imq").toLocal8Bit().constData()), 0);
    open();
    const QString dir = folder.path() + u'/';
    EXPECT_EQ(sorted(paths()),
              sorted({dir + "ABC.IMQ", dir + "abc.Ibg", dir + ".imq", dir + "link.imq"}));
}

// The entries stand in natural name order, whatever order the file system
// gives them in (f2 before f10).
TEST_F(BrowserTest, EntriesStandInNaturalNameOrder) {
    for (int i = 0; i < 12; ++i) {
        // 7 and 12 share no factor, so (i * 7) % 12 gives each number from 0 to 11 once, in the
        // order 0, 7, 2, 9 and so on. The files are thus not created in the order expected of the
        // list.
        folder.image(QStringLiteral("f%1.imq").arg((i * 7) % 12));
    }
    open();
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.path().toLocal8Bit().constData());
    ASSERT_NE(dir, nullptr);
    // readdir also returns "." and "..", which the extension rule has to drop for the count of 12
    // below to hold.
    while (const dirent* entry = ::readdir(dir)) {
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::vector<std::size_t> images = ImageNamesToList(names);
    ASSERT_EQ(images.size(), 12u);
    // Positions are sorted, not names, so the comparison looks each name up and the names vector
    // itself must stay unchanged.
    std::sort(images.begin(), images.end(), [&names](std::size_t a, std::size_t b) {
        return NaturalNameLess(names[a], names[b]);
    });
    std::vector<QString> listed;
    for (const std::size_t i : images) {
        listed.push_back(folder.path() + u'/' + QString::fromLocal8Bit(names[i].c_str()));
    }
    EXPECT_EQ(paths(), listed);
    // With f0 to f11 in natural order a name's number is its position. Plain text order would give
    // f0, f1, f10 and put f10 at position 2.
    EXPECT_TRUE(listed[2].endsWith(QStringLiteral("/f2.imq")));
    EXPECT_TRUE(listed[10].endsWith(QStringLiteral("/f10.imq")));
}

#ifdef __linux__
// Opens of files in a folder, as the kernel reports them.
class OpenWatch {
public:
    // Without IN_NONBLOCK the read in opened() would wait for another event once the queue is
    // empty, and its loop would not end.
    explicit OpenWatch(const QString& dir) : FFd(::inotify_init1(IN_NONBLOCK)) {
        ::inotify_add_watch(FFd, dir.toLocal8Bit().constData(), IN_OPEN);
    }
    ~OpenWatch() { ::close(FFd); }
    // Reading takes the events off the queue, so a second call returns only opens that came after
    // the first.
    std::vector<QString> opened() const {
        std::vector<QString> names;
        // The kernel writes whole inotify_event records into the buffer, which are read in place
        // through a cast; hence the alignment.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(FFd, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                // An event about the watched folder itself, such as its being opened for listing,
                // carries no name and has len 0.
                if (event->len > 0) {
                    names.push_back(QString::fromLocal8Bit(event->name));
                }
                // Records vary in size: the fixed part is followed by len bytes that hold the name
                // and its padding.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    int FFd;
};

TEST_F(BrowserTest, AFifoNamedLikeAnImageIsNeverOpened) {
    folder.image("a.imq");
    ASSERT_EQ(::mkfifo(folder.file("x.imq").toLocal8Bit().constData(), 0600), 0);
    // The watch starts after a.imq has been written, so the opens it reports do not include the
    // one that created the file.
    OpenWatch watch(folder.path());
    TOrvanelPreview& form = open();
    form.FormResize();
    EXPECT_EQ(paths(), std::vector<QString>{folder.file("a.imq")});
    const auto opened = watch.opened();
    EXPECT_EQ(std::count(opened.begin(), opened.end(), "x.imq"), 0);
    EXPECT_GE(std::count(opened.begin(), opened.end(), "a.imq"), 1);  // the watch works
}
#endif

TEST_F(BrowserTest, ARootGetsNoSecondSeparator) {
    // The process id keeps test runs that go on at the same time from sharing one file in the root
    // folder.
    const QString name = QStringLiteral("orn-browser-test-%1.imq").arg(::getpid());
    const QString file = QStringLiteral("/") + name;
    if (::access("/", W_OK) != 0) {
        GTEST_SKIP() << "the root folder is not writable here";
    }
    ASSERT_TRUE(testutils::writeFile(file.toStdString(), browser_testing::FlatFile(7)));
    TOrvanelPreview& form = open();
    form.controls().DirList->setDirectory("/");
    // The file is removed before any expectation on the list, so a failure below leaves nothing
    // behind in the root folder.
    QFile::remove(file);
    const auto listed = paths();
    EXPECT_NE(std::find(listed.begin(), listed.end(), file), listed.end());
    for (const QString& path : listed) {
        EXPECT_FALSE(path.startsWith("//")) << path.toStdString();
    }
}

TEST_F(BrowserTest, ChangingDirectoryClearsSelectionPreviewAndHighlight) {
    for (int i = 0; i < 7; ++i) {
        folder.image(QStringLiteral("%1.imq").arg(i));
    }
    folder.mkdir("sub");
    folder.mkdir("empty");
    folder.image("sub/one.ibg");
    TOrvanelPreview& form = open();
    // The scroll bar counts entries from 0, so seven images give a maximum of 6.
    EXPECT_EQ(form.controls().ThumbScroll->maximum(), 6);
    form.PreviewClick(form.list().at(2)->Thumb);
    ASSERT_FALSE(form.list().selectedFile().text().isEmpty());
    ASSERT_TRUE(form.controls().FullView->isEnabled());
    ASSERT_TRUE(form.controls().ThumbHighlight->isVisible());
    // A QPointer turns null when its object is destroyed, which lets the test see that the
    // thumbnail was deleted and not just hidden.
    QPointer<TThumbImage> old = form.list().at(0)->Thumb;

    form.controls().DirList->setDirectory(folder.file("sub"));
    EXPECT_EQ(paths(), std::vector<QString>{folder.file("sub/one.ibg")});
    EXPECT_TRUE(old.isNull());  // the previous directory's thumbnails are gone
    EXPECT_TRUE(form.list().selectedFile().text().isEmpty());
    EXPECT_TRUE(form.controls().PreviewDetails->toPlainText().isEmpty());
    EXPECT_FALSE(form.controls().PreviewDetails->isEnabled());
    EXPECT_FALSE(form.controls().FullView->isEnabled());
    EXPECT_FALSE(form.controls().ThumbHighlight->isVisible());
    EXPECT_EQ(form.controls().ThumbScroll->value(), 0);
    EXPECT_EQ(form.controls().ThumbScroll->maximum(), 0);
    EXPECT_EQ(form.list().firstShown(), 0);

    // No image: an empty grid, and the scroll bar keeps its maximum.
    form.controls().DirList->setDirectory(folder.file("empty"));
    EXPECT_EQ(form.list().count(), 0);
    EXPECT_EQ(form.controls().ThumbScroll->maximum(), 0);
}

TEST_F(BrowserTest, ScrollPositionIsResetByAScan) {
    for (int i = 0; i < 30; ++i) {
        folder.image(QStringLiteral("%1.imq").arg(i, 2, 10, QChar(u'0')));
    }
    TOrvanelPreview& form = open();
    // The value 13 falls inside a row, and the first entry shown is the start of that row: with
    // four columns, 13 - 13 % 4 = 12.
    form.controls().ThumbScroll->setValue(13);
    ASSERT_EQ(form.list().firstShown(), 12);
    form.ScanDirectory();
    EXPECT_EQ(form.controls().ThumbScroll->value(), 0);
    EXPECT_EQ(form.list().firstShown(), 0);
    EXPECT_EQ(form.controls().ThumbScroll->maximum(), 29);
}

TEST_F(BrowserTest, ChangesWhileHiddenAreNotScanned) {
    folder.image("a.imq");
    folder.mkdir("sub");
    TOrvanelPreview& form = open();
    form.hide();
    // The form is hidden when the directory changes, so the list must still hold the file of the
    // directory scanned before.
    form.controls().DirList->setDirectory(folder.file("sub"));
    EXPECT_EQ(paths(), std::vector<QString>{folder.file("a.imq")});
}

}  // namespace
