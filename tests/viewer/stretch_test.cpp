// The histogram, percentiles and stretch tables behind the viewer's stretch.
#include <gtest/gtest.h>

#include <numeric>

#include "stretch.h"

namespace {

// Checks the path from pixel values to a stretch table on small frames built in memory. One
// builder stores 8-bit values directly as levels and needs a width that divides their count; the
// other makes a single row of 16-bit samples and derives the levels. Histograms of these frames
// feed the percentile checks, while the table checks pass their limits in by hand.
Frame eightBit(const std::vector<std::uint8_t>& values, int width) {
    Frame frame;
    frame.reset(width, static_cast<int>(values.size()) / width);
    frame.levels = values;
    frame.minValue = *std::min_element(values.begin(), values.end());
    frame.maxValue = *std::max_element(values.begin(), values.end());
    return frame;
}

Frame wide(const std::vector<std::int32_t>& values, bool isSigned) {
    Frame frame;
    frame.reset(static_cast<int>(values.size()), 1);
    frame.bits = 16;
    frame.isSigned = isSigned;
    for (const std::int32_t v : values) {
        // The cast keeps the low 16 bits, so -2000 is stored as 63536 and only isSigned tells how
        // to read it back.
        frame.samples.push_back(static_cast<std::uint16_t>(v));
    }
    frame.minValue = *std::min_element(values.begin(), values.end());
    frame.maxValue = *std::max_element(values.begin(), values.end());
    StretchToLevels(frame);
    return frame;
}

TEST(Histogram, EightBitFramesCountEachValue) {
    const Frame frame = eightBit({0, 0, 7, 255, 7, 7}, 3);
    const ValueHistogram h = HistogramOf(frame);
    ASSERT_EQ(h.counts.size(), 256u);
    EXPECT_EQ(h.binWidth, 1);
    EXPECT_EQ(h.counts[0], 2u);
    EXPECT_EQ(h.counts[7], 3u);
    EXPECT_EQ(h.counts[255], 1u);
    EXPECT_EQ(h.total, 6u);
}

TEST(Histogram, WideRangesShareBinsAndCountEverySample) {
    std::vector<std::int32_t> values;
    for (std::int32_t v = -2000; v <= 30000; v += 7) {
        values.push_back(v);
    }
    // Steps of 7 from -2000 end at 29997, so 30000 is added to make the range exactly 32001
    // values.
    values.push_back(30000);
    const Frame frame = wide(values, true);
    const ValueHistogram h = HistogramOf(frame);
    EXPECT_EQ(h.first, -2000);
    // 32001 / 4096 is about 7.8, rounded up to a whole width of 8.
    EXPECT_EQ(h.binWidth, 8);  // 32001 values in at most 4096 bins
    EXPECT_LE(h.counts.size(), std::size_t(kMaxHistogramBins));
    EXPECT_EQ(std::accumulate(h.counts.begin(), h.counts.end(), std::uint64_t{0}), values.size());
    EXPECT_EQ(h.counts.back(), 1u);  // 29998 and 30000 share the last bin
}

TEST(Percentile, LimitsOfARampAndItsEnds) {
    std::vector<std::int32_t> ramp(1000);
    std::iota(ramp.begin(), ramp.end(), 0);
    const ValueHistogram h = HistogramOf(wide(ramp, false));
    EXPECT_EQ(PercentileValue(h, 0), 0);
    EXPECT_EQ(PercentileValue(h, 100), 999);
    EXPECT_EQ(PercentileValue(h, kDefaultLowPercent), 4);
    // Half of 1000 samples is reached at the 500th smallest, which is 499 because the ramp starts
    // at 0.
    EXPECT_EQ(PercentileValue(h, 50), 499);
    EXPECT_EQ(PercentileValue(h, kDefaultHighPercent), 994);

    // A frame of one value: every percentile is that value.
    const ValueHistogram flat = HistogramOf(eightBit(std::vector<std::uint8_t>(100, 42), 10));
    EXPECT_EQ(PercentileValue(flat, kDefaultLowPercent), 42);
    EXPECT_EQ(PercentileValue(flat, kDefaultHighPercent), 42);
}

TEST(StretchTable, EightBitTableBetweenTwoValues) {
    const Frame frame = eightBit({0, 255}, 2);
    const GreyLevels linear = StretchLevels(frame, 50, 150);
    EXPECT_EQ(linear[0], 0);
    EXPECT_EQ(linear[50], 0);
    // (100 - 50) / (150 - 50) is a half, and 127.5 rounds up to 128.
    EXPECT_EQ(linear[100], 128);
    EXPECT_EQ(linear[150], 255);
    EXPECT_EQ(linear[255], 255);
    for (int i = 1; i < 256; ++i) {
        EXPECT_GE(linear[i], linear[i - 1]) << i;
    }
    const GreyLevels bright = StretchLevels(frame, 50, 150, 2.0);
    EXPECT_EQ(bright[100], 180);  // the square root of a half
    // A step where the limits meet.
    const GreyLevels step = StretchLevels(frame, 90, 90);
    // Equal limits leave no span to interpolate over: entries below the limit are black, the limit
    // itself is already white.
    EXPECT_EQ(step[89], 0);
    EXPECT_EQ(step[90], 255);
}

TEST(StretchTable, WideFramesMapEntriesThroughTheirRange) {
    const Frame frame = wide({-1000, 0, 1000, 3000}, true);
    EXPECT_DOUBLE_EQ(ValueOfLevel(frame, 0), -1000);
    EXPECT_DOUBLE_EQ(ValueOfLevel(frame, 255), 3000);
    // One level spans 4000 / 255, about 15.7 values, so rounding to a whole value moves it far
    // less than half a level and the round trip is exact.
    for (int level = 0; level < 256; ++level) {
        EXPECT_EQ(
            LevelOfValue(frame, static_cast<std::int32_t>(std::lround(ValueOfLevel(frame, level)))),
            level);
    }
    // The stretch from 0 to 1000 shows -1000 black, 3000 white; an entry
    // stands for about 16 values, so 0 and 1000 come within a level of the ends.
    const GreyLevels levels = StretchLevels(frame, 0, 1000);
    EXPECT_EQ(levels[static_cast<std::size_t>(LevelOfValue(frame, -1000))], 0);
    EXPECT_LE(levels[static_cast<std::size_t>(LevelOfValue(frame, 0))], 1);
    EXPECT_GE(levels[static_cast<std::size_t>(LevelOfValue(frame, 1000))], 254);
    EXPECT_EQ(levels[static_cast<std::size_t>(LevelOfValue(frame, 3000))], 255);
    // 500 falls on entry 96, which stands for about 505.9 and so shows as 129, hence the
    // tolerance.
    EXPECT_NEAR(levels[static_cast<std::size_t>(LevelOfValue(frame, 500))], 128, 2);
}

}  // namespace
