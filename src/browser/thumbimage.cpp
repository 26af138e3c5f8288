// The thumbnail control.
#include "thumbimage.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

QString PlainTextHint(const QString& text) {
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

TThumbImage::TThumbImage(QWidget* owner) : QWidget(owner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TThumbImage::CopyRect(const QImage& source) {
    const int w = width();
    const int h = height();
    FPicture = QImage(w, h, QImage::Format_Indexed8);
    FPicture.setColorTable(source.colorTable());
    if (source.isNull() || w <= 0 || h <= 0) {
        FPicture.fill(0);
        return;
    }
    const int sw = source.width();
    const int sh = source.height();
    for (int y = 0; y < h; ++y) {
        const uchar* from = source.constScanLine(static_cast<int>(qint64(y) * sh / h));
        uchar* to = FPicture.scanLine(y);
        for (int x = 0; x < w; ++x) {
            to[x] = from[qint64(x) * sw / w];
        }
    }
}

void TThumbImage::setState(const FileState& state) {
    FState = state;
    if (state.condition == FileCondition::Unreadable) {
        FPicture = QImage();
    }
    update();
}

QString TThumbImage::ShownHint() const {
    const QString reason = FState.Describe();
    return reason.isEmpty() ? FHint : FHint + u'\n' + reason;
}

void TThumbImage::FrameRect(const QColor& pen) {
    FFrame = pen;
    update();
}

bool TThumbImage::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // A path may hold markup characters: show it as the text it is, on
        // one line.
        const auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), PlainTextHint(ShownHint()), this);
        return true;
    }
    return QWidget::event(event);
}

void TThumbImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (FPicture.isNull()) {
        painter.fillRect(rect(), palette().window());
    } else {
        painter.drawImage(0, 0, FPicture);
    }
    if (FFrame.isValid()) {
        painter.setPen(FFrame);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(0, 0, width() - 1, height() - 1);
    }
}

void TThumbImage::mousePressEvent(QMouseEvent* event) {
    FPressed = event->button() == Qt::LeftButton;
}

void TThumbImage::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = FPressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    FPressed = false;
    if (click) {
        emit clicked(this);
    }
}

void TThumbImage::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double-click is not a click of its own.
    FPressed = false;
    if (event->button() == Qt::LeftButton) {
        emit doubleClicked(this);
    }
}
