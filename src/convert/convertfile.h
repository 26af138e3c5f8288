// Converting one file: decode it, report its damage, write the image (and
// its label) through QSaveFile.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <string>

#include "convertoptions.h"
#include "inputscan.h"
#include "pdsreader.h"

enum class Outcome { Converted, Skipped, Failed };

struct FileResult {
    Outcome outcome = Outcome::Failed;
    QString error;      // why the file failed
    QString damage;     // what is wrong with a file that decoded only in part
    std::string label;  // the label, when labels are printed
};

// One worker's means of converting: its own decoder and its own image bitmap.
class FileConverter {
public:
    explicit FileConverter(const ConvertOptions& options);

    FileResult convert(const ConvertJob& job);

private:
    const ConvertOptions& options_;
    PdsDecoder decoder_;
    QImage bitmap_;
};

// What the report of a decode says is wrong with the file, one phrase per fault;
// empty for a sound file.
QStringList DescribeDamage(const DecodeReport& report);

// Writes the decoded grey image (8-bit indexed with the grey table) in `format`:
// PNG and PGM as 8-bit grey, BMP as the viewer saves it.
bool WriteGreyImage(const QImage& bitmap, OutputFormat format, const QString& path, QString* error);

// Why a file cannot be opened for reading, in words.
QString ReadFailureReason(const QString& path);
