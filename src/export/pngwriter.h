// PNG writer: grey PNG files of 8 or 16 bits that carry the PDS label, built
// here around a fast deflate (the converter's default format, so its speed is
// the converter's speed).
//
// File layout (integers big-endian):
//
//   signature  89 50 4E 47 0D 0A 1A 0A
//   chunks     each: data length (4), type (4 letters), data, CRC-32 of type and data
//
//   chunk  data
//   IHDR   width (4), height (4), bit depth 8 or 16, colour type 0 (grey),
//          compression 0, filter method 0, no interlace
//   tEXt   "Source" NUL the input file's name, Latin-1        (iTXt, UTF-8, when the
//   tEXt   "Software" NUL the software's name and version     text is not Latin-1)
//   tEXt   "Comment" NUL a note that samples were shifted      (signed frames only)
//   iTXt   "PDS3 label" NUL, compression flag, method 0, empty language tag NUL,
//          empty translated keyword NUL, the label as UTF-8: as it stands (so that
//          metadata tools print it), or as a zlib stream when it is above 64 KB
//   IDAT   one zlib stream: every row as its filter type byte and its filtered samples
//   IEND   nothing
//
// The label keeps its line ends (CR LF as the label has them), so converting the
// iTXt text back to Latin-1 gives the label byte for byte (a NUL, which PNG text
// cannot hold, comes back as a blank). The text chunks come before IDAT, so a
// reader that stops at the pixels has already seen them.
#pragma once

#include <string>

#include "exportframe.h"
#include "rundeflate.h"

struct libdeflate_compressor;

namespace pdsexport {

// How rows are filtered before deflate (PNG's five filters, or the per-row
// choice that has the smallest sum of absolute filtered bytes).
enum class PngFilter { None, Sub, Up, Average, Paeth, Adaptive };

// The deflate implementation: our own run-and-Huffman coder (rundeflate.h),
// libdeflate, or zlib with one of its strategies.
enum class PngDeflater { Runs, Libdeflate, Zlib, ZlibFiltered, ZlibHuffmanOnly, ZlibRle };

// The keyword of the label's iTXt chunk, and the label size above which the
// chunk is compressed (below it, tools that print text chunks show it as is).
inline constexpr char kPngLabelKeyword[] = "PDS3 label";
constexpr std::size_t kPngCompressLabelAbove = 64 * 1024;

// The defaults, chosen by measurement (orn-bench-export): the per-row filter
// choice, then the run-and-Huffman coder. On planetary frames, which are
// mostly noise, general deflate spends its time looking for repeats that
// hardly exist: libdeflate and zlib need their slower levels (libdeflate 6 and
// up, zlib with its filtered strategy at 4 and up) to come within 3 % of a
// netpbm-written PNG of the same pixels, and then take 5 to 20 times as long
// as the run coder, whose files are a few per cent smaller than netpbm's.
// The other settings stay for the benchmark's comparison.
struct PngSettings {
    PngDeflater deflater = PngDeflater::Runs;
    int level = 6;  // libdeflate 1 .. 12, zlib 1 .. 9; unused by Runs
    PngFilter filter = PngFilter::Adaptive;
    std::size_t runBlockBytes = kRunBlockBytes;  // Runs only
    int minRunMatch = kMinRunMatch;              // Runs only
};

// Writes PNG files, one after the other. It keeps its compressor and buffers
// between files, so a converter worker keeps one. Not for two threads at once.
class PngEncoder {
public:
    explicit PngEncoder(const PngSettings& settings = {});
    ~PngEncoder();
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    // The whole PNG file of `frame`; empty, with the reason in `error` (when
    // given), for a frame CheckFrame refuses.
    Bytes encode(const ExportFrame& frame, std::string* error = nullptr);

private:
    void filterRows(const ExportFrame& frame);
    // Deflates m_filtered into m_packed; returns the stream's length, 0 on failure.
    std::size_t deflateRows();

    PngSettings m_settings;
    libdeflate_compressor* m_compressor = nullptr;
    Bytes m_filtered;  // every row: filter type byte, filtered samples
    Bytes m_scratch;   // two unsigned big-endian rows, and a row of zeros
    Bytes m_packed;    // the zlib stream of m_filtered
};

// One file with a fresh encoder (the viewer's single saves).
Bytes EncodePng(const ExportFrame& frame, std::string* error = nullptr);

}  // namespace pdsexport
