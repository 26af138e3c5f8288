// What one run of the batch converter is asked to do.
#pragma once

#include <QString>

#include <ctime>

#include "encode.h"

struct ConvertOptions {
    ExportFormat format = ExportFormat::Png;
    QString outputDir;          // empty: each output beside its input
    bool recursive = false;     // descend into sub-directories of directory arguments
    bool writeLabel = false;    // also write NAME.txt beside each image
    bool printLabel = false;    // print labels to standard output instead of converting
    bool info = false;          // print what each file is instead of converting
    bool labelInPgm = false;    // the label as comment lines in PGM files
    bool treeDecoder = false;   // decode lines by walking the tree, not through tables
    QString software;           // the writing program and its version, for the files' text
    std::time_t written = 0;    // the moment the files say they were made: one for the whole run
    bool keepExisting = false;  // skip inputs whose output already exists
    bool strict = false;        // count damaged files as failed
    bool quiet = false;         // only errors on standard error
    int jobs = 1;               // parallel workers, each with its own decoder

    bool writesFiles() const { return !printLabel && !info; }
};
