// The viewer's stretch mode and limits, frame by frame.
#include "stretchstate.h"

void StretchState::setFrame(const Frame& frame, double lowPercent, double highPercent) {
    m_histogram = HistogramOf(frame);
    m_supplied = SuppliedHistogramOf(frame);
    m_kind = SampleKind{frame.bits, frame.isSigned};
    m_limitsDropped = false;
    // The change of mode lasts: the percentiles computed below overwrite the typed limits, so
    // going back to a frame of the first kind does not bring them back.
    if (m_mode == StretchMode::Limits && !(m_kind == m_limitsKind)) {
        m_mode = StretchMode::Percent;
        m_limitsDropped = true;
    }
    switch (m_mode) {
        case StretchMode::Off:
            // Limits that turnOff() left in place end here, with the next frame.
            resetLimits(frame);
            break;
        case StretchMode::Limits:
            break;
        case StretchMode::Percent:
            m_low = PercentileValue(m_supplied, lowPercent);
            m_high = PercentileValue(m_supplied, highPercent);
            break;
    }
}

void StretchState::reset(const Frame& frame) {
    m_mode = StretchMode::Off;
    resetLimits(frame);
}

// The order of the limits is not checked here; with high not above low, StretchLevels makes a step
// at low.
void StretchState::toLimits(double low, double high) {
    m_mode = StretchMode::Limits;
    m_limitsKind = m_kind;
    m_low = low;
    m_high = high;
}

// The percentages are not kept, so setFrame() has to be given them again for each frame.
void StretchState::toPercent(double lowPercent, double highPercent) {
    m_mode = StretchMode::Percent;
    m_low = PercentileValue(m_supplied, lowPercent);
    m_high = PercentileValue(m_supplied, highPercent);
}

void StretchState::forGamma() {
    // From Off, the present limits become fixed ones that the next frame of the same kind keeps;
    // in Percent mode they are still worked out anew per frame.
    if (m_mode == StretchMode::Off) {
        m_mode = StretchMode::Limits;
        m_limitsKind = m_kind;
    }
}

void StretchState::resetLimits(const Frame& frame) {
    if (frame.hasSamples()) {
        m_low = frame.minValue;
        m_high = frame.maxValue;
    } else {
        // Without samples, the same limits as a newly made state has.
        m_low = 0;
        m_high = kGreyLevels - 1;
    }
}
