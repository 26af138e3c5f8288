// The run-and-Huffman zlib stream writer.
#include "rundeflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace pdsexport {
namespace {

constexpr int kLiteralLengthSymbols = 286;  // 0-255 literals, 256 end of block, 257-285 lengths
constexpr int kEndOfBlock = 256;
constexpr int kFirstLengthSymbol = 257;
constexpr int kCodeLengthSymbols = 19;
constexpr int kDistanceCodes = 2;  // distance 1 is code 0; code 1 only completes the code
constexpr int kMaxCodeBits = 15;
constexpr int kMaxCodeLengthBits = 7;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x01};
constexpr std::size_t kAdlerBytes = 4;
// A block's header: 17 bits of counts, 19 x 3 bits, at most 288 + 2 coded
// lengths of at most 7 + 7 bits.
constexpr std::size_t kBlockHeaderBound = (17 + 19 * 3 + 290 * 14) / 8 + 1;

// The order in which the code length code's lengths are sent.
constexpr int kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                      11, 4,  12, 3, 13, 2, 14, 1, 15};

// Length symbols: the first length each covers and its extra bits.
constexpr int kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kLengthCodes = sizeof kLengthBase / sizeof kLengthBase[0];

// For every match length, its symbol's index in the tables above.
struct LengthTable {
    std::array<std::uint8_t, kMaxMatch + 1> index{};
    constexpr LengthTable() {
        int code = 0;
        for (int length = kMinMatch; length <= kMaxMatch; ++length) {
            while (code + 1 < kLengthCodes && kLengthBase[code + 1] <= length) {
                ++code;
            }
            index[length] = static_cast<std::uint8_t>(code);
        }
    }
};
constexpr LengthTable kLengths;

// Least significant bit first, as deflate sends everything but Huffman codes,
// which are therefore stored reversed. Each put stores eight bytes and keeps
// the whole bytes, without a branch, so the output needs 8 bytes of slack.
class BitWriter {
public:
    explicit BitWriter(std::uint8_t* out) : m_out(out) {}

    // n <= 32
    void put(std::uint32_t value, int n) { put2(value, n, 0, 0); }
    // a then b; n + m <= 56
    void put2(std::uint32_t a, int n, std::uint32_t b, int m) {
        m_acc |= static_cast<std::uint64_t>(a) << m_bits;
        m_bits += n;
        m_acc |= static_cast<std::uint64_t>(b) << m_bits;
        m_bits += m;
        store(m_acc);
        const int whole = m_bits >> 3;
        m_out += whole;
        m_acc >>= 8 * whole;
        m_bits &= 7;
    }
    // Pads the last byte with zero bits; returns the end of the output.
    std::uint8_t* finish() {
        if (m_bits > 0) {
            *m_out++ = static_cast<std::uint8_t>(m_acc);
        }
        m_acc = 0;
        m_bits = 0;
        return m_out;
    }

private:
    void store(std::uint64_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(m_out, &v, sizeof v);
#else
        for (int k = 0; k < 8; ++k) {
            m_out[k] = static_cast<std::uint8_t>(v >> (8 * k));
        }
#endif
    }

    std::uint8_t* m_out;
    std::uint64_t m_acc = 0;
    int m_bits = 0;  // 0 .. 7 between puts
};

// Code lengths of a Huffman code for the n symbols (n >= 2) with these
// frequencies, 0 for unused symbols. Returns the longest.
int huffmanLengths(const std::uint32_t* freq, int n, std::uint8_t* lengths) {
    std::fill(lengths, lengths + n, 0);
    std::array<int, kLiteralLengthSymbols> symbols{};
    int m = 0;
    for (int s = 0; s < n; ++s) {
        if (freq[s] > 0) {
            symbols[m++] = s;
        }
    }
    if (m == 0) {
        return 0;
    }
    if (m == 1) {
        // One symbol alone would leave half the code space unused: a second,
        // never sent, fills it.
        lengths[symbols[0]] = 1;
        lengths[symbols[0] == 0 ? 1 : 0] = 1;
        return 1;
    }
    std::stable_sort(symbols.begin(), symbols.begin() + m,
                     [freq](int a, int b) { return freq[a] < freq[b]; });
    // Two queues: leaves in ascending weight, and merged nodes, which are made
    // in ascending weight too. Node k of the merged queue is the k-th merge.
    std::array<std::uint64_t, kLiteralLengthSymbols> merged{};
    std::array<int, kLiteralLengthSymbols> leafParent{};
    std::array<int, kLiteralLengthSymbols> mergedParent{};
    int leaf = 0, next = 0;
    for (int k = 0; k < m - 1; ++k) {
        std::uint64_t weight = 0;
        for (int take = 0; take < 2; ++take) {
            if (leaf < m && (next >= k || freq[symbols[leaf]] <= merged[next])) {
                weight += freq[symbols[leaf]];
                leafParent[leaf++] = k;
            } else {
                weight += merged[next];
                mergedParent[next++] = k;
            }
        }
        merged[k] = weight;
    }
    // The last merge is the root; depths go down from it.
    std::array<int, kLiteralLengthSymbols> depth{};
    depth[m - 2] = 0;
    for (int k = m - 3; k >= 0; --k) {
        depth[k] = depth[mergedParent[k]] + 1;
    }
    int longest = 0;
    for (int i = 0; i < m; ++i) {
        const int d = depth[leafParent[i]] + 1;
        lengths[symbols[i]] = static_cast<std::uint8_t>(d);
        longest = std::max(longest, d);
    }
    return longest;
}

// Code lengths of at most `limit` bits. When the best code is deeper, the
// frequencies are halved (keeping every used symbol used) until it is not:
// rare, and then only the rarest symbols pay for it.
void limitedLengths(const std::uint32_t* freq, int n, int limit, std::uint8_t* lengths) {
    std::array<std::uint32_t, kLiteralLengthSymbols> f{};
    std::copy(freq, freq + n, f.begin());
    while (huffmanLengths(f.data(), n, lengths) > limit) {
        for (int s = 0; s < n; ++s) {
            if (f[s] > 0) {
                f[s] = (f[s] + 1) / 2;
            }
        }
    }
}

// Canonical codes for the lengths, bit-reversed for sending.
void canonicalCodes(const std::uint8_t* lengths, int n, std::uint16_t* codes) {
    std::array<int, kMaxCodeBits + 1> count{};
    for (int s = 0; s < n; ++s) {
        ++count[lengths[s]];
    }
    count[0] = 0;
    std::array<std::uint32_t, kMaxCodeBits + 2> nextCode{};
    std::uint32_t code = 0;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
        code = (code + static_cast<std::uint32_t>(count[bits - 1])) << 1;
        nextCode[bits] = code;
    }
    for (int s = 0; s < n; ++s) {
        const int length = lengths[s];
        if (length == 0) {
            codes[s] = 0;
            continue;
        }
        std::uint32_t c = nextCode[length]++;
        std::uint32_t reversed = 0;
        for (int b = 0; b < length; ++b) {
            reversed = (reversed << 1) | (c & 1);
            c >>= 1;
        }
        codes[s] = static_cast<std::uint16_t>(reversed);
    }
}

// One item of the run-length coded code lengths: a symbol 0-18 and its extra bits.
struct LengthItem {
    std::uint8_t symbol;
    std::uint8_t extra;
    std::uint8_t extraBits;
};

std::vector<LengthItem> runLengthCode(const std::uint8_t* lengths, int total) {
    std::vector<LengthItem> items;
    int i = 0;
    while (i < total) {
        const std::uint8_t v = lengths[i];
        int run = 1;
        while (i + run < total && lengths[i + run] == v) {
            ++run;
        }
        i += run;
        if (v == 0) {
            while (run >= 11) {
                const int r = std::min(run, 138);
                items.push_back({18, static_cast<std::uint8_t>(r - 11), 7});
                run -= r;
            }
            if (run >= 3) {
                items.push_back({17, static_cast<std::uint8_t>(run - 3), 3});
                run = 0;
            }
        } else {
            items.push_back({v, 0, 0});
            --run;
            while (run >= 3) {
                const int r = std::min(run, 6);
                items.push_back({16, static_cast<std::uint8_t>(r - 3), 2});
                run -= r;
            }
        }
        for (; run > 0; --run) {
            items.push_back({v, 0, 0});
        }
    }
    return items;
}

// Tokens of one block: a literal byte (< 256), or 256 + the length of a run
// coded as a match at distance 1.
constexpr std::uint16_t kMatchToken = 256;

void writeBlock(BitWriter& bits, const std::uint16_t* tokens, std::size_t count,
                const std::uint32_t* freq, bool last) {
    std::array<std::uint8_t, kLiteralLengthSymbols + kDistanceCodes> lengths{};
    limitedLengths(freq, kLiteralLengthSymbols, kMaxCodeBits, lengths.data());
    int literalCodes = kLiteralLengthSymbols;
    while (literalCodes > kFirstLengthSymbol && lengths[literalCodes - 1] == 0) {
        --literalCodes;
    }
    // Distance codes, placed right after the used literal/length codes.
    std::uint8_t* distanceLengths = lengths.data() + literalCodes;
    std::fill(distanceLengths, distanceLengths + kDistanceCodes, 1);
    std::array<std::uint16_t, kLiteralLengthSymbols> codes{};
    canonicalCodes(lengths.data(), literalCodes, codes.data());

    const std::vector<LengthItem> items =
        runLengthCode(lengths.data(), literalCodes + kDistanceCodes);
    std::array<std::uint32_t, kCodeLengthSymbols> itemFreq{};
    for (const LengthItem& item : items) {
        ++itemFreq[item.symbol];
    }
    std::array<std::uint8_t, kCodeLengthSymbols> itemLengths{};
    limitedLengths(itemFreq.data(), kCodeLengthSymbols, kMaxCodeLengthBits, itemLengths.data());
    std::array<std::uint16_t, kCodeLengthSymbols> itemCodes{};
    canonicalCodes(itemLengths.data(), kCodeLengthSymbols, itemCodes.data());
    int sentLengths = kCodeLengthSymbols;
    while (sentLengths > 4 && itemLengths[kCodeLengthOrder[sentLengths - 1]] == 0) {
        --sentLengths;
    }

    constexpr std::uint32_t kDynamicBlock = 2;
    bits.put(last ? 1 : 0, 1);
    bits.put(kDynamicBlock, 2);
    bits.put(static_cast<std::uint32_t>(literalCodes - kFirstLengthSymbol), 5);
    bits.put(kDistanceCodes - 1, 5);
    bits.put(static_cast<std::uint32_t>(sentLengths - 4), 4);
    for (int k = 0; k < sentLengths; ++k) {
        bits.put(itemLengths[kCodeLengthOrder[k]], 3);
    }
    for (const LengthItem& item : items) {
        bits.put(itemCodes[item.symbol], itemLengths[item.symbol]);
        if (item.extraBits > 0) {
            bits.put(item.extra, item.extraBits);
        }
    }

    // Every token's bits and their count, looked up once: a literal's code,
    // or a run's length code, its extra bits and distance code 0 (the single
    // bit 0, distance 1).
    std::array<std::uint32_t, kMatchToken + kMaxMatch + 1> tokenBits{};
    std::array<std::uint8_t, kMatchToken + kMaxMatch + 1> tokenCount{};
    for (int byte = 0; byte < kMatchToken; ++byte) {
        tokenBits[byte] = codes[byte];
        tokenCount[byte] = lengths[byte];
    }
    for (int length = kMinMatch; length <= kMaxMatch; ++length) {
        const int index = kLengths.index[length];
        const int symbol = kFirstLengthSymbol + index;
        const auto extra = static_cast<std::uint32_t>(length - kLengthBase[index]);
        tokenBits[kMatchToken + length] = codes[symbol] | (extra << lengths[symbol]);
        tokenCount[kMatchToken + length] =
            static_cast<std::uint8_t>(lengths[symbol] + kLengthExtra[index] + 1);
    }
    // Two tokens (at most 21 bits each) a store.
    std::size_t t = 0;
    for (; t + 1 < count; t += 2) {
        bits.put2(tokenBits[tokens[t]], tokenCount[tokens[t]], tokenBits[tokens[t + 1]],
                  tokenCount[tokens[t + 1]]);
    }
    if (t < count) {
        bits.put(tokenBits[tokens[t]], tokenCount[tokens[t]]);
    }
    bits.put(codes[kEndOfBlock], lengths[kEndOfBlock]);
}

// Splits input into tokens: literals, and runs of one byte (at least the
// shortest run long) coded as matches at distance 1.
class RunFinder {
public:
    RunFinder(const std::uint8_t* in, std::size_t n, int minRun)
        : m_in(in), m_shortest(std::max(minRun, kMinMatch)) {
        // The bytes of a 64-bit word, in memory order, that must all equal
        // their left neighbours for a run to start at the word's first byte.
        for (int k = 0; k < std::min(m_shortest, 8); ++k) {
            std::uint64_t byteMask = 0xFF;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            byteMask <<= 8 * (7 - k);
#else
            byteMask <<= 8 * k;
#endif
            m_runMask |= byteMask;
        }
        // Where eight bytes can still be read from a position.
        m_fastEnd = n >= sizeof(std::uint64_t) ? n - sizeof(std::uint64_t) + 1 : 0;
    }

    // Tokens of in[start, end) into `tokens`, counted into `freq`; returns
    // how many. A run ends at the block's end.
    std::size_t tokenize(std::size_t start, std::size_t end, std::uint16_t* tokens,
                         std::uint32_t* freq) const {
        std::size_t count = 0;
        std::size_t p = start;
        if (p == 0 && p < end) {
            ++freq[m_in[0]];
            tokens[count++] = m_in[0];
            ++p;
        }
        const std::size_t fastEnd = std::min(end, m_fastEnd);
        while (p < end) {
            // Most bytes of noise start no run: this byte and the next seven
            // against their left neighbours settle it without a branch a byte.
            while (p < fastEnd) {
                std::uint64_t here, left;
                std::memcpy(&here, m_in + p, sizeof here);
                std::memcpy(&left, m_in + p - 1, sizeof left);
                if (((here ^ left) & m_runMask) == 0) {
                    break;
                }
                ++freq[m_in[p]];
                tokens[count++] = m_in[p];
                ++p;
            }
            if (p >= end) {
                break;
            }
            const std::uint8_t byte = m_in[p];
            std::size_t run = 0;
            const std::size_t room = std::min<std::size_t>(kMaxMatch, end - p);
            while (run < room && m_in[p + run] == m_in[p - 1]) {
                ++run;
            }
            if (static_cast<int>(run) >= m_shortest) {
                tokens[count++] = static_cast<std::uint16_t>(kMatchToken + run);
                ++freq[kFirstLengthSymbol + kLengths.index[run]];
                p += run;
                continue;
            }
            // Too short a run (or none, near the end): literals.
            const std::size_t literals = std::max<std::size_t>(run, 1);
            freq[byte] += static_cast<std::uint32_t>(literals);
            for (std::size_t k = 0; k < literals; ++k) {
                tokens[count++] = byte;
            }
            p += literals;
        }
        return count;
    }

private:
    const std::uint8_t* m_in;
    int m_shortest;
    std::uint64_t m_runMask = 0;
    std::size_t m_fastEnd = 0;
};

}  // namespace

std::size_t RunDeflateBound(std::size_t n, std::size_t blockBytes) {
    // A literal costs at most 15 bits, a match at most 21 bits for 3 or more bytes.
    const std::size_t blocks = n / blockBytes + 1;
    return sizeof kZlibHeader + (n * kMaxCodeBits) / 8 + blocks * (kBlockHeaderBound + 4) +
           kAdlerBytes + 8;
}

std::size_t RunDeflate(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                       std::size_t blockBytes, int minRun) {
    std::copy(std::begin(kZlibHeader), std::end(kZlibHeader), out);
    BitWriter bits(out + sizeof kZlibHeader);
    std::vector<std::uint16_t> tokens(std::min(blockBytes, n));
    const RunFinder finder(in, n, minRun);
    std::size_t start = 0;
    do {
        const std::size_t end = std::min(n, start + blockBytes);
        std::array<std::uint32_t, kLiteralLengthSymbols> freq{};
        freq[kEndOfBlock] = 1;
        const std::size_t count = finder.tokenize(start, end, tokens.data(), freq.data());
        writeBlock(bits, tokens.data(), count, freq.data(), end == n);
        start = end;
    } while (start < n);
    std::uint8_t* tail = bits.finish();
    const std::uint32_t adler = libdeflate_adler32(1, in, n);
    for (int k = 3; k >= 0; --k) {
        *tail++ = static_cast<std::uint8_t>(adler >> (8 * k));
    }
    return static_cast<std::size_t>(tail - out);
}

}  // namespace pdsexport
