// Small widgets of the viewer form: a control that paints a picture at a
// scale of its own (the image, and the magnified view at 1:1), and a tool-bar
// separator of a fixed width.
#pragma once

#include <QImage>
#include <QWidget>

// The picture pixel a control pixel shows at `scale`, along an axis of
// `pixels` picture pixels: the one under the control pixel's centre (the last
// one for a last control pixel that shows only part of it). Painting and the
// mouse both go through it, so the pixel reported under the pointer is the
// pixel drawn there.
int PicturePixelOf(int controlPixel, double scale, int pixels);
// The control's extent along an axis of `pixels` picture pixels at `scale`:
// every picture pixel at least partly shown.
int ScaledExtent(int pixels, double scale);

// Paints its picture from the top-left corner, every picture pixel as a block
// of scale x scale control pixels (nearest neighbour, never smoothed; below
// 1:1 each control pixel shows the picture pixel under its centre). The
// picture is 8-bit indexed when the scale is not 1. Reports mouse moves in
// picture pixels, buttons or not.
class ImageControl : public QWidget {
    Q_OBJECT

public:
    explicit ImageControl(QWidget* parent);

    // The picture; callers change it in place and then update() or repaint().
    // After a change of its size, setScale() sizes the control again.
    QImage& Picture() { return m_picture; }
    const QImage& Picture() const { return m_picture; }

    // Control pixels per picture pixel; the control takes the scaled size.
    void setScale(double scale);
    double scale() const { return m_scale; }

signals:
    void MouseMove(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
    double m_scale = 1.0;
    QImage m_scaled;  // the exposed part at the scale, kept between paints
};

// A tool-bar separator: an etched line in a gap of the given width.
class ToolSeparator : public QWidget {
    Q_OBJECT

public:
    ToolSeparator(int width, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
