// Running the jobs of one converter run on parallel workers and reporting
// each file's outcome in job order, whatever order they finish in.
#pragma once

#include <vector>

#include "console.h"
#include "convertoptions.h"
#include "inputscan.h"

struct BatchSummary {
    int converted = 0;
    int skipped = 0;
    int failed = 0;
    double seconds = 0;
};

// Converts (or, with printLabel, prints the labels of) every job on
// options.jobs workers, each with its own decoder and a writer thread that
// writes its outputs while it decodes the next file; names failed and damaged
// files on the console as it goes and keeps its progress line.
BatchSummary RunBatch(const std::vector<ConvertJob>& jobs, const ConvertOptions& options,
                      Console& console);

// The last line of a run: the counts and the time taken.
QString SummaryLine(const BatchSummary& summary, const ConvertOptions& options);
