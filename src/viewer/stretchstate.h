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
    // percentiles given of this frame (of the rows the file supplied); limits
    // by hand stay as they are between frames of the same kind of samples
    // (bits and sign), and give way to percentiles otherwise
    // (limitsDropped() then tells).
    void setFrame(const Frame& frame, double lowPercent, double highPercent);

    // Whether the last setFrame dropped limits typed for another kind of frame.
    bool limitsDropped() const { return m_limitsDropped; }
    // Automatic limits of a flat frame: the supplied samples have one value
    // (or there are none), and no stretch can show them; the frame is shown
    // as stored.
    bool flat() const {
        return m_mode == StretchMode::Percent && m_low >= m_high &&
               (m_supplied.total == 0 || m_supplied.minValue == m_supplied.maxValue);
    }
    // The rows the automatic limits come from have no sample at all.
    bool nothingSupplied() const { return m_supplied.total == 0; }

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

    // A kind of samples: bits, and signed or not.
    struct SampleKind {
        int bits = 8;
        bool isSigned = false;
        bool operator==(const SampleKind& o) const {
            return bits == o.bits && isSigned == o.isSigned;
        }
    };

    StretchMode m_mode = StretchMode::Off;
    double m_low = 0;
    double m_high = kGreyLevels - 1;
    ValueHistogram m_histogram;
    ValueHistogram m_supplied;  // of the rows the file supplied
    SampleKind m_kind;          // of the frame shown
    SampleKind m_limitsKind;    // of the frame the limits were typed for
    bool m_limitsDropped = false;
};
