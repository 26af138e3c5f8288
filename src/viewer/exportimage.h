// Export of the viewer's frame: PNG, TIFF or FITS files of the values as
// stored (8 or 16 bits, signed where the frame is) or as shown (8-bit grey
// levels through the colour table on screen), the label inside. The encoder
// is the converter's (src/export); this unit picks the samples and the
// format, and names the file.
#pragma once

#include "encode.h"
#include "pdsframe.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string>

// What the file holds: the frame's stored values, or the grey levels on screen.
enum class ExportValues { Stored, Shown };

struct ExportFormatInfo {
    ExportFormat format;
    const char* filter;            // as the dialog lists it
    const char* suffix;            // added to a name that has none of the format's
    QStringList suffixes() const;  // every extension that names the format
};

// The formats the dialog offers (PNG, TIFF, FITS), in its order; PNG first.
const std::array<ExportFormatInfo, 3>& ExportFormats();
const ExportFormatInfo& ExportFormatOf(ExportFormat format);

// The format a file name's extension names (any letter case), if any.
std::optional<ExportFormat> FormatOfName(const QString& name);

// The name written when `typed` is confirmed with the dialog's filter set to
// `filter`: a name with an extension of some format keeps it (that format is
// written); any other name gets the filter's extension ("out" and "out."
// give "out.png", "out.jpg" gives "out.jpg.png"), so that a file's extension
// always says what it holds.
QString CompleteExportName(const QString& typed, ExportFormat filter);

// What goes into the file besides the samples.
struct ExportText {
    std::string label;       // the PDS label, Latin-1 bytes as the file holds them
    std::string sourceName;  // the shown file's name, UTF-8
    std::string software;    // "ORN 1.0.0.104"
};

// The whole file: `frame`'s stored values, or `display`'s pixels (the frame's
// levels) through its colour table as grey levels. Empty, with the reason in
// `error`, when there is nothing to write or a writer refuses.
QByteArray ExportBytes(const Frame& frame, const QImage& display, ExportValues values,
                       ExportFormat format, const ExportText& text, QString* error);
