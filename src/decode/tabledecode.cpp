// Table-driven line decoder: several codes per lookup, two streams per line,
// exact for every tree.
#include "tabledecode.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr int kIndexBits = TableLineDecoder::kGroupTableBits;
constexpr int kIndexShift = 64 - kIndexBits;
constexpr std::uint32_t kIndexMask = TableLineDecoder::kGroupTableSize - 1;
// After a full refill at least this many bits are ready, so four lookups of at
// most kIndexBits bits each need no check of their own.
constexpr int kRefilledBits = 56;
constexpr int kStepsPerRefill = 4;
// Bytes a refill loads at once.
constexpr int kWideLoad = 8;
static_assert(kRefilledBits - (kStepsPerRefill - 1) * kIndexBits >= kIndexBits,
              "every unchecked lookup must see only bits of the line");
static_assert(kRefilledBits - (kStepsPerRefill - 1) * kIndexBits >=
                  kIndexBits + TableLineDecoder::kLongCodeBits,
              "a long code's table must see only bits of the line");
// The first stream goes four codes at a time while it is at least this far
// before the middle, then an entry at a time.
constexpr int kApproachBits = kStepsPerRefill * kIndexBits;

// Eight pixels added byte by byte, modulo 256 each: one vector add on targets
// that have one, byte arithmetic elsewhere.
using EightBytes = std::uint8_t __attribute__((vector_size(8)));

std::uint64_t loadBigEndian64(const std::uint8_t* p) {
    return std::uint64_t(p[0]) << 56 | std::uint64_t(p[1]) << 48 | std::uint64_t(p[2]) << 40 |
           std::uint64_t(p[3]) << 32 | std::uint64_t(p[4]) << 24 | std::uint64_t(p[5]) << 16 |
           std::uint64_t(p[6]) << 8 | std::uint64_t(p[7]);
}

}  // namespace

// ------------------------------------------------------------------ building

TableLineDecoder::TableLineDecoder() {
    for (std::uint64_t p = 0; p < 256; ++p) {
        m_spread[p] = p * 0x0101010101010101ULL;
    }
}

void TableLineDecoder::build(const huff_node* root) {
    m_usable = root != nullptr && root->value == kInteriorValue;
    if (!m_usable) {
        return;
    }
    buildLinks(root);
    buildGroups();
}

void TableLineDecoder::buildLinks(const huff_node* root) {
    // Interior nodes are numbered as they are met, the root 0. Each stack entry
    // is a numbered node whose links are not made yet, with the code that leads
    // to it while that code still indexes the table.
    struct Pending {
        const huff_node* node;
        std::uint16_t number;
        std::uint16_t depth;
        std::uint32_t code;
    };
    Pending stack[kMaxInterior];
    int top = 0;
    int numbered = 1;
    // Interior nodes where the index ends: the roots of the long codes.
    LongRoot longRoots[kMaxInterior];
    int longRootCount = 0;
    stack[top++] = Pending{root, 0, 0, 0};
    while (top > 0) {
        const Pending p = stack[--top];
        for (int bit = 0; bit < 2; ++bit) {
            const huff_node* child = bit == 0 ? p.node->zero : p.node->one;
            const int depth = p.depth + 1;
            const std::uint32_t code = p.code << 1 | static_cast<std::uint32_t>(bit);
            if (child->value != kInteriorValue) {
                // A leaf numbered n takes n from the pixel: it adds -n modulo 256.
                const auto rise = static_cast<std::uint8_t>(-child->value);
                m_links[p.number][bit] = static_cast<std::uint16_t>(kLeafLink | rise);
                if (depth <= kIndexBits) {
                    // Every index that starts with this code starts with this leaf.
                    const int span = 1 << (kIndexBits - depth);
                    const FirstCode first{static_cast<std::uint8_t>(depth), rise, 0};
                    std::fill_n(m_first + (code << (kIndexBits - depth)), span, first);
                }
                continue;
            }
            const auto number = static_cast<std::uint16_t>(numbered++);
            m_links[p.number][bit] = number;
            if (depth == kIndexBits) {
                m_first[code] = FirstCode{0, 0, number};
                longRoots[longRootCount++] = LongRoot{child, number};
            }
            // A tree over at most kLeafCount leaves has at most kMaxInterior
            // interior nodes, and the stack never holds more than that.
            stack[top++] = Pending{child, number, static_cast<std::uint16_t>(depth),
                                   depth < kIndexBits ? code : 0};
        }
    }
    buildLongCodes(longRoots, longRootCount);
}

void TableLineDecoder::buildLongCodes(const LongRoot* roots, int count) {
    // Nodes below a long-code root with their depth under it and the code
    // that leads there; a tree over at most kLeafCount leaves has fewer.
    struct Below {
        const huff_node* node;
        int depth;
        std::uint32_t code;
    };
    Below stack[kLeafCount];
    int used = 0;
    for (int r = 0; r < count; ++r) {
        LongCodes& table = m_longCodes[roots[r].number];
        table = LongCodes{0, 0};
        // As wide as the subtree is deep, up to kLongCodeBits.
        int width = 0;
        int top = 0;
        stack[top++] = Below{roots[r].node, 0, 0};
        while (top > 0 && width < kLongCodeBits) {
            const Below b = stack[--top];
            if (b.node->value != kInteriorValue) {
                width = std::max(width, b.depth);
                continue;
            }
            width = std::max(width, b.depth + 1);
            stack[top++] = Below{b.node->zero, b.depth + 1, 0};
            stack[top++] = Below{b.node->one, b.depth + 1, 0};
        }
        width = std::min(width, kLongCodeBits);
        if (used + (1 << width) > kLongCodeEntries) {
            continue;  // no room left: these codes are walked
        }
        table = LongCodes{static_cast<std::uint16_t>(used), static_cast<std::uint8_t>(width)};
        top = 0;
        stack[top++] = Below{roots[r].node, 0, 0};
        while (top > 0) {
            const Below b = stack[--top];
            if (b.node->value != kInteriorValue) {
                const auto rise = static_cast<std::uint8_t>(-b.node->value);
                std::fill_n(m_longs + used + (b.code << (width - b.depth)), 1 << (width - b.depth),
                            FirstCode{static_cast<std::uint8_t>(b.depth), rise, 0});
                continue;
            }
            if (b.depth == width) {
                m_longs[used + b.code] = FirstCode{0, 0, 0};  // longer still: walked
                continue;
            }
            stack[top++] = Below{b.node->zero, b.depth + 1, b.code << 1};
            stack[top++] = Below{b.node->one, b.depth + 1, b.code << 1 | 1};
        }
        used += 1 << width;
    }
}

void TableLineDecoder::buildGroups() {
    static_assert(sizeof(Group) == 8, "the decoder reads an entry's bytes 1 to 8 in one load");
    for (std::uint32_t index = 0; index < kGroupTableSize; ++index) {
        FirstCode code = m_first[index];
        Group& group = m_groups[index];
        if (code.length == 0) {
            const LongCodes& longer = m_longCodes[code.node];
            group = Group{};
            group.rise[0] = static_cast<std::uint8_t>(code.node);
            group.rise[1] = static_cast<std::uint8_t>(code.node >> 8);
            group.rise[2] = static_cast<std::uint8_t>(longer.base);
            group.rise[3] = static_cast<std::uint8_t>(longer.base >> 8);
            group.rise[4] = longer.width;
            continue;
        }
        int used = 0;
        int count = 0;
        std::uint8_t rise = 0;
        // Whole codes, one after the other, while the next one ends inside the
        // index; the bits after the index are unknown here.
        do {
            rise = static_cast<std::uint8_t>(rise + code.rise);
            group.rise[count++] = rise;
            used += code.length;
            if (count == kMaxGroup) {
                break;
            }
            code = m_first[(index << used) & kIndexMask];
        } while (code.length != 0 && code.length <= kIndexBits - used);
        std::fill(group.rise + count, group.rise + kMaxGroup, rise);
        group.length = static_cast<std::uint8_t>(used);
        group.count = static_cast<std::uint8_t>(count);
    }
}

// ------------------------------------------------------------------ reading

namespace {

// Moves the next whole bytes of the line into the top of `bits`: 56 bits or
// more are ready after it. Needs 8 bytes of the line from `next`.
template <class Stream>
inline void refillWide(Stream& s) {
    // Bits of the load past the whole bytes counted are the line's next bits,
    // put where the next refill puts them again.
    s.bits |= loadBigEndian64(s.next) >> s.avail;
    s.next += (63 - s.avail) >> 3;
    s.avail |= kRefilledBits;
}

// The same near the end of the line too, where bytes come one at a time:
// more than 56 bits are ready after it, or the line is used up.
template <class Stream>
inline void refill(Stream& s) {
    if (s.end - s.next >= kWideLoad) {
        refillWide(s);
        return;
    }
    while (s.avail <= kRefilledBits && s.next < s.end) {
        s.bits |= std::uint64_t(*s.next++) << (kRefilledBits - s.avail);
        s.avail += 8;
    }
}

// Bits of the line read so far, from `start`.
template <class Stream>
inline std::ptrdiff_t position(const Stream& s, const std::uint8_t* start) {
    return 8 * (s.next - start) - s.avail;
}

// Escape entries keep the node their index leads to in bytes 1 and 2.
template <class Group>
inline std::uint16_t escapeNode(const Group& g) {
    return static_cast<std::uint16_t>(g.rise[0] | g.rise[1] << 8);
}

// Where an escape entry's long-code table starts, and how many bits index it
// (0: none, the code is walked).
template <class Group>
inline unsigned longCodeBase(const Group& g) {
    return static_cast<unsigned>(g.rise[2] | g.rise[3] << 8);
}
template <class Group>
inline unsigned longCodeWidth(const Group& g) {
    return g.rise[4];
}

// Writes the pixels of one entry and consumes its bits. The 8 bytes written
// are the entry's rises (and a byte or two past them) added to the running
// pixel; only the first `count` of them are pixels, the rest are overwritten
// by the next entry or never copied out.
template <class Stream, class Group>
inline void emit(Stream& s, const Group& g, const std::uint64_t* spread) {
    s.bits <<= g.length;
    s.avail -= g.length;
    // Bytes 1 to 8 of the entry, the last of them the next entry's first:
    // the table has an entry more than the index reaches.
    EightBytes rises;
    std::memcpy(&rises, reinterpret_cast<const std::uint8_t*>(&g) + 1, sizeof rises);
    EightBytes pixels;
    std::memcpy(&pixels, &spread[s.pixel & 0xFFu], sizeof pixels);
    pixels += rises;
    std::memcpy(s.out, &pixels, sizeof pixels);
    s.out += g.count;
    s.pixel += g.rise[TableLineDecoder::kMaxGroup - 1];
}

}  // namespace

inline bool TableLineDecoder::walk(Stream& s, std::uint16_t node) const {
    for (;;) {
        if (s.avail == 0) {
            refill(s);
            if (s.avail == 0) {
                return false;
            }
        }
        const std::uint16_t link = m_links[node][s.bits >> 63];
        s.bits <<= 1;
        --s.avail;
        if (link & kLeafLink) {
            s.pixel += link & 0xFFu;
            *s.out++ = static_cast<std::uint8_t>(s.pixel);
            return true;
        }
        node = link;
    }
}

inline bool TableLineDecoder::entryOrLongCode(Stream& s) const {
    const Group& g = m_groups[s.bits >> kIndexShift];
    if (g.length != 0) {
        emit(s, g, m_spread);
        return true;
    }
    const unsigned width = longCodeWidth(g);
    if (width == 0) {
        return false;
    }
    const FirstCode c = m_longs[longCodeBase(g) + ((s.bits << kIndexBits) >> (64 - width))];
    if (c.length == 0) {
        return false;
    }
    const unsigned length = kIndexBits + c.length;
    s.bits <<= length;
    s.avail -= static_cast<int>(length);
    s.pixel += c.rise;
    *s.out++ = static_cast<std::uint8_t>(s.pixel);
    return true;
}

inline bool TableLineDecoder::oneCode(Stream& s) const {
    const FirstCode code = m_first[s.bits >> kIndexShift];
    if (s.avail >= kIndexBits || (code.length != 0 && code.length <= s.avail)) {
        if (code.length == 0) {
            s.bits <<= kIndexBits;
            s.avail -= kIndexBits;
            return walk(s, code.node);
        }
        s.bits <<= code.length;
        s.avail -= code.length;
        s.pixel += code.rise;
        *s.out++ = static_cast<std::uint8_t>(s.pixel);
        return true;
    }
    // The line ends within the index: only its real bits may finish a code.
    return walk(s, 0);
}

bool TableLineDecoder::run(Stream& s, const std::uint8_t* limit) const {
    Stream t = s;
    bool more = true;
    while (t.out < limit) {
        refill(t);
        if (t.avail >= kRefilledBits) {
            for (int step = 0; step < kStepsPerRefill; ++step) {
                const Group& g = m_groups[t.bits >> kIndexShift];
                if (g.length == 0) {
                    // A long code, then a new round: it may take more bits
                    // than the round has left.
                    if (!entryOrLongCode(t)) {
                        t.bits <<= kIndexBits;
                        t.avail -= kIndexBits;
                        more = walk(t, escapeNode(g));
                    }
                    break;
                }
                emit(t, g, m_spread);
            }
            if (!more) {
                break;
            }
            continue;
        }
        // The last bits of the line: the bits below `avail` are zeros, so an
        // entry counts only when its codes end within the line; otherwise one
        // code is walked, which also finds that the last code is incomplete.
        if (t.avail == 0) {
            more = false;
            break;
        }
        const Group& g = m_groups[t.bits >> kIndexShift];
        if (g.length != 0 && g.length <= t.avail) {
            emit(t, g, m_spread);
        } else if (!walk(t, 0)) {
            more = false;
            break;
        }
    }
    s = t;
    return more;
}

TableLineDecoder::PairStop TableLineDecoder::runPaired(Stream& a, Stream& b, Split& split) const {
    Stream x = a;
    Stream y = b;
    const std::uint8_t* const yLast = y.end - kWideLoad;
    // The first stream stops before a round that could take it past the middle.
    const std::ptrdiff_t xStop = split.middle - kApproachBits;
    PairStop stop = PairStop::Limit;
    for (;;) {
        if (split.syncPoints < kSyncPoints) {
            split.sync[split.syncPoints++] =
                SyncPoint{position(y, split.start), y.out - split.secondBase, y.pixel};
        }
        if (position(x, split.start) > xStop || y.next > yLast || x.out >= split.firstLimit ||
            y.out >= split.secondLimit) {
            break;
        }
        refillWide(x);
        refillWide(y);
        // One entry of each stream, a lookup of one beside a lookup of the
        // other; false, with nothing consumed, when either entry starts with a
        // code longer than the index.
        auto paired = [&] {
            const Group& gx = m_groups[x.bits >> kIndexShift];
            const Group& gy = m_groups[y.bits >> kIndexShift];
            if (gx.length == 0 || gy.length == 0) {
                return false;
            }
            emit(x, gx, m_spread);
            emit(y, gy, m_spread);
            return true;
        };
        static_assert(kStepsPerRefill == 4, "four paired steps a refill");
        if (!(paired() && paired() && paired() && paired())) {
            stop = PairStop::Escape;
            break;
        }
    }
    a = x;
    b = y;
    return stop;
}

bool TableLineDecoder::approach(Stream& a, const Split& split, int& joinAt) const {
    Stream x = a;
    bool more = true;
    joinAt = -1;
    for (int k = 0; x.out < split.firstLimit;) {
        const std::ptrdiff_t at = position(x, split.start);
        while (k < split.syncPoints && split.sync[k].position < at) {
            ++k;
        }
        if (k == split.syncPoints) {
            break;
        }
        if (split.sync[k].position == at) {
            joinAt = k;
            break;
        }
        if (x.avail < kIndexBits) {
            refill(x);
        }
        // An entry cannot take the stream past a boundary at least as far
        // ahead as the index is wide; nearer ones are met a code at a time.
        const Group& g = m_groups[x.bits >> kIndexShift];
        if (split.sync[k].position - at >= kIndexBits && x.avail >= kIndexBits && g.length != 0) {
            emit(x, g, m_spread);
        } else if (!oneCode(x)) {
            more = false;
            break;
        }
    }
    a = x;
    return more;
}

int TableLineDecoder::decodeSplit(const std::uint8_t* input, std::int32_t count,
                                  std::uint8_t* output, std::int32_t capacity, Stream& s,
                                  bool& more) {
    const std::int32_t half = (count - 1) / 2;
    Split split;
    split.start = input + 1;
    split.middle = 8 * std::ptrdiff_t(half);
    split.firstLimit = m_scratch + std::min<std::int32_t>(capacity - 1, kChunkPixels);
    split.secondBase = m_scratch + kRegion;
    split.secondLimit = split.secondBase + kChunkPixels;
    Stream a{split.start, input + count, 0, 0, input[0], m_scratch};
    Stream b{split.start + half, input + count, 0, 0, 0, split.secondBase};
    bool aMore = true;
    bool bMore = true;

    // Both streams at once while the first is before the middle.
    for (;;) {
        if (runPaired(a, b, split) == PairStop::Limit) {
            break;
        }
        // A code longer than the index in one stream or both: this step one
        // stream at a time, out of the paired loop so that it keeps its
        // registers. Both have kGroupTableBits + kLongCodeBits bits or more
        // ready here.
        if (!entryOrLongCode(a)) {
            aMore = oneCode(a);
        }
        if (!entryOrLongCode(b)) {
            bMore = oneCode(b);
        }
        if (!aMore || !bMore) {
            break;
        }
    }

    int joinAt = -1;
    if (aMore) {
        aMore = approach(a, split, joinAt);
    }

    const auto firstPixels = static_cast<std::int32_t>(a.out - m_scratch);
    std::int32_t written = 1 + std::min(firstPixels, capacity - 1);
    std::memcpy(output + 1, m_scratch, static_cast<std::size_t>(written - 1));
    if (joinAt < 0 || written == capacity) {
        s = a;
        more = aMore;
        return written;
    }
    // From the boundary on, the second stream's pixels are the line's, lifted
    // by the difference of the two running pixels there.
    const SyncPoint& join = split.sync[joinAt];
    const auto lift = static_cast<std::uint8_t>(a.pixel - join.pixel);
    const std::uint8_t* from = split.secondBase + join.pixels;
    const std::int32_t take = std::min(static_cast<std::int32_t>(b.out - from), capacity - written);
    for (std::int32_t i = 0; i < take; ++i) {
        output[written + i] = static_cast<std::uint8_t>(from[i] + lift);
    }
    written += take;
    s = b;
    s.pixel = b.pixel + lift;
    more = bMore;
    return written;
}

int TableLineDecoder::decode(const std::uint8_t* input, std::int32_t count, std::uint8_t* output,
                             std::int32_t capacity) {
    output[0] = input[0];
    if (!m_usable) {
        return 1;
    }
    Stream s{input + 1, input + count, 0, 0, input[0], m_scratch};
    bool more = true;
    std::int32_t written = 1;
    if (count > kSplitMinBytes && capacity > 1) {
        written = decodeSplit(input, count, output, capacity, s, more);
    }
    while (more && written < capacity) {
        const auto want = std::min<std::int32_t>(capacity - written, kChunkPixels);
        s.out = m_scratch;
        more = run(s, m_scratch + want);
        // Pixels past the capacity are dropped: the row is full there.
        const auto take = std::min<std::int32_t>(static_cast<std::int32_t>(s.out - m_scratch),
                                                 capacity - written);
        std::memcpy(output + written, m_scratch, static_cast<std::size_t>(take));
        written += take;
    }
    return written;
}
