// Options of the batch converter.
#include "convertoptions.h"

QString FormatExtension(OutputFormat format) {
    switch (format) {
        case OutputFormat::Png:
            return QStringLiteral(".png");
        case OutputFormat::Bmp:
            return QStringLiteral(".bmp");
        case OutputFormat::Pgm:
            return QStringLiteral(".pgm");
    }
    return {};
}

std::optional<OutputFormat> ParseFormat(const QString& name) {
    const QString lower = name.toLower();
    for (const OutputFormat format : {OutputFormat::Png, OutputFormat::Bmp, OutputFormat::Pgm}) {
        if (FormatExtension(format).mid(1) == lower) {
            return format;
        }
    }
    return std::nullopt;
}
