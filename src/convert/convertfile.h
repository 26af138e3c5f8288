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
#include "pdsframe.h"
#include "pngwriter.h"

enum class Outcome { Converted, Skipped, Failed };

struct FileResult {
    Outcome outcome = Outcome::Failed;
    QString error;      // why the file failed
    QString damage;     // what is wrong with a file that decoded only in part
    QString note;       // how its values were written, where that needs saying
    std::string label;  // the label (or the description), when labels are printed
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

// One worker's means of converting: its own loader and its own frame.
class FileConverter {
public:
    explicit FileConverter(const ConvertOptions& options);

    // Decodes the job's file and encodes what is to be written; writes nothing.
    ConvertedFile convert(const ConvertJob& job);

private:
    // The frame as a file in the options' format, the label carried inside
    // where the format holds text. Empty, with the reason, on failure.
    QByteArray encode(const std::string& label, const QString& input, QString* error);

    const ConvertOptions& m_options;
    FrameLoader m_loader;
    Frame m_frame;
    pdsexport::PngEncoder m_png;  // kept from file to file: its buffers are reused
    std::vector<std::uint8_t> m_scratch;
};

// Writes the outputs in order (creating missing directories); the first that
// cannot be written fails the file. Returns the file's final result.
FileResult WriteOutputs(ConvertedFile converted);

// What a frame's stored values become in a PNG or PGM file, which hold no
// signed samples: signed values are shifted up by half their range (32768 or
// 128). Empty when nothing is shifted.
QString ShiftNote(const Frame& frame, ExportFormat format);
