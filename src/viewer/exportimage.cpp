// Picking the samples and the format of an export.
#include "exportimage.h"

#include "exportframe.h"
#include "pathtext.h"

#include <QFileInfo>

#include <cstdint>
#include <vector>

namespace {

// Decides the name and format of an export and gathers the samples for the encoder. The lookups
// all read this one table: its filter texts also supply the accepted extensions, and its first row
// answers for an unknown format. ExportBytes describes either the stored values or a grey copy of
// the display in an ExportFrame, adds the texts and passes it to Encode.
const std::array<ExportFormatInfo, 3> kFormats = {{
    {ExportFormat::Png, "PNG images (*.png)", "png"},
    {ExportFormat::Tiff, "TIFF images (*.tif *.tiff)", "tif"},
    {ExportFormat::Fits, "FITS images (*.fits *.fit *.fts)", "fits"},
}};

constexpr char kNothingToExport[] = "the file gave no picture to export";

}  // namespace

// Each row's own suffix must also stand in its filter, or FormatOfName would not recognise a name
// that CompleteExportName has just completed.
QStringList ExportFormatInfo::suffixes() const {
    // The patterns between the brackets of the filter, without "*.".
    const QString text = QString::fromLatin1(filter);
    const qsizetype open = text.indexOf(u'(');
    const qsizetype close = text.indexOf(u')', open);
    QStringList found;
    for (const QString& pattern :
         text.mid(open + 1, close - open - 1).split(u' ', Qt::SkipEmptyParts)) {
        // For TIFF the text between the brackets is "*.tif *.tiff", which gives "tif" and "tiff".
        found.append(pattern.mid(2));
    }
    return found;
}

const std::array<ExportFormatInfo, 3>& ExportFormats() {
    return kFormats;
}

const ExportFormatInfo& ExportFormatOf(ExportFormat format) {
    for (const ExportFormatInfo& info : kFormats) {
        if (info.format == format) {
            return info;
        }
    }
    return kFormats.front();
}

std::optional<ExportFormat> FormatOfName(const QString& name) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    for (const ExportFormatInfo& info : kFormats) {
        if (!suffix.isEmpty() && info.suffixes().contains(suffix)) {
            return info.format;
        }
    }
    return std::nullopt;
}

QString CompleteExportName(const QString& typed, ExportFormat filter) {
    // Dots go first, so that "out." becomes "out.png" and not "out..png".
    const QString name = withoutTrailingDots(typed);
    if (FormatOfName(name)) {
        return name;
    }
    return name + u'.' + QLatin1String(ExportFormatOf(filter).suffix);
}

QByteArray ExportBytes(const Frame& frame, const QImage& display, ExportValues values,
                       ExportFormat format, const ExportText& text, QString* error) {
    // The loop below reads the display by the frame's width and height, so the sizes must agree;
    // stored values do not need the display.
    if (frame.width == 0 || frame.height == 0 ||
        (values == ExportValues::Shown && display.size() != QSize(frame.width, frame.height))) {
        *error = QString::fromLatin1(kNothingToExport);
        return {};
    }
    // Declared out here because out.samples points into it until Encode has returned.
    std::vector<std::uint8_t> samples;
    pdsexport::ExportFrame out;
    if (values == ExportValues::Stored) {
        out = pdsexport::ExportFrameOf(frame, samples);
    } else {
        // Each level through the colour table of the moment, as grey.
        std::array<std::uint8_t, 256> grey{};
        const QList<QRgb> table = display.colorTable();
        // Levels beyond a short table stay 0, which is black.
        for (qsizetype i = 0; i < table.size() && i < qsizetype(grey.size()); ++i) {
            grey[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(qGray(table[i]));
        }
        samples.resize(static_cast<std::size_t>(frame.width) *
                       static_cast<std::size_t>(frame.height));
        std::uint8_t* to = samples.data();
        for (int y = 0; y < frame.height; ++y) {
            // Rows are fetched one by one because QImage pads each to a multiple of four bytes:
            // five pixels take eight bytes there, but five in the packed output.
            const std::uint8_t* from = display.constScanLine(y);
            for (int x = 0; x < frame.width; ++x) {
                *to++ = grey[from[x]];
            }
        }
        out.width = frame.width;
        out.height = frame.height;
        out.bits = 8;
        out.isSigned = false;
        out.samples = samples.data();
    }
    out.label = text.label;
    out.sourceName = text.sourceName;
    out.software = text.software;

    return Encode(out, format, error);
}
