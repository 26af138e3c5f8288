// The converter's worker pool.
#include "batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "convertfile.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often the progress line is redrawn at most.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// Threads that write a worker's files: each waits for the disk to sync one
// file, and the disk syncs several at once about as fast as one.
constexpr std::size_t kWriterThreads = 4;
// Converted files a worker keeps waiting for its writers, at most.
constexpr std::size_t kMaxPendingWrites = kWriterThreads + 1;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Results of the workers, handed to the reporting thread.
class ResultBoard {
public:
    explicit ResultBoard(std::size_t count) : m_results(count) {}

    void put(std::size_t index, FileResult result) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_results[index] = std::move(result);
            ++m_finished;
        }
        m_changed.notify_one();
    }

    // Waits until the result at `index` is in or the interval has passed; moves
    // out the results from `index` on that are in, in order.
    std::vector<FileResult> take(std::size_t index, std::size_t* finished) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, kProgressInterval, [&] { return m_results[index].has_value(); });
        std::vector<FileResult> ready;
        for (std::size_t i = index; i < m_results.size() && m_results[i].has_value(); ++i) {
            ready.push_back(std::move(*m_results[i]));
            m_results[i].reset();
        }
        *finished = m_finished;
        return ready;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::optional<FileResult>> m_results;
    std::size_t m_finished = 0;
};

// A worker's write-behind: the files it has converted wait here, in order,
// while it decodes the next; threads of its own write them. Each output is
// synced to disk before it replaces anything (QSaveFile), so that wait
// overlaps the next decode instead of following it, and the waits of several
// files overlap each other.
class WriteBehind {
public:
    explicit WriteBehind(ResultBoard& board) : m_board(board) {
        for (std::size_t i = 0; i < kWriterThreads; ++i) {
            m_threads.emplace_back([this] { run(); });
        }
    }

    ~WriteBehind() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
        }
        m_changed.notify_all();
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }

    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    void push(std::size_t index, ConvertedFile file) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queue.size() < kMaxPendingWrites; });
        m_queue.push_back({index, std::move(file)});
        lock.unlock();
        m_changed.notify_all();
    }

private:
    void run() {
        for (;;) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_closed || !m_queue.empty(); });
            if (m_queue.empty()) {
                return;  // closed, and everything written
            }
            auto [index, file] = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            m_changed.notify_all();
            m_board.put(index, WriteOutputs(std::move(file)));
        }
    }

    ResultBoard& m_board;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<std::size_t, ConvertedFile>> m_queue;
    bool m_closed = false;
    std::vector<std::thread> m_threads;  // last: they start once everything above exists
};

void report(const ConvertJob& job, const FileResult& result, const ConvertOptions& options,
            Console& console, BatchSummary& summary) {
    switch (result.outcome) {
        case Outcome::Converted:
            ++summary.converted;
            if (!result.damage.isEmpty()) {
                console.warning(QStringLiteral("%1: damaged: %2").arg(job.input, result.damage));
            }
            if (!result.note.isEmpty()) {
                console.warning(QStringLiteral("%1: %2").arg(job.input, result.note));
            }
            break;
        case Outcome::Skipped:
            ++summary.skipped;
            break;
        case Outcome::Failed:
            ++summary.failed;
            console.error(QStringLiteral("%1: %2").arg(job.input, result.error));
            break;
    }
    // A damaged label is printed as far as it goes, as the file is converted.
    if ((options.printLabel || options.info) &&
        (result.outcome != Outcome::Failed || !result.label.empty())) {
        console.output("==> " + job.input.toLocal8Bit().toStdString() + " <==\n" + result.label);
    }
}

}  // namespace

BatchSummary RunBatch(const std::vector<ConvertJob>& jobs, const ConvertOptions& options,
                      Console& console) {
    const Clock::time_point start = Clock::now();
    BatchSummary summary;
    const std::size_t count = jobs.size();
    ResultBoard board(count);
    std::atomic<std::size_t> next{0};

    const std::size_t workerCount = std::min<std::size_t>(std::max(options.jobs, 1), count);
    std::vector<std::thread> workers;
    workers.reserve(workerCount);
    for (std::size_t w = 0; w < workerCount; ++w) {
        workers.emplace_back([&] {
            FileConverter converter(options);
            WriteBehind writer(board);
            for (std::size_t i = next++; i < count; i = next++) {
                writer.push(i, converter.convert(jobs[i]));
            }
        });
    }

    Clock::time_point lastDrawn;
    for (std::size_t reported = 0; reported < count;) {
        std::size_t finished = 0;
        for (const FileResult& result : board.take(reported, &finished)) {
            report(jobs[reported], result, options, console, summary);
            ++reported;
        }
        if (console.showsProgress() && Clock::now() - lastDrawn >= kProgressInterval) {
            const double elapsed = secondsSince(start);
            const std::size_t started = std::min(next.load(), count);
            console.progress({int(finished), int(count), elapsed > 0 ? finished / elapsed : 0,
                              started > 0 ? jobs[started - 1].input : QString()});
            lastDrawn = Clock::now();
        }
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    console.clearProgress();
    summary.seconds = secondsSince(start);
    return summary;
}

QString SummaryLine(const BatchSummary& summary, const ConvertOptions& options) {
    const QString time = QString::number(summary.seconds, 'f', 2);
    if (options.info) {
        return QStringLiteral("%1 described, %2 not readable in %3 s")
            .arg(summary.converted)
            .arg(summary.failed)
            .arg(time);
    }
    if (options.printLabel) {
        return QStringLiteral("%1 labels printed, %2 failed in %3 s")
            .arg(summary.converted)
            .arg(summary.failed)
            .arg(time);
    }
    return QStringLiteral("%1 converted, %2 skipped, %3 failed in %4 s")
        .arg(summary.converted)
        .arg(summary.skipped)
        .arg(summary.failed)
        .arg(time);
}
