// Synthetic grey images (800 x 800 unless sized) for tests and benchmarks, all deterministic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdsencoder.h"

namespace pdsenc {

// A small, fast, deterministic generator (splitmix64).
class Random {
public:
    explicit Random(std::uint64_t start) : m_state(start) {}
    std::uint64_t next();
    double uniform();   // [0, 1)
    double gaussian();  // mean 0, deviation 1
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t m_state;
};

Image FlatImage(std::uint8_t level);
Image GradientImage();                    // smooth: small differences only
Image NoiseImage(std::uint64_t variant);  // uniform noise: every difference, long codes
Image ExtremeImage();                     // every one of the 511 differences, each many times
// A lit planetary disk with bands, limb darkening and sensor noise on a dark,
// slightly noisy sky: about as compressible as real frames (3 to 4 bits a pixel).
Image PlanetImage(std::uint64_t variant);
// The same scene on a frame of any size.
Image PlanetImageSized(std::uint64_t variant, int width, int height);

// The same kind of scene at 16 bits, as calibrated frames of later volumes
// hold it: 12 bits of signal (a sky near 200, a disk up to about 3,700) with
// read and shot noise, width x height samples, row-major.
std::vector<std::uint16_t> PlanetImage16(std::uint64_t variant, int width = kWidth,
                                         int height = kHeight);

// Label lines such as a data volume carries, for a named product.
std::vector<std::string> SampleLabel(const std::string& productId, int records);

}  // namespace pdsenc
