// FITS writer: the header cards are made as text (fitscards.h), cfitsio lays
// out the file in memory.
#include "fitswriter.h"

#include <fitsio.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "fitscards.h"
#include "pdslabel.h"

namespace pdsexport {
namespace {

constexpr std::size_t kBlockBytes = 2880;  // FITS files are made of such blocks
constexpr std::size_t kCardsPerBlock = kBlockBytes / kCardChars;
constexpr int kAxes = 2;
constexpr char kLongStringCard[] =
    "LONGSTRN= 'OGIP 1.0'           / The OGIP long string convention may be used.";
constexpr char kRowOrder[] =
    "Row 1 is the bottom line of the picture, the last line of the PDS image, so the picture "
    "stands upright in FITS viewers.";
constexpr char kKeywordsFollow[] = "Keywords of the PDS3 label:";

std::string utcDate(const ExportFrame& frame) {
    return WriteTimeText(frame, "%Y-%m-%dT%H:%M:%S", Clock::Utc);
}

// A UTF-8 name as header text: ASCII as it is, every other character one "?".
std::string asciiName(std::string_view utf8) {
    std::string out;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b <= 0x7E) {
            out += c;
        } else if ((b & 0xC0) != 0x80) {  // one "?" per character, not per byte
            out += '?';
        }
    }
    return out;
}

void append(std::vector<std::string>& to, std::vector<std::string> cards) {
    for (std::string& c : cards) {
        to.push_back(std::move(c));
    }
}

// Every card after the ones cfitsio writes for the image itself.
std::vector<std::string> headerCards(const ExportFrame& frame) {
    std::vector<std::string> own;
    bool continued = false;
    append(own, StringCards(PlainNameField("DATE"), utcDate(frame),
                            "when this file was written (UTC)", &continued));
    if (!frame.software.empty()) {
        append(own, StringCards(PlainNameField("CREATOR"), asciiName(frame.software),
                                "software that wrote this file", &continued));
    }
    if (!frame.sourceName.empty()) {
        append(own, StringCards(PlainNameField("ORIGFILE"), asciiName(frame.sourceName),
                                "the PDS file this image comes from", &continued));
    }
    append(own, CommentCards(kRowOrder));
    const std::vector<std::string> keywords =
        KeywordCards(pds::ParseLabel(frame.label), &continued);
    if (continued) {
        own.push_back(kLongStringCard);
    }
    if (!keywords.empty()) {
        append(own, CommentCards(kKeywordsFollow));
    }
    own.insert(own.end(), keywords.begin(), keywords.end());
    append(own, LabelBlockCards(frame.label));
    return own;
}

// The samples in FITS row order (bottom line first), packed, in the frame's own type.
Bytes bottomUpRows(const ExportFrame& frame) {
    const std::size_t rowBytes = RowBytes(frame);
    Bytes rows(rowBytes * static_cast<std::size_t>(frame.height));
    for (int y = 0; y < frame.height; ++y) {
        std::memcpy(rows.data() + rowBytes * static_cast<std::size_t>(frame.height - 1 - y),
                    RowStart(frame, y), rowBytes);
    }
    return rows;
}

std::string fitsError(int status) {
    char text[FLEN_STATUS];
    fits_get_errstatus(status, text);
    return std::string("cfitsio: ") + text;
}

}  // namespace

Bytes EncodeFits(const ExportFrame& frame, std::string* error) {
    if (!CheckFrame(frame, error)) {
        return {};
    }
    const std::vector<std::string> cards = headerCards(frame);
    Bytes rows = bottomUpRows(frame);

    // Room for the whole file at once, so that cfitsio need not grow it.
    const std::size_t headerBlocks = (cards.size() + 16) / kCardsPerBlock + 1;
    std::size_t size = kBlockBytes * (headerBlocks + rows.size() / kBlockBytes + 1);
    // Zeroed: cfitsio reads back parts of the header space it has reserved but
    // not yet written.
    void* memory = std::calloc(size, 1);
    if (!memory) {
        if (error) {
            *error = "out of memory";
        }
        return {};
    }
    int status = 0;
    fitsfile* fits = nullptr;
    fits_create_memfile(&fits, &memory, &size, kBlockBytes * 16, std::realloc, &status);
    int bitpix = BYTE_IMG;
    int type = TBYTE;
    if (frame.bits == 8 && frame.isSigned) {
        bitpix = SBYTE_IMG;
        type = TSBYTE;
    } else if (frame.bits == 16) {
        bitpix = frame.isSigned ? SHORT_IMG : USHORT_IMG;
        type = frame.isSigned ? TSHORT : TUSHORT;
    }
    long axes[kAxes] = {frame.width, frame.height};
    fits_create_img(fits, bitpix, kAxes, axes, &status);
    for (const std::string& card : cards) {
        fits_write_record(fits, card.c_str(), &status);
    }
    const LONGLONG count = static_cast<LONGLONG>(frame.width) * frame.height;
    fits_write_img(fits, type, 1, count, rows.data(), &status);
    LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
    fits_get_hduaddrll(fits, &headStart, &dataStart, &dataEnd, &status);
    if (fits) {
        int closing = 0;
        fits_close_file(fits, &closing);
        if (status == 0) {
            status = closing;
        }
    }
    fits_clear_errmsg();
    if (status != 0) {
        std::free(memory);
        if (error) {
            *error = fitsError(status);
        }
        return {};
    }
    // The data ends within its last block, which is filled up to 2,880 bytes.
    const auto end =
        static_cast<std::size_t>((dataEnd + kBlockBytes - 1) / kBlockBytes * kBlockBytes);
    const auto* bytes = static_cast<const std::uint8_t*>(memory);
    Bytes out(bytes, bytes + std::min(end, size));
    std::free(memory);
    return out;
}

}  // namespace pdsexport
