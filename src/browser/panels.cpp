// Aligning panels, splitter bars and the painted rectangle.
#include "panels.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Lays out a panel's aligned children, lets a bar resize one of them by dragging, and paints a
// filled shape and a focus frame. Realign cuts strips off one shrinking rectangle, taking each
// child's present height or width as the size it wants. A splitter therefore just resizes its
// control and has the panel realign, which moves the bar and gives the client what is left. A drag
// depends on the sizes recorded at the press.
bool isVertical(TAlign align) {
    return align == TAlign::Top;
}

}  // namespace

TPanel::TPanel(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
}

void TPanel::AddAligned(QWidget* child, TAlign align) {
    // The panel keeps a plain pointer and has no way to remove it, so child must live as long as
    // the panel can realign.
    FAligned.push_back({child, align});
    Realign();
}

QWidget* TPanel::ClientControl() const {
    for (const Aligned& item : FAligned) {
        if (item.align == TAlign::Client) {
            return item.control;
        }
    }
    return nullptr;
}

void TPanel::Realign() {
    QRect space = contentsRect();
    auto place = [](QWidget* control, const QRect& bounds) {
        control->setGeometry(bounds);
        // Qt holds back the resize event of a widget that is not visible, so a nested panel is
        // laid out here directly.
        if (auto* panel = qobject_cast<TPanel*>(control)) {
            panel->Realign();
        }
    };
    for (const TAlign pass :
         {TAlign::Top, TAlign::Bottom, TAlign::Left, TAlign::Right, TAlign::Client}) {
        for (const Aligned& item : FAligned) {
            // isHidden() is asked rather than isVisible(), so children can be placed before their
            // window is first shown. A hidden child takes no space.
            if (item.align != pass || item.control->isHidden()) {
                continue;
            }
            QWidget* c = item.control;
            switch (pass) {
                case TAlign::Top:
                    place(c, QRect(space.left(), space.top(), space.width(), c->height()));
                    space.setTop(space.top() + c->height());
                    break;
                case TAlign::Bottom:
                    // QRect::bottom() is the last row inside: with rows 0 to 99, a child 20 high
                    // starts at 99 + 1 - 20 = 80, and the space then ends at 79.
                    place(c, QRect(space.left(), space.bottom() + 1 - c->height(), space.width(),
                                   c->height()));
                    space.setBottom(space.bottom() - c->height());
                    break;
                case TAlign::Left:
                    place(c, QRect(space.left(), space.top(), c->width(), space.height()));
                    space.setLeft(space.left() + c->width());
                    break;
                case TAlign::Right:
                    place(c, QRect(space.right() + 1 - c->width(), space.top(), c->width(),
                                   space.height()));
                    space.setRight(space.right() - c->width());
                    break;
                case TAlign::Client:
                    // The strips may have used more than there was, which leaves a negative width
                    // or height here.
                    place(c, QRect(space.topLeft(),
                                   QSize(std::max(0, space.width()), std::max(0, space.height()))));
                    break;
            }
        }
    }
}

void TPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Realign();
}

TSplitter::TSplitter(TPanel* parent, TAlign align, QWidget* control, int thickness)
    : QWidget(parent), FPanel(parent), FAlign(align), FControl(control) {
    // Just the size across the bar lasts; Realign stretches the other to the space left.
    resize(thickness, thickness);
    setCursor(isVertical(align) ? Qt::SplitVCursor : Qt::SplitHCursor);
    // The control must have been added before this, or the bar would be placed ahead of it.
    parent->AddAligned(this, align);
}

int TSplitter::along(const QPoint& point) const {
    return isVertical(FAlign) ? point.y() : point.x();
}

int TSplitter::controlSize() const {
    return isVertical(FAlign) ? FControl->height() : FControl->width();
}

void TSplitter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    FDragging = true;
    // Global coordinates, because the bar itself moves during the drag and local ones would shift
    // with it.
    FPressPos = along(event->globalPosition().toPoint());
    FPressSize = controlSize();
    // The client control keeps at least kMinSize of its own.
    const QWidget* client = FPanel->ClientControl();
    const int clientSize = client ? (isVertical(FAlign) ? client->height() : client->width()) : 0;
    // With the control at 200 and the client at 130, the limit is 200 + 100 = 300. A client of 30
    // or less leaves no room to grow.
    FMaxSize = FPressSize + std::max(0, clientSize - kMinSize);
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (!FDragging) {
        return;
    }
    const int wanted = FPressSize + along(event->globalPosition().toPoint()) - FPressPos;
    // std::clamp needs its lower bound to be no greater than the upper. A control of 10 beside a
    // client of 20 has a limit of 10, so both bounds become 10.
    const int size = std::clamp(wanted, std::min(kMinSize, FMaxSize), FMaxSize);
    if (size == controlSize()) {
        return;
    }
    if (isVertical(FAlign)) {
        FControl->resize(FControl->width(), size);
    } else {
        FControl->resize(size, FControl->height());
    }
    // Realigned before the signal, so that its handlers read the final sizes.
    FPanel->Realign();
    emit moved();
}

void TSplitter::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        FDragging = false;
    }
}

TShape::TShape(QWidget* parent, const QColor& brush, const QColor& pen)
    : QWidget(parent), FBrush(brush), FPen(pen) {}

void TShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FBrush);
    painter.setPen(FPen);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so the
    // rectangle is shrunk to keep it inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

TFocusFrame::TFocusFrame(QWidget* parent, int thickness) : QWidget(parent), FThickness(thickness) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void TFocusFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The Active group is named so that the colour stays the same while the window is inactive.
    const QColor colour = palette().color(QPalette::Active, QPalette::Highlight);
    const QRect r = rect();
    painter.fillRect(QRect(r.left(), r.top(), r.width(), FThickness), colour);
    painter.fillRect(QRect(r.left(), r.bottom() + 1 - FThickness, r.width(), FThickness), colour);
    painter.fillRect(QRect(r.left(), r.top(), FThickness, r.height()), colour);
    painter.fillRect(QRect(r.right() + 1 - FThickness, r.top(), FThickness, r.height()), colour);
}
