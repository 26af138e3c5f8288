// The grid's thumbnails decoded on worker threads: cells drawn at once as
// empty frames and filled as their pictures arrive, the same pictures and
// counts as a decode on the window's thread, the work for pages scrolled past
// dropped, and selection, label and View working on a file whose cell has
// no picture yet.
#include "browser_testing.h"

#include "thumbgrid.h"
#include "thumbimage.h"

#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace browser_testing;

constexpr int kSettleMs = 20000;

class BackgroundTest : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        ThumbGrid::setWorkerThreads(2);
    }
    void TearDown() override {
        close();
        // The other browser tests decode on the window's thread.
        ThumbGrid::setWorkerThreads(0);
    }

    void images(int count) {
        for (int i = 0; i < count; ++i) {
            folder.image(name(i), static_cast<std::uint8_t>(i * 9));
        }
    }
    static QString name(int i) { return QStringLiteral("%1.imq").arg(i, 3, 10, QChar(u'0')); }

    // Waits until nothing is being decoded or waiting to be.
    bool settle() {
        return QTest::qWaitFor([this] { return FForm->grid().decodesPending() == 0; }, kSettleMs);
    }
    // The picture a cell shows: the flat level of its file.
    static int level(const TThumbImage* thumb) {
        return thumb == nullptr || thumb->Picture().isNull() ? -1
                                                             : thumb->Picture().pixelIndex(50, 50);
    }
    // The level the file at index shows: its number times 9.
    int expected(int index) const {
        return (QFileInfo(FForm->list().at(index)->Path).baseName().toInt() * 9) & 0xFF;
    }
};

TEST_F(BackgroundTest, CellsShowAtOnceAndFillWithTheSamePictures) {
    images(45);
    folder.write("999.imq", pdsenc::Bytes(FlatFile(7).begin(), FlatFile(7).begin() + 3000));
    open();
    const int page = FForm->controls().ThumbScroll->x() / (kThumbSide + kThumbGap) *
                     ((FForm->controls().ThumbPanel->height() + kThumbSide + kThumbGap - 1) /
                      (kThumbSide + kThumbGap));
    ASSERT_GT(page, 0);
    // Every cell of the page is there before any picture need have come.
    for (int i = 0; i < page; ++i) {
        ASSERT_NE(FForm->list().at(i)->Thumb, nullptr) << i;
        EXPECT_TRUE(FForm->list().at(i)->Thumb->isVisible()) << i;
    }
    ASSERT_TRUE(settle());
    for (int i = 0; i < page; ++i) {
        EXPECT_EQ(level(FForm->list().at(i)->Thumb), expected(i)) << i;
        EXPECT_EQ(FForm->list().at(i)->Thumb->State(), FileState{}) << i;
    }
    // Each cell with its picture is counted as drawn, once; the page and the
    // page ahead have theirs.
    int pictures = 0;
    for (int i = 0; i < FForm->list().count(); ++i) {
        const TThumbImage* thumb = FForm->list().at(i)->Thumb;
        pictures += thumb != nullptr && !thumb->Picture().isNull();
    }
    EXPECT_EQ(FForm->list().drawnCount(), pictures);
    EXPECT_GE(pictures, 2 * page);

    // The cut file: damaged, counted once, with its words.
    int cutIndex = -1;
    for (int i = 0; i < FForm->list().count(); ++i) {
        if (FForm->list().at(i)->Path.endsWith(QStringLiteral("999.imq"))) {
            cutIndex = i;
        }
    }
    ASSERT_GE(cutIndex, 0);
    FForm->controls().ThumbScroll->setValue(cutIndex);
    ASSERT_TRUE(settle());
    const TThumbImage* cut = FForm->list().at(cutIndex)->Thumb;
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->State().condition, FileCondition::Damaged);
    EXPECT_EQ(FForm->list().damagedCount(), 1);
    EXPECT_TRUE(FForm->controls().StatusCounts->text().contains(QStringLiteral("1 damaged")))
        << FForm->controls().StatusCounts->text().toStdString();
}

TEST_F(BackgroundTest, PagesScrolledPastAreNotDecoded) {
    images(400);
    open();
    // Down the folder a row at a time, with no pause for the workers.
    QScrollBar* scroll = FForm->controls().ThumbScroll;
    const int columns = FForm->columns();
    ASSERT_GT(columns, 0);
    for (int row = 1; row <= 80; ++row) {
        scroll->setValue(row * columns);
    }
    ASSERT_TRUE(settle());
    const int first = FForm->list().firstShown();
    EXPECT_EQ(first, 80 * columns);
    for (int i = first; i < first + columns; ++i) {
        EXPECT_EQ(level(FForm->list().at(i)->Thumb), expected(i)) << i;
    }
    // Far fewer than the 320 files passed over were decoded.
    EXPECT_LT(FForm->list().drawnCount(), 150);
    EXPECT_GT(FForm->grid().cellsWaiting(), 0);
}

TEST_F(BackgroundTest, AFileWhoseCellHasNoPictureYetIsSelectedAndViewable) {
    images(200);
    open();
    // The last file: its cell is made as the page moves to it, its picture
    // not yet decoded.
    const int last = FForm->list().count() - 1;
    EXPECT_TRUE(FForm->selectEntry(last));
    EXPECT_EQ(FForm->list().selectedIndex(), last);
    EXPECT_EQ(FForm->controls().PreviewDetails->toPlainText().trimmed(),
              QStringLiteral("PRODUCT_ID = FLAT%1").arg(expected(last)));
    EXPECT_TRUE(FForm->controls().FullView->isEnabled());
    ASSERT_TRUE(settle());
    EXPECT_EQ(level(FForm->list().at(last)->Thumb), expected(last));
    EXPECT_TRUE(FForm->controls().ThumbHighlight->isVisible());
}

// A new listing drops the pictures still coming for the old one: the counts
// are the new listing's alone.
TEST_F(BackgroundTest, ARescanDropsThePicturesOfTheListBefore) {
    images(120);
    open();
    FForm->rescan();
    FForm->rescan();
    ASSERT_TRUE(settle());
    const int drawn = FForm->list().drawnCount();
    int made = 0;
    for (int i = 0; i < FForm->list().count(); ++i) {
        const TThumbImage* thumb = FForm->list().at(i)->Thumb;
        made += thumb != nullptr && !thumb->Picture().isNull();
    }
    EXPECT_EQ(drawn, made);
    EXPECT_GT(drawn, 0);
}

// F5 keeps the page and the selection, draws that page first (the top of
// the folder is not decoded), and counts from what it draws.
TEST_F(BackgroundTest, RescanKeepsThePageAndTheSelectionAndDrawsThatPageFirst) {
    images(120);
    open();
    ASSERT_TRUE(settle());
    const int columns = FForm->columns();
    ASSERT_GT(columns, 0);
    FForm->controls().ThumbScroll->setValue(20 * columns);
    const int first = FForm->list().firstShown();
    ASSERT_EQ(first, 20 * columns);
    FForm->selectEntry(first + 1);
    const ImagePath selected = FForm->list().selectedFile();
    const QString label = FForm->controls().PreviewDetails->toPlainText();
    ASSERT_TRUE(settle());

    FForm->rescan();
    EXPECT_EQ(FForm->list().firstShown(), first);
    EXPECT_EQ(FForm->controls().ThumbScroll->value(), first);
    EXPECT_EQ(FForm->list().selectedFile(), selected);
    EXPECT_EQ(FForm->list().selectedIndex(), first + 1);
    EXPECT_EQ(FForm->controls().PreviewDetails->toPlainText(), label);
    EXPECT_TRUE(FForm->controls().FullView->isEnabled());
    ASSERT_TRUE(settle());
    EXPECT_EQ(FForm->list().at(0)->Thumb, nullptr);
    EXPECT_EQ(level(FForm->list().at(first)->Thumb), expected(first));
    int pictures = 0;
    for (int i = 0; i < FForm->list().count(); ++i) {
        const TThumbImage* thumb = FForm->list().made(i)->Thumb;
        pictures += thumb != nullptr && !thumb->Picture().isNull();
    }
    EXPECT_EQ(FForm->list().drawnCount(), pictures);
}

}  // namespace
