// PNG writer: rows filtered here, deflated by the run coder (or, for the
// benchmark's comparison, libdeflate or zlib), chunks laid out by hand.
#include "pngwriter.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace pdsexport {
namespace {

constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t kChunkOverhead = 12;  // length, type, CRC
constexpr std::size_t kHeaderDataSize = 13;
constexpr std::uint8_t kColourTypeGrey = 0;

// PNG's filter type bytes.
enum FilterType : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };
constexpr int kFilterTypes = 5;

constexpr char kSignedNote8[] = "Signed samples are stored plus 128";
constexpr char kSignedNote16[] = "Signed samples are stored plus 32768";

void put32(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v >> 24);
    at[1] = static_cast<std::uint8_t>(v >> 16);
    at[2] = static_cast<std::uint8_t>(v >> 8);
    at[3] = static_cast<std::uint8_t>(v);
}

// Appends a chunk whose data is `data`.
void appendChunk(Bytes& out, const char* type, const std::uint8_t* data, std::size_t size) {
    const std::size_t start = out.size();
    out.resize(start + kChunkOverhead + size);
    std::uint8_t* chunk = out.data() + start;
    put32(chunk, static_cast<std::uint32_t>(size));
    std::memcpy(chunk + 4, type, 4);
    if (size > 0) {
        std::memcpy(chunk + 8, data, size);
    }
    put32(chunk + 8 + size, libdeflate_crc32(0, chunk + 4, 4 + size));
}

void appendChunk(Bytes& out, const char* type, const std::string& data) {
    appendChunk(out, type, reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

// Text chunk for a UTF-8 value: tEXt when it is all Latin-1, iTXt otherwise.
void appendText(Bytes& out, const std::string& keyword, std::string_view utf8) {
    if (const auto latin1 = Utf8ToLatin1(utf8)) {
        std::string data = keyword;
        data += '\0';
        // Text chunks cannot hold a NUL.
        std::string text = *latin1;
        std::replace(text.begin(), text.end(), '\0', ' ');
        appendChunk(out, "tEXt", data + text);
        return;
    }
    std::string data = keyword;
    data.append(1, '\0').append(1, '\0').append(1, '\0');  // uncompressed, method 0
    data.append(1, '\0').append(1, '\0');                  // no language, no translation
    std::string text(utf8);
    std::replace(text.begin(), text.end(), '\0', ' ');
    appendChunk(out, "iTXt", data + text);
}

// The label's iTXt chunk.
void appendLabel(Bytes& out, const std::string& label) {
    const std::string utf8 = Latin1ToUtf8(label);
    const bool compress = utf8.size() > kPngCompressLabelAbove;
    std::string data = kPngLabelKeyword;
    data += '\0';
    data += compress ? '\1' : '\0';
    data += '\0';  // method: zlib
    data += '\0';  // no language tag
    data += '\0';  // no translated keyword
    if (!compress) {
        appendChunk(out, "iTXt", data + utf8);
        return;
    }
    // Labels this large are rare; a level that compresses text well is cheap enough.
    constexpr int kLabelLevel = 9;
    libdeflate_compressor* c = libdeflate_alloc_compressor(kLabelLevel);
    const std::size_t bound = libdeflate_zlib_compress_bound(c, utf8.size());
    const std::size_t head = data.size();
    data.resize(head + bound);
    const std::size_t packed =
        libdeflate_zlib_compress(c, utf8.data(), utf8.size(), &data[head], bound);
    libdeflate_free_compressor(c);
    data.resize(head + packed);
    appendChunk(out, "iTXt", data);
}

// The predictors of PNG's filters, from the byte to the left (a), the one above
// (b) and the one above left (c), each 0 beyond the picture's edge.
inline int predictNone(int, int, int) {
    return 0;
}
inline int predictSub(int a, int, int) {
    return a;
}
inline int predictUp(int, int b, int) {
    return b;
}
inline int predictAverage(int a, int b, int) {
    return (a + b) >> 1;
}
inline int predictPaeth(int a, int b, int c) {
    // 16-bit arithmetic (every quantity fits), so that vector code works on
    // eight bytes at a time rather than four.
    const auto sa = static_cast<std::int16_t>(a), sb = static_cast<std::int16_t>(b),
               sc = static_cast<std::int16_t>(c);
    const auto db = static_cast<std::int16_t>(sb - sc), da = static_cast<std::int16_t>(sa - sc);
    const auto dab = static_cast<std::int16_t>(da + db);
    const auto pa = static_cast<std::int16_t>(db < 0 ? -db : db);
    const auto pb = static_cast<std::int16_t>(da < 0 ? -da : da);
    const auto pc = static_cast<std::int16_t>(dab < 0 ? -dab : dab);
    // Choices as masks, not branches, so that the loops become vector code.
    const auto takeA =
        static_cast<std::int16_t>(-static_cast<std::int16_t>((pa <= pb) & (pa <= pc)));
    const auto takeB = static_cast<std::int16_t>(-static_cast<std::int16_t>(pb <= pc));
    const auto bc = static_cast<std::int16_t>((sb & takeB) | (sc & ~takeB));
    return static_cast<std::int16_t>((sa & takeA) | (bc & ~takeA));
}

using Predictor = int (*)(int, int, int);

// One filter over the row `cur` of n bytes (the row above: `prev`, zeros above
// the top row), bpp bytes a pixel. With Store it writes the filtered bytes to
// `out`; without, it only measures them: the sum of the bytes taken as signed,
// without sign, by which the per-row choice goes (small is likely to code
// short). The first bpp bytes, which have no left neighbour, are done apart so
// that the main loop has no branch and becomes vector code.
template <int bpp, Predictor predict, bool Store>
unsigned filter(const std::uint8_t* __restrict cur, const std::uint8_t* __restrict prev,
                std::size_t n, std::uint8_t* __restrict out) {
    unsigned sum = 0;
    auto take = [&](std::size_t i, int predicted) {
        const auto v = static_cast<std::uint8_t>(cur[i] - predicted);
        if constexpr (Store) {
            out[i] = v;
        } else {
            const auto negated = static_cast<std::uint8_t>(-v);
            sum += v < negated ? v : negated;
        }
    };
    for (std::size_t i = 0; i < bpp && i < n; ++i) {
        take(i, predict(0, prev[i], 0));
    }
    for (std::size_t i = bpp; i < n; ++i) {
        take(i, predict(cur[i - bpp], prev[i], prev[i - bpp]));
    }
    return sum;
}

template <int bpp, bool Store>
unsigned filter(FilterType type, const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                std::uint8_t* out) {
    switch (type) {
        case kNone:
            return filter<bpp, predictNone, Store>(cur, prev, n, out);
        case kSub:
            return filter<bpp, predictSub, Store>(cur, prev, n, out);
        case kUp:
            return filter<bpp, predictUp, Store>(cur, prev, n, out);
        case kAverage:
            return filter<bpp, predictAverage, Store>(cur, prev, n, out);
        case kPaeth:
            return filter<bpp, predictPaeth, Store>(cur, prev, n, out);
    }
    return 0;
}

// Writes the filtered row.
void filterRow(int bpp, FilterType type, const std::uint8_t* cur, const std::uint8_t* prev,
               std::size_t n, std::uint8_t* out) {
    if (bpp == 1) {
        filter<1, true>(type, cur, prev, n, out);
    } else {
        filter<2, true>(type, cur, prev, n, out);
    }
}

// Measures the filtered row without writing it.
unsigned filterCost(int bpp, FilterType type, const std::uint8_t* cur, const std::uint8_t* prev,
                    std::size_t n) {
    return bpp == 1 ? filter<1, false>(type, cur, prev, n, nullptr)
                    : filter<2, false>(type, cur, prev, n, nullptr);
}

}  // namespace

PngEncoder::PngEncoder(const PngSettings& settings) : m_settings(settings) {
    if (m_settings.deflater == PngDeflater::Libdeflate) {
        m_compressor = libdeflate_alloc_compressor(m_settings.level);
    }
}

PngEncoder::~PngEncoder() {
    if (m_compressor) {
        libdeflate_free_compressor(m_compressor);
    }
}

void PngEncoder::filterRows(const ExportFrame& frame) {
    const std::size_t n = RowBytes(frame);
    const int bpp = BytesPerSample(frame);
    // Rows already in PNG's order (unsigned 8-bit) are read in place; others
    // are first made unsigned and big-endian in two alternating rows.
    const bool inPlace = frame.bits == 8 && !frame.isSigned;
    m_filtered.resize((n + 1) * static_cast<std::size_t>(frame.height));
    m_scratch.assign(n * 3, 0);
    std::uint8_t* rows[2] = {m_scratch.data(), m_scratch.data() + n};
    const std::uint8_t* zeros = m_scratch.data() + 2 * n;

    const std::uint8_t* prev = zeros;
    for (int y = 0; y < frame.height; ++y) {
        const std::uint8_t* cur = RowStart(frame, y);
        if (!inPlace) {
            std::uint8_t* row = rows[y & 1];
            UnsignedBigEndianRow(frame, y, row);
            cur = row;
        }
        std::uint8_t* out = m_filtered.data() + (n + 1) * static_cast<std::size_t>(y);
        if (m_settings.filter != PngFilter::Adaptive) {
            const auto type = static_cast<FilterType>(m_settings.filter);
            out[0] = type;
            filterRow(bpp, type, cur, prev, n, out + 1);
        } else {
            unsigned best = ~0u;
            int bestType = kNone;
            for (int type = kNone; type < kFilterTypes; ++type) {
                const unsigned cost = filterCost(bpp, static_cast<FilterType>(type), cur, prev, n);
                if (cost < best) {
                    best = cost;
                    bestType = type;
                }
            }
            out[0] = static_cast<std::uint8_t>(bestType);
            filterRow(bpp, static_cast<FilterType>(bestType), cur, prev, n, out + 1);
        }
        prev = cur;
    }
}

std::size_t PngEncoder::deflateRows() {
    // The output buffer only grows, so that it is not cleared for every file.
    auto room = [this](std::size_t bound) {
        if (m_packed.size() < bound) {
            m_packed.resize(bound);
        }
    };
    if (m_settings.deflater == PngDeflater::Runs) {
        room(RunDeflateBound(m_filtered.size(), m_settings.runBlockBytes));
        return RunDeflate(m_filtered.data(), m_filtered.size(), m_packed.data(),
                          m_settings.runBlockBytes, m_settings.minRunMatch);
    }
    if (m_settings.deflater == PngDeflater::Libdeflate) {
        room(libdeflate_zlib_compress_bound(m_compressor, m_filtered.size()));
        return libdeflate_zlib_compress(m_compressor, m_filtered.data(), m_filtered.size(),
                                        m_packed.data(), m_packed.size());
    }
    int strategy = Z_DEFAULT_STRATEGY;
    switch (m_settings.deflater) {
        case PngDeflater::ZlibFiltered:
            strategy = Z_FILTERED;
            break;
        case PngDeflater::ZlibHuffmanOnly:
            strategy = Z_HUFFMAN_ONLY;
            break;
        case PngDeflater::ZlibRle:
            strategy = Z_RLE;
            break;
        default:
            break;
    }
    constexpr int kWindowBits = 15;  // zlib's largest window, a zlib (not gzip) stream
    constexpr int kMemoryLevel = 8;  // zlib's default
    z_stream z{};
    if (deflateInit2(&z, m_settings.level, Z_DEFLATED, kWindowBits, kMemoryLevel, strategy) !=
        Z_OK) {
        return 0;
    }
    room(deflateBound(&z, static_cast<uLong>(m_filtered.size())));
    z.next_in = m_filtered.data();
    z.avail_in = static_cast<uInt>(m_filtered.size());
    z.next_out = m_packed.data();
    z.avail_out = static_cast<uInt>(m_packed.size());
    const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
    const std::size_t packed = done ? z.total_out : 0;
    deflateEnd(&z);
    return packed;
}

Bytes PngEncoder::encode(const ExportFrame& frame, std::string* error) {
    if (!CheckFrame(frame, error)) {
        return {};
    }
    if (m_settings.deflater == PngDeflater::Libdeflate && !m_compressor) {
        if (error) {
            *error = "the deflate level is out of range";
        }
        return {};
    }
    filterRows(frame);

    Bytes out;
    // Room for the chunks before the pixels, so that only the pixels' copy is large.
    out.reserve(frame.label.size() * 2 + frame.sourceName.size() + frame.software.size() + 1024);
    out.insert(out.end(), std::begin(kSignature), std::end(kSignature));
    std::array<std::uint8_t, kHeaderDataSize> header{};
    put32(header.data(), static_cast<std::uint32_t>(frame.width));
    put32(header.data() + 4, static_cast<std::uint32_t>(frame.height));
    header[8] = static_cast<std::uint8_t>(frame.bits);
    header[9] = kColourTypeGrey;
    appendChunk(out, "IHDR", header.data(), header.size());
    // An empty text is left out: no chunk says more than an empty one.
    if (!frame.sourceName.empty()) {
        appendText(out, "Source", frame.sourceName);
    }
    if (!frame.software.empty()) {
        appendText(out, "Software", frame.software);
    }
    if (frame.isSigned) {
        appendText(out, "Comment", frame.bits == 8 ? kSignedNote8 : kSignedNote16);
    }
    if (!frame.label.empty()) {
        appendLabel(out, frame.label);
    }
    const std::size_t packed = deflateRows();
    if (packed == 0) {
        if (error) {
            *error = "the deflate level is out of range";
        }
        return {};
    }
    appendChunk(out, "IDAT", m_packed.data(), packed);
    appendChunk(out, "IEND", nullptr, 0);
    return out;
}

Bytes EncodePng(const ExportFrame& frame, std::string* error) {
    PngEncoder encoder;
    return encoder.encode(frame, error);
}

}  // namespace pdsexport
