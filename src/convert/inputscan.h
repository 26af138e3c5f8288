// Turning the converter's command-line paths into a list of jobs: which files
// to read and which files to write for each.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "convertoptions.h"

// One input file and where its results go.
struct ConvertJob {
    QString input;        // the path as named on the command line, or joined by the scan
    QString output;       // the image to write; empty when labels are only printed
    QString labelOutput;  // NAME.txt beside the image; empty unless labels are written
    QString problem;      // when set, the job fails with this reason without being read
};

// `name` with its extension (from the last dot) replaced by `extension`, or
// with `extension` appended when it has no dot.
QString ReplaceExtension(const QString& name, const QString& extension);

// The jobs for the command-line paths, in the order of the paths. A path that
// is a directory gives its image files (as the browser lists them: .imq, .ibg,
// .img, and .lbl labels whose data lies elsewhere), sorted by name (and, when recursive,
// those of its sub-directories below them, keeping the sub-directory layout
// under the output directory); any other path is taken as a file to convert,
// whatever its name. A file named twice is converted once. A job whose
// output would replace an input, or the output of an earlier job, gets a
// problem instead.
std::vector<ConvertJob> PlanJobs(const QStringList& paths, const ConvertOptions& options);

// The jobs for files (each taken as a file), the outputs of files[i] going
// into outDirs[i]; checked as PlanJobs checks its jobs.
std::vector<ConvertJob> PlanJobsInto(const QStringList& files, const std::vector<QString>& outDirs,
                                     const ConvertOptions& options);
