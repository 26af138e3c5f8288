// The line decoder: first pixel, then one code per further pixel.
#include <gtest/gtest.h>

#include <random>

#include "decodefixtures.h"

namespace {

// Rows are prefilled with this byte and compared in full, so a stray write shows up even past the
// last expected pixel. A decoded pixel may also be 0xAA, so a match on this value alone does not
// prove that a byte was skipped.
constexpr std::uint8_t kUntouched = 0xAA;

// A decoder holding the three-leaf tree: codes 1 (0), 00 (-1), 01 (+1).
class ThreeLeafTree : public testing::Test {
protected:
    // The table bytes sit in a member declared before the decoder, so they outlive it, whereas a
    // local buffer would be gone once SetUp returns.
    void SetUp() override {
        m_table = fixtures::TableBytes(fixtures::ThreeLeafFrequencies());
        m_decoder.build_decoder(m_table.data());
    }
    void TearDown() override {
        std::int32_t count = 0;
        m_decoder.release_tree(count);
    }
    // Extends the expected pixels with the sentinel to a full row. The default of 16 must equal
    // the row size used by the caller, since vectors of unequal length never compare equal; a
    // longer pixel list would be cut off by the resize.
    static std::vector<std::uint8_t> padded(std::vector<std::uint8_t> pixels, int rowSize = 16) {
        pixels.resize(static_cast<std::size_t>(rowSize), kUntouched);
        return pixels;
    }

    std::vector<std::uint8_t> m_table;
    PdsDecoder m_decoder;
};

struct LineCase {
    std::vector<std::uint8_t> input;
    // Row limit in pixels, with the first pixel counted: 3 leaves room for two decoded codes.
    std::int32_t capacity;
    std::vector<std::uint8_t> output;
};

TEST_F(ThreeLeafTree, WorkedLines) {
    const LineCase cases[] = {
        {{0x64, 0xB4}, 800, {100, 100, 101, 101, 102, 101}},
        // a lone 0 at the end completes no code
        {{0x64, 0xB6}, 800, {100, 100, 101, 101, 102, 102}},
        // the row is full after three pixels
        {{0x64, 0xB4}, 3, {100, 100, 101}},
        {{0x00, 0x00}, 800, {0, 255, 254, 253, 252}},
        {{0xFF, 0x7F}, 800, {255, 0, 0, 0, 0, 0, 0, 0}},
        // one byte: the first pixel alone
        {{0x37}, 800, {0x37}},
        // capacity 1: the first pixel alone however long the input
        {{0x37, 0xFF, 0xFF, 0xFF}, 1, {0x37}},
        // codes run on from one byte into the next: 1 00 00 00 0|1 00 00 00 0
        {{0x10, 0x80, 0x80}, 800, {0x10, 0x10, 0x0F, 0x0E, 0x0D, 0x0E, 0x0D, 0x0C, 0x0B}},
    };
    for (const LineCase& c : cases) {
        const int rowSize = 16;
        std::vector<std::uint8_t> row(rowSize, kUntouched);
        // The count covers the whole input, the first pixel's byte included, so {0x64, 0xB4}
        // passes 2 although only one byte holds codes.
        const auto count = static_cast<std::int32_t>(c.input.size());
        m_decoder.decode_line(c.input.data(), row.data(), count, c.capacity);
        EXPECT_EQ(row, padded(c.output))
            << "first byte " << int(c.input[0]) << " capacity " << c.capacity;
    }
}

TEST_F(ThreeLeafTree, NeverWritesPastCapacityEvenWithinOneByte) {
    // 0xFF holds eight codes "1"; a capacity of 4 must stop after three of them.
    std::vector<std::uint8_t> row(4 + 8, kUntouched);
    const std::uint8_t input[] = {9, 0xFF, 0xFF};
    const std::int32_t count = 3;
    const std::int32_t capacity = 4;
    m_decoder.decode_line(input, row.data(), count, capacity);
    EXPECT_EQ(row,
              (std::vector<std::uint8_t>{9, 9, 9, 9, kUntouched, kUntouched, kUntouched, kUntouched,
                                         kUntouched, kUntouched, kUntouched, kUntouched}));
}

TEST(LineDecoder, TreeWithFewerThanTwoLeavesWritesOnlyTheFirstPixel) {
    for (bool singleLeaf : {false, true}) {
        pdsenc::Frequencies f{};
        // The two passes cover a table with no used entry and one with a single used entry;
        // neither gives a root with two branches to follow.
        if (singleLeaf) {
            f[255] = 40;
        }
        PdsDecoder decoder;
        const auto table = fixtures::TableBytes(f);
        decoder.build_decoder(table.data());
        std::vector<std::uint8_t> row(8, kUntouched);
        // The bytes after 42 contain both 0 and 1 bits, so a step down either branch would be
        // exercised if the decoder tried to walk.
        const std::uint8_t input[] = {42, 0x00, 0xFF, 0x55};
        const std::int32_t count = 4;
        const std::int32_t capacity = 8;
        decoder.decode_line(input, row.data(), count, capacity);
        EXPECT_EQ(row[0], 42);
        for (std::size_t i = 1; i < row.size(); ++i) {
            EXPECT_EQ(row[i], kUntouched) << "singleLeaf " << singleLeaf << " byte " << i;
        }
        std::int32_t released = 0;
        decoder.release_tree(released);
    }
}

TEST(LineDecoder, LeavesWrapModulo256AndLeafNPlus256ActsAsLeafN) {
    // Leaf 257 (-1, the rarer: code 0) and leaf 1 (+255, code 1) step alike.
    pdsenc::Frequencies f{};
    f[256] = 1;  // leaf 257: -1
    f[0] = 2;    // leaf 1: +255, the same pixel step as -1
    PdsDecoder decoder;
    const auto table = fixtures::TableBytes(f);
    decoder.build_decoder(table.data());
    std::vector<std::uint8_t> row(6, kUntouched);
    // The byte offers eight one-bit codes, but capacity 6 leaves room for five after the first
    // pixel. Both leaves lower the pixel by 1 modulo 256, giving 1, 0, 255, 254, 253, 252.
    const std::uint8_t input[] = {1, 0x50};  // 0 1 0 1 0 0 0 0
    const std::int32_t count = 2;
    const std::int32_t capacity = 6;
    decoder.decode_line(input, row.data(), count, capacity);
    EXPECT_EQ(row, (std::vector<std::uint8_t>{1, 0, 255, 254, 253, 252}));
    std::int32_t released = 0;
    decoder.release_tree(released);
}

// The straightforward walk the format describes: follow `zero`/`one` per bit,
// and on a leaf stop when the row is full, else write and go back to the root.
struct Reference {
    std::vector<std::uint8_t> row;
    // Pixels stored, counting the first one, so it is at least 1.
    int written;
};
// Needs a non-empty input, a capacity of at least 1 and a rowSize no smaller than the capacity.
// The full-row test is an equality and the count starts at 1, so a capacity of 0 would never stop
// the walk.
Reference referenceDecode(const std::vector<std::uint8_t>& in, int capacity, const huff_node* root,
                          int rowSize) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(rowSize), kUntouched);
    out[0] = in[0];
    // With no root, or a root that is itself a leaf, there is no branch for a bit to select, so
    // the walk ends before touching a child pointer.
    if (root == nullptr || root->value != kInteriorValue) {
        return {out, 1};
    }
    std::uint8_t pixel = in[0];
    int written = 1;
    // Declared outside both loops so that a code begun in one byte continues in the next. A code
    // still incomplete when the input ends writes nothing.
    const huff_node* node = root;
    for (std::size_t i = 1; i < in.size(); ++i) {
        for (int mask = 0x80; mask != 0; mask >>= 1) {
            node = (in[i] & mask) ? node->one : node->zero;
            if (node->value != kInteriorValue) {
                // Tested only on reaching a leaf and before the write, so capacity 1 returns with
                // just the first pixel.
                if (written == capacity) {
                    return {out, written};
                }
                // The leaf value is subtracted and the cast wraps the result modulo 256: pixel 0
                // with leaf 1 gives 255, and pixel 1 with leaf 257 gives 0.
                pixel = static_cast<std::uint8_t>(pixel - node->value);
                out[static_cast<std::size_t>(written++)] = pixel;
                node = root;
            }
        }
    }
    return {out, written};
}

TEST(LineDecoder, MatchesReferenceWalkOnRandomTreesAndInputs) {
    std::mt19937 rng(99);
    // One decoder serves all rounds, so building again after a release is exercised too; each
    // round releases its tree before the next build.
    PdsDecoder decoder;
    for (int round = 0; round < 200; ++round) {
        pdsenc::Frequencies f{};
        const int used = 2 + static_cast<int>(rng() % 511);
        for (int i = 0; i < used; ++i) {
            // Indices can repeat, and a later draw overwrites an earlier one, so fewer than `used`
            // entries may be set. Every seventh round also allows a frequency of 0.
            f[rng() % 512] = static_cast<std::int32_t>(rng() % 1000 + (round % 7 == 0 ? 0 : 1));
        }
        if (round % 13 == 0) {
            f[rng() % 512] = -5;
        }
        const auto table = fixtures::TableBytes(f);
        decoder.build_decoder(table.data());
        for (int line = 0; line < 20; ++line) {
            std::vector<std::uint8_t> input(1 + rng() % 400);
            for (auto& b : input) {
                b = static_cast<std::uint8_t>(rng());
            }
            // Capacity is at most 800, so at least 20 sentinel bytes always remain behind the
            // permitted pixels.
            const int rowSize = 820;
            const auto capacity = static_cast<std::int32_t>(1 + rng() % 800);
            std::vector<std::uint8_t> row(rowSize, kUntouched);
            const auto count = static_cast<std::int32_t>(input.size());
            const int written =
                dcmprs_count(input.data(), row.data(), count, capacity, decoder.huff_root());
            // The reference walks the decoder's own tree, so this compares only the decoding of
            // lines; a wrongly built tree would mislead both sides alike.
            const auto want = referenceDecode(input, capacity, decoder.huff_root(), rowSize);
            ASSERT_EQ(row, want.row) << "round " << round << " line " << line;
            // The count settles what the row cannot: a final pixel equal to the sentinel looks the
            // same whether it was written or not.
            ASSERT_EQ(written, want.written) << "round " << round << " line " << line;
        }
        std::int32_t released = 0;
        decoder.release_tree(released);
    }
}

}  // namespace
