// Test-image encoder: writes compressed PDS image files from 800 x 800 grey
// images and label lines. The tests, the benchmarks and the sample generator
// build their files with it, so no binary fixture is kept in the repository.
//
// It builds its code tree on its own, by the same rules as the decoder but
// written independently, so that a fault in either shows up as a round trip
// that does not come back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdsenc {

using Bytes = std::vector<std::uint8_t>;

constexpr int kWidth = 800;
constexpr int kHeight = 800;
constexpr int kLeaves = 512;
constexpr int kMaxRecord = 2047;       // the largest record the decoder keeps whole
constexpr int kMaxLongRecord = 32767;  // the same for frames wider than 800
// Sizes of the three encoding histogram records: 511 values of 4 bytes.
constexpr std::array<int, 3> kHistogramRecordSizes = {836, 836, 372};

// Frequencies by leaf: entry k - 1 belongs to leaf k.
using Frequencies = std::array<std::int32_t, kLeaves>;

// A grey image, row-major, one byte per pixel.
struct Image {
    int width = kWidth;
    int height = kHeight;
    Bytes pixels = Bytes(static_cast<std::size_t>(kWidth) * kHeight, 0);

    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const std::uint8_t* row(int y) const {
        return pixels.data() + static_cast<std::size_t>(y) * width;
    }
};

// The parts of a file before they are laid out as records. Tests change parts
// of it to make damaged files.
struct FileParts {
    std::vector<std::string> label;   // label records, without the closing "END"
    bool endRecord = true;            // whether the "END" record closes the label
    std::vector<Bytes> labelPadding;  // records after "END" that still belong to the label
    std::vector<Bytes> imageHistogram;
    std::vector<Bytes> encodingHistogram;
    Bytes engineering;
    std::vector<Bytes> lineHeaders;  // a line header table before the lines
    std::vector<Bytes> lines;
};

// Appends one record: the length (signed 16-bit, least significant byte first),
// the data and, after an odd length, one pad byte.
void AppendRecord(Bytes& out, const Bytes& data);
void AppendRecord(Bytes& out, std::string_view text);
// Appends a record header alone, with any length (tests of damaged files).
void AppendLength(Bytes& out, std::int16_t length);

Bytes Serialize(const FileParts& parts);

// The leaf that stands for the step from `left` to `pixel`.
int LeafFor(std::uint8_t left, std::uint8_t pixel);

// The codes of a frequency table, built as the decoder builds its tree.
class CodeBook {
public:
    explicit CodeBook(const Frequencies& frequencies);

    // The code of a leaf as '0' and '1' characters; empty when the leaf is not in the tree.
    const std::string& code(int leaf) const { return m_codes[leaf]; }
    int leafCount() const { return m_leafCount; }

    // A line record: the first pixel, then the codes of the differences, most
    // significant bit first, the last byte filled up with `padBit`.
    Bytes encodeLine(const std::uint8_t* pixels, int count, bool padBit = false) const;

private:
    std::array<std::string, kLeaves + 1> m_codes;
    int m_leafCount = 0;
};

// The three encoding histogram records of a frequency table (value 512 not written).
std::vector<Bytes> HistogramRecords(const Frequencies& frequencies);
// The same values (2044 bytes) cut into records of the given sizes.
std::vector<Bytes> HistogramRecords(const Frequencies& frequencies, const std::vector<int>& sizes);

// Frequencies of the first differences of an image, with at least two leaves
// in use so that every line can be coded.
Frequencies DifferenceFrequencies(const Image& image);

// A whole valid file for an image.
FileParts EncodeImage(const Image& image, const std::vector<std::string>& label);
Bytes EncodeFile(const Image& image, const std::vector<std::string>& label);

}  // namespace pdsenc
