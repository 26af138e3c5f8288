// The Options dialog: what it shows, what OK stores, and that every other way
// out (and the Enter key) stores nothing.
#include "toptions.h"

#include "utils.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "dialogs_testing.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using dialogs_testing::FirstRunTest;

// The tests go to RegIni with these names directly, so what the dialog stores is checked without
// relying on the dialog to read it back.
constexpr char kSection[] = "General";
constexpr char kOutputDir[] = "OutputDir";
constexpr char kAutoTxt[] = "AutoTxt";
// A default that no test stores: reading it back means "absent".
constexpr char kAbsent[] = "<absent>";

// Returns the raw stored text, or kAbsent when there is no such value. That keeps a stored empty
// string, which is what OK writes for a cleared box, distinct from a value that was never written.
QString stored(const char* value) {
    return RegIni->ReadString(QLatin1String(kSection), QLatin1String(value),
                              QLatin1String(kAbsent));
}

// Prepares stored values as an earlier session would have left them, so it has to run before the
// dialog under test is constructed.
void store(const QString& outputDir, bool autoTxt) {
    RegIni->WriteString(QLatin1String(kSection), QLatin1String(kOutputDir), outputDir);
    RegIni->WriteBool(QLatin1String(kSection), QLatin1String(kAutoTxt), autoTxt);
}

// Replaces the edit box's text by typing, as a user would, one key event per
// character (QTest's own typing knows only ASCII).
void retype(QLineEdit* edit, const QString& text) {
    // Selecting everything and pressing Delete empties the box first; with an empty text the loop
    // then sends nothing and the box stays empty.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar ch : text) {
        // The edit box inserts the text carried by the event, so the key code can stay unknown.
        // One QChar is one UTF-16 unit, which is enough for the characters used in these cases.
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

using OptionsFirstRun = FirstRunTest;

// The defaults with nothing stored are an empty directory and a checked box. Reading the store
// afterwards shows that they come from the dialog and are not written back on opening.
TEST_F(OptionsFirstRun, ShowsAnEmptyOutputDirectoryAndACheckedBox) {
    TOptions dialog(nullptr);
    EXPECT_EQ(dialog.OutputDir->text(), "");
    EXPECT_TRUE(dialog.AutoSave->isChecked());
    EXPECT_EQ(stored(kOutputDir), kAbsent) << "opening the dialog writes nothing";
    EXPECT_EQ(stored(kAutoTxt), kAbsent);
}

TEST_F(OptionsFirstRun, KeepsItsDesignedFormAndControls) {
    TOptions dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Options");
    EXPECT_EQ(dialog.size(), QSize(263, 157));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "a dialog border is not resizable";
    EXPECT_EQ(dialog.pos(), QPoint(307, 422));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog.font().family(), "MS Sans Serif");
    EXPECT_EQ(dialog.font().pixelSize(), 11);

    EXPECT_EQ(dialog.Label1->text(), "Output Directory:");
    EXPECT_EQ(dialog.Label1->pos(), QPoint(8, 8));
    // The caption must not take the focus, or it would become an extra stop in the tab order.
    EXPECT_EQ(dialog.Label1->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(dialog.AutoSave->text(), "Automatically Save Label As .Txt");
    EXPECT_EQ(dialog.OK->text(), "OK");
    EXPECT_EQ(dialog.Button2->text(), "Cancel");

    // Each row gives a control and its designed rectangle as x, y, width and height; the name only
    // labels a failure.
    const struct {
        const char* name;
        QWidget* control;
        QRect bounds;
    } designed[] = {
        {"OutputDir", dialog.OutputDir, QRect(8, 24, 241, 21)},
        {"AutoSave", dialog.AutoSave, QRect(8, 56, 185, 17)},
        {"OK", dialog.OK, QRect(96, 120, 75, 25)},
        {"Button2", dialog.Button2, QRect(176, 120, 75, 25)},
    };
    for (const auto& c : designed) {
        EXPECT_EQ(c.control->geometry(), c.bounds) << c.name;
    }
    EXPECT_LE(dialog.AutoSave->sizeHint().width(), dialog.AutoSave->width())
        << "the caption shows whole in the stand-in font";
}

TEST_F(OptionsFirstRun, FocusStartsInTheEditBoxAndTabsThroughTheDesignedOrder) {
    TOptions dialog(nullptr);
    dialog.show();
    // There is no focus widget until the window is active, and activation arrives asynchronously
    // from the window system, so the check below has to wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(QApplication::focusWidget(), dialog.OutputDir);

    // Starts with the control after the edit box and ends with the edit box itself, so the last
    // step proves that the order wraps around.
    const QWidget* order[] = {dialog.AutoSave, dialog.OK, dialog.Button2, dialog.OutputDir};
    for (const QWidget* next : order) {
        // The key goes to whichever control has the focus now, so each step continues from where
        // the previous one ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }
}

// A text to type and a box state to set before OK is pressed. The name ends up in the test's name
// and must be unique within the list.
struct TypedCase {
    const char* name;
    QString text;
    bool checked;
};

void PrintTo(const TypedCase& c, std::ostream* out) {
    *out << c.name;
}

class OptionsOK : public FirstRunTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(OptionsOK, StoresTheTextExactlyAsTypedAndTheBoxAsOneOrZero) {
    const TypedCase& c = GetParam();
    // Stores another directory and the opposite box state first, so the test can pass only if OK
    // overwrites both values. For a checked case the box starts out unchecked.
    store(QStringLiteral("/previously/stored"), !c.checked);
    TOptions dialog(nullptr);
    dialog.show();
    retype(dialog.OutputDir, c.text);
    // Separates a problem in the simulated typing from one in storing, which would otherwise look
    // the same further down.
    ASSERT_EQ(dialog.OutputDir->text(), c.text) << "the typing itself went wrong";
    dialog.AutoSave->setChecked(c.checked);

    QTest::mouseClick(dialog.OK, Qt::LeftButton);

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible()) << "OK closes the dialog";
    EXPECT_EQ(stored(kOutputDir), c.text);
    EXPECT_EQ(stored(kAutoTxt), c.checked ? "1" : "0");

    // A second dialog loads what the first one stored, which closes the circle from typing to
    // display.
    TOptions reopened(nullptr);
    EXPECT_EQ(reopened.OutputDir->text(), c.text);
    EXPECT_EQ(reopened.AutoSave->isChecked(), c.checked);
}

// The texts are ones that a helpful program might trim, complete, validate or escape wrongly:
// blanks at the ends, a final backslash, a folder that does not exist, and characters with a
// meaning in an INI file. All must come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, OptionsOK,
    ::testing::Values(
        TypedCase{"a_plain_path", QStringLiteral("/home/me/Pictures/orn"), true},
        TypedCase{"cleared_box", QString(), true},
        TypedCase{"unchecked_box", QStringLiteral("/data/out"), false},
        TypedCase{"spaces_at_both_ends", QStringLiteral("  /data/with spaces/  "), false},
        TypedCase{"trailing_backslash_not_added_or_removed", QStringLiteral("C:\\Out\\"), true},
        TypedCase{"not_a_directory", QStringLiteral("no such folder; really"), false},
        TypedCase{"ini_special_characters", QStringLiteral("a=b,c;#d \"e\" [f] %g"), true},
        TypedCase{"non_ascii", QStringLiteral(u"/tmp/Bilder/Jupiter \u2013 Io \u00fc"), false}),
    [](const auto& info) { return std::string(info.param.name); });

// A way of closing the dialog, held as a function because the dialog is built anew inside each
// test and handed to it.
struct WayOut {
    const char* name;
    std::function<void(TOptions&)> leave;
};

void PrintTo(const WayOut& w, std::ostream* out) {
    *out << w.name;
}

class OptionsLeftWithoutOK : public FirstRunTest, public ::testing::WithParamInterface<WayOut> {
protected:
    // Changes both controls, leaves the dialog the tested way.
    void changeAndLeave() {
        // Local to this function, so the dialog is already destroyed when the callers look at the
        // store, and a write on destruction would be noticed too.
        TOptions dialog(nullptr);
        dialog.show();
        retype(dialog.OutputDir, QStringLiteral("/typed/but/not/stored"));
        // Flips whatever state was loaded, so the box differs from the stored or default value in
        // both tests.
        dialog.AutoSave->setChecked(!dialog.AutoSave->isChecked());
        GetParam().leave(dialog);
        // Rejected is also the result a dialog has before it is finished, so the visibility check
        // after it is needed to show that it really closed.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(dialog.isVisible());
    }
};

TEST_P(OptionsLeftWithoutOK, StoresNothingOnAFirstRun) {
    changeAndLeave();
    EXPECT_EQ(stored(kOutputDir), kAbsent);
    EXPECT_EQ(stored(kAutoTxt), kAbsent);
}

TEST_P(OptionsLeftWithoutOK, LeavesStoredValuesAsTheyWere) {
    // Unchecked is the opposite of the first-run default, so a dialog that wrote its defaults on
    // leaving would be caught.
    store(QStringLiteral("/kept"), false);
    changeAndLeave();
    EXPECT_EQ(stored(kOutputDir), "/kept");
    EXPECT_EQ(stored(kAutoTxt), "0");
}

// Esc is sent to the edit box and reaches the dialog because the box does not use it. Closing the
// window counts as rejecting, as QDialog treats its close event that way.
INSTANTIATE_TEST_SUITE_P(
    Ways, OptionsLeftWithoutOK,
    ::testing::Values(
        WayOut{"Cancel", [](TOptions& d) { QTest::mouseClick(d.Button2, Qt::LeftButton); }},
        WayOut{"Esc", [](TOptions& d) { QTest::keyClick(d.OutputDir, Qt::Key_Escape); }},
        WayOut{"close_box", [](TOptions& d) { d.close(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Enter, wherever the focus is, presses no button: nothing is stored and the
// dialog stays open.
TEST_F(OptionsFirstRun, EnterPressesNeitherButton) {
    TOptions dialog(nullptr);
    dialog.show();
    // QDialog answers Enter by clicking its default button, and an autoDefault button takes over
    // that role when focused. Both properties must be off for Enter to do nothing.
    for (const QPushButton* button : {dialog.OK, dialog.Button2}) {
        EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
        EXPECT_FALSE(button->autoDefault()) << button->text().toStdString();
    }
    // Gives the dialog something to store, so an OK pressed by accident would show up in the
    // checks at the end.
    retype(dialog.OutputDir, QStringLiteral("/typed"));
    QWidget* const focused[] = {dialog.OutputDir, dialog.AutoSave, dialog.OK, dialog.Button2};
    for (QWidget* widget : focused) {
        // Return is the key of the main keyboard and Enter the one of the keypad; Qt reports them
        // as different keys, so both are tried.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            widget->setFocus();
            QTest::keyClick(widget, key,
                            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            EXPECT_TRUE(dialog.isVisible()) << widget->metaObject()->className() << " " << key;
        }
    }
    EXPECT_EQ(stored(kOutputDir), kAbsent);
    EXPECT_EQ(stored(kAutoTxt), kAbsent);
}

// The browser runs the dialog with exec(); OK and Esc end that modal loop.
TEST_F(OptionsFirstRun, ExecReturnsWhenOKOrEscEndsIt) {
    {
        TOptions dialog(nullptr);
        // Must be queued before exec(), which blocks until the click it delivers ends the loop.
        QTimer::singleShot(0, &dialog, [&dialog] { QTest::mouseClick(dialog.OK, Qt::LeftButton); });
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    }
    // The dialog was left untouched, so OK stored the first-run defaults: an empty directory,
    // which is now present instead of absent, and a checked box.
    EXPECT_EQ(stored(kOutputDir), "");
    EXPECT_EQ(stored(kAutoTxt), "1");
    {
        TOptions dialog(nullptr);
        QTimer::singleShot(0, &dialog, [&dialog] {
            QTest::keyClicks(dialog.OutputDir, QStringLiteral("/not/stored"));
            QTest::keyClick(dialog.OutputDir, Qt::Key_Escape);
        });
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    }
    // Still the empty string from the first dialog, so the text typed before Esc was dropped.
    EXPECT_EQ(stored(kOutputDir), "");
}

}  // namespace
