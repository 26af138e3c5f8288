// The histogram panel: the view with its markers, and the stretch controls.
#include "histogrampanel.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// Shows a frame's value histogram and lets the user drag or type the stretch limits. HistogramView
// paints from its stored axis, counts, limits and colour table; valueAt and columnOf convert
// between pixels and stored values for painting and dragging alike. HistogramPanel adds the boxes
// and reports choices by signals without changing the frame itself; new limits and colours come
// back through setLimits and setMapping. Limits set from code block the boxes' signals, so they
// are not reported as choices. The view keeps a pointer to the frame, which must stay alive until
// setFrame replaces it.
constexpr int kTopLevel = kGreyLevels - 1;

constexpr QSize kViewSizeHint(256, 150);
constexpr QSize kViewMinimumSize(128, 80);
constexpr int kMarkerHandle = 5;  // the half-width of a marker's triangle
// The axis keeps clear of the view's edges, so that a marker at either end
// of it stands beside the end bar, not on it.
constexpr int kAxisInset = kMarkerHandle;

const QColor kBars(96, 96, 96);
const QColor kMappingLine(230, 120, 0);
const QColor kLowMarker(0, 90, 220);
const QColor kHighMarker(200, 0, 0);

// The ranges a value of each kind of frame can take: typed limits may lie
// beyond the frame's own values (a camera's full range, say).
constexpr int kUnsigned8Max = 255;
constexpr int kSigned8Min = -128;
constexpr int kSigned8Max = 127;
constexpr int kUnsigned16Max = 65535;
constexpr int kSigned16Min = -32768;
constexpr int kSigned16Max = 32767;

constexpr double kMinPercent = 0.0;
constexpr double kMaxPercent = 100.0;
constexpr double kPercentStep = 0.1;
constexpr int kPercentDecimals = 2;
constexpr double kMinGamma = 0.1;
constexpr double kMaxGamma = 10.0;
constexpr double kGammaStep = 0.1;
constexpr int kGammaDecimals = 2;
constexpr double kDefaultGamma = 1.0;

}  // namespace

// ---- The view ---------------------------------------------------------------

HistogramView::HistogramView(QWidget* parent) : QWidget(parent) {
    // Without tracking, move events arrive only while a button is held, which is all that dragging
    // needs.
    setMouseTracking(false);
    setCursor(Qt::SizeHorCursor);
    // Qt no longer clears the background, so paintEvent has to fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize HistogramView::sizeHint() const {
    return kViewSizeHint;
}

QSize HistogramView::minimumSizeHint() const {
    return kViewMinimumSize;
}

// Sets the axis but leaves the markers where they were; HistogramPanel::setFrame follows up with
// setLimits.
void HistogramView::setFrame(const Frame* frame, const ValueHistogram& histogram) {
    m_frame = frame;
    m_histogram = histogram;
    if (frame != nullptr && frame->hasSamples()) {
        m_axisLow = histogram.minValue;
        m_axisHigh = histogram.maxValue;
    } else {
        m_axisLow = 0;
        m_axisHigh = kTopLevel;
    }
    // For a frame of nothing but 7s the axis runs from 7 to 8. Equal ends would make columnOf
    // divide by zero.
    if (m_axisHigh <= m_axisLow) {
        m_axisHigh = m_axisLow + 1;  // a frame of one value still has an axis
    }
    update();
}

void HistogramView::setLogCounts(bool log) {
    m_log = log;
    update();
}

void HistogramView::setLimits(double low, double high) {
    m_low = low;
    m_high = high;
    update();
}

void HistogramView::setMapping(const QList<QRgb>& colourTable) {
    m_mapping = colourTable;
    update();
}

int HistogramView::axisColumns() const {
    // At least two columns, even in a very narrow view, because valueAt divides by this number
    // less one.
    return std::max(width() - 2 * kAxisInset, 2);
}

// With a view 266 pixels wide there are 256 columns; on an axis from 0 to 255, x = 5 gives 0 and x
// = 260 gives 255.
double HistogramView::valueAt(double x) const {
    return m_axisLow + (x - kAxisInset) * (m_axisHigh - m_axisLow) / (axisColumns() - 1);
}

// The inverse of valueAt. The result is not clamped: a value beyond the axis gives a column
// outside it, and code that draws or indexes with it has to clamp.
double HistogramView::columnOf(double value) const {
    return kAxisInset + (value - m_axisLow) * (axisColumns() - 1) / (m_axisHigh - m_axisLow);
}

// Per column of the axis, the samples whose values fall in it. With more
// bins than columns every bin adds to the column its first value falls in;
// with fewer, each column shows the bin its value lies in, so that no column
// is left empty between two bins.
std::vector<std::uint64_t> HistogramView::columnCounts() const {
    const int columns = axisColumns();
    std::vector<std::uint64_t> counts(static_cast<std::size_t>(columns), 0);
    if (m_histogram.counts.empty()) {
        return counts;
    }
    const auto bins = static_cast<int>(m_histogram.counts.size());
    if (bins >= columns) {
        for (int i = 0; i < bins; ++i) {
            // columnOf counts from the view's edge, so the inset is taken off to get an index into
            // counts. The clamp below gathers bins that start off the axis in the end columns.
            const double at =
                std::round(columnOf(m_histogram.binValue(static_cast<std::size_t>(i)))) -
                kAxisInset;
            const int column = std::clamp(static_cast<int>(at), 0, columns - 1);
            counts[static_cast<std::size_t>(column)] +=
                m_histogram.counts[static_cast<std::size_t>(i)];
        }
        return counts;
    }
    for (int column = 0; column < columns; ++column) {
        // Stored values are whole, so the column's position is rounded before its bin is sought.
        // With first 0 and a bin width of 16, value 40 gives 2.5 and so bin 2. Neighbouring
        // columns may repeat one bin, so here the counts no longer add up to the number of
        // samples.
        const double value = std::round(valueAt(column + kAxisInset));
        const int bin = std::clamp(
            static_cast<int>(std::floor((value - m_histogram.first) / m_histogram.binWidth)), 0,
            bins - 1);
        counts[static_cast<std::size_t>(column)] =
            m_histogram.counts[static_cast<std::size_t>(bin)];
    }
    return counts;
}

std::vector<double> HistogramView::columnHeights() const {
    const std::vector<std::uint64_t> counts = columnCounts();
    std::vector<double> heights(counts.size(), 0.0);
    const std::uint64_t most = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
    // No samples, or no histogram yet: flat heights, and no division by zero below.
    if (most == 0) {
        return heights;
    }
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const auto count = static_cast<double>(counts[i]);
        // The logarithm keeps rare values visible beside a tall peak. With a highest count of 999,
        // a count of 9 stands at 0.009 of the height in the linear view but at log 10 / log 1000,
        // a third, in this one. log1p maps a count of 0 to 0.
        heights[i] = m_log ? std::log1p(count) / std::log1p(static_cast<double>(most))
                           : count / static_cast<double>(most);
    }
    return heights;
}

void HistogramView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const int h = height();
    const std::vector<double> heights = columnHeights();
    painter.setPen(kBars);
    for (std::size_t x = 0; x < heights.size(); ++x) {
        // The tallest bar is h - 1 pixels, which leaves the top row free. The line includes both
        // its ends: in a view 101 high, a height of 0.5 gives 50 pixels, rows 51 to 100. A share
        // too small for half a pixel is not drawn.
        const int bar = static_cast<int>(std::round(heights[x] * (h - 1)));
        if (bar > 0) {
            const int column = kAxisInset + static_cast<int>(x);
            painter.drawLine(column, h - 1, column, h - bar);
        }
    }

    // The display mapping: the grey level each value is shown in, 0 at the
    // bottom, 255 at the top.
    if (m_frame != nullptr && m_mapping.size() == kGreyLevels) {
        QPainterPath path;
        for (int x = kAxisInset; x < kAxisInset + axisColumns(); ++x) {
            // The clamp takes off any rounding error at the ends of the axis before the value is
            // looked up.
            const auto value = static_cast<std::int32_t>(
                std::round(std::clamp(valueAt(x), m_axisLow, m_axisHigh)));
            const int shown = qGray(m_mapping[LevelOfValue(*m_frame, value)]);
            // Rows count downwards, so level 0 lands on row h - 1 and the top level on row 0.
            const QPointF point(x, (h - 1) - shown * (h - 1.0) / kTopLevel);
            if (x == kAxisInset) {
                path.moveTo(point);
            } else {
                path.lineTo(point);
            }
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kMappingLine, 1.5));
        painter.drawPath(path);
        // The markers are upright lines one pixel wide, which smoothing could blur over two
        // columns.
        painter.setRenderHint(QPainter::Antialiasing, false);
    }

    // The markers, held inside the view when the limits lie beyond the axis.
    const auto drawMarker = [&](double value, const QColor& colour, bool top) {
        // On an axis from 0 to 4000, a limit of 65535 is drawn at the last column; the limit
        // itself is unchanged.
        const int x = std::clamp(static_cast<int>(std::round(columnOf(value))), kAxisInset,
                                 kAxisInset + axisColumns() - 1);
        painter.setPen(QPen(colour, 1, Qt::DashLine));
        painter.drawLine(x, 0, x, h - 1);
        // The low marker has its handle at the bottom and the high one at the top, so both can be
        // seen when they share a column.
        const int tip = top ? kMarkerHandle : h - 1 - kMarkerHandle;
        const int base = top ? 0 : h - 1;
        const QPointF triangle[] = {QPointF(x - kMarkerHandle, base),
                                    QPointF(x + kMarkerHandle, base), QPointF(x, tip)};
        painter.setPen(colour);
        painter.setBrush(colour);
        painter.drawPolygon(triangle, 3);
    };
    drawMarker(m_low, kLowMarker, false);
    drawMarker(m_high, kHighMarker, true);
}

void HistogramView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The nearer marker takes hold and jumps to the pointer; from between two
    // markers on one column, the pointer's side decides.
    const double x = event->position().x();
    const double toLow = std::abs(x - columnOf(m_low));
    const double toHigh = std::abs(x - columnOf(m_high));
    if (toLow != toHigh) {
        m_dragged = toLow < toHigh ? Marker::Low : Marker::High;
    } else {
        // Equal distances also occur midway between two separate markers; the pointer is then
        // right of the low one, and the high one is taken.
        m_dragged = x <= columnOf(m_low) ? Marker::Low : Marker::High;
    }
    // A click without any movement therefore already sets a limit and emits limitsDragged.
    dragTo(x);
}

void HistogramView::mouseMoveEvent(QMouseEvent* event) {
    // None here means that the button held is not the left one, or that the drag has ended.
    if (m_dragged != Marker::None) {
        dragTo(event->position().x());
    }
}

void HistogramView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_dragged = Marker::None;
    }
}

// A dragged marker stops at the other one; values are whole, as stored ones are.
void HistogramView::dragTo(double x) {
    // During a drag, move events keep coming after the pointer has left the view; the clamp holds
    // the value to the axis.
    const double column = std::clamp(x, static_cast<double>(kAxisInset),
                                     static_cast<double>(kAxisInset + axisColumns() - 1));
    const double value = std::round(valueAt(column));
    if (m_dragged == Marker::Low) {
        // With the high limit at 100, dragging the low marker to 120 leaves it at 100. The markers
        // cannot cross, so the pair sent below is in order.
        m_low = std::min(value, m_high);
    } else {
        // Stands for Marker::High: a press picks a marker before calling, and a move with None
        // does not get here.
        m_high = std::max(value, m_low);
    }
    update();
    // Sent on every move, even when the rounded value is the same. setLimits does not send it, so
    // a receiver may call that in reply without starting a loop.
    emit limitsDragged(m_low, m_high);
}

// ---- A box for a stored value ---------------------------------------------------

LimitBox::LimitBox(QWidget* parent) : QSpinBox(parent) {}

// A whole number, in range or not, is taken while it is typed; only on
// Enter is one out of range refused.
QValidator::State LimitBox::validate(QString& text, int& pos) const {
    const QString t = text.trimmed();
    // A blank box or a lone sign may still become a number, so typing goes on.
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+")) {
        return QValidator::Intermediate;
    }
    bool number = false;
    // Read as long long, so that a number too large for the box's int, such as 99999999999, still
    // counts as a number out of range and not as text.
    const long long value = t.toLongLong(&number);
    if (!number) {
        return QSpinBox::validate(text, pos);
    }
    // Intermediate lets the digits stand while they are typed; Invalid would reject the keystroke,
    // and fixup would have nothing to report.
    return value >= minimum() && value <= maximum() ? QValidator::Acceptable
                                                    : QValidator::Intermediate;
}

// Qt calls this when editing ends on text that is not acceptable. A whole number out of range is
// reported by refused; a lone "-" passes without a report.
void LimitBox::fixup(QString& text) const {
    bool number = false;
    const long long value = text.trimmed().toLongLong(&number);
    if (number && (value < minimum() || value > maximum())) {
        // Sent before the base class may alter the text, so the message quotes what was typed. The
        // cast is needed because fixup is const and the signal is not.
        emit const_cast<LimitBox*>(this)->refused(text.trimmed());
    }
    QSpinBox::fixup(text);
}

// ---- The panel ----------------------------------------------------------------

HistogramPanel::HistogramPanel(QWidget* parent) : QWidget(parent) {
    View = new HistogramView(this);

    const auto valueBox = [this]() {
        auto* box = new LimitBox(this);
        // Wide enough for signed and unsigned 16-bit values alike; setFrame narrows it to the kind
        // of frame shown.
        box->setRange(kSigned16Min, kUnsigned16Max);
        // Applied when typing is done (Enter, leaving the box, the arrows),
        // not at every digit.
        box->setKeyboardTracking(false);
        return box;
    };
    LowValue = valueBox();
    LowValue->setToolTip(QStringLiteral("Stored value (DN) shown black"));
    HighValue = valueBox();
    HighValue->setToolTip(QStringLiteral("Stored value (DN) shown white"));

    const auto percentBox = [this](double value, const QString& hint) {
        auto* box = new QDoubleSpinBox(this);
        box->setRange(kMinPercent, kMaxPercent);
        box->setDecimals(kPercentDecimals);
        box->setSingleStep(kPercentStep);
        box->setSuffix(QStringLiteral(" %"));
        box->setValue(value);
        box->setKeyboardTracking(false);
        box->setToolTip(hint);
        return box;
    };
    // Buttons in a dialog press themselves on Enter unless told not to: Enter
    // in a value box only confirms the value.
    AutoStretch = new QPushButton(QStringLiteral("&Auto"), this);
    AutoStretch->setAutoDefault(false);
    AutoStretch->setToolTip(
        QStringLiteral("Stretch between the values below which these shares of the samples lie"));
    LowPercent = percentBox(kDefaultLowPercent, QStringLiteral("Share of the samples shown black"));
    HighPercent =
        percentBox(kDefaultHighPercent, QStringLiteral("Share of the samples not shown white"));

    Gamma = new QDoubleSpinBox(this);
    Gamma->setRange(kMinGamma, kMaxGamma);
    Gamma->setDecimals(kGammaDecimals);
    Gamma->setSingleStep(kGammaStep);
    Gamma->setValue(kDefaultGamma);
    Gamma->setKeyboardTracking(false);
    Gamma->setToolTip(QStringLiteral("Above 1 brightens the middle values, below 1 darkens them"));

    LogCounts = new QCheckBox(QStringLiteral("&Log counts"), this);
    // Ticked before the connection to the view is made, so the view is not told: its own initial
    // setting has to agree with this tick.
    LogCounts->setChecked(true);
    Original = new QPushButton(QStringLiteral("&Original"), this);
    Original->setAutoDefault(false);
    Original->setToolTip(QStringLiteral("The plain grey levels of the file"));

    Note = new QLabel(this);
    Note->setWordWrap(true);
    Note->setTextFormat(Qt::PlainText);
    Note->hide();

    auto* layout = new QGridLayout(this);
    layout->addWidget(View, 0, 0, 1, 4);
    layout->setRowStretch(0, 1);
    layout->addWidget(Note, 5, 0, 1, 4);
    layout->addWidget(new QLabel(QStringLiteral("Black at"), this), 1, 0);
    layout->addWidget(LowValue, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("white at"), this), 1, 2);
    layout->addWidget(HighValue, 1, 3);
    layout->addWidget(AutoStretch, 2, 0);
    layout->addWidget(LowPercent, 2, 1);
    layout->addWidget(new QLabel(QStringLiteral("to"), this), 2, 2, Qt::AlignCenter);
    layout->addWidget(HighPercent, 2, 3);
    layout->addWidget(new QLabel(QStringLiteral("Gamma"), this), 3, 0);
    layout->addWidget(Gamma, 3, 1);
    layout->addWidget(LogCounts, 3, 2, 1, 2);
    layout->addWidget(Original, 4, 0);

    // The connections come after the starting values have been set, so building the panel emits no
    // choices.
    connect(View, &HistogramView::limitsDragged, this, [this](double low, double high) {
        // Unblocked, the first setValue would run typedLimits with the new low value and the old
        // high one, and send that mixed pair as a choice.
        const QSignalBlocker lowBlocker(LowValue);
        const QSignalBlocker highBlocker(HighValue);
        LowValue->setValue(static_cast<int>(low));
        HighValue->setValue(static_cast<int>(high));
        emit limitsChosen(low, high);
    });
    connect(LowValue, &QSpinBox::valueChanged, this, &HistogramPanel::typedLimits);
    connect(HighValue, &QSpinBox::valueChanged, this, &HistogramPanel::typedLimits);
    connect(LowValue, &LimitBox::refused, this, &HistogramPanel::refusedLimit);
    connect(HighValue, &LimitBox::refused, this, &HistogramPanel::refusedLimit);
    // The button and both boxes send the same pair, so Auto applies unchanged shares again after
    // the limits were moved by hand.
    const auto percent = [this] { emit percentChosen(LowPercent->value(), HighPercent->value()); };
    connect(AutoStretch, &QPushButton::clicked, this, percent);
    connect(LowPercent, &QDoubleSpinBox::valueChanged, this, percent);
    connect(HighPercent, &QDoubleSpinBox::valueChanged, this, percent);
    connect(Gamma, &QDoubleSpinBox::valueChanged, this, &HistogramPanel::gammaChosen);
    connect(LogCounts, &QCheckBox::toggled, View, &HistogramView::setLogCounts);
    connect(Original, &QPushButton::clicked, this, &HistogramPanel::originalChosen);
}

void HistogramPanel::setFrame(const Frame* frame, const ValueHistogram& histogram, double low,
                              double high) {
    // The range of unsigned 8-bit values also serves when there is no frame.
    int least = 0;
    int most = kUnsigned8Max;
    if (frame != nullptr && frame->bits > 8) {
        least = frame->isSigned ? kSigned16Min : 0;
        most = frame->isSigned ? kSigned16Max : kUnsigned16Max;
    } else if (frame != nullptr && frame->isSigned) {
        least = kSigned8Min;
        most = kSigned8Max;
    }
    {
        // setRange pulls a value into the new range and signals the change: a box at 40000 would
        // drop to 32767 for a signed 16-bit frame and report the old frame's limit as a new
        // choice.
        const QSignalBlocker lowBlocker(LowValue);
        const QSignalBlocker highBlocker(HighValue);
        LowValue->setRange(least, most);
        HighValue->setRange(least, most);
    }
    const bool values = frame != nullptr && frame->width > 0 && frame->height > 0;
    for (QWidget* control : std::initializer_list<QWidget*>{LowValue, HighValue, AutoStretch,
                                                            LowPercent, HighPercent, Gamma}) {
        control->setEnabled(values);
    }
    // A frame without area is passed on as null, which gives the view the plain axis of grey
    // levels and no mapping curve.
    View->setFrame(values ? frame : nullptr, histogram);
    // Comes after the ranges are set, because setValue would cut the new limits to the previous
    // frame's range.
    setLimits(low, high);
}

// The boxes show rounded limits while the view keeps the exact ones: 12.6 reads as 13, with the
// marker at 12.6. A later edit in either box takes both limits from the boxes, and so the rounded
// values.
void HistogramPanel::setLimits(double low, double high) {
    const QSignalBlocker lowBlocker(LowValue);
    const QSignalBlocker highBlocker(HighValue);
    LowValue->setValue(static_cast<int>(std::round(low)));
    HighValue->setValue(static_cast<int>(std::round(high)));
    View->setLimits(low, high);
}

void HistogramPanel::setMapping(const QList<QRgb>& colourTable) {
    View->setMapping(colourTable);
}

double HistogramPanel::gamma() const {
    return Gamma->value();
}

// gammaChosen is not sent, so the caller has to renew the colour table itself.
void HistogramPanel::resetGamma() {
    const QSignalBlocker blocker(Gamma);
    Gamma->setValue(kDefaultGamma);
}

void HistogramPanel::setNote(const QString& note) {
    Note->setText(note);
    // Hidden when empty, so the bottom row takes no room.
    Note->setVisible(!note.isEmpty());
}

QString HistogramPanel::note() const {
    return Note->text();
}

double HistogramPanel::lowPercent() const {
    return LowPercent->value();
}

double HistogramPanel::highPercent() const {
    return HighPercent->value();
}

void HistogramPanel::refusedLimit(const QString& typed) {
    // LowValue's range serves for both boxes, since they are given the same one. The note stays
    // until setNote is called again.
    setNote(QStringLiteral("%1 is outside the values of this frame's samples (%2 to %3); not used")
                .arg(typed)
                .arg(LowValue->minimum())
                .arg(LowValue->maximum()));
}

// Crossed limits (black above white) are taken in their order: the lower
// one is black.
void HistogramPanel::typedLimits() {
    // Black at 200 and white at 50 go out as 50 and 200. The boxes themselves keep what was typed,
    // so one limit may pass the other while both are being changed.
    const double low = std::min(LowValue->value(), HighValue->value());
    const double high = std::max(LowValue->value(), HighValue->value());
    View->setLimits(low, high);
    emit limitsChosen(low, high);
}
