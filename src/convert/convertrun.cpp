// The converter's engine without a console.
#include "convertrun.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

// Plans conversion jobs for a list of files and runs them on worker threads that report through
// callbacks. PlanFileJobs() repeats the folders below a given root inside the output folder;
// ConvertRun then takes a list of jobs, start() launches workers that draw from one shared
// counter, and wait() joins them.
QString ConverterSoftware() {
    return QStringLiteral("ORN %1").arg(QStringLiteral(ORN_VERSION));
}

// A number in SOURCE_DATE_EPOCH fixes the time, so that repeated runs can write the same stamp; an
// unset or unreadable value falls back to the clock.
std::time_t ConverterTimestamp() {
    bool epochOk = false;
    const qlonglong epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&epochOk);
    return epochOk ? static_cast<std::time_t>(epoch) : std::time(nullptr);
}

QString CommonFolder(const QStringList& files) {
    if (files.isEmpty()) {
        return {};
    }
    QStringList common =
        QDir::cleanPath(QFileInfo(files.first()).absolutePath()).split(QLatin1Char('/'));
    for (const QString& file : files) {
        const QStringList parts =
            QDir::cleanPath(QFileInfo(file).absolutePath()).split(QLatin1Char('/'));
        // Whole folder names are compared, not characters: /a/b/c and /a/bd share /a, not /a/b.
        // The common part can only shrink from file to file.
        qsizetype same = 0;
        while (same < common.size() && same < parts.size() && common[same] == parts[same]) {
            ++same;
        }
        common = common.mid(0, same);
    }
    if (common.isEmpty()) {
        return {};
    }
    // An absolute path splits into "" first: the root folder.
    const QString joined = common.join(QLatin1Char('/'));
    return joined.isEmpty() ? QStringLiteral("/") : joined;
}

std::vector<ConvertJob> PlanFileJobs(const QStringList& files, const ConvertOptions& options,
                                     const QString& layoutRoot) {
    if (layoutRoot.isEmpty()) {
        return PlanJobs(files, options);
    }
    // Each file is planned as a file of its own output folder; the checks
    // that no two outputs collide and no output replaces an input then run
    // over the whole list, as PlanJobs runs them.
    const QDir root(layoutRoot);
    QStringList inputs;
    std::vector<QString> outDirs;
    for (const QString& file : files) {
        const QString relative = root.relativeFilePath(QFileInfo(file).absolutePath());
        // With root /d and output folder /out, /d/x/1.img goes to /out/x, and a file directly in
        // /d goes to /out. outDirs and inputs must stay in step, one entry each per file.
        outDirs.push_back(relative == QLatin1String(".")
                              ? options.outputDir
                              : QDir::cleanPath(QDir(options.outputDir).filePath(relative)));
        inputs.append(file);
    }
    return PlanJobsInto(inputs, outDirs, options);
}

ConvertRun::ConvertRun(std::vector<ConvertJob> jobs, const ConvertOptions& options)
    : m_jobs(std::move(jobs)), m_options(options) {}

// Workers use this object's members, so they must be joined before it goes; each finishes the file
// it is on.
ConvertRun::~ConvertRun() {
    cancel();
    wait();
}

void ConvertRun::start(Started started, Finished finished, Ended ended) {
    m_started = std::move(started);
    m_finished = std::move(finished);
    m_ended = std::move(ended);
    // At least one worker starts even for an empty list, so that m_ended is still called.
    const std::size_t count = std::max<std::size_t>(
        1, std::min<std::size_t>(static_cast<std::size_t>(std::max(m_options.jobs, 1)),
                                 m_jobs.size()));
    // Set before the first thread starts, because a quick worker may count it down at once.
    m_live = count;
    for (std::size_t w = 0; w < count; ++w) {
        m_workers.emplace_back([this] { work(); });
    }
}

void ConvertRun::wait() {
    for (std::thread& worker : m_workers) {
        if (worker.joinable()) {
            worker.join();
        }
    }
    m_workers.clear();
}

void ConvertRun::work() {
    {
        // The inner block destroys the converter before m_live drops, so every worker's decoder
        // and buffers are gone when m_ended is called.
        FileConverter converter(m_options);
        while (!m_cancelled) {
            const std::size_t index = m_next++;
            if (index >= m_jobs.size()) {
                break;
            }
            if (m_started) {
                // Callbacks run on the worker threads, possibly several at once, so they must
                // guard what they share.
                m_started(index);
            }
            const FileResult result = WriteOutputs(converter.convert(m_jobs[index]));
            if (m_finished) {
                m_finished(index, result);
            }
        }
    }
    // Only the last worker out calls m_ended, still on its own thread: calling wait() from there
    // would make the thread join itself.
    if (--m_live == 0 && m_ended) {
        m_ended();
    }
}
