// How far a run over many files has come: what the converter and the indexer
// report as they go, and what the console's progress line and the browser's
// indexing dialog show.
#pragma once

#include <QString>

struct Progress {
    int done = 0;   // files finished so far
    int total = 0;  // files in the run
    double filesPerSecond = 0;
    QString current;  // the file a worker started last
};
