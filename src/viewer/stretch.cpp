// Histograms, percentiles and stretch tables of frames.
#include "stretch.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTopLevel = kGreyLevels - 1;

// Value sets how the 16 stored bits are read: 0xFFFF counts as -1 through int16_t and as 65535
// through uint16_t. Nothing is bounds-checked, so n must not exceed the sample count and the bins
// of h must already cover each value.
template <typename Value>
void countValues(const ValueHistogram& h, const std::vector<std::uint16_t>& samples,
                 std::vector<std::uint64_t>* counts, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t v = static_cast<Value>(samples[i]);
        ++(*counts)[static_cast<std::size_t>((v - h.first) / h.binWidth)];
    }
}

template <typename Value>
void countValues(const ValueHistogram& h, const std::vector<std::uint16_t>& samples,
                 std::vector<std::uint64_t>* counts) {
    countValues<Value>(h, samples, counts, samples.size());
}

// The smallest and largest of the first n stored values.
template <typename Value>
void rangeOfSamples(const std::vector<std::uint16_t>& samples, std::size_t n, std::int32_t* lo,
                    std::int32_t* hi) {
    *lo = static_cast<Value>(samples[0]);
    *hi = *lo;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t v = static_cast<Value>(samples[i]);
        *lo = std::min(*lo, v);
        *hi = std::max(*hi, v);
    }
}

}  // namespace

ValueHistogram HistogramOf(const Frame& frame, int maxBins) {
    ValueHistogram h;
    if (frame.levels.empty()) {
        return h;
    }
    h.minValue = frame.minValue;
    h.maxValue = frame.maxValue;
    // One level per pixel, so this is the pixel count that percentiles are taken of.
    h.total = frame.levels.size();
    if (!frame.hasSamples()) {
        // Every value of an 8-bit frame has a bin of its own.
        h.first = 0;
        // maxBins is not applied here; the byte itself is the index.
        h.counts.assign(kGreyLevels, 0);
        for (const std::uint8_t v : frame.levels) {
            ++h.counts[v];
        }
        return h;
    }
    // Widened to 64 bits before subtracting, so that extreme limits cannot overflow.
    const std::int64_t span = static_cast<std::int64_t>(frame.maxValue) - frame.minValue + 1;
    h.first = frame.minValue;
    // Rounded up so that the bins never outnumber maxBins, which must be above zero: a span of
    // 1000 with 256 bins gives width 4 and 250 bins. A width below 1 would break the division in
    // countValues.
    h.binWidth =
        static_cast<std::int32_t>(std::max<std::int64_t>(1, (span + maxBins - 1) / maxBins));
    h.counts.assign(static_cast<std::size_t>((span + h.binWidth - 1) / h.binWidth), 0);
    if (frame.isSigned) {
        countValues<std::int16_t>(h, frame.samples, &h.counts);
    } else {
        countValues<std::uint16_t>(h, frame.samples, &h.counts);
    }
    return h;
}

// Counts only the first suppliedRows rows, but keeps the bin layout of the whole frame, so both
// histograms share one value axis.
ValueHistogram SuppliedHistogramOf(const Frame& frame) {
    if (frame.suppliedRows >= frame.height) {
        return HistogramOf(frame);
    }
    ValueHistogram h = HistogramOf(frame);
    std::fill(h.counts.begin(), h.counts.end(), 0);
    // A negative row count is taken as none, and the product is formed in size_t rather than int.
    const std::size_t n = static_cast<std::size_t>(std::max(0, frame.suppliedRows)) *
                          static_cast<std::size_t>(frame.width);
    h.total = n;
    // Leaving here also protects rangeOfSamples, which reads sample 0 unconditionally.
    if (n == 0 || h.counts.empty()) {
        h.minValue = h.maxValue = 0;
        return h;
    }
    if (!frame.hasSamples()) {
        for (std::size_t i = 0; i < n; ++i) {
            ++h.counts[frame.levels[i]];
        }
        // Bins are single values starting at 0, so the outermost filled bins are the extremes.
        // With n above zero both searches succeed.
        const auto first =
            std::find_if(h.counts.begin(), h.counts.end(), [](std::uint64_t c) { return c > 0; });
        const auto last =
            std::find_if(h.counts.rbegin(), h.counts.rend(), [](std::uint64_t c) { return c > 0; });
        h.minValue = static_cast<std::int32_t>(first - h.counts.begin());
        // The distance from a reverse iterator to rend() is its index plus one, hence the -1.
        h.maxValue = static_cast<std::int32_t>(h.counts.rend() - last) - 1;
    } else if (frame.isSigned) {
        countValues<std::int16_t>(h, frame.samples, &h.counts, n);
        // Taken from the samples, since a bin may span several values and would give only a rough
        // limit.
        rangeOfSamples<std::int16_t>(frame.samples, n, &h.minValue, &h.maxValue);
    } else {
        countValues<std::uint16_t>(h, frame.samples, &h.counts, n);
        rangeOfSamples<std::uint16_t>(frame.samples, n, &h.minValue, &h.maxValue);
    }
    return h;
}

// Walks the bins until the running count reaches the wanted share of the samples, then
// interpolates inside that bin.
std::int32_t PercentileValue(const ValueHistogram& h, double percent) {
    if (h.total == 0 || h.counts.empty()) {
        return 0;
    }
    if (percent <= 0) {
        return h.minValue;
    }
    if (percent >= 100) {
        return h.maxValue;
    }
    const double wanted = percent / 100.0 * static_cast<double>(h.total);
    double below = 0;
    for (std::size_t i = 0; i < h.counts.size(); ++i) {
        const double here = static_cast<double>(h.counts[i]);
        // Empty bins are passed over, which also keeps the division below from dividing by zero.
        if (here > 0 && below + here >= wanted) {
            const double within = (wanted - below) / here;
            // Samples are assumed evenly spread over the bin: with binValue 100, width 4, 10
            // samples here, 20 below and 25 wanted, within is 0.5 and the result is floor(100 +
            // 1.5 + 0.5) = 102.
            const auto value = static_cast<std::int32_t>(
                std::floor(h.binValue(i) + within * (h.binWidth - 1) + 0.5));
            // The outer bins can reach past the values really present, so the result is held to
            // them.
            return std::clamp(value, h.minValue, h.maxValue);
        }
        below += here;
    }
    // Reached only if no bin met the target, for instance through rounding in the sums.
    return h.maxValue;
}

double ValueOfLevel(const Frame& frame, int level) {
    if (!frame.hasSamples()) {
        return level;
    }
    return frame.minValue + static_cast<double>(level) *
                                (static_cast<double>(frame.maxValue) - frame.minValue) / kTopLevel;
}

// Inverse of ValueOfLevel up to rounding: for a frame of 100 to 610, level 1 stands for 102, while
// 101 gives floor(0.5 + 0.5) = 1.
int LevelOfValue(const Frame& frame, std::int32_t value) {
    if (!frame.hasSamples()) {
        return std::clamp(value, 0, kTopLevel);
    }
    const double span = static_cast<double>(frame.maxValue) - frame.minValue;
    // A frame of one single value has no span to divide by.
    if (span <= 0) {
        return 0;
    }
    const double level = std::floor((value - frame.minValue) * kTopLevel / span + 0.5);
    return static_cast<int>(std::clamp(level, 0.0, static_cast<double>(kTopLevel)));
}

// Builds the table by level, not by stored value: each level is turned back into the value it
// stands for and placed between low and high. With limits 0 and 255 and gamma 2 on an 8-bit frame,
// level 64 becomes 128. A gamma of zero or less acts as 1.
GreyLevels StretchLevels(const Frame& frame, double low, double high, double gamma) {
    GreyLevels levels{};
    const double exponent = gamma > 0 ? 1.0 / gamma : 1.0;
    for (int entry = 0; entry < kGreyLevels; ++entry) {
        const double value = ValueOfLevel(frame, entry);
        double t = 0;
        if (high > low) {
            t = std::clamp((value - low) / (high - low), 0.0, 1.0);
        } else {
            // Equal or reversed limits make a threshold at low, which itself shows white, and
            // avoid a zero divisor.
            t = value >= low ? 1.0 : 0.0;
        }
        levels[static_cast<std::size_t>(entry)] =
            static_cast<std::int32_t>(std::floor(std::pow(t, exponent) * kTopLevel + 0.5));
    }
    return levels;
}
