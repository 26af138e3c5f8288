// Colour cycling: the levels of each tick of the straight, high-contrast and
// random cycles.
#include "colourcycler.h"

#include <cstdlib>

namespace {

// The high-contrast window starts here, moves one value a tick, and jumps
// back to the low end after the high end.
constexpr int kSweepStart = 16;
constexpr int kSweepLow = 5;
constexpr int kSweepHigh = 250;

}  // namespace

void ColourCycler::startStraight() {
    FCycleTable = IdentityLevels();
    m_mode = Mode::Rotate;
}

void ColourCycler::startHighContrast() {
    m_sweepPos = kSweepStart;
    m_mode = Mode::Sweep;
}

// The generator is started from the clock once, at start-up; nothing else draws from it.
void ColourCycler::startRandom() {
    for (std::int32_t& level : FCycleTable) {
        level = std::rand() & 0xFF;
    }
    m_mode = Mode::Rotate;
}

const GreyLevels& ColourCycler::tick() {
    switch (m_mode) {
        case Mode::Rotate:
            // Kept modulo 256: only the low 8 bits are shown anyway.
            for (std::int32_t& level : FCycleTable) {
                level = (level + 1) & 0xFF;
            }
            break;
        case Mode::Sweep:
            ++m_sweepPos;
            if (m_sweepPos > kSweepHigh) {
                m_sweepPos = kSweepLow;
            }
            FillSweepLevels(&FCycleTable, m_sweepPos);
            break;
    }
    return FCycleTable;
}
