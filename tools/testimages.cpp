// Synthetic test images.
#include "testimages.h"

#include <algorithm>
#include <cmath>

namespace pdsenc {
namespace {

// Builds deterministic grey frames, 16-bit sample arrays and label lines. Each noisy generator
// seeds its own local Random with the variant and draws from it in a fixed order, so equal
// arguments give equal pixels and calls share no state. Adding, dropping or moving a draw changes
// the values that follow it in that image. The planet scenes are computed in floating point, then
// rounded and clamped before the narrowing cast.
constexpr double kPi = 3.14159265358979323846;

std::uint8_t clampLevel(double v) {
    // The clamp must come before the cast, which alone would wrap 256 to 0. The L suffixes match
    // the long from lround, as std::clamp needs a single type.
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

std::uint64_t Random::next() {
    // The unsigned sum wraps modulo 2^64, so any start works, 0 included. As the increment is odd,
    // the state takes all 2^64 values before it repeats.
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double Random::uniform() {
    return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

double Random::gaussian() {
    // Box-Muller: two uniform draws make one normal value. The floor replaces only an exact 0,
    // whose logarithm would be infinite; the next possible draw is already 2^-53.
    const double u1 = std::max(uniform(), 1e-300);
    const double u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
}

Image FlatImage(std::uint8_t level) {
    Image image;
    std::fill(image.pixels.begin(), image.pixels.end(), level);
    return image;
}

Image GradientImage() {
    Image image;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // At 800 x 800 the far corner gives 1598 * 255 / 1598 = 255. A step right or down adds
            // 0 or 1: x + y = 6 gives 0 and 7 gives 1.
            image.at(x, y) =
                static_cast<std::uint8_t>((x + y) * 255 / (image.width + image.height - 2));
        }
    }
    return image;
}

Image NoiseImage(std::uint64_t variant) {
    Random rng(variant);
    Image image;
    for (std::uint8_t& p : image.pixels) {
        p = static_cast<std::uint8_t>(rng.next() >> 56);
    }
    return image;
}

Image ExtremeImage() {
    // Row y swings between 0 and a step k that changes with the row, so the
    // differences +k and -k of every k from 1 to 255 occur, with runs of equal
    // pixels for the difference 0.
    Image image;
    for (int y = 0; y < image.height; ++y) {
        const int k = y % 255 + 1;
        for (int x = 0; x < image.width; ++x) {
            const int phase = x % 5;
            image.at(x, y) = static_cast<std::uint8_t>(phase == 1 || phase == 3 ? k : 0);
        }
    }
    return image;
}

Image PlanetImage(std::uint64_t variant) {
    return PlanetImageSized(variant, kWidth, kHeight);
}

Image PlanetImageSized(std::uint64_t variant, int width, int height) {
    Random rng(variant);
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    // The 800 x 800 frame: a disk of radius 300 near the centre; other sizes
    // scale it by their shorter side.
    const double scale = std::min(width, height) / 800.0;
    const double cx = width / 2.0 + rng.uniform() * 40.0 * scale - 20.0 * scale;
    const double cy = height / 2.0 + rng.uniform() * 40.0 * scale - 20.0 * scale;
    const double radius = 300.0 * scale;
    const double bandPhase = rng.uniform() * 2.0 * kPi;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const double dx = (x - cx) / radius;
            const double dy = (y - cy) / radius;
            const double r2 = dx * dx + dy * dy;
            // Drawn for disk pixels too, where the value is then replaced, so a disk pixel
            // consumes two gaussians and a sky pixel one.
            double level = 6.0 + rng.gaussian() * 1.2;  // sky: dark with read noise
            if (r2 < 1.0) {
                const double mu = std::sqrt(1.0 - r2);  // limb darkening
                const double bands = 0.75 + 0.25 * std::sin(dy * 14.0 + bandPhase) +
                                     0.05 * std::sin(dy * 47.0 + dx * 3.0);
                // bands stays within 0.45 to 1.05 and mu within 0 to 1, so before noise the disk
                // lies between 51.5 and 230, clear of both the sky and the clamp.
                level = 20.0 + 200.0 * bands * (0.35 + 0.65 * mu) + rng.gaussian() * 2.3;
            }
            image.at(x, y) = clampLevel(level);
        }
    }
    return image;
}

std::vector<std::uint16_t> PlanetImage16(std::uint64_t variant, int width, int height) {
    Random rng(variant);
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(width) *
                                       static_cast<std::size_t>(height));
    // The first three draws match those of PlanetImageSized, so at 800 x 800 a variant gives the
    // same centre and bands in both. Here the shift is not scaled with the frame.
    const double cx = width / 2.0 + rng.uniform() * 40.0 - 20.0;
    const double cy = height / 2.0 + rng.uniform() * 40.0 - 20.0;
    const double radius = 0.375 * std::min(width, height);
    const double bandPhase = rng.uniform() * 2.0 * kPi;
    constexpr double kSky = 200.0;
    // Its square is added to the noiseless level to give the variance, so the deviation is about
    // 14.7 at the sky's 200 and 61 at 3,700.
    constexpr double kReadNoise = 4.0;
    constexpr double kGain = 3500.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = (x - cx) / radius;
            const double dy = (y - cy) / radius;
            const double r2 = dx * dx + dy * dy;
            double level = kSky;
            if (r2 < 1.0) {
                const double mu = std::sqrt(1.0 - r2);
                const double bands = 0.75 + 0.25 * std::sin(dy * 14.0 + bandPhase) +
                                     0.05 * std::sin(dy * 47.0 + dx * 3.0);
                level += kGain * bands * (0.35 + 0.65 * mu);
            }
            // Shot noise grows with the signal; read noise is everywhere.
            level += rng.gaussian() * std::sqrt(kReadNoise * kReadNoise + level);
            samples[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x] =
                static_cast<std::uint16_t>(std::clamp(std::lround(level), 0L, 65535L));
        }
    }
    return samples;
}

std::vector<std::string> SampleLabel(const std::string& productId, int records) {
    std::vector<std::string> label = {
        "PDS_VERSION_ID = PDS3",
        "RECORD_TYPE = VARIABLE_LENGTH",
        "PRODUCT_ID = \"" + productId + "\"",
        "SOURCE = \"ORN SYNTHETIC TEST IMAGE\"",
        "IMAGE_TIME = 2026-03-14T10:00:00Z",
        "TARGET_NAME = TEST_PLANET",
        "EXPOSURE_DURATION = 0.5000 <SECOND>",
        "OBJECT = IMAGE",
        "  LINES = 800",
        "  LINE_SAMPLES = 800",
        "  SAMPLE_BITS = 8",
        "  ENCODING_TYPE = HUFFMAN_FIRST_DIFFERENCE",
        "END_OBJECT = IMAGE",
    };
    // There are 13 fixed lines, so 15 records add NOTE_13 and NOTE_14.
    for (int i = static_cast<int>(label.size()); i < records; ++i) {
        label.push_back("NOTE_" + std::to_string(i) + " = \"calibration record " +
                        std::to_string(i) + "\"");
    }
    // Cuts the fixed lines when fewer are wanted: 5 keeps the first five, without the image
    // object. Zero or a negative count gives an empty label.
    label.resize(static_cast<std::size_t>(std::max(records, 0)));
    return label;
}

}  // namespace pdsenc
