// The compressed image file format: its byte layout and every size it fixes.
// No Qt here; the record reader, the line decoders and the label facts read
// their bounds from this one place.
//
// File format
// -----------
// A file is a plain sequence of variable-length records:
//
//   offset  size        field
//   0       2           length L, signed 16-bit, least significant byte first
//   2       L           data (when L > 0)
//   2 + L   1           pad byte, only when L is odd
//
// The records, in order:
//
//   label records       text, one line each, up to the record "END" (not part of the label)
//   image histogram     2 records, not used
//   encoding histogram  3 records of 836, 836 and 372 bytes: 511 frequencies, signed 32-bit,
//                       least significant byte first; frequency k belongs to leaf k
//   engineering record  1 record, not used
//   line records        up to 800, one per image row, top row first
//
// A line record holds the row's first pixel (one byte), then the Huffman codes
// of the differences between each further pixel and its left neighbour, most
// significant bit first. Leaf k stands for the difference 256 - k, so pixel =
// (left neighbour - k) mod 256. Bits at the end that complete no code mean
// nothing. Samples are 8 bits, grey levels 0 to 255. A label that states
// nothing more gives the fixed sequence above and an 800 x 800 frame; its
// pointers and image keywords may place the records and size the frame
// otherwise (compressedlayout.h).
//
// The code tree is rebuilt for every file from its frequencies, and exactly how
// it is built is part of the format: the frequencies are sorted by a stable
// insertion sort (ties keep leaf order), then the two least frequent entries are
// merged repeatedly, the first becoming the 0 child and the second the 1 child;
// the merged node goes back in front of every entry of its own frequency.
#pragma once

#include <cstdint>

// Sizes fixed by the file format.
constexpr int kImageWidth = 800;
constexpr int kImageHeight = 800;
constexpr int kGreyLevels = 256;         // 8-bit samples: levels 0 to 255
constexpr int kRecordBufferSize = 2048;  // 2047 data bytes and the terminating zero
constexpr int kRecordRoom = kRecordBufferSize - 1;
// Frames wider than the fixed one may have longer line records: up to the
// longest length a record header can state.
constexpr int kLongRecordRoom = 32767;
// The largest frame read; larger ones are refused so memory stays bounded.
constexpr int kMaxFrameSide = 8192;
constexpr int kFrequencyTableSize = 2048;  // 512 values of 4 bytes
constexpr int kLeafCount = 512;            // leaf numbers 1 to 512
constexpr int kHistogramRecords = 3;
// Where the three encoding histogram records go in the frequency table, and how
// many of their bytes the table keeps: the first two fill 836-byte slots, the
// third keeps room for its terminating zero inside the table.
constexpr int kHistogramOffset[kHistogramRecords] = {0, 836, 1672};
constexpr int kHistogramRoom[kHistogramRecords] = {836, 836, 375};
constexpr std::int16_t kInteriorValue = -1;  // `value` of a node that is not a leaf
// A tree over at most 512 leaves has at most 511 interior nodes.
constexpr int kNodePoolSize = 2 * kLeafCount;
