// Encoding an image with the test encoder and decoding it gives it back exactly.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "decodefixtures.h"
#include "testimages.h"

namespace {

// The image is made by a function, so it is built when its test runs and not when the cases are
// registered.
struct ImageCase {
    const char* name;
    std::function<pdsenc::Image()> make;
};

class RoundTrip : public testing::TestWithParam<ImageCase> {};

TEST_P(RoundTrip, DecodesBackExactly) {
    const pdsenc::Image image = GetParam().make();
    const auto label = pdsenc::SampleLabel(GetParam().name, 25);
    fixtures::Frame frame(0x5A);
    PdsDecoder decoder;
    const auto d = fixtures::DecodeBytes(pdsenc::EncodeFile(image, label), frame, decoder);
    // A mismatch stops the test here, before the label and report are checked.
    ASSERT_EQ(frame.pixels, image.pixels);
    // The decoded label ends every line with CR LF, the last one included, so the expected text is
    // built the same way.
    std::string wantLabel;
    for (const auto& line : label) {
        wantLabel += line + "\r\n";
    }
    EXPECT_EQ(d.label, wantLabel);
    EXPECT_EQ(d.report.lines, 800);
    EXPECT_EQ(d.report.shortLines, 0);
    EXPECT_TRUE(d.report.labelEnded);
}

INSTANTIATE_TEST_SUITE_P(
    Images, RoundTrip,
    testing::Values(ImageCase{"Flat", [] { return pdsenc::FlatImage(137); }},
                    ImageCase{"Black", [] { return pdsenc::FlatImage(0); }},
                    ImageCase{"Gradient", [] { return pdsenc::GradientImage(); }},
                    ImageCase{"Noise", [] { return pdsenc::NoiseImage(11); }},
                    ImageCase{"Extreme", [] { return pdsenc::ExtremeImage(); }},
                    ImageCase{"Planet", [] { return pdsenc::PlanetImage(42); }}),
    [](const testing::TestParamInfo<ImageCase>& info) { return info.param.name; });

TEST(RoundTrip, ExtremeImageUsesAll511Differences) {
    const auto f = pdsenc::DifferenceFrequencies(pdsenc::ExtremeImage());
    // A leaf is the previous pixel minus the next plus 256: leaf 1 is a step from 0 to 255, leaf
    // 511 a step from 255 to 0. Leaf n is counted at index n - 1.
    for (int leaf = 1; leaf <= 511; ++leaf) {
        EXPECT_GT(f[static_cast<std::size_t>(leaf - 1)], 0) << "leaf " << leaf;
    }
}

TEST(RoundTrip, FlatImageHasOneRealDifferenceAndStillTwoLeaves) {
    const auto f = pdsenc::DifferenceFrequencies(pdsenc::FlatImage(9));
    // The first pixel of each line is stored as it is, so 800 pixels give 799 differences.
    EXPECT_EQ(f[255], 800 * 799);  // leaf 256: difference 0
    // With one leaf the root would itself be the leaf and its code would have no bits.
    EXPECT_EQ(pdsenc::CodeBook(f).leafCount(), 2);
}

// Decoders are independent: two of them on two threads, each decoding other
// files over and over, give what one decoder gives alone.
TEST(Decoders, InstancesOnTwoThreadsGiveIdenticalResults) {
    const std::vector<pdsenc::Bytes> files = {
        pdsenc::EncodeFile(pdsenc::PlanetImage(1), {"A"}),
        pdsenc::EncodeFile(pdsenc::NoiseImage(2), {"B"}),
        pdsenc::EncodeFile(pdsenc::ExtremeImage(), {"C"}),
    };
    std::vector<std::vector<std::uint8_t>> expected;
    for (const auto& bytes : files) {
        fixtures::Frame frame(0);
        PdsDecoder decoder;
        fixtures::DecodeBytes(bytes, frame, decoder);
        expected.push_back(frame.pixels);
    }
    // Each thread keeps one decoder for 12 rounds, four per file, so state left from the file
    // before would show. The offset makes the threads take different files in the same round: 0,
    // 1, 2 against 1, 2, 0.
    auto work = [&](int offset, bool& ok) {
        PdsDecoder decoder;
        ok = true;
        for (int round = 0; round < 12; ++round) {
            const std::size_t i = static_cast<std::size_t>(round + offset) % files.size();
            fixtures::Frame frame(0);
            fixtures::DecodeBytes(files[i], frame, decoder);
            // One failed round keeps ok false to the end. File i has the one-line label 'A' + i,
            // so file 2 must give "C" and CR LF.
            ok = ok && frame.pixels == expected[i] &&
                 decoder.LabelText() == std::string(1, char('A' + i)) + "\r\n";
        }
    };
    bool ok1 = false, ok2 = false;
    // std::thread copies its arguments, so the flag needs std::ref; it is read only after the
    // join.
    std::thread t1(work, 0, std::ref(ok1));
    std::thread t2(work, 1, std::ref(ok2));
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

}  // namespace
