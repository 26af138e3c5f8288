// The picture control and the tool-bar separator of the viewer form.
#include "imagecontrol.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <cmath>

ImageControl::ImageControl(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
}

void ImageControl::paintEvent(QPaintEvent* event) {
    if (FPicture.isNull()) {
        return;
    }
    QPainter painter(this);
    // Only the exposed part: an 8-bit picture is converted pixel by pixel.
    const QRect exposed = event->rect() & FPicture.rect();
    painter.drawImage(exposed.topLeft(), FPicture, exposed);
}

void ImageControl::mouseMoveEvent(QMouseEvent* event) {
    // The pixel under the pointer, also at fractional (scaled-screen) positions.
    const QPointF at = event->position();
    emit MouseMove(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
    QWidget::mouseMoveEvent(event);
}

ToolSeparator::ToolSeparator(int width, QWidget* parent) : QWidget(parent) {
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void ToolSeparator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    option.state |= QStyle::State_Horizontal;
    style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &option, &painter, this);
}
