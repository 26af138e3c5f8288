// Loading whole frames: compressed ones through the decoder, uncompressed ones
// sample by sample.
#include "pdsframe.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "damage.h"

namespace {

constexpr int kMaxLevel = 255;

std::size_t pixelCount(int width, int rows) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(rows);
}

// The smallest and largest value of the first `rows` rows.
void findRange(Frame& frame, int rows) {
    const std::size_t n = pixelCount(frame.width, rows);
    if (n == 0) {
        frame.minValue = frame.maxValue = 0;
        return;
    }
    std::int32_t lo = std::numeric_limits<std::int32_t>::max();
    std::int32_t hi = std::numeric_limits<std::int32_t>::min();
    if (frame.samples.empty()) {
        const auto [mn, mx] = std::minmax_element(frame.levels.begin(), frame.levels.begin() +
                                                                            static_cast<std::ptrdiff_t>(n));
        lo = *mn;
        hi = *mx;
    } else if (frame.isSigned) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::int32_t v = static_cast<std::int16_t>(frame.samples[i]);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    } else {
        const auto [mn, mx] = std::minmax_element(frame.samples.begin(), frame.samples.begin() +
                                                                             static_cast<std::ptrdiff_t>(n));
        lo = *mn;
        hi = *mx;
    }
    frame.minValue = lo;
    frame.maxValue = hi;
}

// Levels of the first `rows` rows from their stored values.
void stretchRows(Frame& frame, int rows) {
    const std::size_t n = pixelCount(frame.width, rows);
    const std::int64_t lo = frame.minValue;
    const std::int64_t span = static_cast<std::int64_t>(frame.maxValue) - lo;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t v = frame.isSigned ? static_cast<std::int16_t>(frame.samples[i])
                                              : static_cast<std::int64_t>(frame.samples[i]);
        frame.levels[i] = span <= 0 ? 0
                                    : static_cast<std::uint8_t>(((v - lo) * kMaxLevel * 2 + span) /
                                                                (2 * span));
    }
}

}  // namespace

void Frame::reset(int newWidth, int newHeight) {
    width = newWidth;
    height = newHeight;
    bits = 8;
    isSigned = false;
    levels.assign(pixelCount(newWidth, newHeight), 0);
    samples.clear();
    minValue = maxValue = 0;
}

int ThumbnailBlock(int width, int height) {
    const int side = std::max(width, height);
    return std::max(1, (side + kThumbSide - 1) / kThumbSide);
}

Thumbnail ShrinkToThumbnail(const Frame& frame) {
    Thumbnail thumb;
    if (frame.width <= 0 || frame.height <= 0) {
        return thumb;
    }
    const int block = ThumbnailBlock(frame.width, frame.height);
    thumb.width = (frame.width + block - 1) / block;
    thumb.height = (frame.height + block - 1) / block;
    thumb.levels.resize(pixelCount(thumb.width, thumb.height));
    for (int y = 0; y < thumb.height; ++y) {
        const std::uint8_t* row = frame.levels.data() + pixelCount(frame.width, y * block);
        std::uint8_t* out = thumb.levels.data() + pixelCount(thumb.width, y);
        for (int x = 0; x < thumb.width; ++x) {
            out[x] = row[static_cast<std::size_t>(x) * block];
        }
    }
    return thumb;
}

void StretchToLevels(Frame& frame) {
    if (frame.samples.empty()) {
        return;
    }
    stretchRows(frame, frame.height);
}

void ReadUncompressed(const FileDescription& d, Frame& frame, DecodeReport* report) {
    DecodeReport facts;
    facts.huffman = false;
    facts.labelEnded = d.label.endFound;
    facts.expectedLines = d.lines;
    facts.expectedSamples = d.samples;
    frame.reset(d.samples, d.lines);
    frame.bits = d.sample.bits;
    frame.isSigned = d.sample.isSigned;
    const int bytes = d.sample.bytes();
    const bool apart = bytes == 2 || d.sample.isSigned;
    if (apart) {
        frame.samples.assign(pixelCount(d.samples, d.lines), 0);
    }

    std::FILE* file = std::fopen(d.dataFile.c_str(), "rb");
    if (file != nullptr) {
        facts.opened = true;
        const std::size_t lineBytes = static_cast<std::size_t>(d.samples) * bytes;
        const std::int64_t stride =
            static_cast<std::int64_t>(d.prefixBytes) + static_cast<std::int64_t>(lineBytes) +
            d.suffixBytes;
        std::vector<std::uint8_t> line(lineBytes);
        for (int y = 0; y < d.lines; ++y) {
            const std::int64_t at = d.imageOffset + y * stride + d.prefixBytes;
            if (fseeko(file, static_cast<off_t>(at), SEEK_SET) != 0) {
                break;
            }
            const std::size_t got = std::fread(line.data(), 1, lineBytes, file);
            const std::size_t whole = got / static_cast<std::size_t>(bytes);
            if (whole == 0) {
                facts.truncated = got > 0;
                break;
            }
            const std::size_t row = static_cast<std::size_t>(y) * d.samples;
            if (!apart) {
                std::copy_n(line.data(), whole, frame.levels.data() + row);
            } else if (bytes == 1) {
                for (std::size_t x = 0; x < whole; ++x) {
                    frame.samples[row + x] =
                        static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<std::int8_t>(line[x])));
                }
            } else {
                const int hi = d.sample.bigEndian ? 0 : 1;
                for (std::size_t x = 0; x < whole; ++x) {
                    frame.samples[row + x] = static_cast<std::uint16_t>(
                        line[2 * x + hi] << 8 | line[2 * x + (1 - hi)]);
                }
            }
            ++facts.lines;
            if (got < lineBytes) {
                facts.truncated = true;
                facts.shortLines = 1;
                facts.firstShortLine = y;
                break;
            }
        }
        std::fclose(file);
    }
    findRange(frame, facts.lines);
    if (apart) {
        stretchRows(frame, facts.lines);
    }
    if (report != nullptr) {
        *report = std::move(facts);
    }
}

FileDescription FrameLoader::Describe(const std::filesystem::path& path) {
    return DescribeFile(path, decoder_);
}

LoadResult FrameLoader::Load(const std::filesystem::path& path, Frame& frame) {
    LoadResult result;
    result.description = DescribeFile(path, decoder_);
    FileDescription& d = result.description;
    frame.reset(0, 0);
    switch (d.kind) {
        case FileKind::Refused:
        case FileKind::Unreadable:
            return result;
        case FileKind::Uncompressed:
            ReadUncompressed(d, frame, &result.report);
            break;
        case FileKind::Compressed: {
            FileSource source;
            if (!source.open(d.dataFile)) {
                d.kind = FileKind::Unreadable;
                d.reason = "the file cannot be opened";
                return result;
            }
            decoder_.decode(
                source,
                [&frame](const CompressedLayout& layout) {
                    if (!layout.refusal.empty()) {
                        return RowTarget{};
                    }
                    frame.reset(layout.samples, layout.lines);
                    return RowTarget{frame.levels.data(), layout.samples, layout.lines,
                                     layout.samples};
                },
                &result.report);
            if (!result.report.refusal.empty()) {
                d.kind = FileKind::Refused;
                d.reason = result.report.refusal;
                frame.reset(0, 0);
                return result;
            }
            d.labelText = decoder_.LabelText();
            findRange(frame, frame.height);
            break;
        }
    }
    result.damage = DamageSummary(result.report);
    return result;
}
