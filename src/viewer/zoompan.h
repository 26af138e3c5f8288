// Zoom and pan of the whole frame in the viewer's scroll area: the zoom
// steps and fit to window, Ctrl+wheel zoom about the pointer, panning with
// the middle button or with Space held and the left button, and where the
// pointer rests over the image while the picture moves under it.
//
// An event filter on the image, the scroll area and its viewport; the form
// tells it when Space is held and asks it for the scale.
#pragma once

#include <QObject>
#include <QPoint>

#include <optional>

class ImageControl;
class QScrollArea;

class ZoomPan : public QObject {
    Q_OBJECT

public:
    // `view` shows `image`; both outlive this object (the form owns all).
    ZoomPan(QScrollArea* view, ImageControl* image, QObject* parent);

    // Control pixels per frame pixel, and whether it follows the window.
    double scale() const;
    bool fitsWindow() const { return m_fitWindow; }

    // The zoom steps about the centre of the view, fit to window (which then
    // follows the window's size) and 1:1.
    void zoomIn();
    void zoomOut();
    void fitWindow();
    void actualSize();
    // A new picture in the image: fitted again when fitting, else sized at
    // the same scale.
    void pictureChanged();

    // Space held turns a left drag on the image into a pan; the cursor shows
    // it. Forgetting it (the window lost the activation) leaves the cursor.
    void setSpaceHeld(bool held);
    void forgetSpace() { m_spaceHeld = false; }

    // Whether the pointer rests over the image's part of the view, and the
    // picture pixel under it (none when it is over the margin).
    bool pointerResting() const { return m_pointerAt.has_value(); }
    std::optional<QPoint> pictureUnderPointer() const;

signals:
    // After every setting of the scale.
    void scaleChanged();
    // The picture moved or changed its size under a resting pointer (a zoom
    // by key, scrolling, the scroll bars coming and going).
    void pictureMoved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint viewCentre() const;
    // The picture point under `anchor` (viewport pixels) stays under it.
    void setScale(double scale, QPoint anchor);
    void zoomStep(bool in, QPoint anchor);
    void fitToWindow();

    QScrollArea* m_view;
    ImageControl* m_image;
    bool m_fitWindow = false;
    int m_wheelRemainder = 0;  // Ctrl+wheel turn not yet worth a step
    bool m_spaceHeld = false;
    std::optional<QPoint> m_panFrom;  // where a pan started (global), while panning
    QPoint m_panScroll;               // the scroll bars' values then
    // Where the pointer rests over the image's part of the view, in viewport
    // pixels, while it does: the picture may move under it.
    std::optional<QPoint> m_pointerAt;
};
