// Fixtures of the decoder tests: frames to decode into, and small files built
// around the three-leaf code table whose codes are 1 (difference 0), 00 (-1)
// and 01 (+1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdsencoder.h"
#include "pdsreader.h"
#include "testutils.h"

namespace fixtures {

// Leaves of the three-leaf table and their frequencies.
constexpr int kLeafPlusOne = 255;
constexpr int kLeafZero = 256;
constexpr int kLeafMinusOne = 257;

// A frame of rows to decode into, pre-filled so that untouched bytes show.
// It may have more rows than an image, to catch writes below the last row.
struct Frame {
    explicit Frame(std::uint8_t fill = 0xAA, int rows = kImageHeight)
        : rows(rows), pixels(static_cast<std::size_t>(rows) * kImageWidth, fill) {}
    RowTarget target() { return RowTarget{pixels.data(), kImageWidth, rows, kImageWidth}; }
    std::uint8_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * kImageWidth + x];
    }
    std::vector<std::uint8_t> row(int y) const {
        auto first = pixels.begin() + static_cast<std::ptrdiff_t>(y) * kImageWidth;
        return std::vector<std::uint8_t>(first, first + kImageWidth);
    }
    int rows;
    std::vector<std::uint8_t> pixels;
};

inline pdsenc::Frequencies ThreeLeafFrequencies() {
    pdsenc::Frequencies f{};
    f[kLeafPlusOne - 1] = 3;
    f[kLeafZero - 1] = 5;
    f[kLeafMinusOne - 1] = 2;
    return f;
}

// A file with the given label, the three-leaf table and `lines` copies of the
// line record 64 B4 (pixels 100, 100, 101, 101, 102, 101).
inline pdsenc::FileParts ThreeLeafFile(std::vector<std::string> label, int lines) {
    pdsenc::FileParts parts;
    parts.label = std::move(label);
    parts.imageHistogram = {pdsenc::Bytes(10, 1), pdsenc::Bytes(7, 2)};
    parts.encodingHistogram = pdsenc::HistogramRecords(ThreeLeafFrequencies());
    parts.engineering = pdsenc::Bytes(9, 3);
    parts.lines.assign(static_cast<std::size_t>(lines), pdsenc::Bytes{0x64, 0xB4});
    return parts;
}

inline const std::vector<std::uint8_t> kWorkedLinePixels = {100, 100, 101, 101, 102, 101};

// A frequency table as the decoder reads it: 2048 bytes, value k at 4 * (k - 1).
inline std::vector<std::uint8_t> TableBytes(const pdsenc::Frequencies& f) {
    std::vector<std::uint8_t> table(kFrequencyTableSize, 0);
    for (int k = 0; k < pdsenc::kLeaves; ++k) {
        const auto v = static_cast<std::uint32_t>(f[static_cast<std::size_t>(k)]);
        for (int b = 0; b < 4; ++b) {
            table[static_cast<std::size_t>(4 * k + b)] = static_cast<std::uint8_t>(v >> (8 * b));
        }
    }
    return table;
}

// Decodes bytes as a file with a fresh decoder.
struct Decoded {
    std::string label;
    DecodeReport report;
};
inline Decoded DecodeBytes(const std::vector<std::uint8_t>& bytes, Frame& frame,
                           PdsDecoder& decoder) {
    MemorySource source(bytes.data(), bytes.size());
    Decoded d;
    decoder.decode(source, frame.target(), &d.report);
    d.label = decoder.LabelText();
    return d;
}

}  // namespace fixtures
