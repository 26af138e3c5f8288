// Writing 8-bit indexed images as Windows bitmap files.
#include "bmpfile.h"

#include "pdsformat.h"  // kGreyLevels: the most colours an 8-bit bitmap holds

#include <QSaveFile>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// Turns an 8-bit indexed image into the bytes of a bitmap file and saves bytes through QSaveFile.
// EncodeIndexedBmp checks the image, works out the sizes, then fills one zeroed buffer from front
// to back through a moving pointer, so the order of the put calls is the file layout.
// WriteIndexedBmp chains the encoder and SaveBytes, taking an empty array as a refusal.
constexpr int kBitsPerPixel = 8;
constexpr int kPlanes = 1;
constexpr std::uint32_t kNoCompression = 0;  // BI_RGB

// Puts the low byte first whatever the machine's byte order and moves the caller's pointer on by
// two: 0x1234 becomes 34 12.
void putU16(char*& out, std::uint16_t v) {
    *out++ = static_cast<char>(v & 0xFF);
    *out++ = static_cast<char>(v >> 8);
}

void putU32(char*& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) {
        *out++ = static_cast<char>((v >> shift) & 0xFF);
    }
}

void setError(QString* error, const QString& reason) {
    if (error != nullptr) {
        *error = reason;
    }
}

}  // namespace

QByteArray EncodeIndexedBmp(const QImage& image, QString* error) {
    if (image.isNull() || image.format() != QImage::Format_Indexed8) {
        setError(error, QStringLiteral("the image is not an 8-bit indexed image"));
        return {};
    }
    const QList<QRgb> colours = image.colorTable();
    if (colours.isEmpty() || colours.size() > kGreyLevels) {
        // A colour count of 0 in the header would mean "256" to every reader.
        setError(error, QStringLiteral("the image has no usable colour table"));
        return {};
    }
    // Sizes are computed in 64 bits so that the products below do not overflow before the limit is
    // checked.
    const qint64 width = image.width();
    const qint64 height = image.height();
    // Rounds up to a multiple of 4 by integer division: a width of 801 gives (801 + 3) / 4 * 4 =
    // 804, while 800 stays 800.
    const qint64 rowSize = (width + kBmpRowAlignment - 1) / kBmpRowAlignment * kBmpRowAlignment;
    const qint64 pixelOffset =
        kBmpFileHeaderSize + kBmpInfoHeaderSize + kBmpColourEntrySize * colours.size();
    const qint64 pixelBytes = rowSize * height;
    const qint64 fileSize = pixelOffset + pixelBytes;
    // Every size written below is at most fileSize, so this one check keeps all the casts to 32
    // bits exact.
    if (fileSize > std::numeric_limits<std::int32_t>::max()) {
        setError(error, QStringLiteral("the image is too large for a bitmap file"));
        return {};
    }

    QByteArray bytes(static_cast<qsizetype>(fileSize), '\0');
    char* out = bytes.data();
    *out++ = 'B';
    *out++ = 'M';
    putU32(out, static_cast<std::uint32_t>(fileSize));
    putU16(out, 0);
    putU16(out, 0);
    putU32(out, static_cast<std::uint32_t>(pixelOffset));

    putU32(out, kBmpInfoHeaderSize);
    putU32(out, static_cast<std::uint32_t>(width));
    putU32(out, static_cast<std::uint32_t>(height));  // positive: bottom-up
    putU16(out, kPlanes);
    putU16(out, kBitsPerPixel);
    putU32(out, kNoCompression);
    putU32(out, static_cast<std::uint32_t>(pixelBytes));
    putU32(out, 0);  // horizontal resolution: unspecified
    putU32(out, 0);  // vertical resolution: unspecified
    putU32(out, static_cast<std::uint32_t>(colours.size()));
    putU32(out, 0);  // every colour is important

    for (const QRgb c : colours) {
        *out++ = static_cast<char>(qBlue(c));
        *out++ = static_cast<char>(qGreen(c));
        *out++ = static_cast<char>(qRed(c));
        *out++ = 0;
    }
    // Rows bottom-up; the padding behind each row is already zero.
    for (qint64 y = height - 1; y >= 0; --y) {
        // Takes only width bytes, as whatever follows them in the scan line is not pixels; out
        // then moves by rowSize, past the padding.
        std::copy_n(image.constScanLine(static_cast<int>(y)), width, out);
        out += rowSize;
    }
    return bytes;
}

bool WriteIndexedBmp(const QImage& image, const QString& path, QString* error) {
    const QByteArray bytes = EncodeIndexedBmp(image, error);
    // After a refusal SaveBytes is not called, so the encoder's reason stays in error and path is
    // not touched.
    return !bytes.isEmpty() && SaveBytes(path, bytes, error);
}

bool SaveBytes(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, file.errorString());
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        setError(error, file.errorString());
        file.cancelWriting();
        return false;
    }
    // Until commit() succeeds nothing has appeared at path, so a successful write() alone does not
    // mean the file is saved.
    if (!file.commit()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}
