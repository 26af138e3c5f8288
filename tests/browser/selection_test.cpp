// Selecting a thumbnail: the label preview, the View button and the highlight.
#include "browser_testing.h"

#include "modal.h"
#include "taboutox.h"
#include "tfullresview.h"
#include "viewerlayout.h"
#include "thumbimage.h"
#include "toptions.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QPointer>
#include <QTest>

namespace {

using browser_testing::BrowserTest;

// The label as the preview shows it: one line per label record.
QString shownLabel(const QString& label) {
    // Works on a copy because QString::replace changes the string in place. "PRODUCT_ID =
    // FLAT20\r\n" becomes "PRODUCT_ID = FLAT20\n", so the line break after the last record stays
    // in the expected text.
    QString text = label;
    return text.replace("\r\n", "\n");
}

// Gives a.imq, b.imq and c.ibg flat pictures of 10, 20 and 30 with labels to match, so one pixel
// or one label line tells which file was decoded last.
class SelectionTest : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        folder.image("a.imq", 10);
        folder.image("b.imq", 20);
        folder.image("c.ibg", 30);
        // Opened after the files are written, since the tests look them up in the list without
        // scanning again.
        open();
    }
    // Matches on the full path, so the tests don't depend on the order of the listing; -1 when the
    // name is not listed.
    int indexOf(const QString& name) const {
        for (int i = 0; i < FForm->list().count(); ++i) {
            if (FForm->list().at(i)->Path == folder.file(name)) {
                return i;
            }
        }
        return -1;
    }
    // A name that is not listed ends in std::out_of_range, because at() refuses index -1.
    TThumbImage* thumb(const QString& name) const { return FForm->list().at(indexOf(name))->Thumb; }
};

TEST_F(SelectionTest, AClickSelectsShowsTheLabelAndMovesTheHighlight) {
    FForm->PreviewClick(thumb("b.imq"));
    EXPECT_EQ(FForm->list().selectedFile().text(), folder.file("b.imq"));
    EXPECT_EQ(FForm->controls().PreviewDetails->toPlainText(),
              shownLabel("PRODUCT_ID = FLAT20\r\n"));
    EXPECT_TRUE(FForm->controls().PreviewDetails->isEnabled());
    EXPECT_TRUE(FForm->controls().PreviewDetails->isReadOnly());
    EXPECT_TRUE(FForm->controls().FullView->isEnabled());
    EXPECT_TRUE(FForm->controls().ThumbHighlight->isVisible());
    // The highlight starts 8 pixels left of and above the thumbnail: one at (20, 20) puts it at
    // (12, 12).
    EXPECT_EQ(FForm->controls().ThumbHighlight->pos(), thumb("b.imq")->pos() - QPoint(8, 8));

    FForm->PreviewClick(thumb("c.ibg"));
    EXPECT_EQ(FForm->controls().PreviewDetails->toPlainText(),
              shownLabel("PRODUCT_ID = FLAT30\r\n"));
    EXPECT_EQ(FForm->controls().ThumbHighlight->pos(), thumb("c.ibg")->pos() - QPoint(8, 8));
    EXPECT_TRUE(thumb("b.imq")->isVisible());
}

TEST_F(SelectionTest, TheMouseClickReachesTheHandler) {
    // Goes through Qt's event delivery instead of calling the handler, so it also covers the
    // connection from the thumbnail to the form.
    QTest::mouseClick(thumb("a.imq"), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(FForm->list().selectedFile().text(), folder.file("a.imq"));
    EXPECT_TRUE(FForm->controls().FullView->isEnabled());
}

// A file that cannot be read any more is selected, its cell marked, and
// nothing of the file selected before stays beside it.
TEST_F(SelectionTest, AFailedDecodeSelectsTheFileWithoutAnotherFilesLabel) {
    // A good selection first, so that there is a label and an enabled View button that could be
    // left over.
    FForm->PreviewClick(thumb("a.imq"));
    // Removed after the listing, so the entry and its cell remain while the decode fails.
    folder.remove("c.ibg");
    FForm->PreviewClick(thumb("c.ibg"));
    EXPECT_EQ(FForm->list().selectedFile().text(), folder.file("c.ibg"));
    EXPECT_EQ(FForm->controls().PreviewDetails->toPlainText(), "");
    EXPECT_EQ(FForm->controls().PreviewReason->text(), "cannot be read: no such file");
    EXPECT_TRUE(FForm->controls().FullView->isEnabled());
    EXPECT_EQ(FForm->controls().ThumbHighlight->pos(), thumb("c.ibg")->pos() - QPoint(8, 8));
}

TEST_F(SelectionTest, AFailedFirstClickLeavesViewDisabled) {
    // Nothing has been decoded yet, so View stays disabled here, unlike after a failure that
    // follows a good selection.
    folder.remove("a.imq");
    FForm->PreviewClick(thumb("a.imq"));
    EXPECT_EQ(FForm->list().selectedFile().text(), folder.file("a.imq"));
    EXPECT_FALSE(FForm->controls().FullView->isEnabled());
    EXPECT_FALSE(FForm->controls().PreviewDetails->isEnabled());
    EXPECT_TRUE(FForm->controls().ThumbHighlight->isVisible());
    EXPECT_EQ(FForm->controls().ThumbHighlight->pos(), thumb("a.imq")->pos() - QPoint(8, 8));
}

TEST_F(SelectionTest, ClickingTheSelectedThumbnailDecodesItAgain) {
    FForm->PreviewClick(thumb("a.imq"));
    // Puts b.imq's picture into the form's own bitmap while a.imq stays selected. If the next
    // click were skipped as a repeat, the pixel below would be 20 and not 10.
    ASSERT_EQ(LoadPdsImage(folder.file("b.imq"), FForm->decodeBitmap()), "");
    FForm->PreviewClick(thumb("a.imq"));
    EXPECT_EQ(LabelTextString(), "PRODUCT_ID = FLAT10\r\n");
    EXPECT_EQ(FForm->decodeBitmap()->pixelIndex(400, 400), 10);
    EXPECT_EQ(FForm->list().selectedFile().text(), folder.file("a.imq"));
}

TEST_F(SelectionTest, OtherSendersAreIgnored) {
    QObject other;
    FForm->PreviewClick(&other);
    FForm->PreviewClick(nullptr);
    // On the stack with the panel as parent: its destructor takes it out of the panel's children
    // before the panel is destroyed.
    TThumbImage stray(FForm->controls().ThumbPanel);
    stray.setTag(-1);
    FForm->PreviewClick(&stray);
    FForm->PreviewDblClick(&stray);
    EXPECT_TRUE(FForm->list().selectedFile().text().isEmpty());
    EXPECT_FALSE(FForm->controls().FullView->isEnabled());
}

// What a modal window showed while it was open, closed at once.
struct ModalLog {
    struct Seen {
        QString className;
        QString title;
        QString label;    // the viewer's label view
        // Stays -1 for a window that is not the viewer, since 0 is a real value, black.
        int centrePixel;  // the viewer's display bitmap at (400, 400)
        // Turns null when the window is destroyed, so a test can check its lifetime without
        // touching a dangling pointer.
        QPointer<QDialog> window;
    };
    std::vector<Seen> seen;
    // Declared after seen, which it fills through this, so it is destroyed first. The viewer's
    // label and pixel are copied here because the window may be gone once the call that opened it
    // returns.
    ScopedModalHook hook{[this](QDialog& window) {
        Seen s{window.metaObject()->className(), window.windowTitle(), {}, -1, &window};
        if (auto* view = qobject_cast<TFullResView*>(&window)) {
            s.label = view->controls().LabelView->toPlainText();
            s.centrePixel = view->DisplayBitmap().pixelIndex(400, 400);
        }
        seen.push_back(s);
        return 0;
    }};
};

TEST_F(SelectionTest, ADoubleClickOpensTheViewerForExactlyThatFile) {
    FForm->PreviewClick(thumb("a.imq"));
    // QImage shares its data until one side is written to, so this copy keeps the old state. Size,
    // format and colour table are compared later, not pixels, as the double click decodes another
    // file.
    const QImage before = *FForm->decodeBitmap();
    ModalLog modal;
    QTest::mouseDClick(thumb("c.ibg"), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    // ASSERT stops the test here, before seen[0] is read from an empty vector.
    ASSERT_EQ(modal.seen.size(), 1u);
    EXPECT_EQ(modal.seen[0].className, "TFullResView");
    EXPECT_EQ(modal.seen[0].title, folder.file("c.ibg"));
    EXPECT_EQ(modal.seen[0].centrePixel, 30);
    EXPECT_EQ(modal.seen[0].label, shownLabel("PRODUCT_ID = FLAT30\r\n"));
    EXPECT_TRUE(modal.seen[0].window.isNull());  // destroyed once it returned
    // The browser carries on as it was, with its bitmap's size, format and colours.
    EXPECT_EQ(FForm->list().selectedFile().text(), folder.file("c.ibg"));
    EXPECT_EQ(FForm->controls().PreviewDetails->toPlainText(),
              shownLabel("PRODUCT_ID = FLAT30\r\n"));
    EXPECT_EQ(FForm->controls().ThumbHighlight->pos(), thumb("c.ibg")->pos() - QPoint(8, 8));
    EXPECT_EQ(FForm->list().firstShown(), 0);
    EXPECT_EQ(FForm->decodeBitmap()->size(), before.size());
    EXPECT_EQ(FForm->decodeBitmap()->format(), before.format());
    EXPECT_EQ(FForm->decodeBitmap()->colorTable(), before.colorTable());
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(SelectionTest, ADoubleClickThatFailsToDecodeOpensNothing) {
    ModalLog modal;
    folder.remove("b.imq");
    // Selection and opening are separate outcomes: the file becomes the selected one although no
    // viewer appears.
    FForm->PreviewDblClick(thumb("b.imq"));
    EXPECT_TRUE(modal.seen.empty());
    EXPECT_EQ(FForm->list().selectedFile().text(), folder.file("b.imq"));
}

TEST_F(SelectionTest, ViewAfterAFailedClickOpensTheClickedFileOnBlack) {
    // Enables View, which a failed first click would leave disabled, and fills the bitmap with 10,
    // so a leftover picture would show as 10 where 0 is expected.
    FForm->PreviewClick(thumb("a.imq"));
    folder.remove("b.imq");
    FForm->PreviewClick(thumb("b.imq"));
    ModalLog modal;
    QTest::mouseClick(FForm->controls().FullView, Qt::LeftButton);
    ASSERT_EQ(modal.seen.size(), 1u);
    EXPECT_EQ(modal.seen[0].title, folder.file("b.imq"));
    EXPECT_EQ(modal.seen[0].centrePixel, 0) << "not the picture of a.imq";
    EXPECT_EQ(modal.seen[0].label, "");
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(FForm->controls().PreviewDetails->toPlainText(), "");
}

TEST_F(SelectionTest, OptionsAndAboutAreMadeForOneUse) {
    ModalLog modal;
    FForm->controls().Options1->trigger();
    FForm->controls().About1->trigger();
    // Triggered twice to show that a second window can be made after the first is destroyed.
    FForm->controls().About1->trigger();
    ASSERT_EQ(modal.seen.size(), 3u);
    EXPECT_EQ(modal.seen[0].className, "TOptions");
    EXPECT_EQ(modal.seen[1].className, "TAboutOX");
    EXPECT_EQ(modal.seen[2].className, "TAboutOX");
    for (const auto& s : modal.seen) {
        // A window kept for reuse would leave its pointer set here.
        EXPECT_TRUE(s.window.isNull());
    }
}

}  // namespace
