// The browser's side of next and previous: the viewer gets the browser's
// list with the selected file's place in it, and when it closes, the browser
// selects the file shown last: its label in the preview, its cell brought
// onto the page and highlighted.
#include "browser_testing.h"

#include "modal.h"
#include "thumbimage.h"
#include "tfullresview.h"
#include "viewerlayout.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

using browser_testing::BrowserTest;

class BrowserListTest : public BrowserTest {
protected:
    // count files 00.imq, 01.imq, ..., each a flat image with its own label.
    void images(int count) {
        for (int i = 0; i < count; ++i) {
            folder.image(name(i), static_cast<std::uint8_t>(i * 9));
        }
    }
    static QString name(int i) { return QStringLiteral("%1.imq").arg(i, 2, 10, QChar(u'0')); }
    // The label of entry `index` as the preview shows it, found by the file's
    // name (the label holds the image's level, which wraps past 255).
    QString labelOf(int index) const {
        const int i = FForm->list().at(index)->Path.section(u'/', -1).left(2).toInt();
        return QStringLiteral("PRODUCT_ID = FLAT%1\n").arg(static_cast<std::uint8_t>(i * 9));
    }

    int indexOf(const QString& path) const {
        for (int i = 0; i < FForm->list().count(); ++i) {
            if (FForm->list().at(i)->Path == path) {
                return i;
            }
        }
        return -1;
    }

    // Opens the viewer on entry `index` with View; `inside` runs in the
    // viewer while it is shown, then it closes.
    void view(int index, const std::function<void(TFullResView&)>& inside) {
        FForm->PreviewClick(FForm->list().at(index)->Thumb);
        ScopedModalHook hook([&](QDialog& window) {
            auto* viewer = qobject_cast<TFullResView*>(&window);
            EXPECT_NE(viewer, nullptr);
            if (viewer != nullptr) {
                inside(*viewer);
            }
            return 0;
        });
        FForm->controls().FullView->click();
    }

    // The page shows entry `index`, with the highlight around it.
    void expectHighlighted(int index) const {
        TThumbImage* thumb = FForm->list().at(index)->Thumb;
        ASSERT_NE(thumb, nullptr);
        EXPECT_FALSE(thumb->isHidden());
        EXPECT_TRUE(FForm->controls().ThumbHighlight->isVisible());
        EXPECT_EQ(FForm->controls().ThumbHighlight->pos(), thumb->pos() - QPoint(8, 8));
    }
};

TEST_F(BrowserListTest, TheViewerGetsTheListAndTheSelectedPlaceInIt) {
    images(3);
    open();
    for (int index = 0; index < 3; ++index) {
        bool previous = false;
        bool next = false;
        QString shown;
        view(index, [&](TFullResView& viewer) {
            previous = viewer.controls().PreviousImage->isEnabled();
            next = viewer.controls().NextImage->isEnabled();
            shown = viewer.ShownFile().text();
            EXPECT_EQ(viewer.ShownIndex(), index);
        });
        EXPECT_EQ(shown, FForm->list().at(index)->Path);
        EXPECT_EQ(previous, index > 0) << index;
        EXPECT_EQ(next, index < 2) << index;
    }
}

TEST_F(BrowserListTest, ClosingSelectsTheFileShownLast) {
    images(3);
    open();
    view(0, [](TFullResView& viewer) {
        viewer.NextImageClick();
        viewer.NextImageClick();
    });
    const QString last = FForm->list().at(2)->Path;
    EXPECT_EQ(FForm->list().selectedFile().text(), last);
    EXPECT_EQ(FForm->controls().PreviewDetails->toPlainText(), labelOf(2));
    expectHighlighted(2);
    EXPECT_TRUE(FForm->controls().FullView->isEnabled());
    EXPECT_TRUE(boxes.requests().empty());

    // Back and forth, ending where it started: the selection is as it was.
    view(2, [](TFullResView& viewer) {
        viewer.PreviousImageClick();
        viewer.NextImageClick();
    });
    EXPECT_EQ(FForm->list().selectedFile().text(), last);
    expectHighlighted(2);
}

// Shown last beyond the page: the grid moves to bring its cell into view.
TEST_F(BrowserListTest, TheCellShownLastIsBroughtOntoThePage) {
    images(40);
    open();
    ASSERT_EQ(FForm->list().firstShown(), 0);
    view(1, [](TFullResView& viewer) {
        for (int i = 0; i < 36; ++i) {
            viewer.NextImageClick();
        }
    });
    EXPECT_EQ(FForm->list().selectedFile().text(), FForm->list().at(37)->Path);
    EXPECT_EQ(FForm->controls().PreviewDetails->toPlainText(), labelOf(37));
    EXPECT_GT(FForm->list().firstShown(), 0);
    EXPECT_LE(FForm->list().firstShown(), 37);
    expectHighlighted(37);

    // And back before the page.
    view(37, [](TFullResView& viewer) {
        for (int i = 0; i < 35; ++i) {
            viewer.PreviousImageClick();
        }
    });
    EXPECT_EQ(FForm->list().selectedFile().text(), FForm->list().at(2)->Path);
    EXPECT_EQ(FForm->list().firstShown(), 0);
    expectHighlighted(2);
}

// Shown last: a damaged file, then one that has gone: the preview says why,
// as a click on its cell would.
TEST_F(BrowserListTest, AFileShownLastThatIsDamagedOrGoneShowsItsReason) {
    images(2);
    pdsenc::FileParts cut = pdsenc::EncodeImage(pdsenc::FlatImage(77), {"PRODUCT_ID = CUT"});
    cut.lines.resize(312);
    folder.write(QStringLiteral("cut.imq"), pdsenc::Serialize(cut));
    open();
    const int cutIndex = indexOf(folder.file(QStringLiteral("cut.imq")));
    ASSERT_GE(cutIndex, 0);
    const int start = cutIndex == 0 ? 1 : 0;
    view(start, [&](TFullResView& viewer) {
        while (viewer.ShownIndex() != cutIndex) {
            cutIndex > viewer.ShownIndex() ? viewer.NextImageClick() : viewer.PreviousImageClick();
        }
    });
    EXPECT_EQ(FForm->list().selectedFile().text(), folder.file(QStringLiteral("cut.imq")));
    EXPECT_EQ(FForm->controls().PreviewReason->text(), "damaged: only 312 of 800 lines");
    EXPECT_FALSE(FForm->controls().PreviewReason->isHidden());
    expectHighlighted(cutIndex);

    const int other = cutIndex == 2 ? 1 : 2;
    const QString gone = FForm->list().at(other)->Path;
    view(cutIndex, [&](TFullResView& viewer) {
        QFile::remove(gone);
        while (viewer.ShownIndex() != other) {
            other > viewer.ShownIndex() ? viewer.NextImageClick() : viewer.PreviousImageClick();
        }
    });
    EXPECT_EQ(FForm->list().selectedFile().text(), gone);
    EXPECT_EQ(FForm->controls().PreviewReason->text(), "cannot be read: no such file");
    EXPECT_EQ(FForm->controls().PreviewDetails->toPlainText(), "");
    expectHighlighted(other);
}

}  // namespace
