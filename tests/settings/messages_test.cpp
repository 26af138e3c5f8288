// Message boxes through the seam and as real boxes, and printf-style texts.
#include "messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "settings_testing.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <string>

namespace {

struct MessageCase {
    const char* name;
    // A function and not a stored result, because the box must be asked for only once the recorder
    // is in place.
    std::function<int()> show;  // returns the button, or kNoReturn
    const char* text;
    const char* caption;
    MessageIcon icon;
};

void PrintTo(const MessageCase& c, std::ostream* out) {
    *out << c.name;
}

// For the cases that have no button to check. It cannot be mistaken for one, as the standard
// buttons have positive values.
constexpr int kNoReturn = -1;

class MessageSeamTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageSeamTest, ShowsOneBoxWithTheTextCaptionAndIcon) {
    // Must exist before the call below. Without it a real modal box would open and wait for a
    // press that never comes.
    MessageBoxRecorder boxes;
    const int button = GetParam().show();
    // Stops the test unless there is exactly one request, so that index 0 below is valid.
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, QString::fromUtf8(GetParam().text));
    EXPECT_EQ(boxes.requests()[0].caption, QString::fromUtf8(GetParam().caption));
    EXPECT_EQ(boxes.requests()[0].icon, GetParam().icon);
    if (button != kNoReturn) {
        EXPECT_EQ(button, QMessageBox::Ok);
    }
}

// The tags, the ampersand and the line break must arrive unchanged, so nothing may escape or
// interpret them on the way. ShowErrorText is given no caption and must supply "Error" itself.
INSTANTIATE_TEST_SUITE_P(
    AllBoxes, MessageSeamTest,
    ::testing::Values(MessageCase{"ShowErrorPlain",
                                  [] { return ShowError("Disk <b>full</b>", "Saving"); },
                                  "Disk <b>full</b>", "Saving", MessageIcon::Error},
                      MessageCase{"ShowErrorText",
                                  [] {
                                      ShowError(QStringLiteral("Version 0.9 → 1.0"),
                                                QStringLiteral("ORN"));
                                      return kNoReturn;
                                  },
                                  "Version 0.9 → 1.0", "ORN", MessageIcon::Error},
                      MessageCase{"ShowInfo", [] { return ShowInfo("Image copied", "Copy"); },
                                  "Image copied", "Copy", MessageIcon::Information},
                      MessageCase{"ShowErrorTextPlain", [] { return ShowErrorText("Bad & worse"); },
                                  "Bad & worse", "Error", MessageIcon::Error},
                      MessageCase{"ShowErrorTextValue",
                                  [] {
                                      ShowErrorText(QStringLiteral("a\nb"));
                                      return kNoReturn;
                                  },
                                  "a\nb", "Error", MessageIcon::Error}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

TEST(MessageSeamTest, ScopedHooksNestAndPutThePreviousBack) {
    MessageBoxRecorder outer;
    {
        int inner = 0;
        // The value returned here stands for the pressed button. The hook is declared after the
        // counter it captures by reference, so it is gone before the counter is.
        ScopedMessageBoxHook hook([&](const MessageBoxRequest&) {
            ++inner;
            return static_cast<int>(QMessageBox::Ok);
        });
        ShowErrorText("inner");
        EXPECT_EQ(inner, 1);
    }
    ShowErrorText("outer");
    // One request and not two: the inner message went to the inner hook alone, and the end of the
    // block put the recorder back.
    ASSERT_EQ(outer.requests().size(), 1u);
    EXPECT_EQ(outer.requests()[0].text, "outer");
}

// The real box, answered by pressing its button from the event loop it runs.
struct ShownBox {
    QString title;
    QString text;
    // The starting values here and below differ from what the tests expect, so a box that was
    // never seen fails the checks.
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool modal = false;
};

// Presses OK on the box that the next call opens, noting what it showed.
void answerNextBox(ShownBox& seen) {
    // A zero timer does not fire at once but when an event loop next runs, which is the one inside
    // the box. So this has to be called before the box is opened, and seen must live until the box
    // has been answered.
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = {box->windowTitle(),
                box->text(),
                box->textFormat(),
                box->icon(),
                static_cast<int>(box->buttons().size()),
                box->isModal()};
        // Comes last because the press closes the box and lets the waiting call return; everything
        // of interest has been copied by then.
        box->button(QMessageBox::Ok)->click();
    });
}

TEST(RealMessageBoxTest, IsModalPlainTextWithOneOkButton) {
    ShownBox seen;
    answerNextBox(seen);
    EXPECT_EQ(ShowError("<i>/data/x.imq</i>", "Open"), QMessageBox::Ok);
    EXPECT_EQ(seen.title, "Open");
    EXPECT_EQ(seen.text, "<i>/data/x.imq</i>");
    // With Qt's automatic format the tags in this path would be taken as markup and vanish from
    // the screen.
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_TRUE(seen.modal);
}

TEST(RealMessageBoxTest, InfoShowsTheInformationIcon) {
    ShownBox seen;
    answerNextBox(seen);
    EXPECT_EQ(ShowInfo("copied", "Copy"), QMessageBox::Ok);
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.buttons, 1);
}

TEST(FormatTextTest, FormatsLikePrintf) {
    EXPECT_EQ(FormatText("Error %d", 4), "Error 4");
    EXPECT_EQ(FormatText("Error %d", -1), "Error -1");
    // Width 5 with one decimal and leading zeros turns 3.14159 into 003.1, and 255 in hexadecimal
    // is ff.
    EXPECT_EQ(FormatText("%s=%05.1f|%x", "v", 3.14159, 255u), "v=003.1|ff");
    EXPECT_EQ(FormatText("%s", "Zoom ×2"), QStringLiteral("Zoom ×2"));
}

TEST(FormatTextTest, CutsALongResultAt4095Bytes) {
    // The longest result that is kept whole: 4094 blanks and the digit.
    EXPECT_EQ(FormatText("%4095d", 7).size(), 4095);
    // The number is padded with 8999 blanks before its 7, so the first 4095 bytes are all blanks
    // and the digit, the bar and the tail are lost.
    const QString cut = FormatText("%9000d|%s", 7, "tail");
    EXPECT_EQ(cut.size(), 4095);
    EXPECT_TRUE(cut.endsWith(u' '));
}

TEST(FormatTextTest, NeverCutsInsideACharacter) {
    // 4094 bytes and then a two-byte character: only its first byte would fit.
    const QString cut = FormatText("%4094d%s", 1, "é");
    // The size counts UTF-16 units, not bytes. The two are equal here because only ASCII is left.
    EXPECT_EQ(cut.size(), 4094);
    EXPECT_FALSE(cut.contains(QChar::ReplacementCharacter));
    // Exactly 4095 bytes fit whole.
    const QString whole = FormatText("%4093d%s", 1, "é");
    // 4093 bytes and the two of é fill the limit of 4095, but é is a single unit in a QString,
    // hence 4094.
    EXPECT_EQ(whole.size(), 4094);
    EXPECT_TRUE(whole.endsWith(QStringLiteral("é")));
}

}  // namespace

namespace {

struct GroupCase {
    long long count;
    const char* text;
};

TEST(GroupedThousands, CommasEveryThreeDigitsFromTheRight) {
    // The negative values check that the sign is not counted as a digit, which would turn -123456
    // into "-,123,456". The last is the largest long long, 19 digits with six commas.
    const GroupCase cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {12345, "12,345"},
        {123456, "123,456"},
        {1234567, "1,234,567"},
        {-1, "-1"},
        {-1000, "-1,000"},
        {-123456, "-123,456"},
        {9223372036854775807LL, "9,223,372,036,854,775,807"},
    };
    for (const GroupCase& c : cases) {
        EXPECT_EQ(groupedThousands(c.count), QString::fromLatin1(c.text)) << c.count;
    }
}

}  // namespace
