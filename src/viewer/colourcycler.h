// Colour cycling: the grey levels the viewer shows at each tick of its
// cycling timer, for the straight, high-contrast and random cycles. No
// widget and no timer here: the form owns the timer and applies the levels.
#pragma once

#include "colourtable.h"

#include <cstdint>

class ColourCycler {
public:
    // The identity ramp, rotated one level a tick.
    void startStraight();
    // A narrow window of contrast swept along the levels, one value a tick.
    void startHighContrast();
    // Random levels, rotated one level a tick. Draws from std::rand.
    void startRandom();

    // Advances one tick; the levels to show now.
    const GreyLevels& tick();

private:
    // What a tick does.
    enum class Mode : std::uint8_t { Rotate, Sweep };

    GreyLevels FCycleTable{};
    std::int32_t m_sweepPos = 0;
    Mode m_mode = Mode::Rotate;
};
