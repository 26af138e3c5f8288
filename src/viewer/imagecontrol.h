// Small widgets of the viewer form: a control that paints a picture at its
// own scale (the image and the magnified view), and a tool-bar separator of a
// fixed width.
#pragma once

#include <QImage>
#include <QWidget>

// Paints its picture at the top-left corner, one image pixel per widget pixel,
// never stretched. Reports mouse moves in picture pixels, buttons or not.
class ImageControl : public QWidget {
    Q_OBJECT

public:
    explicit ImageControl(QWidget* parent);

    // The picture; callers change it in place and then update() or repaint().
    QImage& Picture() { return FPicture; }
    const QImage& Picture() const { return FPicture; }

signals:
    void MouseMove(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QImage FPicture;
};

// A tool-bar separator: an etched line in a gap of the given width.
class ToolSeparator : public QWidget {
    Q_OBJECT

public:
    ToolSeparator(int width, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
