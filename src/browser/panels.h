// Containers of the browser window that lay their children out by alignment,
// the bars that resize them, and a painted rectangle.
//
// A TPanel places its aligned children the way the window's design gives
// them: every top-aligned child first, in the order added, across the full
// width and at its own height; then bottom-aligned children likewise, upwards
// from the bottom edge; then left- and right-aligned children at their own
// widths down the remaining height; the client-aligned child takes what is
// left. Children that are not aligned keep the positions they are given.
// Placing is synchronous and recurses into child panels, so a handler that
// runs after a resize reads the new sizes of every control.
#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>

#include <vector>

enum class TAlign { Top, Bottom, Left, Right, Client };

class TPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent = nullptr);

    // Aligns child (a child of this panel) from now on.
    void AddAligned(QWidget* child, TAlign align);
    // Places every aligned child, then the aligned children of child panels.
    void Realign();
    // The client-aligned child, or null.
    QWidget* ClientControl() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Aligned {
        QWidget* control;
        TAlign align;
    };
    std::vector<Aligned> FAligned;
};

// A bar between a top- or left-aligned control and the client-aligned control
// of the same panel. Dragging it changes the size of the control before it;
// `moved` follows every change.
class TSplitter : public QWidget {
    Q_OBJECT
public:
    // Thinnest a control on either side of a splitter becomes by dragging.
    static constexpr int kMinSize = 30;

    // control is the top- or left-aligned control that the bar resizes; the
    // bar itself is aligned the same way, right after it.
    TSplitter(TPanel* parent, TAlign align, QWidget* control, int thickness);

signals:
    void moved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int along(const QPoint& point) const;
    int controlSize() const;

    TPanel* FPanel;
    TAlign FAlign;
    QWidget* FControl;
    bool FDragging = false;
    int FPressPos = 0;
    int FPressSize = 0;
    int FMaxSize = 0;
};

// A filled rectangle with a one-pixel outline.
class TShape : public QWidget {
    Q_OBJECT
public:
    TShape(QWidget* parent, const QColor& brush, const QColor& pen);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FBrush;
    QColor FPen;
};

// The mark of the keyboard focus drawn over another control (or over a part of
// one): a rectangle in the highlight colour, as thick as given, that lets every
// mouse event through to what lies below it. Its owner places it (geometry)
// and shows or hides it.
class TFocusFrame : public QWidget {
    Q_OBJECT
public:
    TFocusFrame(QWidget* parent, int thickness);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FThickness;
};
