// One dispatch from a format to its writer.
#include "encode.h"

#include "bmpfile.h"
#include "fitswriter.h"
#include "greypalette.h"
#include "pgmwriter.h"
#include "pngwriter.h"
#include "tiffwriter.h"

#include <QImage>

#include <cstring>

namespace {

// ParseFormat searches this list, so a format left out of it is not found by its extension.
constexpr ExportFormat kAllFormats[] = {ExportFormat::Png, ExportFormat::Bmp, ExportFormat::Pgm,
                                        ExportFormat::Tiff, ExportFormat::Fits};

constexpr char kBmpNeedsLevels[] = "a bitmap holds 8-bit unsigned levels only";
constexpr char kNoPicture[] = "there is no picture to write";

// The levels of an 8-bit unsigned frame as an indexed image with the grey
// table. A bitmap has no side limit of its own beyond what QImage holds.
QByteArray encodeBmp(const pdsexport::ExportFrame& frame, QString* error) {
    if (frame.width <= 0 || frame.height <= 0 || frame.samples == nullptr) {
        *error = QString::fromLatin1(kNoPicture);
        return {};
    }
    // Other samples are refused, not scaled, because a pixel of the indexed image is one byte that
    // picks a grey level.
    if (frame.bits != 8 || frame.isSigned) {
        *error = QString::fromLatin1(kBmpNeedsLevels);
        return {};
    }
    QImage bitmap(frame.width, frame.height, QImage::Format_Indexed8);
    // QImage gives a null image when it cannot allocate the size, and scanLine would then have no
    // memory to point to.
    if (bitmap.isNull()) {
        *error = QString::fromLatin1(kNoPicture);
        return {};
    }
    bitmap.setColorTable(MakeGreyPalette());
    const std::size_t rowBytes = pdsexport::RowBytes(frame);
    // Source rows follow the frame's stride and target rows QImage's padding, so only the packed
    // bytes of each row are copied.
    for (int y = 0; y < frame.height; ++y) {
        std::memcpy(bitmap.scanLine(y), pdsexport::RowStart(frame, y), rowBytes);
    }
    return EncodeIndexedBmp(bitmap, error);
}

}  // namespace

QString FormatExtension(ExportFormat format) {
    switch (format) {
        case ExportFormat::Png:
            return QStringLiteral(".png");
        case ExportFormat::Bmp:
            return QStringLiteral(".bmp");
        case ExportFormat::Pgm:
            return QStringLiteral(".pgm");
        case ExportFormat::Tiff:
            return QStringLiteral(".tif");
        case ExportFormat::Fits:
            return QStringLiteral(".fits");
    }
    // Reached only by a value outside the enum; without a default case, compilers can warn when a
    // new format has no extension here.
    return {};
}

std::optional<ExportFormat> ParseFormat(const QString& name) {
    const QString lower = name.toLower();
    // Two spellings differ from the extensions and are matched first; "tif" and "fits" are found
    // by the loop below.
    if (lower == QLatin1String("tiff")) {
        return ExportFormat::Tiff;
    }
    if (lower == QLatin1String("fit")) {
        return ExportFormat::Fits;
    }
    for (const ExportFormat format : kAllFormats) {
        // Dropping the dot turns ".png" into "png", so a name given with its dot matches nothing.
        if (FormatExtension(format).mid(1) == lower) {
            return format;
        }
    }
    return std::nullopt;
}

QByteArray Encode(const pdsexport::ExportFrame& frame, ExportFormat format, QString* error,
                  const EncodeSettings& settings) {
    // BMP is built through a QImage and comes back as a QByteArray already, so it leaves before
    // the writers that return Bytes.
    if (format == ExportFormat::Bmp) {
        return encodeBmp(frame, error);
    }
    std::string reason;
    pdsexport::Bytes bytes;
    switch (format) {
        case ExportFormat::Png:
            bytes = settings.png != nullptr ? settings.png->encode(frame, &reason)
                                            : pdsexport::EncodePng(frame, &reason);
            break;
        case ExportFormat::Tiff:
            bytes = pdsexport::EncodeTiff(frame, {}, &reason);
            break;
        case ExportFormat::Fits:
            bytes = pdsexport::EncodeFits(frame, &reason);
            break;
        case ExportFormat::Pgm:
            bytes = pdsexport::EncodePgm(frame, settings.labelInPgm, &reason);
            break;
        // Handled above; the case stays so that the switch names every format.
        case ExportFormat::Bmp:
            break;
    }
    // No bytes means that the writer refused the frame. The reason is stored without a null check,
    // so callers must pass a valid `error`.
    if (bytes.empty()) {
        *error = QString::fromStdString(reason);
        return {};
    }
    // QByteArray copies the data, so the result outlives the local buffer.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}
