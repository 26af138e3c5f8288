// The one list of formats ORN writes frames in, and the one encoder behind the
// viewer's export and the converter: a frame in, the whole file out, in memory.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "exportframe.h"

namespace pdsexport {
class PngEncoder;
}

enum class ExportFormat { Png, Bmp, Pgm, Tiff, Fits };

// The extension of a format's files, dot included: ".png", ".bmp", ".pgm",
// ".tif", ".fits".
QString FormatExtension(ExportFormat format);

// The format a name such as "png", "PGM", "tiff", "fit" or "fits" stands for
// (any letter case).
std::optional<ExportFormat> ParseFormat(const QString& name);

struct EncodeSettings {
    bool labelInPgm = false;  // PGM: the label as comment lines
    // PNG: an encoder kept from file to file, so that its buffers are reused;
    // a fresh one for each file when null.
    pdsexport::PngEncoder* png = nullptr;
};

// The whole file of `frame` in `format`. PNG, PGM, TIFF and FITS keep the
// samples as given and carry the label; BMP takes 8-bit unsigned levels and
// writes them as an indexed bitmap with the grey colour table. Empty, with the
// reason in `error`, when the writer refuses the frame.
QByteArray Encode(const pdsexport::ExportFrame& frame, ExportFormat format, QString* error,
                  const EncodeSettings& settings = {});
