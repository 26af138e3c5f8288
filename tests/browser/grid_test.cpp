// The thumbnail grid: geometry, lazy decoding, paging, the highlight and the
// thumbnails' pixels.
#include "browser_testing.h"

#include "thumbimage.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <set>

namespace {

using browser_testing::BrowserTest;
using browser_testing::SetClientSize;

constexpr int kPitch = 116;

// Counts paint events of thumbnails, with what was true when each came.
class PaintWatch : public QObject {
public:
    struct Paint {
        int tag;
        bool waitCursor;
        bool nextMade;  // the entry after the painted one had a thumbnail already
    };
    explicit PaintWatch(TOrvanelPreview& form) : FForm(form) {}
    void watch(TThumbImage* thumb) { thumb->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const int tag = static_cast<TThumbImage*>(watched)->Tag();
            const QCursor* cursor = QGuiApplication::overrideCursor();
            const bool next = tag + 1 < FForm.list().count() && FForm.list().at(tag + 1)->Thumb;
            paints.push_back({tag, cursor && cursor->shape() == Qt::WaitCursor, next});
        }
        return false;
    }
    std::vector<Paint> paints;

private:
    TOrvanelPreview& FForm;
};

class GridTest : public BrowserTest {
protected:
    // count files 00.imq, 01.imq, ...; entries are then looked up by name,
    // since the listing order is the file system's.
    void images(int count) {
        for (int i = 0; i < count; ++i) {
            folder.image(name(i), static_cast<std::uint8_t>(i * 9));
        }
    }
    static QString name(int i) { return QStringLiteral("%1.imq").arg(i, 2, 10, QChar(u'0')); }

    // The grid's panel at width x height (menu bar and left column aside).
    void panel(int width, int height) {
        browser_testing::SetGridSize(*FForm, width, height);
        ASSERT_EQ(FForm->controls().ThumbPanel->size(), QSize(width, height));
    }

    // Where a thumbnail of the entry at index is expected, given the page.
    QPoint cell(int index) const {
        const int slot = index - FForm->list().firstShown();
        return QPoint(slot % FForm->columns() * kPitch + 8, slot / FForm->columns() * kPitch + 8);
    }

    // Decodes a file that is not in the grid, so that a decode of any grid
    // file afterwards shows in the label of the last file decoded.
    void decodeElsewhere() {
        folder.mkdir("aside");
        folder.image("aside/marker.imq", 1);
        ASSERT_EQ(LoadPdsImage(folder.file("aside/marker.imq"), FForm->decodeBitmap()), "");
        ASSERT_EQ(LabelTextString(), "PRODUCT_ID = FLAT1\r\n");
    }
};

TEST_F(GridTest, FourColumnsAtTheDesignedSizeFillEveryRowThatStartsInside) {
    images(24);
    open();
    EXPECT_EQ(FForm->columns(), 4);
    for (int i = 0; i < 24; ++i) {
        TThumbImage* thumb = FForm->list().at(i)->Thumb;
        if (i < 20) {  // rows at 0, 116, 232, 348 and 464 < 468
            ASSERT_NE(thumb, nullptr) << i;
            EXPECT_EQ(thumb->geometry(), QRect(cell(i), QSize(100, 100))) << i;
            EXPECT_TRUE(thumb->isVisible());
            EXPECT_EQ(thumb->Tag(), i);
            EXPECT_EQ(thumb->Hint(), FForm->list().at(i)->Path);
        } else {
            EXPECT_EQ(thumb, nullptr) << i;
        }
    }
    EXPECT_EQ(FForm->list().at(16)->Thumb->y(), 472);
}

TEST_F(GridTest, ThreeColumnsWhenTheScrollBarIsLeftOf464) {
    images(12);
    open();
    panel(463 + 16, 232);  // scroll bar at 463: 3 columns; rows at 0 and 116
    EXPECT_EQ(FForm->columns(), 3);
    for (int i = 0; i < 12; ++i) {
        TThumbImage* thumb = FForm->list().at(i)->Thumb;
        ASSERT_NE(thumb, nullptr);  // made at the first, 4-column draw
        EXPECT_EQ(thumb->isVisible(), i < 6) << i;
        if (i < 6) {
            EXPECT_EQ(thumb->pos(), cell(i)) << i;
        }
    }
    panel(464 + 16, 232);
    EXPECT_EQ(FForm->columns(), 4);
}

TEST_F(GridTest, NoColumnNoThumbnailAndNoDecode) {
    images(3);
    FForm = std::make_unique<TOrvanelPreview>();
    SetClientSize(*FForm, 193 + 2 + 131, 468);  // scroll bar at 115
    FForm->ScanDirectory();
    EXPECT_EQ(FForm->columns(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(FForm->list().at(i)->Thumb, nullptr);
    }
    FForm->controls().ThumbScroll->setValue(2);  // no row to go to, and no failure
    EXPECT_EQ(FForm->list().firstShown(), 0);
    SetClientSize(*FForm, 193 + 2 + 132, 468);
    EXPECT_EQ(FForm->columns(), 1);
    EXPECT_NE(FForm->list().at(0)->Thumb, nullptr);
}

TEST_F(GridTest, RedrawingDecodesNothingThatHasAThumbnail) {
    images(8);
    open();
    std::vector<TThumbImage*> made;
    for (int i = 0; i < 8; ++i) {
        made.push_back(FForm->list().at(i)->Thumb);
    }
    decodeElsewhere();
    FForm->DrawThumbs();
    panel(300, 300);
    panel(493, 468);
    FForm->controls().ThumbScroll->setValue(4);
    FForm->controls().ThumbScroll->setValue(0);
    EXPECT_EQ(LabelTextString(), "PRODUCT_ID = FLAT1\r\n");
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(FForm->list().at(i)->Thumb, made[i]);
    }
}

// Its cell is empty but for a red frame, and says why in its hint.
TEST_F(GridTest, AFileMissingAtItsFirstDrawLeavesAnEmptyCellAndIsTriedAgain) {
    images(28);
    open();
    // Entry 21 is first drawn on the page that starts at 4.
    const QString late = FForm->list().at(21)->Path;
    const pdsenc::Bytes bytes = testutils::readFile(late.toStdString());
    ASSERT_TRUE(QFile::remove(late));
    FForm->controls().ThumbScroll->setValue(4);
    ASSERT_EQ(FForm->list().firstShown(), 4);
    TThumbImage* empty = FForm->list().at(21)->Thumb;
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->State(), FileState::Unreadable("no such file"));
    EXPECT_TRUE(empty->Picture().isNull());
    EXPECT_EQ(empty->ShownHint(), late + "\ncannot be read: no such file");
    EXPECT_EQ(empty->pos(), cell(21));
    ASSERT_NE(FForm->list().at(22)->Thumb, nullptr);
    EXPECT_EQ(FForm->list().at(22)->Thumb->pos(), cell(22));  // keeps its own cell

    ASSERT_TRUE(testutils::writeFile(late.toStdString(), bytes));
    FForm->DrawThumbs();
    ASSERT_EQ(FForm->list().at(21)->Thumb, empty);
    EXPECT_EQ(empty->State(), FileState{});
    const int number = QFileInfo(late).baseName().toInt();
    EXPECT_EQ(empty->Picture().pixelIndex(50, 50), (number * 9) & 0xFF);
    EXPECT_EQ(empty->pos(), cell(21));
}

TEST_F(GridTest, AFileDeletedAfterItsThumbnailKeepsIt) {
    images(2);
    open();
    TThumbImage* thumb = FForm->list().at(1)->Thumb;
    ASSERT_TRUE(QFile::remove(FForm->list().at(1)->Path));
    FForm->DrawThumbs();
    EXPECT_EQ(FForm->list().at(1)->Thumb, thumb);
    EXPECT_TRUE(thumb->isVisible());
}

// From the page at 8 with 3 columns: where a scroll bar position takes it.
struct ScrollCase {
    int position;
    int firstThumb;
};

void PrintTo(const ScrollCase& c, std::ostream* out) {
    *out << "position " << c.position;
}

class ScrollFromEight : public GridTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollFromEight, ThePageMovesOnlyWhenTheRowChanges) {
    images(30);
    open();
    FForm->controls().ThumbScroll->setValue(8);
    ASSERT_EQ(FForm->list().firstShown(), 8);
    panel(463 + 16, 468);
    ASSERT_EQ(FForm->columns(), 3);
    EXPECT_EQ(FForm->list().at(8)->Thumb->pos(), QPoint(8, 8));  // not aligned to the new rows
    FForm->controls().ThumbScroll->setValue(GetParam().position);
    EXPECT_EQ(FForm->list().firstShown(), GetParam().firstThumb);
    EXPECT_EQ(FForm->list().at(GetParam().firstThumb)->Thumb->pos(), QPoint(8, 8));
}

INSTANTIATE_TEST_SUITE_P(Positions, ScrollFromEight,
                         ::testing::Values(ScrollCase{9, 9}, ScrollCase{7, 8}, ScrollCase{8, 8},
                                           ScrollCase{6, 8}, ScrollCase{5, 3}, ScrollCase{29, 27}));

TEST_F(GridTest, ScrollingByEntriesRedrawsOnlyOnAnotherRow) {
    images(30);
    open();
    PaintWatch paints(*FForm);
    for (int i = 0; i < 20; ++i) {
        paints.watch(FForm->list().at(i)->Thumb);
    }
    for (int position : {1, 2, 3}) {
        FForm->controls().ThumbScroll->setValue(position);
    }
    EXPECT_TRUE(paints.paints.empty());
    EXPECT_EQ(FForm->list().firstShown(), 0);
    FForm->controls().ThumbScroll->setValue(4);
    EXPECT_EQ(FForm->list().firstShown(), 4);
    EXPECT_FALSE(paints.paints.empty());
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(FForm->list().at(i)->Thumb->isVisible()) << i;
    }
    EXPECT_EQ(FForm->list().at(4)->Thumb->pos(), QPoint(8, 8));
    EXPECT_NE(FForm->list().at(23)->Thumb, nullptr);  // the new fifth row
}

TEST_F(GridTest, TheWheelMovesThePageByRows) {
    images(30);
    open();
    const QPointF at(50, 50);
    QWheelEvent down(at, FForm->controls().ThumbPanel->mapToGlobal(at), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(FForm->controls().ThumbPanel, &down);
    EXPECT_EQ(FForm->list().firstShown(), 4);
    QWheelEvent up(at, FForm->controls().ThumbPanel->mapToGlobal(at), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(FForm->controls().ThumbPanel, &up);
    EXPECT_EQ(FForm->list().firstShown(), 0);
}

TEST_F(GridTest, EachThumbnailIsPaintedUnderTheWaitCursorAsSoonAsPlaced) {
    images(24);
    open();
    SetClientSize(*FForm, browser_testing::kDesignedClientWidth, 100);  // one row
    // Watch every thumbnail as it is first shown, before it is painted.
    PaintWatch paints(*FForm);
    struct Maker : QObject {
        PaintWatch* watch;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::ChildPolished) {
                if (auto* t =
                        qobject_cast<TThumbImage*>(static_cast<QChildEvent*>(event)->child())) {
                    watch->watch(t);
                }
            }
            return false;
        }
    } maker;
    maker.watch = &paints;
    FForm->controls().ThumbPanel->installEventFilter(&maker);
    ASSERT_EQ(FForm->list().at(20)->Thumb, nullptr);  // past the first page
    FForm->controls().ThumbScroll->setValue(20);
    std::set<int> painted;
    for (const auto& paint : paints.paints) {
        EXPECT_TRUE(paint.waitCursor) << paint.tag;
        // The first paint of each comes before the next thumbnail is made.
        if (painted.insert(paint.tag).second && paint.tag < 23) {
            EXPECT_FALSE(paint.nextMade) << paint.tag;
        }
    }
    EXPECT_EQ(painted, (std::set<int>{20, 21, 22, 23}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(GridTest, AnEmptyListDrawsNothingAndRestoresTheCursor) {
    open();
    FForm->DrawThumbs();
    EXPECT_EQ(FForm->list().count(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(GridTest, TheHighlightFollowsTheSelectionOnThePage) {
    images(30);
    open();
    const int selected = 5;
    FForm->PreviewClick(FForm->list().at(selected)->Thumb);
    ASSERT_TRUE(FForm->controls().ThumbHighlight->isVisible());
    EXPECT_EQ(FForm->controls().ThumbHighlight->geometry(), QRect(kPitch, kPitch, kPitch, kPitch));
    // Behind the thumbnail: an earlier sibling paints first.
    const QObjectList& children = FForm->controls().ThumbPanel->children();
    EXPECT_LT(children.indexOf(FForm->controls().ThumbHighlight),
              children.indexOf(FForm->list().at(selected)->Thumb));

    FForm->controls().ThumbScroll->setValue(8);  // the selection scrolled out of view
    EXPECT_FALSE(FForm->controls().ThumbHighlight->isVisible());
    FForm->controls().ThumbScroll->setValue(4);
    EXPECT_TRUE(FForm->controls().ThumbHighlight->isVisible());
    EXPECT_EQ(FForm->controls().ThumbHighlight->pos(), QPoint(kPitch, 0));
}

TEST_F(GridTest, ThumbnailPixelsAreSampledSourcePixelsInsideABlueFrame) {
    folder.write("p.imq", pdsenc::EncodeFile(browser_testing::PositionImage(11), {"P"}));
    open();
    ASSERT_EQ(LoadPdsImage(folder.file("p.imq"), FForm->decodeBitmap()), "");
    const QImage source = FForm->decodeBitmap()->copy();
    ASSERT_EQ(qGray(source.pixel(9, 0)), (9 * 7 + 11) & 0xFF);  // the decode is right
    TThumbImage* thumb = FForm->list().at(0)->Thumb;
    ASSERT_NE(thumb, nullptr);
    const QImage shown = thumb->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(100, 100));
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const bool frame = x == 0 || y == 0 || x == 99 || y == 99;
            const QRgb expected = frame ? qRgb(0, 0, 255) : source.pixel(x * 8, y * 8);
            ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFF, expected & 0xFFFFFF) << x << "," << y;
        }
    }
}

}  // namespace
