// The viewer's histogram panel: the histogram of the shown frame's stored
// values (log or linear counts) with the display mapping of the moment drawn
// over it, two markers for the limits of a linear stretch, and the controls
// that set the stretch by typing its limits, by percentages of the samples,
// and its gamma.
//
// The panel only chooses; the viewer applies. It says what was chosen
// through its signals and is told what is shown (setFrame, setLimits,
// setMapping), so that it never writes a colour table itself.
#pragma once

#include "stretch.h"

#include <QList>
#include <QRgb>
#include <QWidget>

#include <vector>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

#include <QSpinBox>

// A box for a stored value. Any whole number may be typed, however many
// digits it has; one outside the box's range is refused whole (the box goes
// back to its value, and `refused` says what was typed), never cut short to
// the digits that fit.
class LimitBox : public QSpinBox {
    Q_OBJECT

public:
    explicit LimitBox(QWidget* parent);

signals:
    void refused(const QString& typed);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;
};

// The histogram itself, with the mapping and the markers. The value axis
// runs from the frame's smallest to its largest stored value (0 to 255 for
// an unsigned 8-bit frame), left to right.
class HistogramView : public QWidget {
    Q_OBJECT

public:
    explicit HistogramView(QWidget* parent);

    // The frame (which must outlive the view or be replaced) and its histogram.
    void setFrame(const Frame* frame, const ValueHistogram& histogram);
    void setLogCounts(bool log);
    // The markers, in stored values.
    void setLimits(double low, double high);
    // The colour table the frame's levels are shown through.
    void setMapping(const QList<QRgb>& colourTable);

    // The axis: the stored value at view column x, and the view column of a
    // value. The axis keeps a few columns clear at either edge.
    double valueAt(double x) const;
    double columnOf(double value) const;
    double axisLow() const { return m_axisLow; }
    double axisHigh() const { return m_axisHigh; }
    // The columns of the axis, and the bar height of each, 0..1, the first
    // at columnOf(axisLow()).
    int axisColumns() const;
    std::vector<double> columnHeights() const;
    double low() const { return m_low; }
    double high() const { return m_high; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A marker was dragged: the limits it leaves, low not above high.
    void limitsDragged(double low, double high);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Marker { None, Low, High };
    std::vector<std::uint64_t> columnCounts() const;
    void dragTo(double x);

    const Frame* m_frame = nullptr;
    ValueHistogram m_histogram;
    bool m_log = true;
    double m_axisLow = 0;
    double m_axisHigh = kGreyLevels - 1;
    double m_low = 0;
    double m_high = kGreyLevels - 1;
    QList<QRgb> m_mapping;
    Marker m_dragged = Marker::None;
};

// The panel: the view above, the controls below it.
class HistogramPanel : public QWidget {
    Q_OBJECT

public:
    explicit HistogramPanel(QWidget* parent);

    // A new frame: its histogram, and the limits that show it as it is
    // stored (the plain grey ramp). Sets nothing off.
    void setFrame(const Frame* frame, const ValueHistogram& histogram, double low, double high);
    // Shows limits chosen elsewhere (percentages, a new frame) without
    // saying so again.
    void setLimits(double low, double high);
    void setMapping(const QList<QRgb>& colourTable);

    double gamma() const;
    double lowPercent() const;
    double highPercent() const;
    // Gamma back at 1, without saying so (the stretch it was for is gone).
    void resetGamma();
    // A line below the histogram that says what is on screen where the
    // markers alone would mislead; hidden when empty.
    void setNote(const QString& note);
    QString note() const;

    HistogramView* View;
    LimitBox* LowValue;
    LimitBox* HighValue;
    QLabel* Note;
    QPushButton* AutoStretch;
    QDoubleSpinBox* LowPercent;
    QDoubleSpinBox* HighPercent;
    QDoubleSpinBox* Gamma;
    QCheckBox* LogCounts;
    QPushButton* Original;

signals:
    // Limits typed or dragged, in stored values.
    void limitsChosen(double low, double high);
    // "Auto", or a percentage changed: the stretch between these percentiles.
    void percentChosen(double lowPercent, double highPercent);
    void gammaChosen(double gamma);
    void originalChosen();

private:
    void typedLimits();
    void refusedLimit(const QString& typed);
};
