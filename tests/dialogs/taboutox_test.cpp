// The About dialog: the version text, the link labels and the addresses they
// open, and its designed texts and picture.
#include "taboutox.h"

#include "appicon.h"
#include "linklabel.h"
#include "utils.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "dialogs_testing.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

using dialogs_testing::FirstRunTest;

// Records what the desktop is asked to open and answers with FAnswer; records
// every message box.
class AboutTest : public FirstRunTest {
protected:
    // Declared before FShell, so it is constructed earlier and destroyed later than the hook whose
    // lambda appends to it.
    std::vector<QUrl> FOpened;
    // The lambda reads this through the captured pointer at each call, so a test may change the
    // answer at any time before the open it wants to influence.
    int FAnswer = kShellOpened;
    ScopedShellOpenHook FShell{[this](const QUrl& url) {
        FOpened.push_back(url);
        return FAnswer;
    }};
    MessageBoxRecorder FBoxes;
};

TEST_F(AboutTest, VersionLabelIsTheCaptionFollowedDirectlyByTheRunningVersion) {
    // An assertion rather than an expectation, because the label text compared below is spelled
    // out with this same number and would mean nothing if the program carried another one.
    ASSERT_EQ(GetAppVersion(), "1.0.0.104") << "the test program carries the version block";
    TAboutOX dialog(nullptr);
    EXPECT_EQ(dialog.VersionLabel->text(), "Version: 1.0.0.104");
    EXPECT_EQ(dialog.VersionLabel->pos(), QPoint(168, 56));
    // sizeHint() is the width the text needs in the current font, so a smaller label would cut the
    // version off at its end.
    EXPECT_GE(dialog.VersionLabel->width(), dialog.VersionLabel->sizeHint().width())
        << "the label widens to fit the version";
}

TEST_F(AboutTest, LinksLookLikeLinksAndOpenTheirCaptionWithoutSpaces) {
    TAboutOX dialog(nullptr);
    dialog.show();
    for (TLinkLabel* link : {dialog.Label6, dialog.Label8, dialog.Label11}) {
        // The expected address is derived from the label's own caption, so this loop needs no
        // change when a designed address changes.
        const QString caption = link->text();
        SCOPED_TRACE(caption.toStdString());
        EXPECT_EQ(link->textFormat(), Qt::PlainText);
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->font().pixelSize(), 11);
        // A label can be told to draw with another palette role than the usual one, so the colour
        // is looked up through the role it really uses.
        EXPECT_EQ(link->palette().color(link->foregroundRole()), QColor(Qt::blue))
            << "the colour the text is drawn in";

        // Drops what the previous link opened, so the count below belongs to this link's click
        // alone.
        FOpened.clear();
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 2));
        // Stops here when nothing was recorded, since the next line reads element 0.
        ASSERT_EQ(FOpened.size(), 1u);
        const QUrl url = FOpened[0];
        EXPECT_EQ(url.toString(), QString(caption).remove(u' '));
        // The comparison above would also pass for a caption that lacks its scheme, so the scheme
        // is checked by itself.
        EXPECT_EQ(url.scheme(), "https");
        EXPECT_TRUE(dialog.isVisible()) << "a click on a link does not close the dialog";
    }
    // FAnswer still holds kShellOpened, so none of the three clicks had a failure to report.
    EXPECT_TRUE(FBoxes.requests().empty());
}

// Covers two gestures that must not count as a click on the link: a left press that is dragged off
// before the release, and a right click that stays inside.
TEST_F(AboutTest, ReleaseOutsideTheLinkOpensNothing) {
    TAboutOX dialog(nullptr);
    dialog.show();
    QTest::mousePress(dialog.Label6, Qt::LeftButton, {}, QPoint(2, 2));
    // Positions are relative to the label, so (-5, -5) lies above and to the left of it although
    // the press was inside.
    QTest::mouseRelease(dialog.Label6, Qt::LeftButton, {}, QPoint(-5, -5));
    QTest::mouseClick(dialog.Label6, Qt::RightButton, {}, QPoint(2, 2));
    EXPECT_TRUE(FOpened.empty());
}

TEST_F(AboutTest, SecondLinkHasOneSpaceWhereItBreaksOverTwoLines) {
    TAboutOX dialog(nullptr);
    const QString caption = dialog.Label8->text();
    // The measurement below takes the text before the first space as the first line, which is only
    // the whole story when there is exactly one space.
    ASSERT_EQ(caption.count(u' '), 1);
    EXPECT_TRUE(dialog.Label8->wordWrap());
    EXPECT_EQ(dialog.Label8->geometry(), QRect(160, 192, 241, 33));
    const QFontMetrics metrics(dialog.Label8->font());
    EXPECT_LE(metrics.horizontalAdvance(caption.section(u' ', 0, 0)), dialog.Label8->width())
        << "the first part fits on the first line";
    // Together with the check before it this pins the break: the first part is at most 241 pixels
    // wide and the full caption is wider, so wrapping has to happen at the space.
    EXPECT_GT(metrics.horizontalAdvance(caption), dialog.Label8->width())
        << "the whole address does not, so the label breaks it at the space";
    // Asks for the height of the wrapped text at the label's real width; more than the designed 33
    // pixels would clip the second line.
    EXPECT_LE(dialog.Label8->heightForWidth(dialog.Label8->width()), dialog.Label8->height());
}

// One caption to put on the label and the address expected from it. The name becomes part of the
// test's name, so it must be unique in the list and use only letters, digits and underscores.
struct AddressCase {
    const char* name;
    QString caption;
    QString address;
};

// GoogleTest finds this overload through the argument's namespace and prints the case by name;
// without it a failure would show the struct's raw bytes.
void PrintTo(const AddressCase& c, std::ostream* out) {
    *out << c.name;
}

class AboutAddress : public AboutTest, public ::testing::WithParamInterface<AddressCase> {};

// What Label6Click hands to ShellOpen shows in what ShellOpen does with it:
// the same as ShellOpen of the expected address, both for addresses that
// reach the desktop and for those that ShellOpen reports as failures.
TEST_P(AboutAddress, LeavesOutSpacesOnlyAndHandsTheRestToShellOpen) {
    // With this answer an address that reaches the hook still ends in a message box, so every case
    // leaves a box whose text can be compared.
    FAnswer = kShellNoAssociation;
    ShellOpen(GetParam().address);
    // A copy, because FOpened is emptied before the dialog makes its own call. It may hold no URL
    // at all when the address never gets as far as the hook, and the comparison below covers that
    // too.
    const std::vector<QUrl> expectedOpened = FOpened;
    ASSERT_EQ(FBoxes.requests().size(), 1u);
    const MessageBoxRequest expectedBox = FBoxes.requests()[0];
    // Only the URLs are reset. The boxes keep accumulating, which is why the dialog's box is
    // looked up at index 1 and the count must be 2.
    FOpened.clear();

    TAboutOX dialog(nullptr);
    dialog.Label6->setText(GetParam().caption);
    // Calls the handler directly with the label as sender, so the result depends on the caption
    // alone and not on where a mouse click would land.
    dialog.Label6Click(dialog.Label6);

    EXPECT_EQ(FOpened, expectedOpened);
    ASSERT_EQ(FBoxes.requests().size(), 2u);
    EXPECT_EQ(FBoxes.requests()[1].text, expectedBox.text);
    EXPECT_EQ(FBoxes.requests()[1].caption, "Error");
}

INSTANTIATE_TEST_SUITE_P(
    Captions, AboutAddress,
    ::testing::Values(
        AddressCase{"one_space", QStringLiteral("https://example.org/ a/b"),
                    QStringLiteral("https://example.org/a/b")},
        AddressCase{"spaces_everywhere", QStringLiteral(" https: //exa mple.org/  x "),
                    QStringLiteral("https://example.org/x")},
        AddressCase{"only_spaces_gives_an_empty_address", QStringLiteral("   "), QString()},
        AddressCase{"tabs_and_line_breaks_kept", QStringLiteral("https://a.org/\tb c\nd"),
                    QStringLiteral("https://a.org/\tbc\nd")},
        AddressCase{"other_blanks_kept", QStringLiteral(u"https://a.org/x\u00a0y z"),
                    QStringLiteral(u"https://a.org/x\u00a0yz")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AboutTest, ASenderThatIsNotALabelOpensNothing) {
    TAboutOX dialog(nullptr);
    QObject notALabel;
    // The object name looks like an address, so a handler that fell back on some other text of the
    // sender would be caught opening it.
    notALabel.setObjectName(QStringLiteral("https://example.org/"));
    dialog.Label6Click(&notALabel);
    dialog.Label6Click(nullptr);
    EXPECT_TRUE(FOpened.empty());
    EXPECT_TRUE(FBoxes.requests().empty());
}

TEST_F(AboutTest, AFailedOpenIsReportedAndTheDialogStaysOpen) {
    FAnswer = kShellNoAssociation;
    TAboutOX dialog(nullptr);
    dialog.show();
    // Label8 is used because its caption contains a space, so the reported address can be told
    // apart from the caption as shown.
    QTest::mouseClick(dialog.Label8, Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_EQ(FBoxes.requests().size(), 1u);
    const QString address = QString(dialog.Label8->text()).remove(u' ');
    EXPECT_EQ(FBoxes.requests()[0].caption, "Error");
    // The message puts a full stop right after the address; searching for both together also shows
    // that nothing was appended to the address.
    EXPECT_TRUE(FBoxes.requests()[0].text.contains(address + u'.'))
        << FBoxes.requests()[0].text.toStdString();
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(AboutTest, KeepsItsDesignedFormWithoutButtons) {
    TAboutOX dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "About Orvanel Image Viewer");
    EXPECT_EQ(dialog.size(), QSize(484, 352));
    // Equal minimum and maximum sizes are what keeps the user from resizing the dialog.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.pos(), QPoint(274, 192));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    // findChildren() searches the whole tree below the dialog, so a button nested in another
    // widget would be found as well.
    EXPECT_TRUE(dialog.findChildren<QAbstractButton*>().isEmpty());
    EXPECT_FALSE(dialog.windowIcon().isNull());

    EXPECT_EQ(dialog.Image1->geometry(), QRect(8, 16, 150, 116)) << "sized by its picture";
    EXPECT_EQ(dialog.Label1->text(), "Orvanel Image Viewer");
    EXPECT_EQ(dialog.Label1->pos(), QPoint(168, 8));
    EXPECT_TRUE(dialog.Label1->font().bold());
    EXPECT_EQ(dialog.Label1->font().pixelSize(), 29);
    EXPECT_EQ(dialog.Label1->font().family(), "Arial");
    EXPECT_EQ(dialog.Label4->text(), "You can visit the following web sites for more information:");
    EXPECT_EQ(dialog.Label9->text(), "(i.e. source for raw data)");
}

// It has no cancel action: only the close box and the system menu close it.
TEST_F(AboutTest, EscDoesNotCloseIt) {
    TAboutOX dialog(nullptr);
    // Starts as false, so the test also fails if the timer's code never gets to run.
    bool stillOpen = false;
    // Queued before exec() and run once its event loop turns, because exec() does not return until
    // the dialog is closed.
    QTimer::singleShot(0, &dialog, [&] {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        // Esc is tried a second time from a link, since a key press goes to the focused widget
        // first and reaches the dialog only if that widget ignores it.
        dialog.Label6->setFocus();
        QTest::keyClick(dialog.Label6, Qt::Key_Escape);
        stillOpen = dialog.isVisible();
        // Ends the modal loop; without this exec() would wait forever, precisely when Esc behaves
        // as expected.
        dialog.close();
    });
    dialog.exec();
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(FBoxes.requests().empty());
}

// Every text shows whole, inside the dialog, without running into the next
// control: the stand-in fonts differ in width from the designed ones.
TEST_F(AboutTest, EveryTextFitsWhereItIsPlaced) {
    TAboutOX dialog(nullptr);
    const QRect client = dialog.rect();
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_TRUE(client.contains(label->geometry()));
        // A wrapping label has a fixed width and grows downwards, so its height is the limit. A
        // label on a single line can only run out of width.
        if (label->wordWrap()) {
            EXPECT_LE(label->heightForWidth(label->width()), label->height());
        } else {
            EXPECT_GE(label->width(), label->sizeHint().width());
        }
    }
    // Pairs that share a row, left control first. The picture is listed as a label too, next to
    // the text beside it.
    const struct {
        const QLabel* left;
        const QLabel* right;
    } sideBySide[] = {
        {dialog.Label5, dialog.Label6},
        {dialog.Label7, dialog.Label8},
        {dialog.Label10, dialog.Label11},
        {dialog.Image1, dialog.Label3},
    };
    for (const auto& pair : sideBySide) {
        // QRect::right() is left + width - 1, so controls that touch still pass. Image1 starts at
        // 8 and is 150 wide, its right() is 157, and Label3 may begin at 158 or later.
        EXPECT_LT(pair.left->geometry().right(), pair.right->geometry().left())
            << pair.left->text().toStdString() << " runs into " << pair.right->text().toStdString();
    }
    // Listed from top to bottom; each entry is compared with the one before it, so the order here
    // matters.
    const QLabel* column[] = {dialog.Label1, dialog.VersionLabel, dialog.Label3};
    for (int i = 1; i < 3; ++i) {
        EXPECT_LT(column[i - 1]->geometry().bottom(), column[i]->geometry().top())
            << column[i - 1]->text().toStdString();
    }
}

TEST(AppIcon, CarriesEverySizeFromSixteenToTwoHundredFiftySix) {
    const QList<QSize> sizes = OrnAppIcon().availableSizes();
    // Only the presence of these sizes is required, so the icon may carry further ones without
    // breaking the test.
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
    }
}

}  // namespace
