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
constexpr int kMaxGrey16 = 65535;
constexpr int kSignedShift16 = 32768;
constexpr int kSignedShift8 = 128;
const char* const kPngFormat = "png";
// zlib level 4 in Qt's scale: on planetary frames as small as the default
// level or smaller, and three to five times as fast.
constexpr int kPngQuality = 50;

// Whether a frame is written with 16-bit samples: its values do not fit 8 bits.
bool wideSamples(const Frame& frame) {
    return frame.hasSamples() && frame.bits > 8;
}

// The stored value at index i as an unsigned sample of the output.
std::uint16_t outputSample(const Frame& frame, std::size_t i) {
    if (!frame.hasSamples()) {
        return frame.levels[i];
    }
    const std::uint16_t raw = frame.samples[i];
    if (!frame.isSigned) {
        return raw;
    }
    const auto v = static_cast<std::int16_t>(raw);
    return static_cast<std::uint16_t>(v + (frame.bits > 8 ? kSignedShift16 : kSignedShift8));
}

QImage greyImage(const Frame& frame) {
    if (!wideSamples(frame)) {
        QImage grey(frame.width, frame.height, QImage::Format_Grayscale8);
        for (int y = 0; y < frame.height; ++y) {
            std::uint8_t* row = grey.scanLine(y);
            const std::size_t first = static_cast<std::size_t>(y) * frame.width;
            for (int x = 0; x < frame.width; ++x) {
                row[x] = static_cast<std::uint8_t>(outputSample(frame, first + x));
            }
        }
        return grey;
    }
    QImage grey(frame.width, frame.height, QImage::Format_Grayscale16);
    for (int y = 0; y < frame.height; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(grey.scanLine(y));
        const std::size_t first = static_cast<std::size_t>(y) * frame.width;
        for (int x = 0; x < frame.width; ++x) {
            row[x] = outputSample(frame, first + x);
        }
    }
    return grey;
}

QByteArray encodePgm(const Frame& frame) {
    const bool wide = wideSamples(frame);
    QByteArray bytes = QStringLiteral("P5\n%1 %2\n%3\n")
                           .arg(frame.width)
                           .arg(frame.height)
                           .arg(wide ? kMaxGrey16 : kMaxGrey)
                           .toLatin1();
    const qsizetype headerSize = bytes.size();
    const std::size_t count = static_cast<std::size_t>(frame.width) * frame.height;
    bytes.resize(headerSize + qsizetype(count) * (wide ? 2 : 1));
    auto* out = reinterpret_cast<std::uint8_t*>(bytes.data() + headerSize);
    if (!frame.hasSamples()) {
        std::copy_n(frame.levels.data(), count, out);
    } else if (!wide) {
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = static_cast<std::uint8_t>(outputSample(frame, i));
        }
    } else {
        // 16-bit PGM samples are most significant byte first.
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t v = outputSample(frame, i);
            out[2 * i] = static_cast<std::uint8_t>(v >> 8);
            out[2 * i + 1] = static_cast<std::uint8_t>(v);
        }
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

FileConverter::FileConverter(const ConvertOptions& options) : options_(options) {}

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
    if (options_.info) {
        const FileDescription description = loader_.Describe(NativePath(job.input));
        result.label = DescriptionText(description);
        if (description.kind == FileKind::Unreadable || description.kind == FileKind::Refused) {
            result.error = QString::fromStdString(description.reason);
            return converted;
        }
        result.outcome = Outcome::Converted;
        return converted;
    }
    // Every file starts from black: what a damaged file does not supply is black.
    const LoadResult loaded = LoadFrame(loader_, job.input, frame_);
    switch (loaded.description.kind) {
        case FileKind::Unreadable:
            result.error = QStringLiteral("cannot read: ") + ReasonText(loaded);
            return converted;
        case FileKind::Refused:
            result.error = QStringLiteral("not read: ") + ReasonText(loaded);
            result.label = loaded.label();
            return converted;
        case FileKind::Compressed:
        case FileKind::Uncompressed:
            break;
    }
    result.damage = ReasonText(loaded);
    const std::string& label = loaded.label();
    // A file that gave no picture at all is not a converted picture.
    if (NothingDecoded(loaded.report) && !options_.printLabel) {
        result.error = QStringLiteral("nothing decoded: ") + result.damage;
        return converted;
    }
    if (options_.printLabel) {
        result.label = label;
    } else {
        QString error;
        const QByteArray image = EncodeFrame(frame_, options_.format, &error);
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
    result.note = ShiftNote(frame_, options_.format);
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

QByteArray EncodeFrame(const Frame& frame, OutputFormat format, QString* error) {
    switch (format) {
        case OutputFormat::Bmp:
            return EncodeIndexedBmp(FrameBitmap(frame), error);
        case OutputFormat::Pgm:
            return encodePgm(frame);
        case OutputFormat::Png:
            break;
    }
    return encodePng(greyImage(frame), error);
}

QString ShiftNote(const Frame& frame, OutputFormat format) {
    if (format == OutputFormat::Bmp || !frame.isSigned) {
        return {};
    }
    return QStringLiteral("signed samples written with %1 added")
        .arg(frame.bits > 8 ? kSignedShift16 : kSignedShift8);
}
