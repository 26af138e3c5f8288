// The numbers behind the viewer's histogram and stretch: the histogram of a
// frame's stored values, percentiles of it, and the colour table of a linear
// stretch with gamma. No widget here.
//
// The display bitmap holds one level (0..255) per pixel and shows it through
// its 256-entry colour table. For an unsigned 8-bit frame a level is the
// stored value itself; for a 16-bit or signed frame the levels are the stored
// range stretched linearly onto 0..255 (Frame::levels). A stretch between two
// stored values therefore writes the colour table only, entry by entry, from
// the stored value each entry stands for: no pixel is ever rewritten.
#pragma once

#include <cstdint>
#include <vector>

#include "colourtable.h"
#include "pdsframe.h"

// The default limits of the automatic stretch: the darkest and brightest
// half per cent of the samples are clipped.
constexpr double kDefaultLowPercent = 0.5;
constexpr double kDefaultHighPercent = 99.5;
// The most bins a histogram has; frames of wider range share bins.
constexpr int kMaxHistogramBins = 4096;

// Counts of the stored values of a frame in bins of equal width.
struct ValueHistogram {
    std::int32_t first = 0;     // the lowest value of bin 0
    std::int32_t binWidth = 1;  // values per bin
    std::vector<std::uint64_t> counts;
    std::uint64_t total = 0;    // samples counted
    std::int32_t minValue = 0;  // smallest and largest stored value
    std::int32_t maxValue = 0;

    // The lowest value of bin i.
    std::int32_t binValue(std::size_t i) const {
        return first + static_cast<std::int32_t>(i) * binWidth;
    }
};

ValueHistogram HistogramOf(const Frame& frame, int maxBins = kMaxHistogramBins);
// The same over the rows the file supplied (Frame::suppliedRows) alone: the
// samples automatic limits are worked out from. Its smallest and largest
// values are those of these rows; total is 0 when no row was supplied.
ValueHistogram SuppliedHistogramOf(const Frame& frame);

// The stored value at or below which `percent` per cent of the samples lie
// (0 gives the smallest value, 100 the largest); bins are read as spread
// evenly over their values.
std::int32_t PercentileValue(const ValueHistogram& histogram, double percent);

// The stored value colour-table entry `level` stands for in this frame, and
// the entry a stored value is shown through.
double ValueOfLevel(const Frame& frame, int level);
int LevelOfValue(const Frame& frame, std::int32_t value);

// The grey levels of a linear stretch: stored values up to `low` black, from
// `high` on white, in between (value - low) / (high - low) raised to
// 1 / gamma. With high not above low, a step at low.
GreyLevels StretchLevels(const Frame& frame, double low, double high, double gamma = 1.0);
