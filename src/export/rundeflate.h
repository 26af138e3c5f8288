// A zlib stream writer made for filtered image rows. Planetary frames are
// mostly sensor noise: after PNG's filters their bytes rarely repeat in longer
// strings, so searching for repeats (what general deflate does at every level)
// costs most of the time and, on such data, even makes the file larger. This
// writer codes every byte with a Huffman code made for its block and codes
// runs of one repeated byte (flat sky, masked borders, saturated areas) as
// matches at distance 1; it searches for nothing else.
//
// Stream layout (RFC 1950 around RFC 1951):
//
//   78 01                  zlib header: deflate, 32 KB window, no dictionary
//   blocks                 one per kRunBlockBytes of input, each with its own codes:
//     BFINAL (1 bit), BTYPE = 2 (dynamic codes, 2 bits)
//     HLIT - 257 (5), HDIST - 1 (5), HCLEN - 4 (4)
//     code length code lengths (3 bits each, in the order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14
//     1 15) literal/length and distance code lengths, run-length coded with 16, 17, 18 the data:
//     literals, and (length, distance 1) pairs for runs end of block (symbol 256)
//   Adler-32               of the input, 4 bytes, most significant first
//
// Every code it writes is complete (no unused code space), which every
// inflater accepts; codes are limited to 15 bits (7 for the code length code).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pdsexport {

// Input bytes per block: small enough that a block's codes follow the
// picture (dark sky, lit disk), large enough that the code tables (about 100
// bytes) stay a small part of it. The benchmark compares sizes.
constexpr std::size_t kRunBlockBytes = 32 * 1024;

// The shortest run coded as a match: shorter runs are common in noise by
// chance and cheaper as literals.
constexpr int kMinRunMatch = 8;

// Room that always suffices for the stream of n input bytes.
std::size_t RunDeflateBound(std::size_t n, std::size_t blockBytes = kRunBlockBytes);

// Writes the zlib stream of `in` into `out` (room: RunDeflateBound(n,
// blockBytes)); returns its length. blockBytes >= 1.
std::size_t RunDeflate(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                       std::size_t blockBytes = kRunBlockBytes, int minRun = kMinRunMatch);

}  // namespace pdsexport
