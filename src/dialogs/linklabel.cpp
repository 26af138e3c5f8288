// The link labels of the About dialog.
#include "linklabel.h"

#include "dialogform.h"

#include <QMouseEvent>
#include <QPalette>

// Dresses a plain-text label as a link and turns a left press, followed by a left release within
// its bounds, into clicked(). FPressed carries the press over to the release.
TLinkLabel::TLinkLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    QFont font = DesignedFont(QLatin1String(kDialogFontFamily), kDialogFontHeight);
    font.setUnderline(true);
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    setPalette(palette);
}

void TLinkLabel::mousePressEvent(QMouseEvent* event) {
    FPressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = FPressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    FPressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click) {
        // Emitted last, so a slot runs when the flag is cleared and the base class has dealt with
        // the release.
        emit clicked();
    }
}
