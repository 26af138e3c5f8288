// Table-driven line decoder: several codes per lookup, exact for every tree.
#include "tabledecode.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kIndexShift = 64 - TableLineDecoder::kGroupTableBits;
constexpr std::uint32_t kIndexMask = TableLineDecoder::kGroupTableSize - 1;
// After a full refill at least this many bits are ready, so four lookups of at
// most kGroupTableBits bits each need no check of their own.
constexpr int kRefilledBits = 56;
constexpr int kStepsPerRefill = 4;
static_assert(kRefilledBits - (kStepsPerRefill - 1) * TableLineDecoder::kGroupTableBits >=
                  TableLineDecoder::kGroupTableBits,
              "every unchecked lookup must see only bits of the line");
// Entry layout (see the header).
constexpr int kCountShift = 56;
constexpr int kTotalShift = 8 * TableLineDecoder::kMaxGroup;
constexpr std::uint64_t kBytesOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kBytesHigh = 0x8080808080808080ULL;

std::uint64_t loadBigEndian64(const std::uint8_t* p) {
    return std::uint64_t(p[0]) << 56 | std::uint64_t(p[1]) << 48 | std::uint64_t(p[2]) << 40 |
           std::uint64_t(p[3]) << 32 | std::uint64_t(p[4]) << 24 | std::uint64_t(p[5]) << 16 |
           std::uint64_t(p[6]) << 8 | std::uint64_t(p[7]);
}

void store64(std::uint8_t* p, std::uint64_t v) {
    // Little-endian byte order on every host: byte 0 of v is the first pixel.
    for (int i = 0; i < 8; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// Byte-wise a - b modulo 256 in each of the eight bytes, no borrow between them.
std::uint64_t subtractBytes(std::uint64_t a, std::uint64_t b) {
    return ((a | kBytesHigh) - (b & ~kBytesHigh)) ^ ((a ^ ~b) & kBytesHigh);
}

// Moves the next whole bytes of the line into the top of `bits` until more
// than 56 bits are ready or the line is used up. Near the end of the line,
// where an 8-byte load would read past it, bytes come one at a time.
inline void refill(const std::uint8_t*& next, const std::uint8_t* end, std::uint64_t& bits,
                   int& avail) {
    if (end - next >= 8) {
        // Bits of the load past the whole bytes counted are the line's next
        // bits, put where the next refill puts them again.
        bits |= loadBigEndian64(next) >> avail;
        next += (63 - avail) >> 3;
        avail |= kRefilledBits;
        return;
    }
    while (avail <= kRefilledBits && next < end) {
        bits |= std::uint64_t(*next++) << (kRefilledBits - avail);
        avail += 8;
    }
}

}  // namespace

void TableLineDecoder::build(const huff_node* root) {
    usable_ = root != nullptr && root->value == kInteriorValue;
    if (!usable_) {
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
    stack[top++] = Pending{root, 0, 0, 0};
    while (top > 0) {
        const Pending p = stack[--top];
        for (int bit = 0; bit < 2; ++bit) {
            const huff_node* child = bit == 0 ? p.node->zero : p.node->one;
            const int depth = p.depth + 1;
            const std::uint32_t code = p.code << 1 | static_cast<std::uint32_t>(bit);
            if (child->value != kInteriorValue) {
                const auto step = static_cast<std::uint8_t>(child->value);
                links_[p.number][bit] = static_cast<std::uint16_t>(kLeafLink | step);
                if (depth <= kGroupTableBits) {
                    // Every index that starts with this code starts with this leaf.
                    const int span = 1 << (kGroupTableBits - depth);
                    const FirstCode first{static_cast<std::uint8_t>(depth), step, 0};
                    std::fill_n(first_ + (code << (kGroupTableBits - depth)), span, first);
                }
                continue;
            }
            const auto number = static_cast<std::uint16_t>(numbered++);
            links_[p.number][bit] = number;
            if (depth == kGroupTableBits) {
                first_[code] = FirstCode{0, 0, number};
            }
            // A tree over at most kLeafCount leaves has at most kMaxInterior
            // interior nodes, and the stack never holds more than that.
            stack[top++] = Pending{child, number, static_cast<std::uint16_t>(depth),
                                   depth < kGroupTableBits ? code : 0};
        }
    }
}

void TableLineDecoder::buildGroups() {
    for (std::uint32_t index = 0; index < kGroupTableSize; ++index) {
        FirstCode code = first_[index];
        if (code.length == 0) {
            groups_[index] = std::uint64_t(code.node) << 8;
            continue;
        }
        int used = 0;
        int count = 0;
        std::uint8_t drop = 0;
        std::uint64_t drops = 0;
        // Whole codes, one after the other, while the next one ends inside the
        // index; the bits after the index are unknown here.
        do {
            drop = static_cast<std::uint8_t>(drop + code.step);
            drops |= std::uint64_t(drop) << (8 * count);
            ++count;
            used += code.length;
            if (count == kMaxGroup) {
                break;
            }
            code = first_[(index << used) & kIndexMask];
        } while (code.length != 0 && code.length <= kGroupTableBits - used);
        for (int i = count; i < kMaxGroup; ++i) {
            drops |= std::uint64_t(drop) << (8 * i);
        }
        groups_[index] = static_cast<std::uint64_t>(used) | drops << 8 |
                         static_cast<std::uint64_t>(count) << kCountShift;
    }
}

int TableLineDecoder::decode(const std::uint8_t* input, std::int32_t count, std::uint8_t* output,
                             std::int32_t capacity) {
    output[0] = input[0];
    if (!usable_) {
        return 1;
    }
    Reader reader{input + 1, input + count, 0, 0};
    std::uint32_t pixel = input[0];
    std::int32_t written = 1;
    while (written < capacity) {
        const int want = static_cast<int>(std::min<std::int32_t>(capacity - written, kChunkPixels));
        const int made = decodeChunk(reader, pixel, want);
        // Pixels past the capacity are dropped: the row is full there.
        const std::int32_t take = std::min<std::int32_t>(made, capacity - written);
        std::memcpy(output + written, scratch_, static_cast<std::size_t>(take));
        written += take;
        if (made < want) {
            break;
        }
    }
    return written;
}

int TableLineDecoder::decodeChunk(Reader& reader, std::uint32_t& pixel, int want) {
    const std::uint8_t* next = reader.next;
    const std::uint8_t* const end = reader.end;
    std::uint64_t bits = reader.bits;
    int avail = reader.avail;
    std::uint32_t px = pixel;
    std::uint8_t* out = scratch_;
    std::uint8_t* const limit = scratch_ + want;

    // Follows the tree from interior node `node` until a leaf, writing its pixel;
    // false when the line ends first (a code left incomplete writes nothing).
    auto walk = [&](std::uint16_t node) {
        for (;;) {
            if (avail == 0) {
                refill(next, end, bits, avail);
                if (avail == 0) {
                    return false;
                }
            }
            const std::uint16_t link = links_[node][bits >> 63];
            bits <<= 1;
            --avail;
            if (link & kLeafLink) {
                px -= link & 0xFFu;
                *out++ = static_cast<std::uint8_t>(px);
                return true;
            }
            node = link;
        }
    };
    // Writes the pixels of one group entry and consumes its bits.
    auto emit = [&](std::uint64_t entry) {
        const unsigned length = entry & 0xFFu;
        bits <<= length;
        avail -= static_cast<int>(length);
        store64(out, subtractBytes((px & 0xFFu) * kBytesOnes, entry >> 8));
        out += entry >> kCountShift;
        px -= static_cast<std::uint32_t>(entry >> kTotalShift) & 0xFFu;
    };

    bool ended = false;
    while (out < limit) {
        refill(next, end, bits, avail);
        if (avail >= kRefilledBits) {
            for (int step = 0; step < kStepsPerRefill; ++step) {
                const std::uint64_t entry = groups_[bits >> kIndexShift];
                if ((entry & 0xFFu) == 0) {
                    bits <<= kGroupTableBits;
                    avail -= kGroupTableBits;
                    ended = !walk(static_cast<std::uint16_t>(entry >> 8));
                    break;
                }
                emit(entry);
            }
            if (ended) {
                break;
            }
            continue;
        }
        // The last bits of the line: the bits below `avail` are zeros, so an
        // entry counts only when its codes end within the line; otherwise one
        // code is walked, which also finds that the last code is incomplete.
        if (avail == 0) {
            break;
        }
        const std::uint64_t entry = groups_[bits >> kIndexShift];
        const unsigned length = entry & 0xFFu;
        if (length != 0 && length <= static_cast<unsigned>(avail)) {
            emit(entry);
        } else if (!walk(0)) {
            break;
        }
    }

    reader = Reader{next, end, bits, avail};
    pixel = px;
    return static_cast<int>(out - scratch_);
}
