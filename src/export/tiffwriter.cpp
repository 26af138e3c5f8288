// TIFF writer: libtiff over a growing buffer in memory.
#include "tiffwriter.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "rundeflate.h"

namespace pdsexport {
namespace {

// Encodes one grey frame as a complete TIFF in memory, with libtiff writing through callbacks into
// a growable byte buffer instead of a file. EncodeTiff checks the frame and settings, opens
// libtiff on a MemoryFile, sets the tags, and lets PixelWriter cut the frame into strips or tiles.
// Each piece is either handed to libtiff for compression or differenced and deflated here, then
// stored raw. The callbacks and the error handler share that one MemoryFile, which must outlive
// the TIFF handle. The bytes are taken only after the directory is written and the handle closed.
constexpr int kTileMultiple = 16;  // TIFF requires tile sides to be multiples of 16

// The file libtiff writes into, and the first error it reports.
struct MemoryFile {
    // Grows only when writeProc passes its end; a seek alone leaves the size as it is.
    Bytes data;
    // May lie beyond the end of data after a seek: reads there return 0 bytes, and a write fills
    // the gap.
    std::uint64_t pos = 0;
    std::string error;
};

// The handle must be the MemoryFile pointer given to TIFFClientOpenExt, since the cast cannot
// check it.
MemoryFile& file(thandle_t handle) {
    return *static_cast<MemoryFile*>(handle);
}

// Copies at most what is left, so a read near the end comes back short: with 100 bytes held and
// pos 90, a request for 16 returns 10. Testing pos against the size first also keeps the unsigned
// subtraction below from wrapping.
tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryFile& f = file(handle);
    if (size <= 0 || f.pos >= f.data.size()) {
        return 0;
    }
    const auto n = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), f.data.size() - f.pos);
    std::memcpy(buffer, f.data.data() + f.pos, static_cast<std::size_t>(n));
    f.pos += n;
    return static_cast<tmsize_t>(n);
}

// Overwrites in place where data exists and extends it only past the end, so libtiff can go back
// and patch an offset without cutting off what follows. With 100 bytes held, writing 8 at pos 96
// grows the buffer to 104.
tmsize_t writeProc(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryFile& f = file(handle);
    if (size <= 0) {
        return 0;
    }
    const std::uint64_t end = f.pos + static_cast<std::uint64_t>(size);
    if (end > f.data.size()) {
        f.data.resize(static_cast<std::size_t>(end));  // a gap left by a seek reads as zeros
    }
    std::memcpy(f.data.data() + f.pos, buffer, static_cast<std::size_t>(size));
    f.pos = end;
    return size;
}

// Anything but SEEK_CUR and SEEK_END counts from the start. A target before the start returns -1
// and leaves pos unchanged; one past the end is accepted.
toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    MemoryFile& f = file(handle);
    const auto delta = static_cast<std::int64_t>(offset);
    std::int64_t to = delta;
    if (whence == SEEK_CUR) {
        to = static_cast<std::int64_t>(f.pos) + delta;
    } else if (whence == SEEK_END) {
        to = static_cast<std::int64_t>(f.data.size()) + delta;
    }
    if (to < 0) {
        return static_cast<toff_t>(-1);
    }
    f.pos = static_cast<std::uint64_t>(to);
    return f.pos;
}

// Nothing to release: the buffer belongs to EncodeTiff, which still reads it after TIFFClose.
int closeProc(thandle_t) {
    return 0;
}
toff_t sizeProc(thandle_t handle) {
    return file(handle).data.size();
}
int mapProc(thandle_t, void**, toff_t*) {
    return 0;
}  // not mapped: libtiff reads instead
void unmapProc(thandle_t, void*, toff_t) {}

// Keeps libtiff's first error for the caller instead of printing it.
int errorHandler(TIFF*, void* user, const char* module, const char* format, va_list args) {
    // The first error is usually the cause and later ones its consequences, so a message already
    // held is not replaced. Text beyond 511 characters is cut off by vsnprintf.
    auto* f = static_cast<MemoryFile*>(user);
    if (f->error.empty()) {
        char message[512];
        std::vsnprintf(message, sizeof message, format, args);
        f->error = std::string(module ? module : "libtiff") + ": " + message;
    }
    return 1;  // handled: the process-wide handler stays quiet
}

// Returns 1 to mark the warning as handled, so nothing is printed and a warning alone does not
// fail the export.
int warningHandler(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// Horizontal differences of one row of n samples, in place, as TIFF's
// predictor 2 defines them (each sample minus its left neighbour, modulo the
// sample size).
void differenceRow(std::uint8_t* row, int n, int bits) {
    if (bits == 8) {
        // Runs from right to left so that each left neighbour is still the original sample: 10,
        // 12, 15 becomes 10, 2, 3. The first sample stays as it is.
        for (int x = n - 1; x > 0; --x) {
            row[x] = static_cast<std::uint8_t>(row[x] - row[x - 1]);
        }
        return;
    }
    // Goes left to right, so the original value is carried in `left` before its place is
    // overwritten. The samples are copied with memcpy because the row is a plain byte buffer.
    // Differences wrap: 5 after 7 is stored as 65534.
    std::uint16_t left;
    std::memcpy(&left, row, sizeof left);
    for (int x = 1; x < n; ++x) {
        std::uint16_t v;
        std::memcpy(&v, row + 2 * x, sizeof v);
        const auto d = static_cast<std::uint16_t>(v - left);
        std::memcpy(row + 2 * x, &d, sizeof d);
        left = v;
    }
}

// TIFF's DateTime has colons in the date as well and is exactly 19 characters plus the closing
// NUL.
std::string dateTime(const ExportFrame& frame) {
    return WriteTimeText(frame, "%Y:%m:%d %H:%M:%S", Clock::Local);
}

// Writes the frame's pixels as strips or tiles; false when libtiff refuses.
class PixelWriter {
public:
    PixelWriter(TIFF* tif, const ExportFrame& frame, const TiffSettings& settings)
        : m_tif(tif), m_frame(frame), m_settings(settings) {}

    // Strips are numbered from 0 downwards, and the last may be shorter: 100 rows in strips of 32
    // give 32, 32, 32 and 4. The height used here must match the RowsPerStrip tag EncodeTiff sets,
    // which takes the same minimum.
    bool writeStrips() {
        const int rows = std::min(m_settings.rowsPerStrip, m_frame.height);
        const std::size_t rowBytes = RowBytes(m_frame);
        for (int top = 0, strip = 0; top < m_frame.height; top += rows, ++strip) {
            const int count = std::min(rows, m_frame.height - top);
            m_piece.resize(rowBytes * static_cast<std::size_t>(count));
            for (int y = 0; y < count; ++y) {
                std::memcpy(m_piece.data() + rowBytes * static_cast<std::size_t>(y),
                            RowStart(m_frame, top + y), rowBytes);
            }
            if (!writePiece(strip, m_frame.width, count, false)) {
                return false;
            }
        }
        return true;
    }

    bool writeTiles() {
        const int side = m_settings.tileSide;
        const std::size_t sample = static_cast<std::size_t>(BytesPerSample(m_frame));
        const std::size_t tileRow = sample * static_cast<std::size_t>(side);
        for (int top = 0; top < m_frame.height; top += side) {
            for (int left = 0; left < m_frame.width; left += side) {
                // Refilled for each tile, because the buffer still holds the previous tile's
                // samples, perhaps already differenced. For a width of 600 and a side of 256, the
                // third tile takes 88 columns from the frame and leaves 168 at zero.
                m_piece.assign(tileRow * static_cast<std::size_t>(side),
                               0);  // edges padded with zeros
                const int width = std::min(side, m_frame.width - left);
                const int height = std::min(side, m_frame.height - top);
                for (int y = 0; y < height; ++y) {
                    std::memcpy(
                        m_piece.data() + tileRow * static_cast<std::size_t>(y),
                        RowStart(m_frame, top + y) + sample * static_cast<std::size_t>(left),
                        sample * static_cast<std::size_t>(width));
                }
                // libtiff works out the index from the image and tile sizes, so those tags must be
                // set before any tile is written.
                const auto tile = static_cast<std::uint32_t>(
                    TIFFComputeTile(m_tif, static_cast<std::uint32_t>(left),
                                    static_cast<std::uint32_t>(top), 0, 0));
                if (!writePiece(static_cast<int>(tile), side, side, true)) {
                    return false;
                }
            }
        }
        return true;
    }

private:
    // Writes m_piece (rows of `width` samples) as strip or tile `index`.
    bool writePiece(int index, int width, int rows, bool tile) {
        const auto id = static_cast<std::uint32_t>(index);
        // On this path libtiff applies the predictor and the deflate itself, so the samples must
        // go in undifferenced.
        if (!m_settings.ownDeflate) {
            const auto size = static_cast<tmsize_t>(m_piece.size());
            return (tile ? TIFFWriteEncodedTile(m_tif, id, m_piece.data(), size)
                         : TIFFWriteEncodedStrip(m_tif, id, m_piece.data(), size)) >= 0;
        }
        // Raw writes bypass libtiff's codec and its predictor, so the differences are made here.
        // The Predictor tag is set from the same setting; if the two disagreed, readers would
        // decode wrong pixels.
        if (m_settings.predictor) {
            const std::size_t rowBytes =
                static_cast<std::size_t>(width) * static_cast<std::size_t>(BytesPerSample(m_frame));
            for (int y = 0; y < rows; ++y) {
                differenceRow(m_piece.data() + rowBytes * static_cast<std::size_t>(y), width,
                              m_frame.bits);
            }
        }
        // RunDeflate is given no capacity, so the room must be reserved beforehand, with the same
        // block size (the default) in both calls.
        m_packed.resize(RunDeflateBound(m_piece.size()));
        const std::size_t size = RunDeflate(m_piece.data(), m_piece.size(), m_packed.data());
        const auto n = static_cast<tmsize_t>(size);
        return (tile ? TIFFWriteRawTile(m_tif, id, m_packed.data(), n)
                     : TIFFWriteRawStrip(m_tif, id, m_packed.data(), n)) == n;
    }

    TIFF* m_tif;
    // The frame and settings are held by reference and must outlive the writer, as must the TIFF
    // handle.
    const ExportFrame& m_frame;
    const TiffSettings& m_settings;
    Bytes m_piece;   // one strip or tile, uncompressed
    Bytes m_packed;  // the same compressed
};

}  // namespace

Bytes EncodeTiff(const ExportFrame& frame, const TiffSettings& settings, std::string* error) {
    if (!CheckFrame(frame, error)) {
        return {};
    }
    // Zero or less selects tiles, and tileSide is checked only then. The lower bound also refuses
    // 0 and negative multiples such as -16, which the remainder test would let through.
    const bool tiled = settings.rowsPerStrip <= 0;
    if (tiled && (settings.tileSide < kTileMultiple || settings.tileSide % kTileMultiple != 0)) {
        if (error) {
            *error = "tile sides must be multiples of 16";
        }
        return {};
    }
    MemoryFile out;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, errorHandler, &out);
    TIFFOpenOptionsSetWarningHandlerExtR(options, warningHandler, nullptr);
    // "memory" is only a name for messages; no file of that name is opened. The options can be
    // freed right after, since libtiff keeps what it needs from them.
    TIFF* tif = TIFFClientOpenExt("memory", "w", &out, readProc, writeProc, seekProc, closeProc,
                                  sizeProc, mapProc, unmapProc, options);
    TIFFOpenOptionsFree(options);
    if (!tif) {
        if (error) {
            *error = out.error.empty() ? "libtiff cannot open a file in memory" : out.error;
        }
        return {};
    }

    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(frame.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(frame.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(frame.bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(1));
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, frame.isSigned ? SAMPLEFORMAT_INT : SAMPLEFORMAT_UINT);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Must come before the predictor, quality and subcodec fields: libtiff knows those tags only
    // once the deflate codec is chosen.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_PREDICTOR,
                 settings.predictor ? PREDICTOR_HORIZONTAL : PREDICTOR_NONE);
    if (!settings.ownDeflate) {
        TIFFSetField(tif, TIFFTAG_ZIPQUALITY, settings.level);
        // libdeflate where libtiff has it; its zlib otherwise.
        TIFFSetField(tif, TIFFTAG_DEFLATE_SUBCODEC, DEFLATE_SUBCODEC_LIBDEFLATE);
    }
    if (tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, static_cast<std::uint32_t>(settings.tileSide));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, static_cast<std::uint32_t>(settings.tileSide));
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                     static_cast<std::uint32_t>(std::min(settings.rowsPerStrip, frame.height)));
    }
    if (!frame.label.empty()) {
        // The converted string is a temporary that lives until the call ends, which is enough
        // because libtiff copies text tags.
        TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, Latin1ToUtf8(frame.label).c_str());
    }
    if (!frame.sourceName.empty()) {
        TIFFSetField(tif, TIFFTAG_DOCUMENTNAME, frame.sourceName.c_str());
    }
    if (!frame.software.empty()) {
        TIFFSetField(tif, TIFFTAG_SOFTWARE, frame.software.c_str());
    }
    TIFFSetField(tif, TIFFTAG_DATETIME, dateTime(frame).c_str());

    PixelWriter pixels(tif, frame, settings);
    const bool written = tiled ? pixels.writeTiles() : pixels.writeStrips();
    const bool directory = written && TIFFWriteDirectory(tif);
    // Closes on success and failure alike, and before `out` is examined, since closing may still
    // write to the buffer or report an error.
    TIFFClose(tif);
    // A recorded error fails the export even when each call reported success, so no partial file
    // is returned.
    if (!written || !directory || !out.error.empty()) {
        if (error) {
            *error = out.error.empty() ? "libtiff could not write the image" : out.error;
        }
        return {};
    }
    return std::move(out.data);
}

}  // namespace pdsexport
