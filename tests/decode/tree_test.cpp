// The code tree: which node becomes which child decides every pixel of a file.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "decodefixtures.h"

namespace {

using fixtures::TableBytes;

// Code of every leaf in a decoder tree, '0'/'1' from the root.
void collectCodes(const huff_node* node, std::string& prefix, std::array<std::string, 513>& out) {
    if (node->value != kInteriorValue) {
        out[static_cast<std::size_t>(node->value)] = prefix;
        return;
    }
    prefix.push_back('0');
    collectCodes(node->zero, prefix, out);
    prefix.back() = '1';
    collectCodes(node->one, prefix, out);
    prefix.pop_back();
}

std::array<std::string, 513> codesOf(const huff_node* root) {
    std::array<std::string, 513> codes;
    std::string prefix;
    if (root != nullptr) {
        collectCodes(root, prefix, codes);
    }
    return codes;
}

TEST(HuffTree, WorkedExampleMergedNodeStaysBeforeLeafOfEqualFrequency) {
    PdsDecoder decoder;
    const auto table = TableBytes(fixtures::ThreeLeafFrequencies());
    decoder.build_decoder(table.data());
    const huff_node* root = decoder.huff_root();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->value, kInteriorValue);
    const huff_node* t1 = root->zero;
    ASSERT_EQ(t1->value, kInteriorValue);
    EXPECT_EQ(t1->zero->value, fixtures::kLeafMinusOne);
    EXPECT_EQ(t1->one->value, fixtures::kLeafPlusOne);
    EXPECT_EQ(root->one->value, fixtures::kLeafZero);
    EXPECT_EQ(t1->zero->zero, nullptr);
    EXPECT_EQ(t1->zero->one, nullptr);

    std::int32_t count = -1;
    decoder.release_tree(count);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(decoder.huff_root(), nullptr);
}

TEST(HuffTree, EqualFrequenciesKeepLeafOrderLowerNumberIsZeroChild) {
    pdsenc::Frequencies f{};
    f[19] = 4;  // leaf 20
    f[9] = 4;   // leaf 10
    PdsDecoder decoder;
    decoder.build_decoder(TableBytes(f).data());
    EXPECT_EQ(decoder.huff_root()->zero->value, 10);
    EXPECT_EQ(decoder.huff_root()->one->value, 20);
}

struct TreeShapeCase {
    const char* name;
    std::vector<std::pair<int, std::int32_t>> frequencies;  // leaf, frequency
    std::int32_t releasedNodes;
    int rootValue;  // leaf number when the root is a leaf, kInteriorValue otherwise
};

class TreeShape : public testing::TestWithParam<TreeShapeCase> {};

TEST_P(TreeShape, NodeCountAndRoot) {
    pdsenc::Frequencies f{};
    for (auto [leaf, freq] : GetParam().frequencies) {
        f[static_cast<std::size_t>(leaf - 1)] = freq;
    }
    PdsDecoder decoder;
    decoder.build_decoder(TableBytes(f).data());
    if (GetParam().releasedNodes == 0) {
        EXPECT_EQ(decoder.huff_root(), nullptr);
    } else {
        ASSERT_NE(decoder.huff_root(), nullptr);
        EXPECT_EQ(decoder.huff_root()->value, GetParam().rootValue);
    }
    std::int32_t count = -1;
    decoder.release_tree(count);
    EXPECT_EQ(count, GetParam().releasedNodes);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, TreeShape,
    testing::Values(
        TreeShapeCase{"Empty", {}, 0, 0},
        TreeShapeCase{"SingleFrequencyIsALeafRoot", {{77, 9}}, 1, 77},
        TreeShapeCase{"ThreeFrequenciesFiveNodes", {{1, 1}, {2, 2}, {3, 3}}, 5, kInteriorValue},
        // the 512th value is replaced by zero and skipped with the other zeros
        TreeShapeCase{"Value512Ignored", {{1, 1}, {2, 2}, {512, 1000}}, 3, kInteriorValue},
        TreeShapeCase{"Only512", {{512, 5}}, 0, 0},
        // a top bit set makes a negative frequency: nothing is skipped and all
        // 512 leaves take part, leaf 512 too
        TreeShapeCase{"NegativeFrequencyBringsAllLeaves",
                      {{300, static_cast<std::int32_t>(0x80000000u)}},
                      1023,
                      kInteriorValue}),
    [](const testing::TestParamInfo<TreeShapeCase>& info) { return info.param.name; });

TEST(HuffTree, NegativeFrequencyLeafSortsFirstAndLeaf512IsUsed) {
    pdsenc::Frequencies f{};
    f[299] = -7;  // leaf 300
    f[4] = 3;     // leaf 5
    PdsDecoder decoder;
    decoder.build_decoder(TableBytes(f).data());
    const auto codes = codesOf(decoder.huff_root());
    for (int leaf = 1; leaf <= 512; ++leaf) {
        EXPECT_FALSE(codes[static_cast<std::size_t>(leaf)].empty()) << "leaf " << leaf;
    }
    // The first merge takes leaf 300 (-7) and leaf 1, the first zero in leaf order.
    EXPECT_EQ(codes[300].size(), codes[1].size());
    EXPECT_EQ(codes[300].back(), '0');
    EXPECT_EQ(codes[1].back(), '1');
    std::int32_t count = 0;
    decoder.release_tree(count);
    EXPECT_EQ(count, 1023);
}

TEST(SortNodes, StableAscendingSignedAndNothingForNonPositiveCount) {
    std::int32_t freqs[] = {5, -1, 5, 0, static_cast<std::int32_t>(0x80000000u), 3};
    huff_node nodes[6];
    huff_node* refs[6];
    for (int i = 0; i < 6; ++i) {
        refs[i] = &nodes[i];
    }
    sort_nodes(freqs, refs, 0);
    EXPECT_EQ(refs[0], &nodes[0]);
    sort_nodes(freqs, refs, -3);
    EXPECT_EQ(refs[0], &nodes[0]);

    sort_nodes(freqs, refs, 6);
    const std::int32_t wantFreqs[] = {static_cast<std::int32_t>(0x80000000u), -1, 0, 3, 5, 5};
    huff_node* const wantNodes[] = {&nodes[4], &nodes[1], &nodes[3],
                                    &nodes[5], &nodes[0], &nodes[2]};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(freqs[i], wantFreqs[i]) << i;
        EXPECT_EQ(refs[i], wantNodes[i]) << i;
    }
}

// The test encoder builds its codes with its own implementation of the same
// rules; on random tables with many ties, wrapping sums and negative values the
// two must agree on every code.
TEST(HuffTree, AgreesWithIndependentEncoderOnRandomTables) {
    std::mt19937 rng(1234);
    PdsDecoder decoder;
    for (int round = 0; round < 300; ++round) {
        pdsenc::Frequencies f{};
        const int used = 2 + static_cast<int>(rng() % 300);
        const int style = round % 4;
        for (int i = 0; i < used; ++i) {
            const auto leaf = rng() % 512;
            switch (style) {
                case 0:
                    f[leaf] = static_cast<std::int32_t>(rng() % 4 + 1);
                    break;  // many ties
                case 1:
                    f[leaf] = static_cast<std::int32_t>(rng() % 100000);
                    break;
                case 2:
                    f[leaf] = static_cast<std::int32_t>(rng() | 0x40000000u);
                    break;  // wrapping sums
                default:
                    f[leaf] = static_cast<std::int32_t>(rng());
                    break;  // negatives too
            }
        }
        decoder.build_decoder(TableBytes(f).data());
        const auto decoderCodes = codesOf(decoder.huff_root());
        std::int32_t count = 0;
        decoder.release_tree(count);

        const pdsenc::CodeBook book(f);
        for (int leaf = 1; leaf <= 512; ++leaf) {
            ASSERT_EQ(decoderCodes[static_cast<std::size_t>(leaf)], book.code(leaf))
                << "round " << round << " leaf " << leaf;
        }
    }
}

}  // namespace
