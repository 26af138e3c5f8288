// The Options dialog.
#include "toptions.h"

#include "dialogform.h"
#include "utils.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>

namespace {

// Edits two stored settings in a fixed-size dialog. The constructor fills the widgets from RegIni,
// and OKClick writes them back before it accepts; no other code here writes. Both directions use
// the same section and value constants, so what is stored is found again the next time the dialog
// is built.
constexpr char kCaption[] = "Options";
constexpr QSize kClientSize(263, 157);
constexpr QPoint kScreenPos(307, 422);

constexpr QPoint kLabel1Pos(8, 8);
constexpr QRect kOutputDirBounds(8, 24, 241, 21);
constexpr QRect kAutoSaveBounds(8, 56, 185, 17);
// OK ends at x 96 + 75 = 171 and Cancel starts at 176, which leaves a gap of 5 pixels.
constexpr QRect kOKBounds(96, 120, 75, 25);
constexpr QRect kButton2Bounds(176, 120, 75, 25);

constexpr char kSection[] = "General";
constexpr char kOutputDirValue[] = "OutputDir";
constexpr char kAutoTxtValue[] = "AutoTxt";
// Nothing stored: no output directory (the folder of the shown file is
// proposed), and the box checked.
constexpr char kOutputDirDefault[] = "";
constexpr bool kAutoTxtDefault = true;

// A push button that Enter never presses: QDialog makes every push button a
// candidate for Enter unless told otherwise.
QPushButton* makeButton(const char* caption, QRect bounds, QWidget* parent) {
    auto* button = new QPushButton(QLatin1String(caption), parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setGeometry(bounds);
    return button;
}

}  // namespace

TOptions::TOptions(QWidget* Owner) : QDialog(Owner) {
    SetUpDialogForm(this, QLatin1String(kCaption), kClientSize, kScreenPos);

    Label1 = new QLabel(QStringLiteral("Output Directory:"), this);
    Label1->setTextFormat(Qt::PlainText);
    Label1->move(kLabel1Pos);
    Label1->adjustSize();

    OutputDir = new QLineEdit(this);
    OutputDir->setGeometry(kOutputDirBounds);

    AutoSave = new QCheckBox(QStringLiteral("Automatically Save Label As .Txt"), this);
    AutoSave->setGeometry(kAutoSaveBounds);

    OK = makeButton("OK", kOKBounds, this);
    Button2 = makeButton("Cancel", kButton2Bounds, this);

    // Chained pair by pair, so that Tab follows the layout whatever order the widgets are created
    // in.
    setTabOrder(OutputDir, AutoSave);
    setTabOrder(AutoSave, OK);
    setTabOrder(OK, Button2);
    OutputDir->setFocus();

    // OK goes through OKClick so that the values are stored before the dialog closes; Cancel goes
    // straight to reject().
    connect(OK, &QPushButton::clicked, this, &TOptions::OKClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    OutputDir->setText(RegIni->ReadString(QLatin1String(kSection), QLatin1String(kOutputDirValue),
                                          QLatin1String(kOutputDirDefault)));
    AutoSave->setChecked(
        RegIni->ReadBool(QLatin1String(kSection), QLatin1String(kAutoTxtValue), kAutoTxtDefault));
}

void TOptions::OKClick() {
    // The text is stored exactly as it stands in the field. An empty field stores an empty string,
    // the same value as the default.
    RegIni->WriteString(QLatin1String(kSection), QLatin1String(kOutputDirValue), OutputDir->text());
    RegIni->WriteBool(QLatin1String(kSection), QLatin1String(kAutoTxtValue), AutoSave->isChecked());
    // Follows both writes, so code that runs after exec() returns comes after the new values were
    // handed to RegIni.
    accept();
}
