// An indexing run on a thread of its own.
#include "indexjob.h"

#include <QThread>

namespace catalog {

IndexJob::IndexJob(QString location, IndexOptions options, QObject* parent)
    : QObject(parent), m_location(std::move(location)), m_options(std::move(options)) {
    // Needed for a queued signal to carry an IndexSummary to another thread.
    qRegisterMetaType<catalog::IndexSummary>();
}

IndexJob::~IndexJob() {
    // The thread uses this object, so it has to end first; the cancel keeps the wait to the files
    // already begun or read.
    if (m_thread) {
        cancel();
        m_thread->wait();
    }
}

void IndexJob::start() {
    m_thread = QThread::create([this] { run(); });
    m_thread->setParent(this);
    m_thread->start();
}

void IndexJob::cancel() {
    // Only sets the flag the run polls; it returns at once, and `finished` still follows.
    m_cancel = true;
}

void IndexJob::run() {
    // Signals emitted here cross to the job's own thread, queued.
    QStringList notices;
    Problem problem;
    IndexSummary summary;
    QString openFailure;
    {
        // Opened, used and closed on this thread, as a Qt database connection must be; the block
        // closes it before the end is reported.
        const std::unique_ptr<Catalog> catalog = Catalog::Open(m_location, &notices, &problem);
        for (const QString& text : notices) {
            emit notice(text);
        }
        if (!catalog) {
            openFailure = problem.text;
        } else {
            IndexCallbacks callbacks;
            callbacks.cancel = &m_cancel;
            callbacks.progress = [this](const Progress& p) {
                emit progress(p.done, p.total, p.current);
            };
            callbacks.fileNote = [this](const QString& path, const QString& kind,
                                        const QString& reason,
                                        bool) { emit fileNote(path, kind, reason); };
            summary = RunIndex(*catalog, m_options, callbacks);
        }
    }
    // Back on the job's thread: report, then go once the thread has ended.
    QMetaObject::invokeMethod(
        this,
        [this, summary, openFailure] {
            // run may still be returning when this is called, hence the wait before the delete.
            // The null tells the destructor that no thread is left. The job deletes itself, so it
            // must have been created with new.
            m_thread->wait();
            delete m_thread;
            m_thread = nullptr;
            emit finished(summary, openFailure);
            deleteLater();
        },
        Qt::QueuedConnection);
}

}  // namespace catalog
