// Converting one file: decode it, report its damage and encode its outputs in
// memory; then, separately, write them through QSaveFile.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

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

// One output file, its whole content ready.
struct OutputFile {
    QString path;
    QByteArray bytes;
};

// A file decoded and encoded, its outputs not yet written.
struct ConvertedFile {
    FileResult result;
    std::vector<OutputFile> outputs;  // the image first, then its label
};

// One worker's means of converting: its own decoder and its own image bitmap.
class FileConverter {
public:
    explicit FileConverter(const ConvertOptions& options);

    // Decodes the job's file and encodes what is to be written; writes nothing.
    ConvertedFile convert(const ConvertJob& job);

private:
    const ConvertOptions& options_;
    PdsDecoder decoder_;
    QImage bitmap_;
};

// Writes the outputs in order (creating missing directories); the first that
// cannot be written fails the file. Returns the file's final result.
FileResult WriteOutputs(ConvertedFile converted);

// The decoded grey image (8-bit indexed with the grey table) as a file in
// `format`: PNG and PGM as 8-bit grey, BMP as the viewer saves it.
QByteArray EncodeGreyImage(const QImage& bitmap, OutputFormat format, QString* error);
