// Options of the batch converter.
#include "convertoptions.h"

// Maps output formats to file extensions, and names back to formats. ParseFormat() accepts two
// extra spellings, then compares the lowercased name with each extension, so a new format needs
// both a case in the switch and a place in the loop's list.
QString FormatExtension(OutputFormat format) {
    switch (format) {
        case OutputFormat::Png:
            return QStringLiteral(".png");
        case OutputFormat::Bmp:
            return QStringLiteral(".bmp");
        case OutputFormat::Pgm:
            return QStringLiteral(".pgm");
        case OutputFormat::Tiff:
            return QStringLiteral(".tif");
        case OutputFormat::Fits:
            return QStringLiteral(".fits");
    }
    return {};
}

std::optional<OutputFormat> ParseFormat(const QString& name) {
    const QString lower = name.toLower();
    if (lower == QLatin1String("tiff")) {
        return OutputFormat::Tiff;
    }
    if (lower == QLatin1String("fit")) {
        return OutputFormat::Fits;
    }
    for (const OutputFormat format : {OutputFormat::Png, OutputFormat::Bmp, OutputFormat::Pgm,
                                      OutputFormat::Tiff, OutputFormat::Fits}) {
        // mid(1) drops the dot: "PNG" is lowercased to "png" and matches ".png", while ".png"
        // typed with its dot matches nothing.
        if (FormatExtension(format).mid(1) == lower) {
            return format;
        }
    }
    return std::nullopt;
}
