// Loading whole frames: compressed ones through the decoder, uncompressed ones
// sample by sample.
#include "pdsframe.h"

#include <algorithm>
#include <cstdio>

#include "damage.h"

namespace {

// Turns a file description into a frame of 8-bit levels, plus the stored 16-bit patterns where
// those are not levels themselves. FrameLoader::Load describes the file first, then sends an
// uncompressed one through ReadUncompressed and a compressed one through the decoder, which writes
// straight into the frame's levels. Both paths size and zero the frame with Frame::reset before
// any pixel arrives, so what the file does not supply stays 0. The value range is taken after the
// pixels are in, and the stretch to levels depends on that range. The thumbnail functions share
// one block size, so the rows flagged ahead of a load are the rows the shrinking step reads.
constexpr int kMaxLevel = 255;
// How much of an uncompressed frame is read at once.
constexpr std::size_t kReadChunkBytes = 1 << 20;

// Both factors are widened before the multiplication, so the product is not formed in int.
std::size_t pixelCount(int width, int rows) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(rows);
}

// The smallest and largest value of the first `rows` rows. Plain loops: the
// compiler turns them into vector code.
template <typename T, typename V>
void rangeOf(const T* p, std::size_t n, std::int32_t* lo, std::int32_t* hi) {
    // Reads p[0] unconditionally, so n must be at least 1; findRange returns early for an empty
    // frame. V decides how the pattern is ordered: 0xFFFE counts as -2 through int16_t and as
    // 65534 through uint16_t.
    V mn = static_cast<V>(p[0]);
    V mx = mn;
    for (std::size_t i = 0; i < n; ++i) {
        const V v = static_cast<V>(p[i]);
        mn = v < mn ? v : mn;
        mx = v > mx ? v : mx;
    }
    *lo = mn;
    *hi = mx;
}

// An empty `samples` means the levels are the stored values. Otherwise the patterns are compared
// as signed or unsigned according to isSigned. With no rows both limits stay 0.
void findRange(Frame& frame, int rows) {
    const std::size_t n = pixelCount(frame.width, rows);
    frame.minValue = frame.maxValue = 0;
    if (n == 0) {
        return;
    }
    if (frame.samples.empty()) {
        rangeOf<std::uint8_t, std::uint8_t>(frame.levels.data(), n, &frame.minValue,
                                            &frame.maxValue);
    } else if (frame.isSigned) {
        rangeOf<std::uint16_t, std::int16_t>(frame.samples.data(), n, &frame.minValue,
                                             &frame.maxValue);
    } else {
        rangeOf<std::uint16_t, std::uint16_t>(frame.samples.data(), n, &frame.minValue,
                                              &frame.maxValue);
    }
}

// Levels of the first `rows` rows from their stored values, through a table
// of the level of every 16-bit pattern in the frame's range.
void stretchRows(Frame& frame, int rows) {
    const std::size_t n = pixelCount(frame.width, rows);
    const std::int64_t lo = frame.minValue;
    const std::int64_t span = static_cast<std::int64_t>(frame.maxValue) - lo;
    // One entry for each 16-bit pattern, all 0 at first, so a frame of a single value (span 0)
    // comes out as level 0 throughout and the division by span is never reached.
    std::vector<std::uint8_t> levelOf(std::size_t{1} << 16, 0);
    if (span > 0) {
        for (std::int64_t v = lo; v <= frame.maxValue; ++v) {
            // Rounds to the nearest level by doubling and adding span before dividing. With a
            // range of -10 to 10, span is 20 and v = 0 gives (10 * 255 * 2 + 20) / 40 = 128. The
            // index is the value's bit pattern, so -10 lands at 65526, which is how it is held in
            // `samples`.
            levelOf[static_cast<std::uint16_t>(v)] =
                static_cast<std::uint8_t>(((v - lo) * kMaxLevel * 2 + span) / (2 * span));
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        frame.levels[i] = levelOf[frame.samples[i]];
    }
}

// Keeps the top-left width x height of the frame's levels (the decoder asked
// for more room than the frame it settled on).
void keepCorner(Frame& frame, int width, int height) {
    if (frame.width == width && frame.height == height) {
        return;
    }
    // A corner larger than the frame cannot be cut from it; the frame is left as it is.
    if (width > frame.width || height > frame.height) {
        return;
    }
    std::vector<std::uint8_t> kept(pixelCount(width, height));
    for (int y = 0; y < height; ++y) {
        // Source and destination rows have different lengths, so each row's start is worked out
        // with its own width.
        std::copy_n(frame.levels.begin() + static_cast<std::ptrdiff_t>(pixelCount(frame.width, y)),
                    width, kept.begin() + static_cast<std::ptrdiff_t>(pixelCount(width, y)));
    }
    frame.levels = std::move(kept);
    frame.width = width;
    frame.height = height;
}

}  // namespace

void Frame::reset(int newWidth, int newHeight) {
    width = newWidth;
    height = newHeight;
    bits = 8;
    isSigned = false;
    // assign overwrites old contents as well as resizing, so a frame used again shows nothing of
    // the previous picture in rows that never arrive.
    levels.assign(pixelCount(newWidth, newHeight), 0);
    // Left empty for 8-bit unsigned frames; ReadUncompressed fills it afterwards for the other
    // formats, so reset has to come first.
    samples.clear();
    minValue = maxValue = 0;
    suppliedRows = newHeight;
}

// The longer side divided by kThumbSide, rounded up, so that neither side of the thumbnail exceeds
// kThumbSide. Never below 1, so small frames keep their size.
int ThumbnailBlock(int width, int height) {
    const int side = std::max(width, height);
    return std::max(1, (side + kThumbSide - 1) / kThumbSide);
}

// Takes the top-left pixel of each block, without averaging. Sizes round up so a partial block at
// the edge still gives a pixel: 800 pixels in blocks of 7 make 115, the last taken from column 114
// * 7 = 798.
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

// Flags rows 0, block, 2 * block and so on, exactly those ShrinkToThumbnail reads for a frame of
// this size. The two must keep using the same block and starting row.
std::vector<std::uint8_t> ThumbnailRows(int width, int height) {
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(std::max(0, height)), 0);
    const int block = ThumbnailBlock(width, height);
    for (int y = 0; y < height; y += block) {
        rows[static_cast<std::size_t>(y)] = 1;
    }
    return rows;
}

// Rebuilds the levels of every row from `samples` with the minValue and maxValue the frame now
// holds, so those must be set beforehand. Without separate samples the levels already are the
// stored values.
void StretchToLevels(Frame& frame) {
    if (frame.samples.empty()) {
        return;
    }
    stretchRows(frame, frame.height);
}

namespace {

// The flagged lines of an 8-bit unsigned frame, each read on its own. The
// lines passed over are counted from the file's size exactly as a read of
// every line would find them: whole, cut (the last that arrives) or missing.
void readWantedLines(std::FILE* file, const FileDescription& d,
                     const std::vector<std::uint8_t>& wanted, Frame& frame, DecodeReport& facts) {
    const auto lineBytes = static_cast<std::uint64_t>(d.samples);
    const std::uint64_t stride = static_cast<std::uint64_t>(d.prefixBytes) + lineBytes +
                                 static_cast<std::uint64_t>(d.suffixBytes);
    if (fseeko(file, 0, SEEK_END) != 0) {
        return;
    }
    const off_t end = ftello(file);
    const std::uint64_t size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    for (int y = 0; y < d.lines; ++y) {
        const std::uint64_t lineStart =
            d.imageOffset + stride * static_cast<std::uint64_t>(y) + d.prefixBytes;
        std::uint64_t available = size > lineStart ? std::min(size - lineStart, lineBytes) : 0;
        // A flag list shorter than the frame is allowed: lines beyond its end are counted but not
        // read.
        const bool read = static_cast<std::size_t>(y) < wanted.size() && wanted[y] != 0;
        if (read && available > 0) {
            // A file cut since its size was taken gives what arrives.
            std::uint8_t* row = frame.levels.data() + pixelCount(d.samples, y);
            if (fseeko(file, static_cast<off_t>(lineStart), SEEK_SET) != 0) {
                available = 0;
            } else {
                available = std::fread(row, 1, static_cast<std::size_t>(available), file);
            }
        }
        // Line starts only rise, so once a line has nothing in the file no later one can have
        // anything.
        if (available == 0) {
            break;
        }
        ++facts.lines;
        if (available < lineBytes) {
            facts.truncated = true;
            facts.shortLines = 1;
            facts.firstShortLine = y;
            break;
        }
    }
}

}  // namespace

void ReadUncompressed(const FileDescription& d, Frame& frame, DecodeReport* report,
                      const std::vector<std::uint8_t>* wanted) {
    DecodeReport facts;
    facts.huffman = false;
    facts.labelEnded = d.label.endFound;
    facts.expectedLines = d.lines;
    facts.expectedSamples = d.samples;
    frame.reset(d.samples, d.lines);
    frame.bits = d.sample.bits;
    frame.isSigned = d.sample.isSigned;
    const int bytes = d.sample.bytes();
    // Only 8-bit unsigned values can serve as levels directly. All others are kept as 16-bit
    // patterns in `samples` and stretched once their range is known.
    const bool apart = bytes == 2 || d.sample.isSigned;
    if (apart) {
        frame.samples.assign(pixelCount(d.samples, d.lines), 0);
    }

    std::FILE* file = std::fopen(d.dataFile.c_str(), "rb");
    // Only the wanted lines of 8-bit frames whose lines hold one band's
    // samples side by side; the rest are read whole.
    if (file != nullptr && wanted != nullptr && !apart && d.sampleStep <= 1) {
        facts.opened = true;
        readWantedLines(file, d, *wanted, frame, facts);
        std::fclose(file);
    } else if (file != nullptr) {
        facts.opened = true;
        // A line as stored (every band's value of each sample, when they are
        // interleaved so), and the bytes that hold its last band-1 sample.
        const std::size_t step = static_cast<std::size_t>(std::max(d.sampleStep, 1));
        const std::size_t lineBytes = static_cast<std::size_t>(d.samples) * bytes * step;
        // Bytes up to the end of the last band-1 sample, which is less than lineBytes when bands
        // are interleaved. With 3 samples of 2 bytes and step 2, a line takes 12 bytes but (2 * 2
        // + 1) * 2 = 10 are enough, so a file ending there has no short line.
        const std::size_t neededBytes = ((d.samples - 1) * step + 1) * bytes;
        const std::size_t stride = static_cast<std::size_t>(d.prefixBytes) + lineBytes +
                                   static_cast<std::size_t>(d.suffixBytes);
        // The lines are read in chunks of whole strides, with one seek, so a
        // frame costs a few reads whatever its shape.
        const int chunkLines = static_cast<int>(
            std::max<std::size_t>(1, kReadChunkBytes / std::max<std::size_t>(stride, 1)));
        std::vector<std::uint8_t> chunk(
            std::min<std::size_t>(stride * chunkLines, stride * static_cast<std::size_t>(d.lines)));
        // A failed seek skips the loop, leaving a zeroed frame with no lines counted.
        bool ended = fseeko(file, static_cast<off_t>(d.imageOffset), SEEK_SET) != 0;
        for (int first = 0; first < d.lines && !ended; first += chunkLines) {
            const int count = std::min(chunkLines, d.lines - first);
            const std::size_t got = std::fread(chunk.data(), 1, stride * count, file);
            for (int i = 0; i < count; ++i) {
                const int y = first + i;
                const std::size_t lineStart = stride * i + d.prefixBytes;
                const std::size_t available =
                    got > lineStart ? std::min(got - lineStart, lineBytes) : 0;
                // Counts band-1 samples that arrived complete. With 2 bytes and step 2 they start
                // at bytes 0, 4 and 8, so 9 bytes give (9 - 2) / 4 + 1 = 2 and 10 bytes give 3.
                // The test for too few bytes comes first because the subtraction is unsigned and
                // would wrap.
                const std::size_t whole =
                    available < static_cast<std::size_t>(bytes)
                        ? 0
                        : std::min<std::size_t>(d.samples,
                                                (available - bytes) / (bytes * step) + 1);
                // Not one complete sample: the line is not counted, but stray bytes of it still
                // mark the file as truncated.
                if (whole == 0) {
                    facts.truncated = available > 0;
                    ended = true;
                    break;
                }
                const std::uint8_t* line = chunk.data() + lineStart;
                const std::size_t row = static_cast<std::size_t>(y) * d.samples;
                if (!apart && step == 1) {
                    std::copy_n(line, whole, frame.levels.data() + row);
                } else if (!apart) {
                    for (std::size_t x = 0; x < whole; ++x) {
                        frame.levels[row + x] = line[x * step];
                    }
                } else if (bytes == 1) {
                    for (std::size_t x = 0; x < whole; ++x) {
                        // Sign-extends to 16 bits, so byte 0xFF is stored as 0xFFFF and findRange
                        // reads it back as -1.
                        frame.samples[row + x] = static_cast<std::uint16_t>(
                            static_cast<std::int16_t>(static_cast<std::int8_t>(line[x * step])));
                    }
                } else {
                    // Index of the more significant byte: bytes 12 34 (hex) become 0x1234 when
                    // big-endian and 0x3412 otherwise.
                    const int hi = d.sample.bigEndian ? 0 : 1;
                    for (std::size_t x = 0; x < whole; ++x) {
                        const std::uint8_t* at = line + 2 * x * step;
                        frame.samples[row + x] =
                            static_cast<std::uint16_t>(at[hi] << 8 | at[1 - hi]);
                    }
                }
                ++facts.lines;
                // A cut line keeps the samples that arrived and is counted, then reading stops,
                // since nothing follows it.
                if (available < neededBytes) {
                    facts.truncated = true;
                    facts.shortLines = 1;
                    facts.firstShortLine = y;
                    ended = true;
                    break;
                }
            }
        }
        std::fclose(file);
    }
    // Only counted lines enter the range, so the zeros of missing rows do not widen it and shift
    // the stretch.
    findRange(frame, facts.lines);
    if (apart) {
        stretchRows(frame, facts.lines);
    }
    if (report != nullptr) {
        *report = std::move(facts);
    }
}

// m_decoder is initialised from m_own, so m_own has to be declared ahead of it in the class.
FrameLoader::FrameLoader() : m_own(std::make_unique<PdsDecoder>()), m_decoder(m_own.get()) {}

// Borrows the decoder without owning it; it must outlive the loader.
FrameLoader::FrameLoader(PdsDecoder& decoder) : m_decoder(&decoder) {}

FileDescription FrameLoader::Describe(const std::filesystem::path& path) {
    return DescribeFile(path, *m_decoder);
}

LoadResult FrameLoader::Load(const std::filesystem::path& path, Frame& frame) {
    return Load(path, frame, RowChooser());
}

LoadResult FrameLoader::Load(const std::filesystem::path& path, Frame& frame,
                             const RowChooser& rows) {
    LoadResult result;
    // Declared outside the switch because the decoder is handed a raw pointer into it and uses it
    // after the callback has returned.
    std::vector<std::uint8_t> wanted;
    result.description = DescribeFile(path, *m_decoder);
    FileDescription& d = result.description;
    // Emptied before the kind is looked at, so a refused or unreadable file does not leave the
    // caller with the previous picture.
    frame.reset(0, 0);
    switch (d.kind) {
        case FileKind::Refused:
        case FileKind::Unreadable:
            return result;
        case FileKind::Uncompressed:
            if (rows) {
                wanted = rows(d.samples, d.lines);
            }
            ReadUncompressed(d, frame, &result.report, rows ? &wanted : nullptr);
            break;
        case FileKind::Compressed: {
            FileSource source;
            if (!source.open(d.dataFile)) {
                d.kind = FileKind::Unreadable;
                d.reason = "the file cannot be opened";
                return result;
            }
            m_decoder->decode(
                source,
                [&frame, &rows, &wanted](const CompressedLayout& layout) {
                    // A refused layout gets an empty target, and no frame is allocated for it.
                    if (!layout.refusal.empty()) {
                        return RowTarget{};
                    }
                    frame.reset(layout.samples, layout.lines);
                    // The target points into frame.levels, so that vector must not be resized
                    // while rows are being written.
                    RowTarget target{frame.levels.data(), layout.samples, layout.lines,
                                     layout.samples};
                    if (rows) {
                        wanted = rows(layout.samples, layout.lines);
                        // The target carries no length for the flags, so the list is brought to
                        // one per line; lines the chooser left out count as not wanted.
                        wanted.resize(static_cast<std::size_t>(layout.lines), 0);
                        target.wanted = wanted.data();
                    }
                    return target;
                },
                &result.report);
            // A refusal can also come up during decoding, after the label was accepted. The
            // description is then changed to match, and the frame emptied so no partial picture is
            // left.
            if (!result.report.refusal.empty()) {
                d.kind = FileKind::Refused;
                d.reason = result.report.refusal;
                frame.reset(0, 0);
                return result;
            }
            d.labelText = m_decoder->LabelText();
            // The room was sized from the layout; the report holds the size finally settled on.
            // Cropping comes before the description takes its size and before the range is taken,
            // so both match the kept frame.
            keepCorner(frame, result.report.expectedSamples, result.report.expectedLines);
            d.samples = frame.width;
            d.lines = frame.height;
            findRange(frame, frame.height);
            break;
        }
    }
    // Held between 0 and the frame height, whatever line count the report gives.
    frame.suppliedRows = std::min(frame.height, std::max(0, result.report.lines));
    result.damage = DamageSummary(result.report);
    return result;
}
