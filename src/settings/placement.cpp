// Saving and restoring a window's outer bounds and state.
#include "placement.h"

#include "reginifile.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <limits>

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
// told the frame yet (before the window is first shown).
QSize frameExtra(const QWidget* form) {
    return form->frameGeometry().size() - form->size();
}

// Gives a window the outer bounds that were restored before its frame was
// known, once the window is shown in the normal state and the window system
// knows the frame; a maximized window gets them when it is made normal.
// Gives up when something else resizes the window first.
class PendingOuterBounds : public QObject {
public:
    PendingOuterBounds(QWidget* form, const QRect& outer)
        : QObject(form), FForm(form), FOuter(outer), FClient(form->size()) {
        form->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowStateChange:
                settle();
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void settle() {
        if (FForm->windowState() & kPlacementStates) {
            return;
        }
        if (FForm->size() != FClient) {
            finish();
        } else if (FForm->isVisible() && !frameExtra(FForm).isNull()) {
            finish();
            FForm->move(FOuter.topLeft());
            FForm->resize(FOuter.size() - frameExtra(FForm));
        }
    }

    void finish() {
        FForm->removeEventFilter(this);
        deleteLater();
    }

    QWidget* FForm;
    QRect FOuter;
    QSize FClient;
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
        const QRect outer = form->frameGeometry();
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
    if (!frameKnown) {
        new PendingOuterBounds(form, QRect(form->pos(), QSize(width, height)));
    }

    // Restored straight from minimized to normal: a restored form is never minimized.
    // The state's default is normal, not the form's current state.
    int state = restoredBound(ini, section, kWindowState, kNormal, kNormal, kMaximized);
    if (state == kMinimized) {
        state = kNormal;
    }
    form->setWindowState(statesFor(form->windowState(), state));
}
