// TIFF writer: grey TIFF files of 8 or 16 bits, signed or not, deflate
// compressed, with the PDS label in ImageDescription; written by libtiff into
// memory.
//
// File layout (one image, classic TIFF, the machine's byte order):
//
//   tag                        value
//   ImageWidth, ImageLength    the frame's size
//   BitsPerSample              8 or 16
//   SamplesPerPixel            1
//   SampleFormat               1 (unsigned) or 2 (signed, two's complement)
//   PhotometricInterpretation  1 (BlackIsZero: the smallest value is black)
//   Compression                8 (deflate, zlib streams)
//   Predictor                  2 (horizontal differences), when set
//   RowsPerStrip               strips of TiffSettings::rowsPerStrip rows, or
//   TileWidth, TileLength      square tiles when rowsPerStrip is 0
//   PlanarConfiguration        1
//   ImageDescription           the label, as UTF-8 (Latin-1 bytes converted, a NUL as a blank)
//   DocumentName               the input file's name
//   Software                   the software's name and version
//   DateTime                   "YYYY:MM:DD HH:MM:SS", local time, when the file was made
//
// The strips are compressed by our run-and-Huffman coder (rundeflate.h) after
// the predictor, as the PNG writer does, and handed to libtiff whole; with
// ownDeflate off, libtiff compresses them itself (libdeflate or zlib inside
// libtiff, at `level`). Either way every strip is an ordinary zlib stream.
#pragma once

#include <string>

#include "exportframe.h"

namespace pdsexport {

// The defaults, chosen by measurement (orn-bench-export): strips of 32 rows
// deflated by the run coder after the predictor are as small as one strip of
// the whole frame and among the fastest; tiles are no faster and a little
// larger; a strip a row is about 9 % larger. libtiff's own deflate (libdeflate
// inside it, levels 1 and 6) takes 2 to 15 times as long, for files 5 to 11 %
// larger on 8-bit frames and 2 to 6 % smaller on 16-bit ones.
struct TiffSettings {
    int rowsPerStrip = 32;   // 0: tiles of tileSide x tileSide
    int tileSide = 256;      // a multiple of 16
    bool predictor = true;   // horizontal differencing before deflate
    bool ownDeflate = true;  // our coder; otherwise libtiff's, at `level`
    int level = 6;           // libtiff's deflate level (1 .. 12 with libdeflate, 1 .. 9 zlib)
};

// The whole TIFF file of `frame`; empty, with the reason in `error` (when
// given), for a frame CheckFrame refuses or when libtiff fails.
Bytes EncodeTiff(const ExportFrame& frame, const TiffSettings& settings = {},
                 std::string* error = nullptr);

}  // namespace pdsexport
