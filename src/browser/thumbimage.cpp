// The thumbnail control.
#include "thumbimage.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

// Keeps one thumbnail as an indexed image and paints it centred in its cell. A picture comes in
// sampled through CopyRect or ready-made through SetPicture, and setState takes it away when the
// file is unreadable. PictureRect gives paintEvent the place for the picture and for the frame
// drawn over it. A left press arms FPressed, and a release inside the cell turns it into clicked;
// a double-click disarms it first.
QString PlainTextHint(const QString& text) {
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

// Qt does not erase an opaque widget before painting, so paintEvent has to cover every pixel
// itself.
TThumbImage::TThumbImage(QWidget* owner) : QWidget(owner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TThumbImage::CopyRect(const QImage& source) {
    if (source.isNull() || width() <= 0 || height() <= 0) {
        FPicture = QImage(width(), height(), QImage::Format_Indexed8);
        FPicture.setColorTable(source.colorTable());
        FPicture.fill(0);
        return;
    }
    const int sw = source.width();
    const int sh = source.height();
    // The block that makes the larger side fit: ceil(side / control side).
    const int block = std::max({1, (sw + width() - 1) / width(), (sh + height() - 1) / height()});
    // Rounding up keeps the last partial block. A 250 x 120 source in a 100 x 100 control has
    // blocks of 3 and gives 84 x 40; the last column reads 83 * 3 = 249, still inside the source.
    const int w = (sw + block - 1) / block;
    const int h = (sh + block - 1) / block;
    FPicture = QImage(w, h, QImage::Format_Indexed8);
    FPicture.setColorTable(source.colorTable());
    for (int y = 0; y < h; ++y) {
        const uchar* from = source.constScanLine(y * block);
        uchar* to = FPicture.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // A colour index is copied, not a colour, so it means the same only under the source's
            // colour table set above.
            to[x] = from[x * block];
        }
    }
    update();
}

QRect TThumbImage::PictureRect() const {
    if (FPicture.isNull()) {
        return rect();
    }
    return QRect((width() - FPicture.width()) / 2, (height() - FPicture.height()) / 2,
                 FPicture.width(), FPicture.height());
}

void TThumbImage::setState(const FileState& state) {
    FState = state;
    if (state.condition == FileCondition::Unreadable) {
        FPicture = QImage();
    }
    update();
}

QString TThumbImage::ShownHint() const {
    QString shown = FHint;
    for (const QString& line : {FState.Describe(), FRemark}) {
        if (!line.isEmpty()) {
            shown += u'\n' + line;
        }
    }
    return shown;
}

void TThumbImage::SetPicture(const QImage& picture) {
    FPicture = picture;
    update();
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
    const QRect picture = PictureRect();
    // Margins are filled only when the picture leaves some of the cell bare.
    if (FPicture.isNull() || picture != rect()) {
        painter.fillRect(rect(), palette().window());
    }
    if (!FPicture.isNull()) {
        painter.drawImage(picture.topLeft(), FPicture);
    }
    if (FFrame.isValid()) {
        painter.setPen(FFrame);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws one pixel beyond the rectangle's width and height; for a picture
        // 84 wide, the width of 83 puts the right edge on its last column.
        painter.drawRect(picture.adjusted(0, 0, -1, -1));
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
