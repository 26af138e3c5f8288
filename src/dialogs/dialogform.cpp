// The fixed dialog frame and the designed fonts.
#include "dialogform.h"

#include <QDialog>
#include <QStringList>

namespace {

// Faces that stand in for the designed family, in order of preference.
constexpr char kStandInFamilies[][16] = {"Liberation Sans", "Arial"};

}  // namespace

QFont DesignedFont(const QString& family, int pixelHeight) {
    QStringList families{family};
    for (const char* standIn : kStandInFamilies) {
        families.append(QLatin1String(standIn));
    }
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    return font;
}

void SetUpDialogForm(QDialog* form, const QString& caption, QSize clientSize, QPoint screenPos) {
    form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint);
    form->setWindowTitle(caption);
    form->setFont(DesignedFont(QLatin1String(kDialogFontFamily), kDialogFontHeight));
    form->setFixedSize(clientSize);
    // An explicit position: Qt then does not centre the dialog over its parent.
    form->move(screenPos);
}
