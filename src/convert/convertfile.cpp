// Converting one file.
#include "convertfile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "bmpfile.h"
#include "damage.h"
#include "pdsimage.h"

namespace {

// What PNG and PGM add to signed samples, which they cannot hold.
constexpr int kSignedShift16 = 32768;
constexpr int kSignedShift8 = 128;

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

FileConverter::FileConverter(const ConvertOptions& options) : m_options(options) {
    // Whole volumes go through the table decoder unless told otherwise; the
    // two give the same pixels.
    m_loader.decoder().setLineDecoder(options.treeDecoder ? LineDecoderKind::Tree
                                                          : LineDecoderKind::Table);
}

ConvertedFile FileConverter::convert(const ConvertJob& job) {
    ConvertedFile converted;
    FileResult& result = converted.result;
    if (!job.problem.isEmpty()) {
        result.error = job.problem;
        return converted;
    }
    if (m_options.keepExisting && QFileInfo::exists(job.output)) {
        result.outcome = Outcome::Skipped;
        return converted;
    }
    if (m_options.info) {
        const FileDescription description = m_loader.Describe(NativePath(job.input));
        result.label = DescriptionText(description);
        // A refusal with its reason is a description; only a file that
        // cannot be opened is not described.
        if (description.kind == FileKind::Unreadable) {
            result.error = QString::fromStdString(description.reason);
            return converted;
        }
        result.outcome = Outcome::Converted;
        return converted;
    }
    // Every file starts from black: what a damaged file does not supply is black.
    const LoadResult loaded = LoadFrame(m_loader, job.input, m_frame);
    switch (loaded.description.kind) {
        case FileKind::Unreadable:
            result.error = QStringLiteral("cannot read: ") + ReasonText(loaded);
            return converted;
        case FileKind::Refused:
            result.label = loaded.label();
            if (m_options.printLabel && !result.label.empty()) {
                // The label was asked for and is printed: it says why the
                // frame is not read.
                result.note = QStringLiteral("not read: ") + ReasonText(loaded);
                result.outcome = Outcome::Converted;
                return converted;
            }
            result.error = QStringLiteral("not read: ") + ReasonText(loaded);
            return converted;
        case FileKind::Compressed:
        case FileKind::Uncompressed:
            break;
    }
    result.damage = ReasonText(loaded);
    const std::string& label = loaded.label();
    // A file that gave no picture at all is not a converted picture.
    if (NothingDecoded(loaded.report) && !m_options.printLabel) {
        result.error = QStringLiteral("nothing decoded: ") + result.damage;
        return converted;
    }
    if (m_options.printLabel) {
        result.label = label;
    } else {
        QString error;
        const QByteArray image = encode(label, job.input, &error);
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
    result.note = ShiftNote(m_frame, m_options.format);
    if (m_options.strict && !result.damage.isEmpty()) {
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

QByteArray FileConverter::encode(const std::string& label, const QString& input, QString* error) {
    if (m_options.format == ExportFormat::Bmp) {
        // The viewer's bitmap: the levels shown, through the grey table.
        pdsexport::ExportFrame levels;
        levels.width = m_frame.width;
        levels.height = m_frame.height;
        levels.samples = m_frame.levels.data();
        return Encode(levels, ExportFormat::Bmp, error);
    }
    pdsexport::ExportFrame frame = pdsexport::ExportFrameOf(m_frame, m_scratch);
    frame.label = label;
    frame.sourceName = QFileInfo(input).fileName().toStdString();
    frame.software = m_options.software.toStdString();
    frame.time = m_options.written;
    EncodeSettings settings;
    settings.labelInPgm = m_options.labelInPgm;
    settings.png = &m_png;
    return Encode(frame, m_options.format, error, settings);
}

QString ShiftNote(const Frame& frame, ExportFormat format) {
    if ((format != ExportFormat::Png && format != ExportFormat::Pgm) || !frame.isSigned) {
        return {};
    }
    return QStringLiteral("signed samples written with %1 added")
        .arg(frame.bits > 8 ? kSignedShift16 : kSignedShift8);
}
