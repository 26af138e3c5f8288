// Converting one file.
#include "convertfile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

#include <filesystem>
#include <functional>
#include <system_error>

#include "bmpfile.h"
#include "greypalette.h"
#include "pdsimage.h"

namespace {

constexpr int kMaxGrey = 255;
const char* const kPngFormat = "png";
// zlib level 4 in Qt's scale: on planetary frames as small as the default
// level or smaller, and three to five times as fast.
constexpr int kPngQuality = 50;

// Writes a file through QSaveFile: the content appears at `path` only when all
// of it has been written.
bool saveThrough(const QString& path, QString* error,
                 const std::function<bool(QSaveFile&, QString*)>& write) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    if (!write(file, error)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool writeAll(QSaveFile& file, const char* data, qint64 size, QString* error) {
    if (file.write(data, size) != size) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool writePgm(const QImage& grey, const QString& path, QString* error) {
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
    return saveThrough(path, error, [&bytes](QSaveFile& file, QString* e) {
        return writeAll(file, bytes.constData(), bytes.size(), e);
    });
}

bool writePng(const QImage& grey, const QString& path, QString* error) {
    return saveThrough(path, error, [&grey](QSaveFile& file, QString* e) {
        QImageWriter writer(&file, kPngFormat);
        writer.setQuality(kPngQuality);
        if (!writer.write(grey)) {
            *e = writer.errorString();
            return false;
        }
        return true;
    });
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

QString plural(int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

}  // namespace

FileConverter::FileConverter(const ConvertOptions& options)
    : options_(options), bitmap_(MakeImageBitmap()) {}

FileResult FileConverter::convert(const ConvertJob& job) {
    FileResult result;
    if (!job.problem.isEmpty()) {
        result.error = job.problem;
        return result;
    }
    if (options_.keepExisting && QFileInfo::exists(job.output)) {
        result.outcome = Outcome::Skipped;
        return result;
    }
    // Every file starts from black: rows a damaged file does not supply must not
    // show the previous file.
    bitmap_.fill(0);
    DecodeReport report;
    if (!LoadPdsImage(decoder_, job.input, &bitmap_, &report).isEmpty()) {
        result.error = QStringLiteral("cannot read: ") + ReadFailureReason(job.input);
        return result;
    }
    const QStringList damage = DescribeDamage(report);
    result.damage = damage.join(QStringLiteral("; "));

    if (options_.printLabel) {
        result.label = decoder_.LabelText();
    } else {
        QString error;
        if (!makeDirectoryFor(job.output, &error) ||
            !WriteGreyImage(bitmap_, options_.format, job.output, &error)) {
            result.error = QStringLiteral("cannot write %1: %2").arg(job.output, error);
            return result;
        }
        const std::string& label = decoder_.LabelText();
        if (!job.labelOutput.isEmpty() &&
            !saveThrough(job.labelOutput, &error, [&label](QSaveFile& file, QString* e) {
                return writeAll(file, label.data(), qint64(label.size()), e);
            })) {
            result.error = QStringLiteral("cannot write %1: %2").arg(job.labelOutput, error);
            return result;
        }
    }
    if (options_.strict && !damage.isEmpty()) {
        result.error = QStringLiteral("damaged: ") + result.damage;
        return result;
    }
    result.outcome = Outcome::Converted;
    return result;
}

QStringList DescribeDamage(const DecodeReport& report) {
    QStringList faults;
    if (!report.labelEnded) {
        faults << QStringLiteral("no \"END\" in the label");
    }
    if (report.leaves == 0) {
        faults << QStringLiteral("no code table");
    }
    if (report.lines < kImageHeight) {
        faults << QStringLiteral("only %1 of %2 lines").arg(report.lines).arg(kImageHeight);
    }
    if (report.shortLines > 0) {
        faults << QStringLiteral("%1 yielding fewer than %2 pixels (the first is line %3)")
                      .arg(plural(report.shortLines, "line", "lines"))
                      .arg(kImageWidth)
                      .arg(report.firstShortLine + 1);
    }
    if (report.truncated) {
        faults << QStringLiteral("the file ends inside a record");
    }
    if (report.oversizeRecords > 0) {
        faults << QStringLiteral("%1 longer than the decoder keeps")
                      .arg(plural(report.oversizeRecords, "record", "records"));
    }
    return faults;
}

bool WriteGreyImage(const QImage& bitmap, OutputFormat format, const QString& path,
                    QString* error) {
    if (format == OutputFormat::Bmp) {
        return WriteIndexedBmp(bitmap, path, error);
    }
    // The colour table is the grey ramp, so each pixel byte is its own grey level.
    const QImage grey(bitmap.constBits(), bitmap.width(), bitmap.height(), bitmap.bytesPerLine(),
                      QImage::Format_Grayscale8);
    return format == OutputFormat::Png ? writePng(grey, path, error) : writePgm(grey, path, error);
}

QString ReadFailureReason(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return QStringLiteral("no such file");
    }
    if (!info.isFile()) {
        return QStringLiteral("not a regular file");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return file.errorString();
    }
    return QStringLiteral("the file cannot be opened");
}
