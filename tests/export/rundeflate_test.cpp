// The run-and-Huffman zlib writer: zlib's own inflate reads back every kind of
// input exactly (runs at the match threshold and beyond, skewed histograms
// that need length-limited codes, block boundaries anywhere).
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "exporttesting.h"
#include "rundeflate.h"
#include "testimages.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct StreamCase {
    const char* name;
    std::function<Bytes()> make;
    std::size_t blockBytes;
};

void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

Bytes noise(std::size_t n, std::uint64_t seed) {
    pdsenc::Random rng(seed);
    Bytes b(n);
    for (auto& v : b) {
        v = static_cast<std::uint8_t>(rng.next() >> 56);
    }
    return b;
}

// Runs of every length from 1 to 300 of changing values, so that runs just
// below, at and above the match threshold, and longer than the longest match
// (258), all occur.
Bytes runsOfEveryLength() {
    Bytes b;
    for (int length = 1; length <= 300; ++length) {
        b.insert(b.end(), static_cast<std::size_t>(length), static_cast<std::uint8_t>(length * 7));
    }
    return b;
}

// Symbol k appears Fibonacci(k) times, scattered: the best code for such a
// histogram is far deeper than deflate's 15 bits.
Bytes fibonacciHistogram() {
    Bytes b;
    std::uint32_t f0 = 1, f1 = 1;
    for (int symbol = 0; symbol < 27; ++symbol) {
        b.insert(b.end(), f0, static_cast<std::uint8_t>(symbol * 9 + 1));
        const std::uint32_t next = f0 + f1;
        f0 = f1;
        f1 = next;
    }
    pdsenc::Random rng(5);
    for (std::size_t i = b.size() - 1; i > 0; --i) {
        std::swap(b[i], b[static_cast<std::size_t>(rng.next() % (i + 1))]);
    }
    return b;
}

// Every byte value, each once, then each a second time: 256 literals of equal weight.
Bytes everyByteTwice() {
    Bytes b;
    for (int round = 0; round < 2; ++round) {
        for (int v = 0; v < 256; ++v) {
            b.push_back(static_cast<std::uint8_t>(v));
        }
    }
    return b;
}

Bytes planetRows() {
    const pdsenc::Image image = pdsenc::PlanetImage(3);
    return image.pixels;
}

class RunDeflateStream : public testing::TestWithParam<StreamCase> {};

TEST_P(RunDeflateStream, ZlibInflatesItBackExactly) {
    const Bytes input = GetParam().make();
    const std::size_t blockBytes = GetParam().blockBytes;
    Bytes stream(pdsexport::RunDeflateBound(input.size(), blockBytes));
    const std::size_t size =
        pdsexport::RunDeflate(input.data(), input.size(), stream.data(), blockBytes);
    ASSERT_LE(size, stream.size());
    stream.resize(size);

    std::string error;
    const Bytes back = exporttest::Inflate(stream, input.size(), &error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_TRUE(back == input) << "inflated " << back.size() << " bytes of " << input.size();
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RunDeflateStream,
    testing::Values(StreamCase{"Empty", [] { return Bytes{}; }, pdsexport::kRunBlockBytes},
                    StreamCase{"OneByte", [] { return Bytes{42}; }, pdsexport::kRunBlockBytes},
                    StreamCase{"OneValueOnly", [] { return Bytes(100000, 0); },
                               pdsexport::kRunBlockBytes},
                    StreamCase{"TwoValues",
                               [] {
                                   return Bytes{0, 255};
                               },
                               pdsexport::kRunBlockBytes},
                    StreamCase{"RunsOfEveryLength", runsOfEveryLength, pdsexport::kRunBlockBytes},
                    StreamCase{"RunsAcrossTinyBlocks", runsOfEveryLength, 7},
                    StreamCase{"NoiseInOneByteBlocks", [] { return noise(300, 1); }, 1},
                    StreamCase{"Noise", [] { return noise(200000, 2); }, pdsexport::kRunBlockBytes},
                    StreamCase{"NoiseOneBlock", [] { return noise(200000, 3); }, 1 << 20},
                    StreamCase{"DeepHistogram", fibonacciHistogram, 1 << 20},
                    StreamCase{"DeepHistogramSmallBlocks", fibonacciHistogram, 4096},
                    StreamCase{"EveryByteValue", everyByteTwice, pdsexport::kRunBlockBytes},
                    StreamCase{"PlanetFrame", planetRows, pdsexport::kRunBlockBytes}),
    [](const testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

// Runs are what make flat areas small: a megabyte of one value must not cost
// a bit per byte, as a literal-only code would.
TEST(RunDeflate, CodesLongRunsAsMatches) {
    const Bytes flat(1 << 20, 7);
    Bytes stream(pdsexport::RunDeflateBound(flat.size()));
    const std::size_t size = pdsexport::RunDeflate(flat.data(), flat.size(), stream.data());
    EXPECT_LT(size, flat.size() / 100);
}

}  // namespace
