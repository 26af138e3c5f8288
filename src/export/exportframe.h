// One decoded frame on its way out of ORN, as the image writers (PNG, TIFF,
// FITS, PGM) take it, and the small text and sample helpers they share. No Qt
// here: the writers return the whole file as bytes in memory, and the caller
// writes them (the converter through QSaveFile on its write-behind thread, the
// viewer through its save dialog).
//
// Samples
// -------
// Row-major, top row first (the first line of the PDS image is row 0), one
// sample per pixel:
//
//   bits  isSigned  sample type     range             stored in PNG / PGM as
//   8     no        std::uint8_t    0 .. 255          itself
//   8     yes       std::int8_t     -128 .. 127       sample + 128
//   16    no        std::uint16_t   0 .. 65535        itself, big-endian
//   16    yes       std::int16_t    -32768 .. 32767   sample + 32768, big-endian
//
// 16-bit samples are in the machine's own byte order. PNG and PGM have no
// signed samples, so signed ones are shifted by half the range, which keeps
// their order (the darkest value stays darkest); the PNG says so in a text
// chunk. TIFF and FITS keep signed samples as they are.
//
// Text
// ----
// The label is the PDS label as the decoder gives it: lines ended by CR LF
// (sometimes LF alone), bytes read as Latin-1, so every byte is one character.
// The source name and the software are UTF-8 (a file name as the system gives
// it). Where a format needs UTF-8 the label's Latin-1 bytes are converted;
// where a format cannot hold a byte (a NUL inside the text fields of PNG and
// TIFF) the byte is written as a blank. The FITS writer keeps every byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Frame;

namespace pdsexport {

using Bytes = std::vector<std::uint8_t>;

// The largest frame side the writers take: the largest frames on data volumes
// are far smaller, and 8192 x 8192 x 2 bytes keeps every size well inside 32 bits.
constexpr int kMaxFrameSide = 8192;

struct ExportFrame {
    int width = 0;                    // 1 .. kMaxFrameSide
    int height = 0;                   // 1 .. kMaxFrameSide
    int bits = 8;                     // 8 or 16
    bool isSigned = false;            // two's complement samples (16-bit mostly, rarely 8-bit)
    const void* samples = nullptr;    // the first sample of the top row; see "Samples" above
    std::ptrdiff_t stride = 0;        // bytes from one row to the next; 0 means packed rows
                                      // (width * bits / 8), so a QImage's scan lines can be
                                      // passed with their padding
    std::string label;                // the PDS label text (Latin-1 bytes)
    std::string sourceName;           // the input file's name, e.g. "C1234567.IMQ" (UTF-8)
    std::string software;             // e.g. "ORN 1.0.0.104" (UTF-8)
    std::optional<std::time_t> time;  // when the file is made (for TIFF and FITS dates);
                                      // the writing moment when unset
};

// A frame loaded by FrameLoader (pdsframe.h) as the writers take it: its
// stored values, not its display levels. `frame` must outlive the result.
// Signed 8-bit values, which the loader keeps sign-extended to 16 bits, are
// narrowed into `scratch`, which must outlive the result too. The caller adds
// the label, the source name and the software.
ExportFrame ExportFrameOf(const Frame& frame, std::vector<std::uint8_t>& scratch);

// Whether the writers take `frame`; otherwise false with the reason in `error`.
bool CheckFrame(const ExportFrame& frame, std::string* error);

// Bytes of one sample and of one packed row.
int BytesPerSample(const ExportFrame& frame);
std::size_t RowBytes(const ExportFrame& frame);
// The first byte of row y (0 = top).
const std::uint8_t* RowStart(const ExportFrame& frame, int y);

// Writes row y as unsigned big-endian samples (signed ones shifted by half
// the range) into `out`, which has room for RowBytes(frame): the row as PNG
// and PGM store it.
void UnsignedBigEndianRow(const ExportFrame& frame, int y, std::uint8_t* out);

// Latin-1 bytes as UTF-8; `nul` stands in for every NUL byte.
std::string Latin1ToUtf8(std::string_view latin1, char nul = ' ');

// UTF-8 as Latin-1 when every character is in Latin-1 (U+0000 .. U+00FF);
// nullopt otherwise. Bytes that are not UTF-8 are read as Latin-1 ones, so a
// name in a legacy encoding passes unchanged.
std::optional<std::string> Utf8ToLatin1(std::string_view utf8);

// One line of a label: its text without the line end, and the line end
// itself ("\r\n", "\n", or "" for a last line that has none).
struct LabelLine {
    std::string_view text;
    std::string_view end;
};

// The lines of a label, split after each LF; a CR directly before the LF
// belongs to the line end. A label that ends with a line end has no empty
// line after it; an empty label has no lines.
std::vector<LabelLine> SplitLabelLines(std::string_view label);

// The moment the file is made: frame.time, or now.
std::time_t WriteTime(const ExportFrame& frame);

// Which clock a date in a file is read on.
enum class Clock { Utc, Local };

// WriteTime(frame) in strftime's `format` on `clock`, at most 63 characters
// (the dates the writers put in their files are 19).
std::string WriteTimeText(const ExportFrame& frame, const char* format, Clock clock);

}  // namespace pdsexport
