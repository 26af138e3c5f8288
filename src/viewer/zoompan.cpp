// Zoom and pan of the whole frame: the scale steps, the wheel, panning drags
// and the pointer resting over a moving picture.
#include "zoompan.h"

#include "imagecontrol.h"
#include "viewzoom.h"

#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace {

// One notch of a mouse wheel, in eighths of a degree: one zoom step.
constexpr int kWheelStep = 120;

}  // namespace

// The three filters share eventFilter(), which tells the objects apart by its watched argument.
ZoomPan::ZoomPan(QScrollArea* view, ImageControl* image, QObject* parent)
    : QObject(parent), m_view(view), m_image(image) {
    // Installed after the scroll area's own filters, so seen before them: a
    // Ctrl+wheel zooms and never scrolls.
    m_image->installEventFilter(this);
    // The view is watched for its resize, which refits the picture; the viewport for wheel turns
    // over the margin around a small picture.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
}

double ZoomPan::scale() const {
    return m_image->scale();
}

QPoint ZoomPan::viewCentre() const {
    return m_view->viewport()->rect().center();
}

// Keeps the picture point under the anchor in place. At scale 1, scrolled to 100, an anchor at 50
// is over picture point 150; at scale 2 that point lies at 300, so the bar goes to 250. The bars
// clamp to their ranges, so near an edge the point may shift.
void ZoomPan::setScale(double scale, QPoint anchor) {
    // Taken before the image gets its new scale: both the mapping and the division need the old
    // one.
    const QPointF inPicture =
        QPointF(m_image->mapFrom(m_view->viewport(), anchor)) / m_image->scale();
    m_image->setScale(scale);
    // The scroll area has taken the new size: its ranges follow it.
    m_view->horizontalScrollBar()->setValue(qRound(inPicture.x() * scale - anchor.x()));
    m_view->verticalScrollBar()->setValue(qRound(inPicture.y() * scale - anchor.y()));
    emit scaleChanged();
}

// A step ends fit to window, so a later resize leaves the scale alone. From a fitted 0.547, in
// gives 1.0 and out gives 0.5.
void ZoomPan::zoomStep(bool in, QPoint anchor) {
    m_fitWindow = false;
    setScale(in ? NextViewScale(scale()) : PreviousViewScale(scale()), anchor);
}

void ZoomPan::fitToWindow() {
    // The maximum viewport size leaves the scroll bars out, so the fit does not depend on whether
    // they show now. The flag is not touched here, as resizes and new pictures come this way too.
    setScale(FitViewScale(m_view->maximumViewportSize(), m_image->Picture().size()), viewCentre());
}

void ZoomPan::zoomIn() {
    zoomStep(true, viewCentre());
}

void ZoomPan::zoomOut() {
    zoomStep(false, viewCentre());
}

void ZoomPan::fitWindow() {
    // Set first, so that a slot run by scaleChanged already finds fitsWindow() true.
    m_fitWindow = true;
    fitToWindow();
}

void ZoomPan::actualSize() {
    m_fitWindow = false;
    setScale(1.0, viewCentre());
}

void ZoomPan::pictureChanged() {
    if (m_fitWindow) {
        fitToWindow();
    } else {
        // Goes to the image directly: no anchor is applied and scaleChanged is not emitted.
        m_image->setScale(m_image->scale());
    }
}

void ZoomPan::setSpaceHeld(bool held) {
    m_spaceHeld = held;
    // During a pan the closed hand stays; the release then picks the cursor from m_spaceHeld.
    if (!m_panFrom) {
        if (held) {
            m_image->setCursor(Qt::OpenHandCursor);
        } else {
            m_image->unsetCursor();
        }
    }
}

std::optional<QPoint> ZoomPan::pictureUnderPointer() const {
    if (!m_pointerAt) {
        return std::nullopt;
    }
    // Mapped anew on each call, since the image may have scrolled or grown since the last mouse
    // move.
    const QPoint at = m_image->mapFrom(m_view->viewport(), *m_pointerAt);
    if (!m_image->rect().contains(at)) {
        return std::nullopt;
    }
    return QPoint(PicturePixelOf(at.x(), scale(), m_image->Picture().width()),
                  PicturePixelOf(at.y(), scale(), m_image->Picture().height()));
}

bool ZoomPan::eventFilter(QObject* watched, QEvent* event) {
    QWidget* viewport = m_view->viewport();
    switch (event->type()) {
        case QEvent::Wheel: {
            // Over the image, or over the margin around a small one.
            auto* wheel = static_cast<QWheelEvent*>(event);
            if ((watched != m_image && watched != viewport) ||
                !(wheel->modifiers() & Qt::ControlModifier)) {
                return false;
            }
            // Through global coordinates, as the event's own position is relative to the image or
            // the viewport, whichever got it.
            const QPoint anchor = viewport->mapFromGlobal(wheel->globalPosition().toPoint());
            // Fine wheels send less than a notch at a time, so turns add up: 80 and 80 make one
            // step and leave 40. A turn back first uses up the remainder.
            m_wheelRemainder += wheel->angleDelta().y();
            for (; m_wheelRemainder >= kWheelStep; m_wheelRemainder -= kWheelStep) {
                zoomStep(true, anchor);
            }
            for (; m_wheelRemainder <= -kWheelStep; m_wheelRemainder += kWheelStep) {
                zoomStep(false, anchor);
            }
            return true;
        }
        case QEvent::MouseButtonPress: {
            auto* press = static_cast<QMouseEvent*>(event);
            const bool pan = press->button() == Qt::MiddleButton ||
                             (press->button() == Qt::LeftButton && m_spaceHeld);
            if (watched != m_image || !pan) {
                return false;
            }
            // Global, because the image itself moves under the pointer as it scrolls.
            m_panFrom = press->globalPosition().toPoint();
            m_panScroll = QPoint(m_view->horizontalScrollBar()->value(),
                                 m_view->verticalScrollBar()->value());
            m_image->setCursor(Qt::ClosedHandCursor);
            return true;
        }
        case QEvent::MouseMove:
            if (watched == m_image) {
                const QPointF at = static_cast<QMouseEvent*>(event)->position();
                // Floored, so that -0.4 becomes -1, outside the image; a cast alone would make it
                // 0.
                m_pointerAt =
                    m_image->mapTo(viewport, QPoint(static_cast<int>(std::floor(at.x())),
                                                    static_cast<int>(std::floor(at.y()))));
            }
            if (watched == m_image && m_panFrom) {
                // Measured from the press, not from the last move, so a drag past the end of a bar
                // and back returns to the same place. Moving 30 right from a scroll of 200 gives
                // 170.
                const QPoint moved =
                    static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - *m_panFrom;
                m_view->horizontalScrollBar()->setValue(m_panScroll.x() - moved.x());
                m_view->verticalScrollBar()->setValue(m_panScroll.y() - moved.y());
            }
            return false;  // the readout and the magnifier follow the pointer as ever
        case QEvent::MouseButtonRelease:
            // On a release buttons() holds those still down, so the pan lasts until both the
            // middle and the left button are up.
            if (watched != m_image || !m_panFrom ||
                (static_cast<QMouseEvent*>(event)->buttons() &
                 (Qt::MiddleButton | Qt::LeftButton))) {
                return false;
            }
            m_panFrom.reset();
            if (m_spaceHeld) {
                m_image->setCursor(Qt::OpenHandCursor);
            } else {
                m_image->unsetCursor();
            }
            return true;
        case QEvent::Move:
        case QEvent::Resize:
            if (watched == m_image) {
                emit pictureMoved();
            }
            // The view's own resize only: the viewport also changes size when a scroll bar comes
            // or goes.
            if (event->type() == QEvent::Resize && watched == m_view && m_fitWindow) {
                fitToWindow();
            }
            return false;
        case QEvent::Leave:
            if (watched == m_image) {
                m_pointerAt.reset();
            }
            return false;
        default:
            return false;
    }
}
