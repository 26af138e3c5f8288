// A second line decoder for batch work (the converter, the indexer): the same
// output as dcmprs_count, from lookup tables that consume up to a dozen bits per
// step instead of one. The viewer keeps the tree walk; this one is chosen per
// PdsDecoder with setLineDecoder.
//
// Tables
// ------
// Built per file from the code tree that PdsDecoder::huff_tree makes (its root,
// zero/one children and leaf numbers), into memory the object owns:
//
//   groups   kGroupTableSize entries of 8 bytes, indexed by the next
//            kGroupTableBits bits of a line. An entry holds every whole code
//            that fits in those bits, up to kMaxGroup of them:
//
//              byte   meaning
//              0      bits the codes take together; 0 when the first code is
//                     longer than the index
//              1..6   how much the running pixel has risen, modulo 256, after
//                     code 1, 2, ... 6; past the last code the last value repeats
//              7      how many codes (pixels) the entry stands for
//
//            When byte 0 is 0, bytes 1-2 hold the tree node the index leads to,
//            bytes 3-4 where its long-code table starts and byte 5 how many
//            bits index that table (0: the code is walked).
//
//   first    per index, the first code alone: its length and rise, or the
//            node the index leads to when the code is longer.
//   longs    the long-code tables: for the bits after the index, the length
//            past the index and the rise of the code, or length 0 when it is
//            longer still.
//   links    the interior nodes of the tree, two links each: an interior
//            node's number, or kLeafLink with the leaf's rise in the low byte.
//   spread   every pixel value in all eight bytes (made once, not per file).
//   scratch  rows are decoded into it and copied out, so that the 8-byte stores
//            of the fast path never touch the caller's row past the last pixel.
//
// Two streams
// -----------
// One lookup waits for the one before, so a line of more than kSplitMinBytes
// bytes is read as two streams at once: the first from the start, the second from
// the middle byte as if a code began there. Codes of a Huffman tree fall back
// into step after a few codes, so the first stream, on reaching the middle,
// usually lands on a code boundary that the second recorded; from there on the
// second stream's pixels are the line's, lifted by the first stream's pixel.
// When it lands on none of them the second stream's work is dropped and the
// first goes on alone; the output is the same either way.
//
// Nothing is allocated after construction: sizeof(TableLineDecoder) is the
// whole memory, whatever the tree and the line: 75,904 bytes on x86-64 (group
// table 32 KiB, first codes 16 KiB, long codes 16 KiB, links and long-code
// roots 4 KiB, scratch 4 KiB, spread 2 KiB).
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdsreader.h"

class TableLineDecoder {
public:
    // Index width of the group table. 12 bits keep the table at 32 KiB, inside
    // the first-level data cache beside a line and its row; 8, 10, 11 and 13
    // bits decoded the planet frames more slowly.
    static constexpr int kGroupTableBits = 12;
    static constexpr int kGroupTableSize = 1 << kGroupTableBits;
    // Pixels one entry stands for at most: bytes 1 to 6 of an entry.
    static constexpr int kMaxGroup = 6;
    // Pixels decoded into scratch before they are copied out; also the most
    // each of the two streams decodes before they are joined.
    static constexpr int kChunkPixels = 2048;
    // Lines of at most this many bytes are read as one stream: the second
    // would barely start before it had to be checked.
    static constexpr int kSplitMinBytes = 128;
    // Codes longer than the index go on in tables of their own, as wide as
    // the subtree they end in is deep and at most kLongCodeBits, sharing
    // kLongCodeEntries entries; longer codes, and subtrees for which no room
    // is left, are walked through the tree.
    static constexpr int kLongCodeBits = 8;
    static constexpr int kLongCodeEntries = 4096;
    // Interior nodes of a tree over at most kLeafCount leaves.
    static constexpr int kMaxInterior = kLeafCount - 1;
    // A link that ends in a leaf: this bit set, the leaf's rise in the low byte.
    static constexpr std::uint16_t kLeafLink = 0x8000;

    TableLineDecoder();
    TableLineDecoder(const TableLineDecoder&) = delete;
    TableLineDecoder& operator=(const TableLineDecoder&) = delete;

    // Builds the tables for the tree under `root`, as PdsDecoder::huff_tree
    // returns it: null, a single leaf, or an interior root over at most 512
    // leaves. Replaces the tables of any earlier tree.
    void build(const huff_node* root);

    // Decodes one line exactly as dcmprs_count does with the tree the tables
    // were built from: `count` input bytes, the first of them the first pixel;
    // writes at most `capacity` bytes and none after the last pixel written;
    // returns the number of pixels written. Needs count >= 1 and capacity >= 1.
    int decode(const std::uint8_t* input, std::int32_t count, std::uint8_t* output,
               std::int32_t capacity);

private:
    struct Group {
        std::uint8_t length;
        std::uint8_t rise[kMaxGroup];
        std::uint8_t count;
    };
    struct FirstCode {
        std::uint8_t length;  // 0: the code is longer than the index
        std::uint8_t rise;
        std::uint16_t node;  // where the index leads when the code is longer
    };
    // Where the reading of a line stands: `bits` holds the next `avail` bits at
    // its top, read up to (not including) byte `next`; `pixel` is the running
    // pixel and `out` where the next pixel goes.
    struct Stream {
        const std::uint8_t* next;
        const std::uint8_t* end;
        std::uint64_t bits;
        int avail;
        std::uint32_t pixel;
        std::uint8_t* out;
    };

    // An interior node where the group index ends, and its number.
    struct LongRoot {
        const huff_node* node;
        std::uint16_t number;
    };
    // The long-code table of such a node: where it starts in m_longs, and how
    // many bits index it (0: none).
    struct LongCodes {
        std::uint16_t base;
        std::uint8_t width;
    };

    void buildLinks(const huff_node* root);
    void buildLongCodes(const LongRoot* roots, int count);
    void buildGroups();

    // Code boundaries of the second stream that the first may land on: where
    // the second stands before each of its first rounds of four entries.
    static constexpr int kSyncPoints = 12;
    struct SyncPoint {
        std::ptrdiff_t position;  // bits from the start of the line
        std::ptrdiff_t pixels;    // pixels of the second stream before it
        std::uint32_t pixel;      // the second stream's running pixel there
    };
    // A line read as two streams: where the second starts, the room of each,
    // and the boundaries of the second noted so far.
    struct Split {
        const std::uint8_t* start;  // the line's first byte of codes
        std::ptrdiff_t middle;      // bits before the second stream's first
        const std::uint8_t* firstLimit;
        std::uint8_t* secondBase;
        const std::uint8_t* secondLimit;
        SyncPoint sync[kSyncPoints];
        int syncPoints = 0;
    };
    // Why runPaired stopped: an entry of either stream starts with a code
    // longer than the index (nothing of that step consumed in either, and
    // kGroupTableBits + kLongCodeBits bits or more ready in both), or a limit.
    enum class PairStop { Escape, Limit };

    // Decodes from `s` until s.out reaches `limit` or the line's codes run out
    // (then returns false).
    bool run(Stream& s, const std::uint8_t* limit) const;
    // Both streams at once, four entries of each between refills, noting the
    // second's boundaries; stops before a round that could take the first
    // past the middle or either past its room, or the second within 8 bytes of
    // the line's end. Out of line and with no calls inside, so that both
    // streams stay in registers.
    [[gnu::noinline]] PairStop runPaired(Stream& a, Stream& b, Split& split) const;
    // Takes the first stream from where runPaired left it up to a boundary the
    // second noted (its index in `joinAt`), or past them all (joinAt -1), or to
    // its room's end; false when the line ends first.
    [[gnu::noinline]] bool approach(Stream& a, const Split& split, int& joinAt) const;
    // The helpers of the loops above, always inlined: a call inside them would
    // push their streams out of registers.
    // Decodes one entry, or one code longer than the index that its long-code
    // table finishes; false, with nothing consumed, for a code to be walked.
    // Needs kGroupTableBits + kLongCodeBits bits ready.
    [[gnu::always_inline]] inline bool entryOrLongCode(Stream& s) const;
    // Decodes exactly one code; false when the line ends first. Needs
    // kGroupTableBits bits ready, or the line's end.
    [[gnu::always_inline]] inline bool oneCode(Stream& s) const;
    // Follows the tree from interior node `node` to a leaf and writes its
    // pixel; false when the line ends first (an incomplete code writes nothing).
    [[gnu::always_inline]] inline bool walk(Stream& s, std::uint16_t node) const;
    // Decodes the line as two streams into m_scratch and copies what is sure into
    // `output` from byte 1; returns the pixels written (the first included) and
    // leaves in `s` the stream to go on with; false in `more` once the line
    // ended.
    int decodeSplit(const std::uint8_t* input, std::int32_t count, std::uint8_t* output,
                    std::int32_t capacity, Stream& s, bool& more);

    bool m_usable = false;  // the tree has two leaves or more
    // One entry more than the index reaches: the 8 bytes from an entry's rise
    // are read in one load, which takes a byte of the entry after it.
    alignas(64) Group m_groups[kGroupTableSize + 1] = {};
    FirstCode m_first[kGroupTableSize] = {};
    // Long codes after the index: length past it and rise, or (length 0) a code
    // longer still.
    FirstCode m_longs[kLongCodeEntries] = {};
    LongCodes m_longCodes[kMaxInterior] = {};
    std::uint16_t m_links[kMaxInterior][2] = {};
    // Every pixel value in all eight bytes: spreading the running pixel over an
    // entry's eight rises is a load beside the group table.
    std::uint64_t m_spread[256];
    // Each stream's pixels, and what the last steps may add past them.
    static constexpr int kRegion = kChunkPixels + 32;
    alignas(64) std::uint8_t m_scratch[2 * kRegion] = {};
};
