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
//   table        kGroupTableSize entries of 8 bytes, indexed by the next
//                kGroupTableBits bits of the line. An entry holds every whole
//                code that fits in those bits, up to kMaxGroup of them:
//
//     byte   meaning
//     0      bits the codes take together; 0 marks a code longer than the index
//     1..6   how much the running pixel has dropped after code 1, 2, ... 6,
//            modulo 256; bytes past the last code repeat the last value
//     7      how many codes (pixels) the entry stands for
//
//            An entry whose first code is longer than the index instead keeps,
//            in bytes 1 and 2, the tree node that the index bits lead to; the
//            code is finished by walking the tree from there.
//   links        the interior nodes of the tree, two links each: an interior
//                node's number, or kLeafLink with the leaf's step in the low byte.
//   first code   per index, the first code only (build time only).
//   scratch      rows are decoded into it in chunks and copied out, so that the
//                8-byte stores of the fast path never touch the caller's row
//                past the last pixel written.
//
// Nothing is allocated after construction: sizeof(TableLineDecoder), about
// 52 KiB, is the whole memory, whatever the tree and the line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdsreader.h"

class TableLineDecoder {
public:
    // Index width of the group table. 12 bits keep the table at 32 KiB, inside
    // the first-level data cache beside a line and its row.
    static constexpr int kGroupTableBits = 12;
    static constexpr int kGroupTableSize = 1 << kGroupTableBits;
    // Pixels one entry stands for at most: bytes 1 to 6 of an entry.
    static constexpr int kMaxGroup = 6;
    // Pixels decoded into the scratch row before they are copied out.
    static constexpr int kChunkPixels = 2048;
    // Interior nodes of a tree over at most kLeafCount leaves.
    static constexpr int kMaxInterior = kLeafCount - 1;
    // A link that ends in a leaf: this bit set, the leaf's step in the low byte.
    static constexpr std::uint16_t kLeafLink = 0x8000;

    TableLineDecoder() = default;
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
    // Where a line's reading stands between chunks: `bits` holds the next `avail`
    // bits of the line at its top, read up to (not including) byte `next`.
    struct Reader {
        const std::uint8_t* next;
        const std::uint8_t* end;
        std::uint64_t bits;
        int avail;
    };
    // The first code of an index: its length and step, or (length 0) the node
    // the index leads to when the code is longer.
    struct FirstCode {
        std::uint8_t length;
        std::uint8_t step;
        std::uint16_t node;
    };

    void buildLinks(const huff_node* root);
    void buildGroups();
    // Decodes pixels into scratch_ until at least `want` are there or the line's
    // codes run out; returns how many were decoded. `pixel` is the running pixel.
    int decodeChunk(Reader& reader, std::uint32_t& pixel, int want);

    bool usable_ = false;  // the tree has two leaves or more
    alignas(64) std::uint64_t groups_[kGroupTableSize] = {};
    std::uint16_t links_[kMaxInterior][2] = {};
    FirstCode first_[kGroupTableSize] = {};
    // Room for a whole chunk and what the last steps of a chunk may add past it.
    static constexpr int kScratchSlack = 4 * kMaxGroup + 8;
    alignas(64) std::uint8_t scratch_[kChunkPixels + kScratchSlack] = {};
};
