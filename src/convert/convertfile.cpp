// Converting one file.
#include "convertfile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "bmpfile.h"
#include "damage.h"
#include "greypalette.h"
#include "pdsimage.h"

namespace {

constexpr int kMaxGrey = 255;
const char* const kPngFormat = "png";
// zlib level 4 in Qt's scale: on planetary frames as small as the default
// level or smaller, and three to five times as fast.
constexpr int kPngQuality = 50;

QByteArray encodePgm(const QImage& grey) {
    const int width = grey.width();
    const int height = grey.height();
    QByteArray bytes =
        QStringLiteral("P5\n%1 %2\n%3\n").arg(width).arg(height).arg(kMaxGrey).toLatin1();
    const qsizetype headerSize = bytes.size();
    bytes.resize(headerSize + qsizetype(width) * height);
    char* out = bytes.data() + headerSize;
    for (int y = 0; y < height; ++y) {
        std::copy_n(grey.constScanLine(y), width, out);
        out += width;
    }
    return bytes;
}

QByteArray encodePng(const QImage& grey, QString* error) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, kPngFormat);
    writer.setQuality(kPngQuality);
    if (!writer.write(grey)) {
        *error = writer.errorString();
        return {};
    }
    return bytes;
}

// The directory an output goes to, created when missing (outputs below -o DIR).
bool makeDirectoryFor(const QString& path, QString* error) {
    std::error_code ec;
    std::filesystem::create_directories(NativePath(QFileInfo(path).path()), ec);
    if (ec) {
        *error = QString::fromLocal8Bit(ec.message().c_str());
        return false;
    }
    return true;
}

}  // namespace

FileConverter::FileConverter(const ConvertOptions& options)
    : options_(options), bitmap_(MakeImageBitmap()) {}

ConvertedFile FileConverter::convert(const ConvertJob& job) {
    ConvertedFile converted;
    FileResult& result = converted.result;
    if (!job.problem.isEmpty()) {
        result.error = job.problem;
        return converted;
    }
    if (options_.keepExisting && QFileInfo::exists(job.output)) {
        result.outcome = Outcome::Skipped;
        return converted;
    }
    // Every file starts from black: rows a damaged file does not supply must not
    // show the previous file.
    bitmap_.fill(0);
    DecodeReport report;
    if (!LoadPdsImage(decoder_, job.input, &bitmap_, &report).isEmpty()) {
        result.error = QStringLiteral("cannot read: ") + ReadFailureReason(job.input);
        return converted;
    }
    result.damage = QString::fromStdString(DamageSummary(report));
    // No line decoded, or no code table to decode one with: there is no
    // picture to convert, with --strict or without.
    if (!options_.printLabel && NothingDecoded(report)) {
        result.error = QStringLiteral("nothing decoded: ") + result.damage;
        return converted;
    }

    const std::string& label = decoder_.LabelText();
    if (options_.printLabel) {
        result.label = label;
    } else {
        QString error;
        const QByteArray image = EncodeGreyImage(bitmap_, options_.format, &error);
        if (image.isEmpty()) {
            result.error = QStringLiteral("cannot encode %1: %2").arg(job.output, error);
            return converted;
        }
        converted.outputs.push_back({job.output, image});
        if (!job.labelOutput.isEmpty()) {
            converted.outputs.push_back(
                {job.labelOutput, QByteArray(label.data(), qsizetype(label.size()))});
        }
    }
    if (options_.strict && !result.damage.isEmpty()) {
        result.error = QStringLiteral("damaged: ") + result.damage;
        return converted;
    }
    result.outcome = Outcome::Converted;
    return converted;
}

FileResult WriteOutputs(ConvertedFile converted) {
    for (const OutputFile& output : converted.outputs) {
        QString error;
        if (!makeDirectoryFor(output.path, &error) ||
            !SaveBytes(output.path, output.bytes, &error)) {
            converted.result.outcome = Outcome::Failed;
            converted.result.error = QStringLiteral("cannot write %1: %2").arg(output.path, error);
            break;
        }
    }
    return std::move(converted.result);
}

QByteArray EncodeGreyImage(const QImage& bitmap, OutputFormat format, QString* error) {
    if (format == OutputFormat::Bmp) {
        return EncodeIndexedBmp(bitmap, error);
    }
    // The colour table is the grey ramp, so each pixel byte is its own grey level.
    const QImage grey(bitmap.constBits(), bitmap.width(), bitmap.height(), bitmap.bytesPerLine(),
                      QImage::Format_Grayscale8);
    return format == OutputFormat::Png ? encodePng(grey, error) : encodePgm(grey);
}
