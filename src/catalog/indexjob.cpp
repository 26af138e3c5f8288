// An indexing run on a thread of its own.
#include "indexjob.h"

#include <QThread>

namespace catalog {

IndexJob::IndexJob(QString location, IndexOptions options, QObject* parent)
    : QObject(parent), location_(std::move(location)), options_(std::move(options)) {
    qRegisterMetaType<catalog::IndexSummary>();
}

IndexJob::~IndexJob() {
    if (thread_) {
        cancel();
        thread_->wait();
    }
}

void IndexJob::start() {
    thread_ = QThread::create([this] { run(); });
    thread_->setParent(this);
    thread_->start();
}

void IndexJob::cancel() {
    cancel_ = true;
}

void IndexJob::run() {
    // Signals emitted here cross to the job's own thread, queued.
    QStringList notices;
    Problem problem;
    IndexSummary summary;
    QString openFailure;
    {
        const std::unique_ptr<Catalog> catalog = Catalog::Open(location_, &notices, &problem);
        for (const QString& text : notices) {
            emit notice(text);
        }
        if (!catalog) {
            openFailure = problem.text;
        } else {
            IndexCallbacks callbacks;
            callbacks.cancel = &cancel_;
            callbacks.progress = [this](const Progress& p) {
                emit progress(p.done, p.total, p.current);
            };
            callbacks.fileNote = [this](const QString& path, const QString& kind,
                                        const QString& reason,
                                        bool) { emit fileNote(path, kind, reason); };
            summary = RunIndex(*catalog, options_, callbacks);
        }
    }
    // Back on the job's thread: report, then go once the thread has ended.
    QMetaObject::invokeMethod(
        this,
        [this, summary, openFailure] {
            thread_->wait();
            delete thread_;
            thread_ = nullptr;
            emit finished(summary, openFailure);
            deleteLater();
        },
        Qt::QueuedConnection);
}

}  // namespace catalog
