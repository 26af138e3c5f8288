// The picture control and the tool-bar separator of the viewer form.
#include "imagecontrol.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Half a control pixel: its centre.
constexpr double kPixelCentre = 0.5;
// A product that should be whole (a frame fitted to the window) may come out
// a hair above it in floating point; that hair is no pixel.
constexpr double kExtentTolerance = 1e-9;

}  // namespace

int PicturePixelOf(int controlPixel, double scale, int pixels) {
    return std::min(static_cast<int>(std::floor((controlPixel + kPixelCentre) / scale)),
                    pixels - 1);
}

int ScaledExtent(int pixels, double scale) {
    return static_cast<int>(std::ceil(pixels * scale - kExtentTolerance));
}

ImageControl::ImageControl(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
}

void ImageControl::setScale(double scale) {
    m_scale = scale;
    if (!m_picture.isNull()) {
        setFixedSize(ScaledExtent(m_picture.width(), scale),
                     ScaledExtent(m_picture.height(), scale));
    }
    update();
}

void ImageControl::paintEvent(QPaintEvent* event) {
    if (m_picture.isNull()) {
        return;
    }
    QPainter painter(this);
    if (m_scale == 1.0) {
        // Only the exposed part: an 8-bit picture is converted pixel by pixel.
        const QRect exposed = event->rect() & m_picture.rect();
        painter.drawImage(exposed.topLeft(), m_picture, exposed);
        return;
    }
    // The exposed part picked pixel by pixel at the scale, through the same
    // mapping as the mouse, then drawn 1:1 in the picture's own colours. The
    // pictures shown scaled are 8-bit indexed: one byte a pixel.
    const QRect exposed = event->rect() & rect();
    if (exposed.isEmpty()) {
        return;
    }
    if (m_scaled.size() != exposed.size() || m_scaled.format() != m_picture.format()) {
        m_scaled = QImage(exposed.size(), m_picture.format());
    }
    m_scaled.setColorTable(m_picture.colorTable());
    std::vector<int> columns(static_cast<std::size_t>(exposed.width()));
    for (int i = 0; i < exposed.width(); ++i) {
        columns[static_cast<std::size_t>(i)] =
            PicturePixelOf(exposed.left() + i, m_scale, m_picture.width());
    }
    for (int j = 0; j < exposed.height(); ++j) {
        const int row = PicturePixelOf(exposed.top() + j, m_scale, m_picture.height());
        const std::uint8_t* from = m_picture.constScanLine(row);
        std::uint8_t* to = m_scaled.scanLine(j);
        for (const int column : columns) {
            *to++ = from[column];
        }
    }
    painter.drawImage(exposed.topLeft(), m_scaled);
}

void ImageControl::mouseMoveEvent(QMouseEvent* event) {
    // The pixel under the pointer, also at fractional (scaled-screen) positions.
    const QPointF at = event->position();
    const int x = static_cast<int>(std::floor(at.x()));
    const int y = static_cast<int>(std::floor(at.y()));
    emit MouseMove(PicturePixelOf(x, m_scale, m_picture.width()),
                   PicturePixelOf(y, m_scale, m_picture.height()));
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
