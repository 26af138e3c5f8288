// Searching the catalog from the browser: the grid filled with the matches
// across every indexed folder and the thumbnails the catalog stored (nothing
// decoded: files deleted or changed since indexing still show what was
// stored, and say so), sorting, clearing, a malformed query told in the
// browser, selection and the keys on matches, and Index... with Cancel.
#include "browser_testing.h"

#include "catalog.h"
#include "catalogsearch.h"
#include "directorylistbox.h"
#include "indexer.h"
#include "modal.h"
#include "query.h"
#include "thumbimage.h"
#include "tfullresview.h"
#include "viewerlayout.h"
#include "tindexdialog.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <map>

namespace {

using browser_testing::BrowserTest;

// The longest wait for an indexing run. qWaitFor returns as soon as its condition holds, so only a
// failing test takes this long.
constexpr int kWaitMs = 20000;
// Frame colours without their alpha byte, to be compared with what frameOf returns.
constexpr QRgb kGrey = 0x808080;
constexpr QRgb kBlue = 0x0000FF;
const QString kDot = QStringLiteral(" \u00B7 ");

// A file of the test volumes: a flat picture at `level` and a label.
struct Frame {
    const char* name;
    // Each pixel of the picture has this level, so one pixel read back tells which file a
    // thumbnail or a viewer picture came from.
    std::uint8_t level;
    const char* startTime;  // nullptr: none
    const char* target;
};

// The label lines stand in a fixed order, and the selection test expects exactly this text in the
// preview. The name field is not used here, so callers that name the file themselves may leave it
// empty.
pdsenc::Bytes frameFile(const Frame& f) {
    std::vector<std::string> label{"MISSION_NAME = TESTMISSION",
                                   std::string("TARGET_NAME = ") + f.target};
    // Without a start time the keyword is left out of the label altogether, which gives the
    // sorting tests a file that has no value for START_TIME.
    if (f.startTime != nullptr) {
        label.push_back(std::string("START_TIME = ") + f.startTime);
    }
    return pdsenc::EncodeFile(pdsenc::FlatImage(f.level), label);
}

// vol holds A to C and E, vol2 holds D.
const Frame kFrames[] = {
    {"A.IMQ", 10, "1979-03-05T10:00:00", "IO"},
    {"B.IMQ", 20, "1979-03-04T10:00:00", "JUPITER"},
    {"C.IMQ", 30, "1979-03-06T10:00:00", "EUROPA"},
    {"D.IMQ", 40, "1979-03-04T10:00:00", "AMALTHEA"},
    {"E.IMQ", 50, nullptr, "JUPITER"},
};

// Gives each test its own catalog file and two volume folders. Nothing is indexed at first: a test
// calls index() or one of its wrappers, opens the form, then works through the real widgets with
// search() and sortBy() and reads the grid back with names().
class SearchTest : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        ASSERT_TRUE(FCatalogDir.isValid());
        // The variable is set here, before a test calls open(), so the form finds the test's
        // catalog and not one belonging to the user. The old value is kept for TearDown.
        m_previousCatalog = qgetenv("ORN_CATALOG");
        qputenv("ORN_CATALOG", catalogFile().toLocal8Bit());
        folder.mkdir("vol");
        folder.mkdir("vol2");
        for (const Frame& f : kFrames) {
            // Only D goes to vol2. frameFolder repeats this rule, and the two must agree or the
            // expected paths will be wrong.
            folder.write(QStringLiteral("%1/%2").arg(f.name[0] == 'D' ? "vol2" : "vol", f.name),
                         frameFile(f));
        }
        folder.image("here.imq", 99);  // the directory the browser shows, not indexed
    }
    void TearDown() override {
        // The form is destroyed while the variable still names the test's catalog; putting the old
        // value back first would leave a live form with another catalog in its environment.
        FForm.reset();
        qputenv("ORN_CATALOG", m_previousCatalog);
    }

    QString catalogFile() const { return FCatalogDir.filePath("catalog.sqlite"); }
    QString frameFolder(const Frame& f) const {
        return folder.file(f.name[0] == 'D' ? "vol2" : "vol");
    }

    // Indexes folders into the test's catalog, as orn-index would.
    catalog::IndexSummary index(const QStringList& folders) {
        catalog::Problem problem;
        auto catalog = catalog::Catalog::Open(catalogFile(), nullptr, &problem);
        EXPECT_NE(catalog, nullptr) << problem.text.toStdString();
        // An ASSERT cannot be used in a function that returns a value, so a failed open is
        // recorded by the EXPECT and then left by hand. The empty summary also makes the callers'
        // checks on the count fail.
        if (catalog == nullptr) {
            return {};
        }
        catalog::IndexOptions options;
        options.paths = folders;
        options.jobs = 1;
        return catalog::RunIndex(*catalog, options, {});
    }
    // 60 frames of the rings, M00 to M59, a minute apart and at levels 100 to
    // 159, in the folder "many": more matches than a page holds.
    void indexManyRings() {
        folder.mkdir("many");
        for (int i = 0; i < kManyRings; ++i) {
            // The minute is padded to two digits, so i = 7 gives 00:07 and the times, compared as
            // text, run in the same order as the numbers. The string must outlive the call below,
            // which keeps only a pointer to it.
            const std::string time =
                QStringLiteral("1980-01-01T00:%1:00").arg(i, 2, 10, QChar(u'0')).toStdString();
            folder.write(
                QStringLiteral("many/M%1.IMQ").arg(i, 2, 10, QChar(u'0')),
                frameFile({"", static_cast<std::uint8_t>(100 + i), time.c_str(), "RINGS"}));
        }
        // A failed ASSERT in a helper leaves only the helper. The tests therefore call this one
        // inside ASSERT_NO_FATAL_FAILURE, which stops them as well.
        ASSERT_EQ(index({folder.file("many")}).indexed, kManyRings);
    }
    static constexpr int kManyRings = 60;
    void indexBoth() {
        // Four files in vol and one in vol2. here.imq lies beside these folders, not in them, so
        // it is not counted.
        const catalog::IndexSummary summary = index({folder.file("vol"), folder.file("vol2")});
        ASSERT_EQ(summary.indexed, 5);
    }

    // Types a query into the search box and presses Enter.
    void search(const QString& query) {
        FForm->controls().SearchBox->setFocus();
        // Selecting the old text makes the first key typed replace it; otherwise a second search
        // would be appended to the first query.
        FForm->controls().SearchBox->selectAll();
        QTest::keyClicks(FForm->controls().SearchBox, query);
        QTest::keyClick(FForm->controls().SearchBox, Qt::Key_Return);
    }
    void sortBy(const QString& key) {
        FForm->controls().SortBy->setFocus();
        // The sort box is editable, so the key goes into its line edit as typed text and need not
        // be one of the listed choices.
        FForm->controls().SortBy->lineEdit()->selectAll();
        QTest::keyClicks(FForm->controls().SortBy->lineEdit(), key);
        QTest::keyClick(FForm->controls().SortBy->lineEdit(), Qt::Key_Return);
    }
    // The names of the entries, in the grid's order.
    std::vector<QString> names() {
        std::vector<QString> result;
        for (int i = 0; i < FForm->list().count(); ++i) {
            result.push_back(QFileInfo(FForm->list().at(i)->Path).fileName());
        }
        return result;
    }
    // Returns -1 when no entry has that name. If names repeat across folders the first in grid
    // order wins, so the tests give their files different names.
    int indexOfName(const QString& name) {
        for (int i = 0; i < FForm->list().count(); ++i) {
            if (QFileInfo(FForm->list().at(i)->Path).fileName() == name) {
                return i;
            }
        }
        return -1;
    }
    static QRgb frameOf(TThumbImage* thumb) {
        // grab() paints the widget into an image, and the top left pixel of the picture's
        // rectangle is taken as the frame's colour. The mask drops the alpha byte so that the
        // result can equal kGrey or kBlue.
        return thumb->grab().toImage().pixel(thumb->PictureRect().topLeft()) & 0xFFFFFF;
    }

    // A temporary directory apart from the test's folder, so the catalog file does not lie among
    // the files being listed and indexed. It is deleted with the fixture.
    QTemporaryDir FCatalogDir;
    QByteArray m_previousCatalog;
};

TEST(SearchMatches, WhatTheCatalogHoldsAsTheGridShowsIt) {
    // The remark matters for the two readable states: an empty one gives a plain FileState, a
    // filled one gives Damaged. "refused" and "unreadable" both become Unreadable with the remark
    // as the reason.
    EXPECT_EQ(IndexedState("compressed", ""), FileState{});
    EXPECT_EQ(IndexedState("uncompressed", "only 3 of 20 lines"),
              FileState::Damaged("only 3 of 20 lines"));
    EXPECT_EQ(IndexedState("refused", "another compression"),
              FileState::Unreadable("another compression"));
    EXPECT_EQ(IndexedState("unreadable", "Permission denied"),
              FileState::Unreadable("Permission denied"));
    EXPECT_EQ(SinceText(SinceIndexed::Unchanged), "");
    EXPECT_EQ(SinceText(SinceIndexed::Gone), "moved or deleted since it was indexed");

    QImage grey(3, 2, QImage::Format_Grayscale8);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // The six values are all different (0, 7, 14 and 40, 47, 54), so a swapped row or
            // column would show. Rows are written through scanLine because QImage pads a row of 3
            // bytes to 4.
            grey.scanLine(y)[x] = static_cast<uchar>(40 * y + 7 * x);
        }
    }
    const QImage indexed = IndexedThumbnail(grey);
    ASSERT_EQ(indexed.format(), QImage::Format_Indexed8);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // pixel() returns the colour, looked up in the palette for an indexed image, so this
            // checks the palette together with the indices.
            EXPECT_EQ(indexed.pixel(x, y), grey.pixel(x, y)) << x << "," << y;
        }
    }
    EXPECT_TRUE(IndexedThumbnail(QImage()).isNull());
}

// The files are deleted, or replaced by other pictures, after indexing: the
// cells still show what the catalog stored, and say what became of the file.
TEST_F(SearchTest, TheGridShowsTheStoredThumbnailsWithoutDecodingAFile) {
    indexBoth();
    folder.remove("vol/A.IMQ");
    folder.remove("vol2/D.IMQ");
    // The new file differs from the indexed one in its level, 222 in place of 20. A thumbnail made
    // from the file as it is now would show 222 below.
    folder.write("vol/B.IMQ", frameFile({"B.IMQ", 222, "1979-03-04T10:00:00", "JUPITER"}));
    open();
    // Anything decoded by the search would replace this label.
    folder.image("marker.imq", 1);
    // LoadPdsImage returns an empty string on success. The marker has to load properly, or the
    // later check of the label would prove nothing.
    ASSERT_EQ(LoadPdsImage(folder.file("marker.imq"), FForm->decodeBitmap()), "");
    search("MISSION_NAME=TESTMISSION");
    ASSERT_TRUE(FForm->list().searching());
    EXPECT_TRUE(FForm->controls().SearchMessage->isHidden());
    ASSERT_EQ(FForm->list().count(), 5) << "matches across both indexed folders";
    EXPECT_EQ(LabelTextString(), "PRODUCT_ID = FLAT1\r\n") << "nothing was decoded";
    for (const Frame& f : kFrames) {
        SCOPED_TRACE(f.name);
        const int i = indexOfName(f.name);
        ASSERT_GE(i, 0);
        const QString path = frameFolder(f) + u'/' + f.name;
        EXPECT_EQ(FForm->list().at(i)->Path, path);
        TThumbImage* thumb = FForm->list().at(i)->Thumb;
        ASSERT_NE(thumb, nullptr);
        EXPECT_TRUE(thumb->isVisible());
        ASSERT_FALSE(thumb->Picture().isNull());
        EXPECT_EQ(thumb->Picture().size(), QSize(100, 100));
        // pixelIndex gives the stored grey level itself. For B it must be 20, the level at
        // indexing time, although the file now holds 222.
        EXPECT_EQ(thumb->Picture().pixelIndex(50, 50), f.level) << "the stored picture";
        // Mirrors the changes made at the top of the test: A and D were removed, B was rewritten,
        // C and E were left alone.
        const bool gone = f.name[0] == 'A' || f.name[0] == 'D';
        const bool changed = f.name[0] == 'B';
        const QString remark = gone      ? "moved or deleted since it was indexed"
                               : changed ? "changed since it was indexed"
                                         : "";
        EXPECT_EQ(thumb->ShownHint(), remark.isEmpty() ? path : path + u'\n' + remark);
        // Only a file that is gone gets the grey frame; the changed B keeps the blue one and
        // differs just in its hint.
        EXPECT_EQ(frameOf(thumb), gone ? kGrey : kBlue);
    }
    // The two missing files count both as drawn, since their stored thumbnails are shown, and as
    // gone. The changed file has no count of its own.
    EXPECT_EQ(FForm->controls().StatusCounts->text(), QStringLiteral("5 matches") + kDot +
                                                          "5 drawn" + kDot + "0 damaged" + kDot +
                                                          "0 unreadable" + kDot + "2 gone");
}

TEST_F(SearchTest, MatchesAreSortedByTheChosenKeyword) {
    indexBoth();
    open();
    EXPECT_EQ(FForm->controls().SortBy->currentText(), "START_TIME") << "the default";
    search("MISSION_NAME=TESTMISSION");
    // When taken, then by name; a file without a time last.
    EXPECT_EQ(names(), (std::vector<QString>{"B.IMQ", "D.IMQ", "A.IMQ", "C.IMQ", "E.IMQ"}));
    struct Case {
        const char* sort;
        std::vector<QString> order;
    };
    // By target the order is AMALTHEA, EUROPA, IO and two JUPITERs, with B before E. Reversed by
    // time, the tied B and D change places too, but E, which has no time, still comes last.
    const Case cases[] = {
        {"TARGET_NAME", {"D.IMQ", "C.IMQ", "A.IMQ", "B.IMQ", "E.IMQ"}},
        {"-START_TIME", {"C.IMQ", "A.IMQ", "D.IMQ", "B.IMQ", "E.IMQ"}},
        {"NAME", {"A.IMQ", "B.IMQ", "C.IMQ", "D.IMQ", "E.IMQ"}},
        {"-NAME", {"E.IMQ", "D.IMQ", "C.IMQ", "B.IMQ", "A.IMQ"}},
    };
    for (const Case& c : cases) {
        sortBy(c.sort);
        EXPECT_EQ(names(), c.order) << c.sort;
    }
    // Chosen from the list, too.
    FForm->controls().SortBy->setCurrentText("NAME");
    // QComboBox emits activated when a user makes a choice, not when code sets the text, so the
    // test emits the signal itself.
    emit FForm->controls().SortBy->activated(FForm->controls().SortBy->currentIndex());
    EXPECT_EQ(names(), cases[2].order);
}

TEST_F(SearchTest, ClearingTheSearchShowsTheDirectoryAgain) {
    indexBoth();
    open();
    struct Clear {
        const char* how;
        std::function<void()> clear;
    };
    const Clear ways[] = {
        {"Esc", [&] { QTest::keyClick(FForm->controls().SearchBox, Qt::Key_Escape); }},
        {"every character deleted",
         [&] {
             // Backspace deletes what stands before the cursor. With the cursor anywhere but at
             // the end, some text would remain and the loop would never finish.
             FForm->controls().SearchBox->end(false);
             while (!FForm->controls().SearchBox->text().isEmpty()) {
                 QTest::keyClick(FForm->controls().SearchBox, Qt::Key_Backspace);
             }
         }},
        {"the clear button",
         [&] {
             // The line edit's own button, shown while it holds text.
             QToolButton* clear = nullptr;
             for (QToolButton* button : FForm->controls().SearchBox->findChildren<QToolButton*>()) {
                 if (button->isVisible()) {
                     clear = button;
                 }
             }
             // This ASSERT leaves only the lambda. The expectations after way.clear() still run
             // and fail as well, under the trace that names the way.
             ASSERT_NE(clear, nullptr);
             QTest::mouseClick(clear, Qt::LeftButton);
         }},
        {"Enter on an empty box",
         [&] {
             FForm->controls().SearchBox->clear();
             QTest::keyClick(FForm->controls().SearchBox, Qt::Key_Return);
         }},
    };
    for (const Clear& way : ways) {
        SCOPED_TRACE(way.how);
        // Each way needs a search of its own to end. The two matches are B and E.
        search("TARGET_NAME=JUPITER");
        ASSERT_TRUE(FForm->list().searching());
        ASSERT_EQ(FForm->list().count(), 2);
        way.clear();
        EXPECT_FALSE(FForm->list().searching());
        EXPECT_EQ(FForm->controls().SearchBox->text(), "");
        // The list goes back to the images directly in the folder shown. Those in vol and vol2 are
        // one level down and do not appear.
        EXPECT_EQ(paths(), std::vector<QString>{folder.file("here.imq")});
        EXPECT_TRUE(FForm->controls().StatusCounts->text().startsWith("1 image"));
    }
    // Backspace in the box edits the query: it does not go up a directory.
    FForm->controls().SearchBox->setFocus();
    QTest::keyClicks(FForm->controls().SearchBox, "IOX");
    QTest::keyClick(FForm->controls().SearchBox, Qt::Key_Backspace);
    EXPECT_EQ(FForm->controls().SearchBox->text(), "IO");
    EXPECT_EQ(FForm->controls().DirList->directory(), folder.path());
}

TEST_F(SearchTest, AMalformedQueryIsToldAndTheGridStays) {
    indexBoth();
    open();
    const std::vector<QString> directory = paths();
    struct Case {
        const char* query;
        const char* sort;
        QString expected;
    };
    // The expected text comes from the parser itself, so the test checks that the browser passes
    // the message on unchanged, not how it is worded. An empty expected text marks the case where
    // the sort key is at fault and only the start of the message is checked.
    const Case cases[] = {
        {"TARGET_NAME=", "START_TIME", catalog::ParseQuery("TARGET_NAME=").error},
        {"(JUPITER OR IO", "START_TIME", catalog::ParseQuery("(JUPITER OR IO").error},
        {"TARGET_NAME=IO", "TARGET NAME", ""},  // a sort key with a blank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // The sort key is only put in place here. sortBy() would press Enter as well and start a
        // search before the query of this case is typed.
        FForm->controls().SortBy->setCurrentText(c.sort);
        search(c.query);
        ASSERT_TRUE(FForm->controls().SearchMessage->isVisible());
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(FForm->controls().SearchMessage->text(), c.expected);
            EXPECT_TRUE(c.expected.startsWith("column ")) << c.expected.toStdString();
        } else {
            EXPECT_TRUE(FForm->controls().SearchMessage->text().startsWith("Sort by: "))
                << FForm->controls().SearchMessage->text().toStdString();
        }
        // A message can repeat parts of the query; as plain text, characters such as < in it are
        // not taken for markup.
        EXPECT_EQ(FForm->controls().SearchMessage->textFormat(), Qt::PlainText);
        EXPECT_FALSE(FForm->list().searching());
        EXPECT_EQ(paths(), directory);
        EXPECT_TRUE(boxes.requests().empty()) << "told in the browser, not in a box";
    }
    // The grid's panel gave the message room, and gets it back.
    const int withMessage = FForm->controls().ThumbPanel->height();
    FForm->controls().SortBy->setCurrentText("START_TIME");
    search("TARGET_NAME=IO");
    EXPECT_TRUE(FForm->controls().SearchMessage->isHidden());
    EXPECT_GT(FForm->controls().ThumbPanel->height(), withMessage);
    EXPECT_EQ(names(), std::vector<QString>{"A.IMQ"});
}

TEST_F(SearchTest, SelectionTheLabelAndTheViewerWorkOnMatches) {
    indexBoth();
    folder.remove("vol/C.IMQ");
    open();
    search("MISSION_NAME=TESTMISSION");
    std::vector<QString> viewed;
    // The hook is handed each window in place of a user. It notes the title, which is the path of
    // the file viewed, and returns at once.
    ScopedModalHook hook([&](QDialog& window) {
        viewed.push_back(window.windowTitle());
        return 0;
    });
    const int a = indexOfName("A.IMQ");
    FForm->controls().ThumbPanel->setFocus();
    FForm->selectEntry(a);
    EXPECT_EQ(FForm->controls().PreviewDetails->toPlainText(),
              "MISSION_NAME = TESTMISSION\nTARGET_NAME = IO\nSTART_TIME = 1979-03-05T10:00:00\n");
    EXPECT_TRUE(FForm->controls().FullView->isEnabled());
    const QString aPath = folder.file("vol/A.IMQ");
    // The size is formatted in the English locale, so the expected digit grouping does not depend
    // on the machine that runs the test.
    EXPECT_EQ(FForm->controls().StatusSelected->text(),
              QLocale(QLocale::English).toString(QFileInfo(aPath).size()) + " bytes" + kDot +
                  "800 \u00D7 800" + kDot + "A.IMQ");
    QTest::keyClick(FForm->controls().ThumbPanel, Qt::Key_Return);
    // Right comes after the viewer has closed and must not open a second window, so the list of
    // viewed files still has one entry.
    QTest::keyClick(FForm->controls().ThumbPanel, Qt::Key_Right);
    ASSERT_EQ(viewed, std::vector<QString>{aPath});
    // A match that is gone: selected, and the status line says so.
    FForm->selectEntry(indexOfName("C.IMQ"));
    EXPECT_EQ(FForm->controls().StatusSelected->text(),
              QStringLiteral("moved or deleted since it was indexed") + kDot + "C.IMQ");
    EXPECT_EQ(FForm->controls().PreviewDetails->toPlainText(), "");
    // F5 searches again; the selection stays where it still is.
    FForm->selectEntry(indexOfName("E.IMQ"));
    // The search is repeated through the action, and the selection is then compared by file name,
    // so the check does not rely on the entry's position.
    FForm->controls().rescanAction->trigger();
    EXPECT_TRUE(FForm->list().searching());
    EXPECT_EQ(QFileInfo(FForm->list().selectedFile().text()).fileName(), "E.IMQ");
}

TEST_F(SearchTest, MatchesBeyondThePageAreReadWhenReached) {
    ASSERT_NO_FATAL_FAILURE(indexManyRings());
    open();  // 4 columns, 5 rows started: 20 cells
    search("TARGET_NAME=RINGS");
    ASSERT_EQ(FForm->list().count(), 60);
    // The count covers all 60 matches, but cells are made only for the page on show: 4 columns by
    // 5 rows.
    EXPECT_EQ(FForm->list().drawnCount(), 20) << "only the first page's cells";
    EXPECT_EQ(FForm->controls().ThumbScroll->maximum(), 59);
    FForm->controls().ThumbPanel->setFocus();
    QTest::keyClick(FForm->controls().ThumbPanel, Qt::Key_End);
    EXPECT_EQ(FForm->list().selectedIndex(), 59);
    EXPECT_EQ(QFileInfo(FForm->list().selectedFile().text()).fileName(), "M59.IMQ")
        << "in time order";
    TThumbImage* last = FForm->list().at(59)->Thumb;
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isVisible());
    // M59 was written at level 100 + 59 = 159, which shows that the last cell holds its own
    // thumbnail and not one from the first page.
    EXPECT_EQ(last->Picture().pixelIndex(50, 50), 159);
    // Each entry is its own match, in order, however it was reached.
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(QFileInfo(FForm->list().at(i)->Path).fileName(),
                  QStringLiteral("M%1.IMQ").arg(i, 2, 10, QChar(u'0')));
    }
    // "60 matches" is ten characters, and the eleventh is the blank that kDot begins with.
    // Checking it makes sure the word ends there.
    EXPECT_EQ(FForm->controls().StatusCounts->text().left(11), "60 matches" + kDot.left(1));
}

// The viewer pages through every match, also those of pages not drawn yet;
// closed on one of them, the browser selects it and brings it onto the page.
TEST_F(SearchTest, TheViewerPagesThroughMatchesNotReadYet) {
    ASSERT_NO_FATAL_FAILURE(indexManyRings());
    open();
    search("TARGET_NAME=RINGS");
    ASSERT_EQ(FForm->list().count(), 60);
    // Entry 30 must not have been drawn yet, or the test would not show that the viewer reaches
    // matches beyond the cells made so far.
    ASSERT_LT(FForm->list().drawnCount(), 30);
    FForm->controls().ThumbPanel->setFocus();
    FForm->selectEntry(0);
    std::vector<QString> shown;
    ScopedModalHook hook([&](QDialog& window) {
        // A cast to a reference throws if some other dialog is opened, so the clicks below cannot
        // go to the wrong window.
        auto& view = dynamic_cast<TFullResView&>(window);
        // Starting from entry 0, thirty clicks lead to entry 30: M30.IMQ, whose level is 100 + 30
        // = 130.
        for (int i = 0; i < 30; ++i) {
            view.controls().NextImage->click();
        }
        shown.push_back(view.windowTitle());
        shown.push_back(QString::number(view.DisplayBitmap().pixelIndex(50, 50)));
        return 0;
    });
    QTest::keyClick(FForm->controls().ThumbPanel, Qt::Key_Return);
    ASSERT_EQ(shown, (std::vector<QString>{folder.file("many/M30.IMQ"), QStringLiteral("130")}));
    EXPECT_EQ(FForm->list().selectedIndex(), 30);
    ASSERT_NE(FForm->list().at(30)->Thumb, nullptr);
    EXPECT_TRUE(FForm->list().at(30)->Thumb->isVisible());
    EXPECT_EQ(FForm->list().at(30)->Thumb->Picture().pixelIndex(50, 50), 130)
        << "its stored thumbnail";
}

TEST_F(SearchTest, ChangingTheDirectoryEndsTheSearch) {
    indexBoth();
    open();
    search("TARGET_NAME=JUPITER");
    ASSERT_TRUE(FForm->list().searching());
    FForm->controls().DirList->setDirectory(folder.file("vol"));
    EXPECT_FALSE(FForm->list().searching());
    EXPECT_EQ(FForm->controls().SearchBox->text(), "");
    // These are the files of vol itself: A, B, C and E. The search had shown only two of them.
    EXPECT_EQ(FForm->list().count(), 4);
}

TEST_F(SearchTest, TheCatalogMenuIndexesAndFindsTheSearchBox) {
    open();
    EXPECT_TRUE(FForm->controls().catalogMenu->menuAction()->isVisible());
    EXPECT_EQ(FForm->controls().indexAction->text(), "&Index...");
    FForm->activateWindow();
    // Qt reports a focus widget only while one of the application's windows is active, so the test
    // waits for that before it sends keys and asks for the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
    FForm->controls().ThumbPanel->setFocus();
    QTest::keyClick(FForm->controls().ThumbPanel, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), FForm->controls().SearchBox);
}

// Index... through the modal seam: the folders (the directory shown, one more
// chosen), a run cancelled at once keeping what it read, a second run that
// reads the rest, and the search shown made again.
TEST_F(SearchTest, IndexWithCancelKeepsWhatWasReadAndTheNextRunGoesOn) {
    folder.mkdir("big");
    for (int i = 0; i < 120; ++i) {
        // The files differ in name and level but share target and date. There are 120 of them so
        // that a run cancelled right after its start still has some left to read.
        folder.write(QStringLiteral("big/F%1.IMQ").arg(i, 3, 10, QChar(u'0')),
                     frameFile({"", static_cast<std::uint8_t>(i), "1981-01-01", "SATURN"}));
    }
    open();
    // Made before anything is indexed, this search finds nothing but stays on. The last check
    // relies on it being repeated without any further typing.
    search("TARGET_NAME=SATURN");
    ASSERT_EQ(FForm->list().count(), 0);
    ASSERT_TRUE(FForm->list().searching());
    // The hook fills these while the dialog is up, and they are checked after it has closed, where
    // an ASSERT can end the whole test.
    std::vector<catalog::IndexSummary> runs;
    QStringList listed;
    QString summaryText;
    bool cancelWasOn = false;
    ScopedFolderChooserHook choose(
        [&](QWidget*, const QString&, const QString&) { return folder.file("big"); });
    ScopedModalHook hook([&](QDialog& window) {
        auto* dialog = qobject_cast<TIndexDialog*>(&window);
        EXPECT_NE(dialog, nullptr);
        if (dialog == nullptr) {
            return 0;
        }
        listed = dialog->folders();
        EXPECT_FALSE(dialog->CancelButton->isEnabled()) << "nothing to cancel yet";
        QTest::mouseClick(dialog->AddFolder, Qt::LeftButton);
        // Row 0 is the directory the dialog started with. It also holds here.imq and the two
        // volumes, so it is taken out to let the counts below be held against the 120 files of
        // big.
        dialog->Folders->setCurrentRow(0);
        QTest::mouseClick(dialog->RemoveFolder, Qt::LeftButton);  // the directory shown
        EXPECT_EQ(dialog->folders(), QStringList{folder.file("big")});
        QTest::mouseClick(dialog->StartButton, Qt::LeftButton);
        // Noted between the clicks on Start and Cancel, before events are processed again, so it
        // shows the button's state while the run has only just begun.
        cancelWasOn = dialog->CancelButton->isEnabled();
        EXPECT_FALSE(dialog->StartButton->isEnabled());
        QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
        // qWaitFor keeps the event loop turning, which the dialog needs to learn that its run has
        // ended. The summary may be read only after runs() has gone up.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->runs() == 1; }, kWaitMs));
        runs.push_back(dialog->lastSummary());
        // Copied now, because the second run is about to replace the text.
        summaryText = dialog->Summary->text();
        EXPECT_TRUE(dialog->StartButton->isEnabled());
        EXPECT_FALSE(dialog->CancelButton->isEnabled());
        // Again, to the end.
        QTest::mouseClick(dialog->StartButton, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->runs() == 2; }, kWaitMs));
        runs.push_back(dialog->lastSummary());
        EXPECT_EQ(dialog->Progress->value(), dialog->Progress->maximum());
        return 0;
    });
    // trigger() returns only when the hook is done with the dialog, so the variables captured
    // above are filled from here on.
    FForm->controls().indexAction->trigger();
    EXPECT_EQ(listed, QStringList{folder.path()}) << "the directory shown to start with";
    EXPECT_TRUE(cancelWasOn);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(runs[0].interrupted);
    EXPECT_LT(runs[0].indexed, 120);
    EXPECT_TRUE(summaryText.startsWith("Cancelled: ")) << summaryText.toStdString();
    EXPECT_FALSE(runs[1].interrupted);
    // If the first run had read 8 files, the second would index the other 112 and report those 8
    // as unchanged. The split may differ from run to run; only the sums are fixed.
    EXPECT_EQ(runs[0].indexed + runs[1].indexed, 120) << "the second run read only the rest";
    EXPECT_EQ(runs[1].unchanged, runs[0].indexed);
    // The search shown was made again on the catalog as it is now.
    EXPECT_TRUE(FForm->list().searching());
    EXPECT_EQ(FForm->list().count(), 120);
}

TEST(IndexSummaryText, SaysWhatARunDid) {
    catalog::IndexSummary done;
    // The indexed and unchanged files add up to those found, 1000 + 200 = 1200, while the 3
    // forgotten come on top. Only the number found is written with a thousands separator.
    done.found = 1200;
    done.indexed = 1000;
    done.unchanged = 200;
    done.forgotten = 3;
    EXPECT_EQ(IndexSummaryText(done, ""),
              "1,200 image files found: 1000 indexed, 200 unchanged, 3 forgotten.");
    // Both extra lines are conditional. One damaged, refused or unreadable file brings in the line
    // with all three counts, zeros included, and a missing path adds the last line.
    done.damaged = 2;
    done.missingPaths = QStringList{"/media/cdrom"};
    EXPECT_EQ(IndexSummaryText(done, ""),
              "1,200 image files found: 1000 indexed, 200 unchanged, 3 forgotten.\n"
              "Of those read: 2 damaged, 0 refused, 0 unreadable.\n"
              "Not found (what the catalog holds there is kept): /media/cdrom");
    catalog::IndexSummary cancelled;
    cancelled.found = 10;
    cancelled.indexed = 1;
    cancelled.interrupted = true;
    EXPECT_EQ(IndexSummaryText(cancelled, ""),
              "Cancelled: 1 file of 10 read and kept; the rest is read next time.");
    // The same cancelled summary now comes with an error text, and the error replaces the whole
    // sentence: the counts are not mentioned.
    EXPECT_EQ(IndexSummaryText(cancelled, "disk full"), "The catalog cannot be opened: disk full");
}

}  // namespace
