// The table line decoder against the tree walk: the same pixels, the same
// count, the same untouched bytes, on generated and damaged lines over every
// kind of tree the format allows, and on whole files through PdsDecoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "decodefixtures.h"
#include "samplegen.h"
#include "tabledecode.h"
#include "testimages.h"

namespace {

using pdsenc::Bytes;
using pdsenc::Frequencies;
using pdsenc::Random;

// Frames up to this width are coming; rows are tested up to it.
constexpr int kWidestRow = 8192;
// Bytes after the capacity that both decoders must leave alone.
constexpr int kRowGuard = 32;
// The longest line records the generated lines reach: longer than a record of
// an 800-pixel frame, for the wider frames.
constexpr int kLongestRandomLine = 2600;
// Bits a generated line may take at most, so that lines of codes hundreds of
// bits long stay quick for the tree walk.
constexpr std::size_t kMostLineBits = 60000;
constexpr int kChunk = TableLineDecoder::kChunkPixels;

// Kinds of frequency table, from realistic to the strangest the format allows.
enum class TableKind {
    Ties,           // many leaves of a few small frequencies: equal-frequency merges
    Wrapping,       // large values whose sums wrap past 2^31
    AnyValues,      // any 32-bit values, negatives included: all 512 leaves in the tree
    Sparse,         // two to six leaves
    SingleLeaf,     // one leaf: the root is a leaf
    NoLeaf,         // no nonzero frequency, or only the ignored 512th: no tree
    Fibonacci,      // growing like Fibonacci numbers: codes up to about 45 bits
    Chain,          // all negative: a chain over all 512 leaves, codes up to 511 bits
    ChainAndShort,  // a chain hanging off a tree of short codes
    OneNegative,    // one leaf below zero brings in every zero leaf and leaf 512
};
constexpr TableKind kAllKinds[] = {
    TableKind::Ties,          TableKind::Wrapping,    TableKind::AnyValues, TableKind::Sparse,
    TableKind::SingleLeaf,    TableKind::NoLeaf,      TableKind::Fibonacci, TableKind::Chain,
    TableKind::ChainAndShort, TableKind::OneNegative,
};

const char* kindName(TableKind kind) {
    switch (kind) {
        case TableKind::Ties:
            return "ties";
        case TableKind::Wrapping:
            return "wrapping";
        case TableKind::AnyValues:
            return "any values";
        case TableKind::Sparse:
            return "sparse";
        case TableKind::SingleLeaf:
            return "single leaf";
        case TableKind::NoLeaf:
            return "no leaf";
        case TableKind::Fibonacci:
            return "fibonacci";
        case TableKind::Chain:
            return "chain";
        case TableKind::ChainAndShort:
            return "chain and short";
        case TableKind::OneNegative:
            return "one negative";
    }
    return "?";
}

std::size_t randomLeafIndex(Random& rng) {
    return static_cast<std::size_t>(rng.below(pdsenc::kLeaves));
}

Frequencies makeFrequencies(TableKind kind, Random& rng) {
    Frequencies f{};
    switch (kind) {
        case TableKind::Ties:
            for (int i = 0, n = 2 + rng.below(510); i < n; ++i) {
                f[randomLeafIndex(rng)] = 1 + rng.below(4);
            }
            break;
        case TableKind::Wrapping:
            for (int i = 0, n = 2 + rng.below(510); i < n; ++i) {
                f[randomLeafIndex(rng)] = static_cast<std::int32_t>(rng.next() | 0x40000000u);
            }
            break;
        case TableKind::AnyValues:
            for (int i = 0, n = 2 + rng.below(510); i < n; ++i) {
                f[randomLeafIndex(rng)] = static_cast<std::int32_t>(rng.next());
            }
            break;
        case TableKind::Sparse:
            for (int i = 0, n = 2 + rng.below(5); i < n; ++i) {
                f[randomLeafIndex(rng)] = 1 + rng.below(1000);
            }
            break;
        case TableKind::SingleLeaf:
            f[static_cast<std::size_t>(rng.below(pdsenc::kLeaves - 1))] = 1 + rng.below(1000);
            break;
        case TableKind::NoLeaf:
            if (rng.below(2) == 0) {
                f[pdsenc::kLeaves - 1] = 1 + rng.below(1000);
            }
            break;
        case TableKind::Fibonacci: {
            // Up to the 45th Fibonacci number, the last below 2^31.
            std::uint32_t a = 1;
            std::uint32_t b = 1;
            for (int i = 0, n = 3 + rng.below(43); i < n; ++i) {
                f[randomLeafIndex(rng)] = static_cast<std::int32_t>(a);
                const std::uint32_t c = a + b;
                a = b;
                b = c;
            }
            break;
        }
        case TableKind::Chain:
            for (std::int32_t& v : f) {
                v = -1 - rng.below(rng.below(2) == 0 ? 1 : 3);
            }
            break;
        case TableKind::ChainAndShort:
            for (int i = 0, n = 1 + rng.below(100); i < n; ++i) {
                f[randomLeafIndex(rng)] = -1;
            }
            for (int i = 0, n = 2 + rng.below(60); i < n; ++i) {
                f[randomLeafIndex(rng)] = 100000 + rng.below(1000000);
            }
            break;
        case TableKind::OneNegative:
            for (int i = 0, n = rng.below(300); i < n; ++i) {
                f[randomLeafIndex(rng)] = rng.below(50);
            }
            f[randomLeafIndex(rng)] =
                rng.below(2) == 0 ? -1 : static_cast<std::int32_t>(0x80000000u);
            break;
    }
    return f;
}

// The length of the longest code of a book, and the leaves that have codes.
struct BookFacts {
    std::vector<int> leaves;
    std::size_t longest = 0;
};
BookFacts factsOf(const pdsenc::CodeBook& book) {
    BookFacts facts;
    for (int leaf = 1; leaf <= pdsenc::kLeaves; ++leaf) {
        if (!book.code(leaf).empty()) {
            facts.leaves.push_back(leaf);
            facts.longest = std::max(facts.longest, book.code(leaf).size());
        }
    }
    return facts;
}

// A row whose every step is a difference the book has a code for, as the test
// encoder needs; ends early where no coded difference is possible from the
// last pixel (a book of a few leaves far from zero difference).
std::vector<std::uint8_t> codablePixels(const pdsenc::CodeBook& book, const BookFacts& facts,
                                        int length, Random& rng) {
    std::vector<std::uint8_t> pixels{static_cast<std::uint8_t>(rng.below(256))};
    std::size_t bits = 0;
    auto pixelFor = [&](int leaf) {  // the pixel after the last one through `leaf`, or -1
        const int p = pixels.back() + 256 - leaf;
        return p >= 0 && p <= 255 && leaf < pdsenc::kLeaves ? p : -1;
    };
    while (static_cast<int>(pixels.size()) < length && bits < kMostLineBits) {
        int next = -1;
        for (int attempt = 0; attempt < 8 && next < 0; ++attempt) {
            next = pixelFor(facts.leaves[static_cast<std::size_t>(
                rng.below(static_cast<int>(facts.leaves.size())))]);
        }
        for (std::size_t i = 0; i < facts.leaves.size() && next < 0; ++i) {
            next = pixelFor(facts.leaves[i]);
        }
        if (next < 0) {
            break;
        }
        bits += book.code(pdsenc::LeafFor(pixels.back(), static_cast<std::uint8_t>(next))).size();
        pixels.push_back(static_cast<std::uint8_t>(next));
    }
    return pixels;
}

Bytes randomLine(Random& rng) {
    Bytes line(static_cast<std::size_t>(1 + rng.below(kLongestRandomLine)));
    // Some lines are mostly zeros or ones, which walk deep into chains.
    const int style = rng.below(3);
    for (std::uint8_t& b : line) {
        const auto r = static_cast<std::uint8_t>(rng.next());
        b = style == 0 ? r : (rng.below(8) == 0 ? r : (style == 1 ? 0x00 : 0xFF));
    }
    return line;
}

void flipBits(Bytes& line, Random& rng) {
    for (int i = 0, n = 1 + rng.below(3); i < n; ++i) {
        line[static_cast<std::size_t>(rng.below(static_cast<int>(line.size())))] ^=
            static_cast<std::uint8_t>(1u << rng.below(8));
    }
}

// A capacity for a line of about `pixels` pixels: the edges of the row, the
// chunk edges of the table decoder, or anything up to the widest row.
std::int32_t pickCapacity(int pixels, Random& rng) {
    switch (rng.below(6)) {
        case 0:
            return 1 + rng.below(8);
        case 1:
            return std::max(1, pixels - 1 + rng.below(3));
        case 2:
            return std::max(1, kChunk - 1 + rng.below(3));
        case 3:
            return kWidestRow;
        default:
            return 1 + rng.below(kWidestRow);
    }
}

// Decodes `line` with the tree walk and with the tables into rows pre-filled
// with the same pattern, bytes past the capacity included; returns how they
// differ, or "" when they agree in the count and in every byte.
std::string difference(const huff_node* root, TableLineDecoder& table, const Bytes& line,
                       std::int32_t capacity) {
    std::vector<std::uint8_t> byTree(static_cast<std::size_t>(capacity) + kRowGuard);
    for (std::size_t i = 0; i < byTree.size(); ++i) {
        byTree[i] = static_cast<std::uint8_t>(i * 151 + line.size());
    }
    std::vector<std::uint8_t> byTable = byTree;
    const auto count = static_cast<std::int32_t>(line.size());
    const int treeCount = dcmprs_count(line.data(), byTree.data(), count, capacity, root);
    const int tableCount = table.decode(line.data(), count, byTable.data(), capacity);
    if (treeCount != tableCount) {
        return "pixels written: tree " + std::to_string(treeCount) + ", table " +
               std::to_string(tableCount);
    }
    const auto at = std::mismatch(byTree.begin(), byTree.end(), byTable.begin());
    if (at.first != byTree.end()) {
        return "byte " + std::to_string(at.first - byTree.begin()) + " of " +
               std::to_string(treeCount) + " written: tree " + std::to_string(*at.first) +
               ", table " + std::to_string(*at.second);
    }
    return "";
}

// Many trees of every kind, built one after the other into the same table
// decoder (so that nothing of an earlier tree may linger); for each, random
// lines, lines the test encoder made, and those lines cut short and with bits
// flipped, at capacities from 1 to the widest row.
TEST(TableLineDecoder, AgreesWithTheTreeWalkOnGeneratedAndDamagedLines) {
    constexpr int kRounds = 600;
    constexpr int kLinesOfEachSort = 6;
    Random rng(20240611);
    PdsDecoder decoder;
    auto table = std::make_unique<TableLineDecoder>();
    int compared = 0;
    std::size_t longestCode = 0;
    for (int round = 0; round < kRounds; ++round) {
        const TableKind kind = kAllKinds[round % std::size(kAllKinds)];
        const Frequencies f = makeFrequencies(kind, rng);
        decoder.build_decoder(fixtures::TableBytes(f).data());
        const huff_node* root = decoder.huff_root();
        table->build(root);
        const pdsenc::CodeBook book(f);
        const BookFacts facts = factsOf(book);
        longestCode = std::max(longestCode, facts.longest);

        auto check = [&](const Bytes& line, std::int32_t capacity, const char* sort) {
            const std::string diff = difference(root, *table, line, capacity);
            ++compared;
            return testing::AssertionResult(diff.empty())
                   << diff << " (round " << round << ", " << kindName(kind) << " table, " << sort
                   << " line of " << line.size() << " bytes, capacity " << capacity << ")";
        };
        for (int i = 0; i < kLinesOfEachSort; ++i) {
            const Bytes line = randomLine(rng);
            ASSERT_TRUE(
                check(line, pickCapacity(static_cast<int>(line.size()) * 2, rng), "random"));
        }
        // The encoder has no line to make without two leaves.
        for (int i = 0; i < kLinesOfEachSort && facts.leaves.size() >= 2; ++i) {
            const int length = 1 + rng.below(kWidestRow + kWidestRow / 4);
            const auto pixels = codablePixels(book, facts, length, rng);
            const int n = static_cast<int>(pixels.size());
            Bytes line = book.encodeLine(pixels.data(), n, rng.below(2) == 1);
            ASSERT_TRUE(check(line, pickCapacity(n, rng), "encoded"));
            Bytes cut(line.begin(), line.begin() + 1 + rng.below(static_cast<int>(line.size())));
            ASSERT_TRUE(check(cut, pickCapacity(n, rng), "truncated"));
            flipBits(line, rng);
            ASSERT_TRUE(check(line, pickCapacity(n, rng), "bit-flipped"));
        }
        std::int32_t released = 0;
        decoder.release_tree(released);
    }
    // The deepest trees were reached: a chain over all 512 leaves.
    EXPECT_EQ(longestCode, 511u);
    RecordProperty("lines_compared", compared);
    EXPECT_GT(compared, 10000);
}

// The code of every leaf, '0'/'1' from the root; empty for leaves not in the tree.
using Codes = std::array<std::string, pdsenc::kLeaves + 1>;

Codes codesOf(const pdsenc::CodeBook& book) {
    Codes codes;
    for (int leaf = 1; leaf <= pdsenc::kLeaves; ++leaf) {
        codes[static_cast<std::size_t>(leaf)] = book.code(leaf);
    }
    return codes;
}

// Writes the codes of `leaves` after a first pixel, most significant bit
// first. A last byte left part-full is filled with more codes, added to
// `leaves`, while one fits, then with the first bits of a code too long to
// fit, which is left incomplete and must write nothing.
Bytes packCodes(const Codes& codes, const std::vector<int>& coded, std::uint8_t first,
                std::vector<int>& leaves, Random& rng) {
    Bytes line{first};
    int used = 0;
    auto put = [&](char bit) {
        if (used == 0) {
            line.push_back(0);
        }
        line.back() = static_cast<std::uint8_t>(line.back() | (bit == '1' ? 0x80u >> used : 0u));
        used = (used + 1) % 8;
    };
    for (int leaf : leaves) {
        for (char c : codes[static_cast<std::size_t>(leaf)]) {
            put(c);
        }
    }
    while (used != 0) {
        const int room = 8 - used;
        const int leaf = coded[static_cast<std::size_t>(rng.below(static_cast<int>(coded.size())))];
        const std::string& code = codes[static_cast<std::size_t>(leaf)];
        if (static_cast<int>(code.size()) <= room) {
            leaves.push_back(leaf);
        }
        // Whole when it fits; otherwise the bits that fill the byte.
        for (int i = 0; i < room && i < static_cast<int>(code.size()); ++i) {
            put(code[static_cast<std::size_t>(i)]);
        }
    }
    return line;
}

// A random line of up to three chunks' worth of `coded` leaves, half of them
// drawn from the first `deepest` (the longest codes, when `coded` is sorted so),
// up to kMostLineBits; returns the line and, in `pixels`, what it decodes to.
Bytes leafLine(const Codes& codes, const std::vector<int>& coded, int deepest, Random& rng,
               std::vector<std::uint8_t>& pixels) {
    const int n = static_cast<int>(coded.size());
    const int length = rng.below(3 * kChunk);
    std::vector<int> leaves;
    for (std::size_t bits = 0; static_cast<int>(leaves.size()) < length && bits < kMostLineBits;) {
        const bool deep = rng.below(2) == 0;
        leaves.push_back(coded[static_cast<std::size_t>(deep ? rng.below(deepest) : rng.below(n))]);
        bits += codes[static_cast<std::size_t>(leaves.back())].size();
    }
    const auto first = static_cast<std::uint8_t>(rng.below(256));
    const Bytes line = packCodes(codes, coded, first, leaves, rng);
    pixels.assign(1, first);
    for (int leaf : leaves) {
        pixels.push_back(static_cast<std::uint8_t>(pixels.back() - leaf));
    }
    return line;
}

// Decodes `line` with the tables at each of the capacities that matter for a
// line of `pixels`, and checks the pixels, their count and the untouched bytes.
void expectPixels(TableLineDecoder& table, const Bytes& line,
                  const std::vector<std::uint8_t>& pixels, const std::string& where) {
    const int all = static_cast<int>(pixels.size());
    for (const std::int32_t capacity : {1, all - 1, all, all + 1, kChunk, kChunk + 1, kWidestRow}) {
        if (capacity < 1) {
            continue;
        }
        const std::size_t expected = std::min<std::size_t>(pixels.size(), capacity);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(capacity) + kRowGuard, 0xA5);
        std::vector<std::uint8_t> want = row;
        std::copy_n(pixels.begin(), expected, want.begin());
        const int written =
            table.decode(line.data(), static_cast<std::int32_t>(line.size()), row.data(), capacity);
        ASSERT_EQ(written, static_cast<int>(expected)) << where << " capacity " << capacity;
        ASSERT_EQ(row, want) << where << " capacity " << capacity;
    }
}

struct SequenceCase {
    const char* name;
    std::vector<std::pair<int, std::int32_t>> frequencies;  // leaf, frequency
    int leafWeighting;  // 0: any leaf alike; k: the k deepest leaves are as likely as all others
};

class LeafSequences : public testing::TestWithParam<SequenceCase> {};

// Lines made of known leaves decode to the pixels those leaves make, stopping
// at the capacity, with the bytes after the last pixel untouched; long runs of
// codes that do not fit the table index, codes longer than the 64 bits read at
// a time, and rows that span several chunks.
TEST_P(LeafSequences, DecodeToTheirPixels) {
    const SequenceCase& c = GetParam();
    Frequencies f{};
    for (auto [leaf, freq] : c.frequencies) {
        f[static_cast<std::size_t>(leaf - 1)] = freq;
    }
    PdsDecoder decoder;
    decoder.build_decoder(fixtures::TableBytes(f).data());
    auto table = std::make_unique<TableLineDecoder>();
    table->build(decoder.huff_root());
    const pdsenc::CodeBook book(f);
    BookFacts facts = factsOf(book);
    std::stable_sort(facts.leaves.begin(), facts.leaves.end(),
                     [&](int a, int b) { return book.code(a).size() > book.code(b).size(); });
    const int n = static_cast<int>(facts.leaves.size());
    const int deepest = c.leafWeighting > 0 ? std::min(n, c.leafWeighting) : n;

    const Codes codes = codesOf(book);
    Random rng(77);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::uint8_t> pixels;
        const Bytes line = leafLine(codes, facts.leaves, deepest, rng, pixels);
        expectPixels(*table, line, pixels, std::string(c.name) + " round " + std::to_string(round));
        if (HasFatalFailure()) {
            return;
        }
    }
}

std::vector<std::pair<int, std::int32_t>> chainOverAllLeaves() {
    std::vector<std::pair<int, std::int32_t>> f;
    for (int leaf = 1; leaf < pdsenc::kLeaves; ++leaf) {
        f.emplace_back(leaf, -1);
    }
    return f;
}

std::vector<std::pair<int, std::int32_t>> fibonacciLeaves() {
    std::vector<std::pair<int, std::int32_t>> f;
    std::uint32_t a = 1;
    std::uint32_t b = 1;
    for (int i = 0; i < 45; ++i) {
        f.emplace_back(200 + i, static_cast<std::int32_t>(a));
        const std::uint32_t next = a + b;
        a = b;
        b = next;
    }
    return f;
}

INSTANTIATE_TEST_SUITE_P(Trees, LeafSequences,
                         testing::Values(
                             // the three-leaf table: codes of one and two bits, many to an entry
                             SequenceCase{"ThreeLeaves", {{255, 3}, {256, 5}, {257, 2}}, 0},
                             // two leaves: every code one bit long
                             SequenceCase{"TwoLeaves", {{256, 9}, {1, 4}}, 0},
                             // codes 1 to 44 bits long: many just past the table index
                             SequenceCase{"Fibonacci", fibonacciLeaves(), 0},
                             // codes up to 511 bits, the deepest ones half of the time
                             SequenceCase{"ChainOverAllLeaves", chainOverAllLeaves(), 4}),
                         [](const testing::TestParamInfo<SequenceCase>& info) {
                             return info.param.name;
                         });

// A tree made by hand, of a shape frequency tables do not readily give: a
// balanced top five levels deep, and from each of its 32 ends a chain of 15
// interior nodes, each with a leaf on its 1 side, the last with two; 512
// leaves, codes up to 20 bits. Each chain passes an interior node where the
// group index ends with 8 levels below it, so their long-code tables would
// need twice the room there is: half of those codes are walked.
class HandTree {
public:
    static constexpr int kTopLevels = 5;
    static constexpr int kChainLength = 15;

    HandTree() {
        m_nodes.reserve(2 * pdsenc::kLeaves);
        m_root = top(0);
        std::string prefix;
        collect(m_root, prefix);
    }
    const huff_node* root() const { return m_root; }
    const Codes& codes() const { return m_codes; }
    int leafCount() const { return m_nextLeaf - 1; }

private:
    huff_node* node(std::int16_t value, huff_node* zero = nullptr, huff_node* one = nullptr) {
        m_nodes.push_back(huff_node{zero, value, one, {nullptr, nullptr}, 0, 0});
        return &m_nodes.back();
    }
    huff_node* leaf() { return node(static_cast<std::int16_t>(m_nextLeaf++)); }
    huff_node* top(int depth) {
        if (depth == kTopLevels) {
            return chain(kChainLength);
        }
        huff_node* zero = top(depth + 1);
        return node(kInteriorValue, zero, top(depth + 1));
    }
    huff_node* chain(int interior) {
        if (interior == 0) {
            return leaf();
        }
        huff_node* one = leaf();
        return node(kInteriorValue, chain(interior - 1), one);
    }
    void collect(const huff_node* n, std::string& prefix) {
        if (n->value != kInteriorValue) {
            m_codes[static_cast<std::size_t>(n->value)] = prefix;
            return;
        }
        prefix.push_back('0');
        collect(n->zero, prefix);
        prefix.back() = '1';
        collect(n->one, prefix);
        prefix.pop_back();
    }

    std::vector<huff_node> m_nodes;
    huff_node* m_root = nullptr;
    int m_nextLeaf = 1;
    Codes m_codes;
};

// The straightforward walk the format describes, for trees made by hand:
// follow zero/one per bit; at a leaf stop when the row is full, else write and
// go back to the root.
int walkTree(const huff_node* root, const Bytes& line, std::uint8_t* row, int capacity) {
    row[0] = line[0];
    std::uint8_t pixel = line[0];
    int written = 1;
    const huff_node* n = root;
    for (std::size_t i = 1; i < line.size(); ++i) {
        for (int mask = 0x80; mask != 0; mask >>= 1) {
            n = (line[i] & mask) ? n->one : n->zero;
            if (n->value != kInteriorValue) {
                if (written == capacity) {
                    return written;
                }
                pixel = static_cast<std::uint8_t>(pixel - n->value);
                row[written++] = pixel;
                n = root;
            }
        }
    }
    return written;
}

TEST(TableLineDecoder, LongCodesBeyondTheirTablesRoomAreWalked) {
    const HandTree tree;
    ASSERT_EQ(tree.leafCount(), pdsenc::kLeaves);
    std::vector<int> coded;
    for (int leaf = 1; leaf <= pdsenc::kLeaves; ++leaf) {
        coded.push_back(leaf);
    }
    std::stable_sort(coded.begin(), coded.end(), [&](int a, int b) {
        return tree.codes()[static_cast<std::size_t>(a)].size() >
               tree.codes()[static_cast<std::size_t>(b)].size();
    });
    ASSERT_EQ(tree.codes()[static_cast<std::size_t>(coded.front())].size(),
              std::size_t(HandTree::kTopLevels + HandTree::kChainLength));
    auto table = std::make_unique<TableLineDecoder>();
    table->build(tree.root());

    Random rng(515);
    // The 32 chains' codes below the index, in their tables or walked, are the
    // 9 longest of each chain.
    const int deepest = 9 * (1 << HandTree::kTopLevels);
    for (int round = 0; round < 30; ++round) {
        std::vector<std::uint8_t> pixels;
        const Bytes line = leafLine(tree.codes(), coded, deepest, rng, pixels);
        expectPixels(*table, line, pixels, "hand tree round " + std::to_string(round));
        if (HasFatalFailure()) {
            return;
        }
        // Random bytes and the walk: lines long enough to be read as two streams.
        const Bytes noise = randomLine(rng);
        const std::int32_t capacity = pickCapacity(static_cast<int>(noise.size()), rng);
        std::vector<std::uint8_t> byWalk(static_cast<std::size_t>(capacity) + kRowGuard, 0x3C);
        std::vector<std::uint8_t> byTable = byWalk;
        const int walked = walkTree(tree.root(), noise, byWalk.data(), capacity);
        const int decoded = table->decode(noise.data(), static_cast<std::int32_t>(noise.size()),
                                          byTable.data(), capacity);
        ASSERT_EQ(decoded, walked) << "round " << round;
        ASSERT_EQ(byTable, byWalk) << "round " << round;
    }
}

// Whole files decode to the same rows and the same report with either line
// decoder, one decoder object switching between them and keeping its tables
// from file to file.
struct FileCase {
    std::string name;
    Bytes bytes;
};

void expectSameDecodeBothWays(PdsDecoder& decoder, const FileCase& file, int width, int rows) {
    std::vector<std::uint8_t> byTree(static_cast<std::size_t>(kImageWidth) * (rows + 1));
    for (std::size_t i = 0; i < byTree.size(); ++i) {
        byTree[i] = static_cast<std::uint8_t>(i * 13 + 5);
    }
    std::vector<std::uint8_t> byTable = byTree;
    const RowTarget treeTarget{byTree.data(), kImageWidth, rows, width};
    const RowTarget tableTarget{byTable.data(), kImageWidth, rows, width};

    DecodeReport treeReport;
    DecodeReport tableReport;
    decoder.setLineDecoder(LineDecoderKind::Tree);
    MemorySource treeSource(file.bytes.data(), file.bytes.size());
    decoder.decode(treeSource, treeTarget, &treeReport);
    decoder.setLineDecoder(LineDecoderKind::Table);
    MemorySource tableSource(file.bytes.data(), file.bytes.size());
    decoder.decode(tableSource, tableTarget, &tableReport);

    const std::string where =
        file.name + " into " + std::to_string(rows) + " rows of " + std::to_string(width);
    const auto at = std::mismatch(byTree.begin(), byTree.end(), byTable.begin());
    EXPECT_TRUE(at.first == byTree.end())
        << where << ": first difference at row " << (at.first - byTree.begin()) / kImageWidth
        << " column " << (at.first - byTree.begin()) % kImageWidth;
    EXPECT_EQ(tableReport.lines, treeReport.lines) << where;
    EXPECT_EQ(tableReport.leaves, treeReport.leaves) << where;
    EXPECT_EQ(tableReport.shortLines, treeReport.shortLines) << where;
    EXPECT_EQ(tableReport.firstShortLine, treeReport.firstShortLine) << where;
}

std::vector<FileCase> realisticFiles() {
    std::vector<FileCase> files;
    for (const samplegen::SampleFrame& frame : samplegen::SampleVolume()) {
        files.push_back({frame.fileName, pdsenc::EncodeFile(frame.image, frame.label)});
    }
    const std::pair<const char*, pdsenc::Image> images[] = {
        {"planet", pdsenc::PlanetImage(5)},  {"noise", pdsenc::NoiseImage(6)},
        {"extreme", pdsenc::ExtremeImage()}, {"gradient", pdsenc::GradientImage()},
        {"flat", pdsenc::FlatImage(77)},
    };
    for (const auto& [name, image] : images) {
        files.push_back({name, pdsenc::EncodeFile(image, pdsenc::SampleLabel(name, 12))});
    }
    return files;
}

TEST(TableLineDecoder, WholeFilesGiveTheTreeWalksRows) {
    PdsDecoder decoder;
    const std::vector<FileCase> files = realisticFiles();
    ASSERT_GE(files.size(), 17u);
    for (const FileCase& file : files) {
        expectSameDecodeBothWays(decoder, file, kImageWidth, kImageHeight);
    }
    // Narrow rows and fewer rows than lines: the capacity is the row's width.
    expectSameDecodeBothWays(decoder, files.front(), 333, 100);
    expectSameDecodeBothWays(decoder, files.back(), 1, 7);
}

// Damaged files: cut anywhere, bytes changed in the code table or the lines,
// a label without END (no code table), tables of one leaf and of none, each
// decoded right after a sound file so that tables of the one before are
// replaced.
TEST(TableLineDecoder, DamagedFilesGiveTheTreeWalksRows) {
    const Bytes planet = pdsenc::EncodeFile(pdsenc::PlanetImage(8), pdsenc::SampleLabel("P", 10));
    const Bytes noise = pdsenc::EncodeFile(pdsenc::NoiseImage(9), pdsenc::SampleLabel("N", 10));
    std::vector<FileCase> files;
    Random rng(4242);
    for (int i = 0; i < 12; ++i) {
        const Bytes& whole = i % 2 == 0 ? planet : noise;
        const auto cutAt = static_cast<std::size_t>(rng.below(static_cast<int>(whole.size())));
        files.push_back(
            {"cut at " + std::to_string(cutAt), Bytes(whole.begin(), whole.begin() + cutAt)});
        Bytes changed = whole;
        for (int k = 0, n = 1 + rng.below(40); k < n; ++k) {
            // The first few kilobytes hold the label and the code table.
            const int span = rng.below(3) == 0 ? 4000 : static_cast<int>(changed.size());
            changed[static_cast<std::size_t>(rng.below(span))] =
                static_cast<std::uint8_t>(rng.next());
        }
        files.push_back({"changed bytes, seed round " + std::to_string(i), changed});
    }
    pdsenc::FileParts noEnd = fixtures::ThreeLeafFile({"A = 1"}, 30);
    noEnd.endRecord = false;
    files.push_back({"label without END", pdsenc::Serialize(noEnd)});
    for (const int leaves : {0, 1}) {
        pdsenc::FileParts parts = fixtures::ThreeLeafFile({"A = 1"}, 30);
        Frequencies f{};
        if (leaves == 1) {
            f[100] = 7;
        }
        parts.encodingHistogram = pdsenc::HistogramRecords(f);
        files.push_back({std::to_string(leaves) + "-leaf table", pdsenc::Serialize(parts)});
    }
    PdsDecoder decoder;
    const FileCase sound{"sound planet", planet};
    for (const FileCase& file : files) {
        expectSameDecodeBothWays(decoder, sound, kImageWidth, kImageHeight);
        expectSameDecodeBothWays(decoder, file, kImageWidth, kImageHeight);
    }
}

}  // namespace
