// The viewer's stretch: whether one is on, its limits in stored values, and
// the histogram of the frame shown they are worked out from. No widget here:
// the form shows the limits on the histogram panel and applies the levels.
#pragma once

#include "pdsframe.h"
#include "stretch.h"

// Off: the colours are those of the palette tools. Limits: between two
// stored values set by hand. Percent: between two percentiles of the samples.
enum class StretchMode { Off, Limits, Percent };

class StretchState {
public:
    StretchMode mode() const { return m_mode; }
    double low() const { return m_low; }
    double high() const { return m_high; }
    const ValueHistogram& histogram() const { return m_histogram; }

    // A new frame: its histogram, and the limits for it. The mode stays; off,
    // the limits show the frame as stored; by percentiles, they are the
    // percentiles given of this frame; limits by hand stay as they are.
    void setFrame(const Frame& frame, double lowPercent, double highPercent);

    // The palette tools' colours: no stretch (the limits stay).
    void turnOff() { m_mode = StretchMode::Off; }
    // Off, and the limits back at those that show the frame as stored: the
    // whole range of an unsigned 8-bit frame, the stored range of any other.
    void reset(const Frame& frame);
    void toLimits(double low, double high);
    void toPercent(double lowPercent, double highPercent);
    // A gamma applies to the stretch on, or to one between the present limits.
    void forGamma();

private:
    void resetLimits(const Frame& frame);

    StretchMode m_mode = StretchMode::Off;
    double m_low = 0;
    double m_high = kGreyLevels - 1;
    ValueHistogram m_histogram;
};
