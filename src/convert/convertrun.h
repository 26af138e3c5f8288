// The converter's engine for a caller with no console (the browser's Convert
// dialog): a list of jobs converted on worker threads, each file reported as
// it starts and as it ends, and a stop that lets the files under way finish.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstddef>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

#include "convertfile.h"
#include "convertoptions.h"
#include "inputscan.h"

// What the converted files name as their writer: "ORN" and the version.
QString ConverterSoftware();
// The moment a run's files say they were made: SOURCE_DATE_EPOCH where set
// (so that two runs give the same bytes), else now.
std::time_t ConverterTimestamp();

// The deepest folder that holds every one of files (each a file's path);
// "" when they share none.
QString CommonFolder(const QStringList& files);

// The jobs for files (each a file, not a directory), in their order. Their
// outputs go into options.outputDir: all side by side when layoutRoot is
// empty, else each in the sub-folder of outputDir where its input lies below
// layoutRoot (as orn-convert -r keeps the layout below a directory argument).
std::vector<ConvertJob> PlanFileJobs(const QStringList& files, const ConvertOptions& options,
                                     const QString& layoutRoot);

class ConvertRun {
public:
    // Called on a worker thread: the job at index has started, or has ended
    // with result (written, skipped or failed).
    using Started = std::function<void(std::size_t index)>;
    using Finished = std::function<void(std::size_t index, const FileResult& result)>;
    // Called on the last worker thread to end, after every other report.
    using Ended = std::function<void()>;

    ConvertRun(std::vector<ConvertJob> jobs, const ConvertOptions& options);
    // Stops the run and waits for the files under way.
    ~ConvertRun();
    ConvertRun(const ConvertRun&) = delete;
    ConvertRun& operator=(const ConvertRun&) = delete;

    const std::vector<ConvertJob>& jobs() const { return m_jobs; }

    // Starts options.jobs workers (at most one per job, and one that only
    // reports the end when there is no job); returns at once.
    void start(Started started, Finished finished, Ended ended);
    // No job starts after this; those under way finish and are reported.
    void cancel() { m_cancelled = true; }
    bool cancelled() const { return m_cancelled; }
    // Waits until every worker has ended.
    void wait();

private:
    void work();

    std::vector<ConvertJob> m_jobs;
    ConvertOptions m_options;
    Started m_started;
    Finished m_finished;
    Ended m_ended;
    std::atomic<std::size_t> m_live{0};  // workers not ended yet
    std::atomic<std::size_t> m_next{0};
    std::atomic<bool> m_cancelled{false};
    std::vector<std::thread> m_workers;
};
