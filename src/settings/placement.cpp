// Saving and restoring a window's outer bounds and state.
#include "placement.h"

#include "reginifile.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

constexpr char kLeft[] = "Left";
constexpr char kTop[] = "Top";
constexpr char kWidth[] = "Width";
constexpr char kHeight[] = "Height";
constexpr char kWindowState[] = "WindowState";

// Restored bounds keep a grip of the window on the screen.
constexpr int kLeftLo = -50;
constexpr int kTopLo = -4;
constexpr int kSizeLo = 100;
constexpr int kScreenGrip = 32;  // the top-left stays this far inside; sizes may exceed by it

constexpr int kHexPrefixLength = 2;
constexpr int kHexBase = 16;

// The stored ordinals of a window's state.
enum StateOrdinal : int { kNormal = 0, kMinimized = 1, kMaximized = 2 };

constexpr Qt::WindowStates kPlacementStates =
    Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

int stateOrdinal(Qt::WindowStates states) {
    if (states & Qt::WindowMinimized) {
        return kMinimized;
    }
    if (states & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        return kMaximized;
    }
    return kNormal;
}

Qt::WindowStates statesFor(Qt::WindowStates current, int ordinal) {
    const Qt::WindowStates kept = current & ~kPlacementStates;
    switch (ordinal) {
        case kMinimized:
            return kept | Qt::WindowMinimized;
        case kMaximized:
            return kept | Qt::WindowMaximized;
        default:
            return kept;
    }
}

// The size of the form's screen, asked anew at each call: moving the form
// can put it on another screen.
QSize screenSize(const QWidget* form) {
    const QScreen* screen = form->screen();
    return screen ? screen->geometry().size() : QSize();
}

// The outer size less the client size: empty while the window system has not
// told the frame yet (before the window is first shown, or with no window
// manager to draw one).
QSize frameExtra(const QWidget* form) {
    return form->frameGeometry().size() - form->size();
}

// How long the geometry must stay still after a change of state before it
// counts as the window's normal bounds. A window manager restoring a window
// reports the new state, the new size and the new position one at a time,
// within a few milliseconds, and in no fixed order.
constexpr int kSettleMs = 150;

// Keeps the outer bounds a window last had in the normal state, which are
// what SaveFormPlacement stores and what RestoreFormPlacement gives back.
//
// Only geometry seen in the normal state counts. After the window leaves the
// maximized or minimized state, its geometry passes through mixtures (the
// normal size at the maximized position, or the reverse, with the frame of
// either state) before it settles; until it is back at the remembered bounds,
// or has been still for kSettleMs, it is not taken.
//
// Bounds restored before the frame was known wait here too: they are given
// to the window, less its frame, once it is shown in the normal state and
// the frame is known. A window restored maximized gets them when the window
// manager first makes it normal. The caller resizing the window before it is
// shown cancels them.
class NormalBoundsTracker : public QObject {
public:
    explicit NormalBoundsTracker(QWidget* form) : QObject(form), FForm(form) {
        FNormal = form->frameGeometry();
        FLastStates = form->windowState();
        FSettle.setSingleShot(true);
        FSettle.setInterval(kSettleMs);
        connect(&FSettle, &QTimer::timeout, this, &NormalBoundsTracker::settle);
        form->installEventFilter(this);
    }

    static NormalBoundsTracker* of(const QWidget* form) {
        // Not a Q_OBJECT class: qobject_cast would take any child for one.
        for (QObject* child : form->children()) {
            if (auto* tracker = dynamic_cast<NormalBoundsTracker*>(child)) {
                return tracker;
            }
        }
        return nullptr;
    }

    static NormalBoundsTracker* attach(QWidget* form) {
        NormalBoundsTracker* tracker = of(form);
        return tracker ? tracker : new NormalBoundsTracker(form);
    }

    QRect normalBounds() const { return FNormal; }

    // Bounds just given to the window, or to be given to it once its frame
    // is known (then the client size was set to `client`).
    void restored(const QRect& outer, std::optional<QSize> pendingClient) {
        FNormal = outer;
        FPendingClient = pendingClient;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowStateChange:
                if (watched == FForm) {
                    geometryEvent();
                }
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool isNormal() const { return !(FForm->windowState() & kPlacementStates); }

    void geometryEvent() {
        const bool normal = isNormal();
        const bool wasNormal = !(FLastStates & kPlacementStates);
        FLastStates = FForm->windowState();
        if (!normal) {
            FSettle.stop();
            return;
        }
        if (!wasNormal) {
            FSettle.start();  // back from maximized or minimized: wait for it to settle
        }
        if (FSettle.isActive()) {
            if (FForm->frameGeometry() != FNormal) {
                FSettle.start();
                return;
            }
            FSettle.stop();  // back where it was
        }
        take();
    }

    // The window is at rest in the normal state.
    void take() {
        if (FPendingClient) {
            if (FForm->size() != *FPendingClient) {
                // Sized by someone else: the caller before it was shown, or the
                // window manager. That size stands.
                FPendingClient.reset();
            } else if (!FForm->isVisible() || frameExtra(FForm).isNull()) {
                return;  // not shown yet, or its frame not told yet
            } else {
                FPendingClient.reset();
                // The events of these calls come back here and are taken.
                const QRect outer = FNormal;
                FForm->move(outer.topLeft());
                FForm->resize(outer.size() - frameExtra(FForm));
                return;
            }
        }
        if (FForm->isVisible()) {
            FNormal = FForm->frameGeometry();
        }
    }

    void settle() {
        if (isNormal()) {
            take();
        }
    }

    QWidget* FForm;
    QRect FNormal;
    Qt::WindowStates FLastStates;
    std::optional<QSize> FPendingClient;
    QTimer FSettle;
};

// One stored value, read with the given default and clamped.
int restoredBound(TRegIniFile* ini, const QString& section, const char* ident, int def, int lo,
                  int hi) {
    return ClampInt(QString::number(ini->ReadInteger(section, QLatin1String(ident), def)), lo, hi);
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'a' && u <= u'f') {
        return u - u'a' + 10;
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    return -1;
}

// The hexadecimal digits up to the first other character (none gives 0),
// saturating at the largest 32-bit signed value.
int parseHexSaturating(const QString& digits) {
    constexpr qint64 kMax = std::numeric_limits<int>::max();
    qint64 value = 0;
    for (const QChar c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0) {
            break;
        }
        value = std::min(value * kHexBase + digit, kMax + 1);
    }
    return static_cast<int>(std::min(value, kMax));
}

}  // namespace

int ClampInt(const QString& text, int lo, int hi) {
    int value = lo;
    if (text.size() > kHexPrefixLength && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        value = parseHexSaturating(text.mid(kHexPrefixLength));
    } else {
        bool ok = false;
        const int decimal = text.toInt(&ok, 10);
        value = ok ? decimal : lo;
    }
    if (value < lo) {
        value = lo;
    }
    if (value > hi) {
        value = hi;
    }
    return value;
}

void SaveFormPlacement(QWidget* form, TRegIniFile* ini, const QString& section) {
    const int state = stateOrdinal(form->windowState());
    if (state == kNormal) {
        // What the window manager is passing through while it restores a
        // window is not stored: only settled normal bounds are.
        const NormalBoundsTracker* tracker = NormalBoundsTracker::of(form);
        const QRect outer = tracker ? tracker->normalBounds() : form->frameGeometry();
        ini->WriteInteger(section, QLatin1String(kTop), outer.top());
        ini->WriteInteger(section, QLatin1String(kLeft), outer.left());
        ini->WriteInteger(section, QLatin1String(kWidth), outer.width());
        ini->WriteInteger(section, QLatin1String(kHeight), outer.height());
    }
    ini->WriteInteger(section, QLatin1String(kWindowState), state);
}

void RestoreFormPlacement(QWidget* form, TRegIniFile* ini, const QString& section) {
    // x(), y() and move() of a window are its frame position.
    form->move(restoredBound(ini, section, kLeft, form->x(), kLeftLo,
                             screenSize(form).width() - kScreenGrip),
               form->y());
    form->move(form->x(), restoredBound(ini, section, kTop, form->y(), kTopLo,
                                        screenSize(form).height() - kScreenGrip));

    const bool frameKnown = !frameExtra(form).isNull();
    const int width = restoredBound(ini, section, kWidth, form->frameGeometry().width(), kSizeLo,
                                    screenSize(form).width() + kScreenGrip);
    form->resize(width - frameExtra(form).width(), form->height());
    const int height = restoredBound(ini, section, kHeight, form->frameGeometry().height(), kSizeLo,
                                     screenSize(form).height() + kScreenGrip);
    form->resize(form->width(), height - frameExtra(form).height());
    NormalBoundsTracker* tracker = NormalBoundsTracker::attach(form);
    tracker->restored(QRect(form->pos(), QSize(width, height)),
                      frameKnown ? std::nullopt : std::optional<QSize>(form->size()));

    // Restored straight from minimized to normal: a restored form is never minimized.
    // The state's default is normal, not the form's current state.
    int state = restoredBound(ini, section, kWindowState, kNormal, kNormal, kMaximized);
    if (state == kMinimized) {
        state = kNormal;
    }
    form->setWindowState(statesFor(form->windowState(), state));
}
