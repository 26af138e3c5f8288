// The viewer's stretch mode and limits, frame by frame.
#include "stretchstate.h"

void StretchState::setFrame(const Frame& frame, double lowPercent, double highPercent) {
    m_histogram = HistogramOf(frame);
    switch (m_mode) {
        case StretchMode::Off:
            resetLimits(frame);
            break;
        case StretchMode::Limits:
            break;
        case StretchMode::Percent:
            m_low = PercentileValue(m_histogram, lowPercent);
            m_high = PercentileValue(m_histogram, highPercent);
            break;
    }
}

void StretchState::reset(const Frame& frame) {
    m_mode = StretchMode::Off;
    resetLimits(frame);
}

void StretchState::toLimits(double low, double high) {
    m_mode = StretchMode::Limits;
    m_low = low;
    m_high = high;
}

void StretchState::toPercent(double lowPercent, double highPercent) {
    m_mode = StretchMode::Percent;
    m_low = PercentileValue(m_histogram, lowPercent);
    m_high = PercentileValue(m_histogram, highPercent);
}

void StretchState::forGamma() {
    if (m_mode == StretchMode::Off) {
        m_mode = StretchMode::Limits;
    }
}

void StretchState::resetLimits(const Frame& frame) {
    if (frame.hasSamples()) {
        m_low = frame.minValue;
        m_high = frame.maxValue;
    } else {
        m_low = 0;
        m_high = kGreyLevels - 1;
    }
}
